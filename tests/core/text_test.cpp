// Number reading and UTF-8 character boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "text/Numbers.h"
#include "text/Utf8.h"

namespace {

// ParseDecimal skips leading blanks, takes one optional sign, then reads digits until the first
// non-digit. So "12px" gives 12 and "0x10" gives 0. Fractions are cut toward zero, so "-2.9" gives
// -2. A sign not followed at once by a digit gives 0, as "- 5" and "-" show, and so does a leading
// ".". Any run of digits beyond the 32-bit range clamps to INT32_MAX or INT32_MIN.
TEST(ParseDecimal, ReadsLikeTheBoxes)
{
    struct Case {
        const char* text;
        std::int32_t value;
    } const cases[] = {
        {"12", 12},
        {"12.9", 12},
        {"-3.5", -3},
        {"-2.9", -2},
        {"12px", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {".5", 0},
        {"0x10", 0},
        {" 7", 7},
        {"\t 8", 8},
        {"+5", 5},
        {"- 5", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"999999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

// The extremes are included because INT64_MIN has no positive counterpart in int64, so its digits
// cannot come from negating it first.
TEST(DecimalText, PlainSignedDecimal)
{
    struct Case {
        std::int64_t value;
        const char* text;
    } const cases[] = {
        {0, "0"},
        {7, "7"},
        {-5, "-5"},
        {1000, "1000"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalText(c.value), c.text);
}

// For each text, which byte offsets 0..size are character boundaries ('|' boundary,
// '.' inside a character). Invalid bytes are characters of one byte.
struct BoundaryCase {
    const char* label;
    std::string text;
    const char* boundaries;
};

// Each marker string has one character per offset, including the end. For "four-byte", "|...||"
// means offsets 1 to 3 lie inside the character, and 4 (before '!') and 5 (the end) are
// boundaries. Overlong, surrogate, too-high and truncated sequences split into one-byte
// characters.
const BoundaryCase kBoundaryCases[] = {
    {"ascii", "ab", "|||"},
    {"empty", "", "|"},
    {"two-byte", "a\xC3\xA9z", "||.||"},
    {"three-byte", "a\xE4\xB8\xADz", "||..||"},
    {"four-byte", "\xF0\x9F\x98\x80!", "|...||"},
    {"stray continuation after a whole character", "\xC3\xA9\xA9", "|.||"},
    {"stray continuations after a four-byte one", "\xF0\x9F\x98\x80\x80\x80", "|...|||"},
    {"truncated three-byte", "\xE4\xB8", "|||"},
    {"truncated before ascii", "\xE4\xB8x", "||||"},
    {"lone continuations", "\x80\x80\x80\x80", "|||||"},
    {"overlong form", "\xC0\x80", "|||"},
    {"overlong three-byte", "\xE0\x80\x80", "||||"},
    {"surrogate", "\xED\xA0\x80", "||||"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "|||||"},
    {"highest code point", "\xF4\x8F\xBF\xBF", "|...|"},
    {"invalid lead byte", "\xFF\xC3\xA9", "||.|"},
};

TEST(Utf8, CharacterBoundaries)
{
    for (const BoundaryCase& c : kBoundaryCases) {
        SCOPED_TRACE(c.label);
        const std::string_view text = c.text;
        // Checks the table itself, since a marker string of the wrong length would let the loops
        // below index past it.
        ASSERT_EQ(std::string_view(c.boundaries).size(), text.size() + 1);
        for (std::size_t pos = 0; pos <= text.size(); ++pos)
            EXPECT_EQ(IsCharBoundary(text, pos), c.boundaries[pos] == '|') << "offset " << pos;
        // CharLength walks exactly from one boundary to the next.
        std::size_t walked = 0;
        // Every step must cross only '.' offsets and land on a '|', so CharLength and
        // IsCharBoundary agree. Ending exactly at size shows no step overshoots the text.
        while (walked < text.size()) {
            const std::size_t len = CharLength(text, walked);
            ASSERT_GE(len, 1u);
            for (std::size_t k = 1; k < len; ++k)
                EXPECT_EQ(c.boundaries[walked + k], '.') << "offset " << walked + k;
            walked += len;
            EXPECT_EQ(c.boundaries[walked], '|') << "offset " << walked;
        }
        EXPECT_EQ(walked, text.size());
    }
}

TEST(Utf8, NextAndPrevBoundary)
{
    for (const BoundaryCase& c : kBoundaryCases) {
        SCOPED_TRACE(c.label);
        const std::string_view text = c.text;
        // Offsets up to size+2 test positions past the end. The expected values clamp to size
        // first, and both scans always stop because offset 0 and the end are '|'. At a boundary,
        // next and prev both equal the position.
        for (std::size_t pos = 0; pos <= text.size() + 2; ++pos) {
            std::size_t next = std::min(pos, text.size());
            while (c.boundaries[next] != '|')
                ++next;
            std::size_t prev = std::min(pos, text.size());
            while (c.boundaries[prev] != '|')
                --prev;
            EXPECT_EQ(NextBoundary(text, pos), next) << "offset " << pos;
            EXPECT_EQ(PrevBoundary(text, pos), prev) << "offset " << pos;
        }
    }
}

// A view that ends inside a character must not be read past its end, even when the
// bytes behind it would complete the character.
TEST(Utf8, StopsAtTheEndOfAView)
{
    // The view sizes 2 and 3 cut the trailing three-byte character short. So the byte at offset 1
    // must count as a character of one byte, and the view must not count as valid UTF-8.
    const std::string full = "a\xE4\xB8\xAD";
    for (std::size_t size : {2u, 3u}) {
        const std::string_view view = std::string_view(full).substr(0, size);
        EXPECT_EQ(CharLength(view, 1), 1u) << size;
        EXPECT_TRUE(IsCharBoundary(view, size - 1)) << size;
        EXPECT_FALSE(IsValidUtf8(view)) << size;
    }
    EXPECT_TRUE(IsValidUtf8(full));
}

TEST(Utf8, CutAtBoundary)
{
    // Six bytes in two three-byte characters, with boundaries at 0, 3 and 6. The cut keeps the
    // longest prefix within maxBytes that ends on a boundary: a maxBytes of 5 keeps 3 bytes and 2
    // keeps none. With "a" in front, a maxBytes of 3 keeps only "a", since the next boundary is at
    // 4.
    const std::string zhongWen = "\xE4\xB8\xAD\xE6\x96\x87";
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string cut;
    } const cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 30, "abc"},
        {"abc", 0, ""},
        {zhongWen, 6, zhongWen},
        {zhongWen, 5, "\xE4\xB8\xAD"},
        {zhongWen, 3, "\xE4\xB8\xAD"},
        {zhongWen, 2, ""},
        {"a" + zhongWen, 3, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutAtBoundary(c.text, c.maxBytes), c.cut) << c.maxBytes;
}

// The rejected forms match those the boundary table splits into single bytes: overlong, surrogate,
// above the highest code point, truncated, a lone continuation and 0xFF.
TEST(Utf8, IsValidUtf8)
{
    struct Case {
        std::string text;
        bool valid;
    } const cases[] = {
        {"", true},
        {"plain.txt", true},
        {"\xE4\xB8\xAD\xE6\x96\x87.mp3", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"caf\xC3\xA9", true},
        {"caf\xE9", false},         // Latin-1
        {"\xD6\xD0\xCE\xC4", false},  // GBK
        {"\xC0\x80", false},
        {"\xE0\x80\x80", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xE4\xB8", false},
        {"\x80", false},
        {"\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

}  // namespace

// Counts shown to the user carry a thousands separator.
TEST(GroupedNumbers, ThousandsSeparator)
{
    // A minus sign stays in front of the grouped digits. Groups of three are counted from the
    // right, so 999 has no separator.
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {6480, "6,480"}, {123456, "123,456"},
        {1000000, "1,000,000"}, {-1234567, "-1,234,567"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(GroupedDecimalText(value), text) << value;
}
