/*
 * Validates UTF-8 one character at a time and builds the boundary functions on that check.
 * CharLength accepts only well-formed sequences and gives 1 for anything else. IsCharBoundary
 * walks back to a possible lead byte and asks CharLength whether that character covers the
 * position. The Next, Prev and Cut functions step over that test byte by byte, and IsValidUtf8 and
 * ReadableName rely on the 1 that CharLength gives for invalid bytes.
 */
#include "text/Utf8.h"

namespace {
unsigned char At(std::string_view t, std::size_t i)
{
    return static_cast<unsigned char>(t[i]);
}
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
}  // namespace

std::size_t CharLength(std::string_view text, std::size_t pos)
{
    const unsigned char lead = At(text, pos);
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        need = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) lo = 0xA0;      // no overlong forms
        if (lead == 0xED) hi = 0x9F;      // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        // F0 needs a second byte of at least 90, so that no shorter code point is written in four
        // bytes. F4 stops at 8F, so the code point stays at or below U+10FFFF.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else
        return 1;
    // A sequence cut off by the end of the text counts as one invalid byte.
    if (pos + need > text.size())
        return 1;
    const unsigned char second = At(text, pos + 1);
    if (second < lo || second > hi)
        return 1;
    for (std::size_t k = 2; k < need; ++k)
        if (!IsContinuation(At(text, pos + k)))
            return 1;
    return need;
}

bool IsCharBoundary(std::string_view text, std::size_t pos)
{
    if (pos == 0 || pos >= text.size())
        return true;
    // Walk back to the start of the character that might contain pos.
    std::size_t start = pos;
    // At most three steps back, because a character has at most three continuation bytes.
    for (int back = 0; back < 3 && start > 0 && IsContinuation(At(text, start)); ++back)
        --start;
    if (start == pos)
        return true;
    // For "a" followed by E4 B8 AD, pos 2 walks back to start 1, and 1 + 3 > 2, so pos 2 is not a
    // boundary. A stray 80 after "a" walks back to the "a" at 0, and 0 + 1 <= 1, so that byte
    // starts a character of its own.
    return start + CharLength(text, start) <= pos;
}

std::size_t NextBoundary(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    // The loop always ends, because pos reaching text.size() counts as a boundary.
    while (!IsCharBoundary(text, pos))
        ++pos;
    return pos;
}

std::size_t PrevBoundary(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    while (pos > 0 && !IsCharBoundary(text, pos))
        --pos;
    return pos;
}

std::string_view CutAtBoundary(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    return text.substr(0, PrevBoundary(text, maxBytes));
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharLength(text, i);
        // A length of 1 also means an ASCII character, so only a lead byte of 80 or more marks
        // invalid input.
        if (n == 1 && At(text, i) >= 0x80)
            return false;
        i += n;
    }
    return true;
}

std::string ReadableName(std::string_view name)
{
    if (IsValidUtf8(name))
        return std::string(name);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size() * 2);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}
