/*
 * Turns a naming pattern into separator/code segments and builds a file name from them and a tag
 * record, dropping control characters from the field texts. Also echoes a pattern with field
 * names, caps a pattern's length in bytes and supplies the ready-made patterns. ParseTagPattern
 * runs once per pattern, and BuildTagName reuses its result for each file.
 */
#include "tags/TagPattern.h"

#include <iterator>

#include "text/Utf8.h"

namespace {

// Codes 1..5 pick their field and any other code falls to genre; ParseTagPattern only ever stores
// 1..6.
const std::string& FieldText(const TagRecord& r, int code)
{
    switch (code) {
    case 1: return r.artist;
    case 2: return r.title;
    case 3: return r.album;
    case 4: return r.track;
    case 5: return r.year;
    default: return r.genre;
    }
}

// A field's text without control characters (U+0000..U+001F, U+007F, U+0080..U+009F): a
// tag can hold them (text mislabelled as UTF-8 reads as Latin-1 with C1 controls), a file
// name should not.
void AppendPrintable(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F)
            continue;
        // U+0080..U+009F are the two bytes 0xC2 0x80..0x9F in UTF-8, so both bytes are skipped
        // together; a lone 0xC2 at the end, or one before any other byte, is kept.
        if (b == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out += static_cast<char>(b);
    }
}

bool IsCodeDigit(char c)
{
    return c >= '1' && c <= '6';
}

}  // namespace

TagNamePattern ParseTagPattern(std::string_view pattern)
{
    TagNamePattern parsed;
    std::size_t start = 0;  // where the pending separator begins
    bool afterHash = false;
    // afterHash stays set after a code, which is why "#12" yields two codes; a second "#" also
    // keeps it set, so in "##1" the code follows the second "#".
    for (std::size_t d = 0; d < pattern.size(); ++d) {
        const char b = pattern[d];
        if (b == '#') {
            afterHash = true;
        } else if (afterHash) {
            if (IsCodeDigit(b)) {
                // The separator runs up to the "#"; right after a code it is empty.
                const std::size_t hash = d - 1;
                parsed.segments.push_back(
                    {std::string(pattern.substr(start, hash > start ? hash - start : 0)), b - '0'});
                start = d + 1;
            } else {
                // Any other character after "#" leaves the "#" and that character inside the
                // pending separator text.
                afterHash = false;
            }
        }
    }
    // Everything after the last code, including a trailing "#", becomes the trailing text.
    parsed.trailing = std::string(pattern.substr(start));
    return parsed;
}

std::string BuildTagName(const TagNamePattern& pattern, const TagRecord& record, std::string_view extension)
{
    std::string name;
    for (const TagNameSegment& s : pattern.segments) {
        name += s.separator;
        AppendPrintable(name, FieldText(record, s.code));
    }
    name += pattern.trailing;
    // No extension is added to an empty result, so a row whose fields and separators are all empty
    // gets no new name rather than a bare ".mp3".
    if (name.empty())
        return name;
    name += extension;
    return name;
}

std::string TagPatternEcho(std::string_view pattern)
{
    static constexpr std::string_view kNames[] = {"艺术家", "歌曲名", "专辑", "音轨", "年代", "流派"};
    std::string text(pattern);
    // One code after another, as plain replacements over the whole text.
    for (int code = 1; code <= 6; ++code) {
        const std::string from = "#" + std::to_string(code);
        const std::string_view to = kNames[code - 1];
        std::string out;
        out.reserve(text.size() + 16);
        std::size_t pos = 0;
        for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
            out.append(text, pos, hit - pos);
            out += to;
        }
        out.append(text, pos, std::string::npos);
        text = std::move(out);
    }
    return text;
}

std::string LimitTagPattern(std::string_view pattern)
{
    if (pattern.size() <= kTagPatternMaxBytes)
        return std::string(pattern);
    // lastStart is where the final character begins. Example: for a 52-byte pattern ending in a
    // 3-byte character, the head is cut to at most 47 bytes at a boundary, and the 3 bytes are
    // added back.
    const std::size_t lastStart = PrevBoundary(pattern, pattern.size() - 1);
    const std::string_view last = pattern.substr(lastStart);
    std::string out(CutAtBoundary(pattern.substr(0, lastStart), kTagPatternMaxBytes - last.size()));
    out += last;
    return out;
}

std::string_view PredefinedTagPattern(int index)
{
    static constexpr std::string_view kPatterns[] = {"#1-#2", "#1-#3-#2", "#1-#3-#5-#2", "#1-#3-#5-#2-#4",
                                                     "#4 - #2"};
    constexpr int count = static_cast<int>(std::size(kPatterns));
    // A negative index or one of 5 or more returns an empty view.
    return index >= 0 && index < count ? kPatterns[index] : std::string_view();
}
