#include "settings/IniFile.h"

#include <cerrno>
#include <iconv.h>

#include "platform/AtomicFile.h"
#include "platform/WholeFile.h"
#include "text/CodePage.h"
#include "text/Utf8.h"

namespace {

constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// One line of the text: its content [start, end) and where the next line starts. A line
// ends at LF, CR LF or a CR alone (old Mac files, and some Windows editors' output).
struct Line {
    std::size_t start;
    std::size_t end;
    std::size_t next;
};

Line LineAt(std::string_view text, std::size_t start)
{
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    std::size_t next = end;
    if (next < text.size()) {
        if (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n')
            next += 2;
        else
            next += 1;
    }
    return {start, end, next};
}

std::string_view Content(std::string_view text, const Line& line)
{
    return text.substr(line.start, line.end - line.start);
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

// Strict GBK (code page 936) to UTF-8; false when the bytes are not GBK.
bool DecodeGbk(std::string_view bytes, std::string& out)
{
    iconv_t cd = ::iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // A GBK character of one or two bytes becomes at most three bytes of UTF-8.
    out.assign(bytes.size() * 3 / 2 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) {
        out.clear();
        return false;
    }
    out.resize(out.size() - outLeft);
    return true;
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
    std::string bytes;
    const bool read = ReadRegularFile(path, bytes);
    LoadBytes(std::move(bytes));
    return read;
}

void IniFile::LoadBytes(std::string bytes)
{
    eol_ = "\n";
    const std::string_view view(bytes);
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.erase(0, 3);
        text_ = std::move(bytes);
    } else if (view.substr(0, 2) == "\xFF\xFE" || view.substr(0, 2) == "\xFE\xFF") {
        text_ = DecodeUtf16(view, false);
    } else if (IsValidUtf8(view)) {
        text_ = std::move(bytes);
    } else {
        std::string decoded;
        if (DecodeGbk(view, decoded))
            text_ = std::move(decoded);
        else
            text_ = std::move(bytes);  // neither: kept as it is, written back unchanged
    }
    // New lines get the line end the file already uses.
    const auto firstBreak = text_.find_first_of("\r\n");
    if (firstBreak != npos) {
        if (text_[firstBreak] == '\n')
            eol_ = "\n";
        else if (firstBreak + 1 < text_.size() && text_[firstBreak + 1] == '\n')
            eol_ = "\r\n";
        else
            eol_ = "\r";
    }
}

bool IniFile::Save(const std::string& path) const
{
    return Save(path, SystemFileOps());
}

bool IniFile::Save(const std::string& path, const FileOps& ops) const
{
    return ReplaceFileContents(path, text_, ops);
}

std::size_t IniFile::FindSection(std::string_view section) const
{
    const std::string_view text(text_);
    for (std::size_t at = 0; at < text.size();) {
        const Line line = LineAt(text, at);
        std::string_view name;
        if (SectionName(Content(text, line), name) && IniNamesEqual(name, section))
            return at;
        at = line.next;
    }
    return npos;
}

std::size_t IniFile::SectionEnd(std::size_t header) const
{
    const std::string_view text(text_);
    std::size_t at = LineAt(text, header).next;
    while (at < text.size()) {
        const Line line = LineAt(text, at);
        std::string_view name;
        if (SectionName(Content(text, line), name))
            return at;
        at = line.next;
    }
    return text.size();
}

std::string IniFile::Get(std::string_view section, std::string_view key,
                         std::string_view fallback) const
{
    const auto header = FindSection(section);
    if (header == npos)
        return std::string(fallback);
    const std::string_view text(text_);
    const auto end = SectionEnd(header);
    for (std::size_t at = LineAt(text, header).next; at < end;) {
        const Line line = LineAt(text, at);
        std::string_view k, v;
        if (KeyValue(Content(text, line), k, v) && IniNamesEqual(k, key))
            return std::string(v);
        at = line.next;
    }
    return std::string(fallback);
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line;
    line.reserve(key.size() + value.size() + 1);
    line.append(key).append("=").append(value);

    // Text added at the end starts on a line of its own and ends with a line break.
    const auto appendLines = [this](std::initializer_list<std::string_view> lines) {
        if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r')
            text_ += eol_;
        for (const auto l : lines)
            text_.append(l).append(eol_);
    };

    const auto header = FindSection(section);
    if (header == npos) {
        const std::string headerLine = "[" + std::string(section) + "]";
        appendLines({headerLine, line});
        return;
    }
    const std::string_view text(text_);
    const auto end = SectionEnd(header);
    // A new key goes after the section's last non-blank line, so blank lines that
    // separate sections stay between them.
    Line lastFilled = LineAt(text, header);
    for (std::size_t at = lastFilled.next; at < end;) {
        const Line current = LineAt(text, at);
        const auto content = Content(text, current);
        std::string_view k, v;
        if (KeyValue(content, k, v) && IniNamesEqual(k, key)) {
            text_.replace(current.start, current.end - current.start, line);
            return;
        }
        if (!Trim(content).empty())
            lastFilled = current;
        at = current.next;
    }
    if (lastFilled.next == lastFilled.end) {
        // The section's last line is the file's last line, without a line break.
        appendLines({line});
        return;
    }
    line += eol_;
    text_.insert(lastFilled.next, line);
}
