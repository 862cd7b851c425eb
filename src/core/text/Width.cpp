/*
 * Converts text between full-width and half-width forms one character at a time. CharLength
 * delimits each character, Decode turns a valid one into its code point, and the style chooses
 * what is written, with AppendThreeBytes encoding any full-width result. Invalid bytes and
 * characters that no rule touches are copied unchanged.
 */
#include "text/Width.h"

#include <cstdint>

#include "text/Utf8.h"

namespace {

char32_t Decode(std::string_view text, std::size_t pos, std::size_t length)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (length == 1)
        return b0;
    // The lead byte keeps its low 7 - length bits. For length 3 the mask is 0x0F, so E4 B8 AD
    // gives 0x4, then 0x4 << 6 | 0x38 = 0x138, then 0x138 << 6 | 0x2D = 0x4E2D.
    char32_t c = b0 & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return c;
}

// Writes a character of U+0800..U+FFFF: only the full-width forms and U+3000 are ever
// written, every other character is copied from the text.
void AppendThreeBytes(std::string& out, char32_t c)
{
    // This is the three-byte UTF-8 form; for example, U+FF01 becomes EF BC 81.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

constexpr char32_t kIdeographicSpace = 0x3000;
constexpr char32_t kFullWidthFirst = 0xFF01;  // "！", the full-width form of "!"
constexpr char32_t kFullWidthLast = 0xFF5E;   // "～"
// Adding 0xFEE0 maps ASCII 0x21..0x7E onto U+FF01..U+FF5E. For example, "A" (0x41) becomes U+FF21,
// and subtracting the offset reverses it.
constexpr char32_t kFullWidthOffset = 0xFF01 - 0x21;

// The ASCII form of a Chinese punctuation mark, or 0.
char ChinesePunctuationAscii(char32_t c)
{
    switch (c) {
    case 0xFF0C: return ',';  // ，
    case 0x3002: return '.';  // 。
    case 0xFF1A: return ':';  // ：
    case 0xFF1B: return ';';  // ；
    case 0xFF1F: return '?';  // ？
    case 0x3001: return ',';  // 、
    case 0xFF08: return '(';  // （
    case 0xFF09: return ')';  // ）
    case 0x201C: case 0x201D: return '"';   // “ ”
    case 0x2018: case 0x2019: return '\'';  // ‘ ’
    case 0x3010: return '[';  // 【
    case 0x3011: return ']';  // 】
    case 0x300A: return '<';  // 《
    case 0x300B: return '>';  // 》
    default: return 0;
    }
}

}  // namespace

void AppendWidthConverted(const WidthStyle& style, std::string_view text, std::string& out)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CharLength(text, pos);
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (length == 1 && lead >= 0x80) {  // a byte that is not UTF-8
            out.push_back(text[pos++]);
            continue;
        }
        const char32_t c = Decode(text, pos, length);
        const std::string_view original = text.substr(pos, length);
        pos += length;
        if (style.direction == WidthDirection::ToFull) {
            // Only printable ASCII other than the space widens. The space follows the spaces flag
            // instead.
            if (c > 0x20 && c < 0x7F)
                AppendThreeBytes(out, c + kFullWidthOffset);
            else if (c == ' ' && style.spaces)
                AppendThreeBytes(out, kIdeographicSpace);
            else
                out.append(original);
            continue;
        }
        // Punctuation is checked before the full-width range because "，：；？（）" lie inside
        // U+FF01..U+FF5E. With cjkPunctuation off they are copied as they are rather than narrowed
        // by the range branch.
        const char punctuation = ChinesePunctuationAscii(c);
        if (punctuation != 0) {
            if (style.cjkPunctuation)
                out.push_back(punctuation);
            else
                out.append(original);
        } else if (c >= kFullWidthFirst && c <= kFullWidthLast) {
            out.push_back(static_cast<char>(c - kFullWidthOffset));
        } else if (c == kIdeographicSpace && style.spaces) {
            out.push_back(' ');
        } else {
            out.append(original);
        }
    }
}
