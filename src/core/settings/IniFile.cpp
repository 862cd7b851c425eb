#include "settings/IniFile.h"

#include <fstream>
#include <iterator>

namespace {
std::string_view Trim(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// "[name]" gives name; anything else is not a section line.
bool SectionName(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

// "key=value" gives key and value, both trimmed; comments and other lines give false.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    const auto trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        return false;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}
}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

bool IniFile::Load(const std::string& path)
{
    lines_.clear();
    eol_ = "\n";
    finalNewline_ = true;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const auto firstLf = text.find('\n');
    if (firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r')
        eol_ = "\r\n";
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines_.emplace_back(text, start);
            finalNewline_ = false;
            break;
        }
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        lines_.emplace_back(text, start, stop - start);
        start = end + 1;
    }
    return true;
}

std::string IniFile::Text() const
{
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i];
        if (i + 1 < lines_.size() || finalNewline_)
            out += eol_;
    }
    return out;
}

bool IniFile::Save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const auto text = Text();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return static_cast<bool>(out);
}

long IniFile::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (SectionName(lines_[i], name) && IniNamesEqual(name, section))
            return static_cast<long>(i);
    }
    return -1;
}

std::size_t IniFile::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    std::string_view name;
    while (i < lines_.size() && !SectionName(lines_[i], name))
        ++i;
    return i;
}

std::string IniFile::Get(std::string_view section, std::string_view key,
                         std::string_view fallback) const
{
    const long header = FindSection(section);
    if (header < 0)
        return std::string(fallback);
    const auto end = SectionEnd(static_cast<std::size_t>(header));
    for (auto i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        std::string_view k, v;
        if (KeyValue(lines_[i], k, v) && IniNamesEqual(k, key))
            return std::string(v);
    }
    return std::string(fallback);
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line = std::string(key) + "=" + std::string(value);
    const long header = FindSection(section);
    if (header < 0) {
        if (!lines_.empty() && !finalNewline_)
            finalNewline_ = true;
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::move(line));
        return;
    }
    const auto end = SectionEnd(static_cast<std::size_t>(header));
    for (auto i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        std::string_view k, v;
        if (KeyValue(lines_[i], k, v) && IniNamesEqual(k, key)) {
            lines_[i] = std::move(line);
            return;
        }
    }
    // A new key goes after the section's last non-blank line, so blank lines that
    // separate sections stay between them.
    auto at = end;
    while (at > static_cast<std::size_t>(header) + 1 && Trim(lines_[at - 1]).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<long>(at), std::move(line));
    if (at == lines_.size() - 1)
        finalNewline_ = true;
}
