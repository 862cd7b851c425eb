#include "rules/ReplaceRule.h"

#include "rules/SplitNames.h"
#include "text/Utf8.h"

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsAt(std::string_view text, std::size_t pos, std::string_view find, bool caseSensitive)
{
    if (caseSensitive)
        return text.compare(pos, find.size(), find) == 0;
    for (std::size_t k = 0; k < find.size(); ++k)
        if (FoldAscii(text[pos + k]) != FoldAscii(find[k]))
            return false;
    return true;
}

// The first whole-character match of find at or after pos, or npos.
std::size_t FindFrom(std::string_view text, std::string_view find, std::size_t pos,
                     bool caseSensitive)
{
    while (pos + find.size() <= text.size()) {
        if (caseSensitive) {
            pos = text.find(find, pos);
            if (pos == std::string_view::npos)
                return pos;
        } else if (!EqualsAt(text, pos, find, false)) {
            ++pos;
            continue;
        }
        if (IsCharBoundary(text, pos) && IsCharBoundary(text, pos + find.size()))
            return pos;
        ++pos;
    }
    return std::string_view::npos;
}

}  // namespace

std::size_t ReplaceAll(std::string& text, std::string_view find, std::string_view replacement,
                       std::size_t fromOffset, bool caseSensitive)
{
    if (find.empty() || fromOffset >= text.size())
        return 0;
    std::size_t hit = FindFrom(text, find, fromOffset, caseSensitive);
    if (hit == std::string_view::npos)
        return 0;

    // The result is built in a buffer kept for the thread and swapped in, so that rows
    // after the first cost no allocation once the buffer is wide enough.
    thread_local std::string out;
    out.clear();
    std::size_t copied = 0;
    std::size_t count = 0;
    while (hit != std::string_view::npos) {
        out.append(text, copied, hit - copied);
        out.append(replacement);
        copied = hit + find.size();
        ++count;
        hit = FindFrom(text, find, copied, caseSensitive);
    }
    out.append(text, copied, std::string::npos);
    text.swap(out);
    return count;
}

void ApplyReplaceRule(const ReplaceOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);
    if (options.find.empty()) {
        // Nothing to find: every name stays as it is, a trailing dot included.
        for (int r = 0; r < rows; ++r)
            files.newNames[r] = files.names[r];
        return;
    }
    std::string ext;
    for (int r = 0; r < rows; ++r) {
        std::string& name = files.newNames[r];
        SplitName(files.names[r], name, ext);
        if (options.searchNames)
            ReplaceAll(name, options.find, options.replacement, 0, options.caseSensitive);
        if (options.searchExtensions) {
            // Byte 0 of an extension is the dot that separated it from the base name; it
            // is never searched, and an extension left as that dot alone is dropped.
            ReplaceAll(ext, options.find, options.replacement, 1, options.caseSensitive);
            if (ext == ".")
                ext.clear();
        }
        name += ext;
    }
}
