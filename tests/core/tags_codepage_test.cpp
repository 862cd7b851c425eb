#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LegacyCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

class DecodeLegacyTest : public testing::TestWithParam<LegacyCase> {};

TEST_P(DecodeLegacyTest, GivesUtf8)
{
    EXPECT_EQ(DecodeLegacy(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeLegacyTest,
    testing::Values(
        LegacyCase{"Latin1Tilde", "Se\xf1or", "Señor"},
        LegacyCase{"Latin1Umlaut", "Bj\xf6rk", "Björk"},
        LegacyCase{"Latin1UmlautU", "M\xfcller", "Müller"},
        // E9 is a GB2312 lead byte, but nothing follows it.
        LegacyCase{"Latin1AtEnd", "Caf\xe9", "Café"},
        // C0 EE B0 D7 is 李白 in GBK.
        LegacyCase{"Gbk", "\xc0\xee\xb0\xd7", "李白"},
        LegacyCase{"MixedAsciiAndGbk", "Li Bai \xc0\xee\xb0\xd7 - 01", "Li Bai 李白 - 01"},
        LegacyCase{"GbkFullWidthSpace", "\xa1\xa1\xc0\xee", "\u3000李"},
        LegacyCase{"Utf8Stays", "周杰伦 Jay", "周杰伦 Jay"},
        LegacyCase{"AsciiStays", "Plain text", "Plain text"},
        LegacyCase{"Empty", "", ""},
        // Valid GBK but outside GB2312 (lead 81): Latin-1, as Western names often are.
        LegacyCase{"GbkOutsideGb2312", "\x81\x40", "\xc2\x81@"},
        // A1..FE pairs whose trail is not in range: E9 6C is "él" in Latin-1.
        LegacyCase{"TrailOutOfRange", "Caf\xe9la", "Caféla"},
        // Both bytes in range but unassigned in GBK (row AA): Latin-1.
        LegacyCase{"UnassignedRow", "\xaa\xa1", "ª¡"}),
    [](const auto& info) { return std::string(info.param.name); });

// The automatic choice between Latin-1 and a Chinese code page, by what the text would
// read as: accented letters inside Latin words are Latin-1; common Chinese characters,
// alone or beside ASCII words, are GBK or Big5.
std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class AutomaticCodePageTest : public testing::TestWithParam<LegacyCase> {};

TEST_P(AutomaticCodePageTest, ReadsAsWritten)
{
    EXPECT_EQ(DecodeLegacy(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AutomaticCodePageTest,
    testing::Values(
        // E7 F5 and E3 E7 E3 are GB2312-shaped, but sit between letters of one word.
        LegacyCase{"Coracoes", "Cora\xe7\xf5" "es", "Corações"},
        LegacyCase{"AcaoEReacao", "A\xe7\xe3o e Rea\xe7\xe3o", "Ação e Reação"},
        LegacyCase{"Nandu", "\xd1" "and\xfa", "Ñandú"},
        // A lone character that reads as a capital and a small accented letter.
        LegacyCase{"CedillaAGrave", "\xc7\xe0", "Çà"},
        LegacyCase{"Mueller", "M\xfcller", "Müller"},
        LegacyCase{"NaiveCafe", "na\xefve caf\xe9", "naïve café"},
        LegacyCase{"SaoJoao", "S\xe3o Jo\xe3o", "São João"},
        LegacyCase{"AeroAalborg", "\xc6r\xf8 \xc5lborg", "Ærø Ålborg"},
        // F1 F1 is a rare GB2312 character; fifteen of them are no Chinese text.
        LegacyCase{"ThirtyEnye", std::string(30, '\xf1'), Repeated("ñ", 30)},
        LegacyCase{"GbkWithDash", "\xd6\xdc\xbd\xdc\xc2\xd7 - \xc7\xe0\xbb\xa8\xb4\xc9", "周杰伦 - 青花瓷"},
        LegacyCase{"GbkWithBrackets", "\xcd\xf5\xb7\xc6\xa1\xb6\xba\xec\xb6\xb9\xa1\xb7", "王菲《红豆》"},
        LegacyCase{"GbkOneCharacter", "\xb0\xae", "爱"},
        LegacyCase{"GbkTwoCharacters", "\xc7\xe7\xcc\xec", "晴天"},
        LegacyCase{"GbkBesideLatinWords", "\xb5\xcb\xc0\xf6\xbe\xfd Teresa Teng", "邓丽君 Teresa Teng"},
        LegacyCase{"GbkAfterLetters", "MV\xb0\xe6", "MV版"},
        LegacyCase{"Big5WithDash", "\xa9P\xaaN\xad\xdb - \xab" "C\xaa\xe1\xb2\xa1", "周杰倫 - 青花瓷"},
        LegacyCase{"Big5", "\xb1i\xbe\xc7\xa4\xcd", "張學友"},
        LegacyCase{"Big5BesideLatinWords", "\xbeH\xc4R\xa7g Teresa Teng", "鄧麗君 Teresa Teng"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundTripCase {
    const char* name;
    std::string utf8;
    std::string encoded;  // what EncodeLatin1OrGbk must give
};

class EncodeLegacyTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(EncodeLegacyTest, EncodesAndDecodesBack)
{
    const std::string encoded = EncodeLatin1OrGbk(GetParam().utf8);
    EXPECT_EQ(encoded, GetParam().encoded);
    EXPECT_EQ(DecodeLegacy(encoded), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeLegacyTest,
    testing::Values(RoundTripCase{"Latin1", "Señor Müller", "Se\xf1or M\xfcller"},
                    RoundTripCase{"Gbk", "李白", "\xc0\xee\xb0\xd7"},
                    RoundTripCase{"Mixed", "Li 李白 01", "Li \xc0\xee\xb0\xd7 01"},
                    // é is in GB2312's pinyin row, so a text that needs GBK keeps it.
                    RoundTripCase{"GbkWithPinyin", "李é", "\xc0\xee\xa8\xa6"},
                    RoundTripCase{"Ascii", "abc", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeLatin1OrGbk, MarksWhatGbkCannotHoldWithQuestionMarks)
{
    // ñ is neither in GBK nor alone enough for Latin-1 next to 李; 😀 is in neither.
    EXPECT_EQ(EncodeLatin1OrGbk("李ñ😀x"), "\xc0\xee??x");
    // A byte that is not UTF-8 becomes one "?" too, and the conversion goes on.
    EXPECT_EQ(EncodeLatin1OrGbk("李\xff" "b"), "\xc0\xee?b");
}

struct Utf16Case {
    const char* name;
    std::string bytes;
    bool bigEndianDefault;
    std::string utf8;
};

class DecodeUtf16Test : public testing::TestWithParam<Utf16Case> {};

TEST_P(DecodeUtf16Test, Decodes)
{
    EXPECT_EQ(DecodeUtf16(GetParam().bytes, GetParam().bigEndianDefault), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeUtf16Test,
    testing::Values(
        Utf16Case{"LittleEndianBom", std::string("\xff\xfe" "A\0B\0", 6), true, "AB"},
        Utf16Case{"BigEndianBom", std::string("\xfe\xff\0A\0B", 6), false, "AB"},
        Utf16Case{"NoBomLittle", std::string("\x2c\x67", 2), false, "本"},
        Utf16Case{"NoBomBig", std::string("\x67\x2c", 2), true, "本"},
        Utf16Case{"Chinese", std::string("\xff\xfe\x2c\x67\x87\x65", 6), false, "本文"},
        Utf16Case{"SurrogatePair", std::string("\xff\xfe\x3d\xd8\x00\xde", 6), false, "😀"},
        Utf16Case{"LoneSurrogate", std::string("\xff\xfe\x3d\xd8" "A\0", 6), false, "\uFFFDA"},
        Utf16Case{"OddTrailingByte", std::string("\xff\xfe" "A\0B", 5), false, "A\uFFFD"},
        Utf16Case{"BomOnly", std::string("\xff\xfe", 2), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeUtf16WithBom, IsLittleEndianWithBomAndDecodesBack)
{
    EXPECT_EQ(EncodeUtf16WithBom("A本"), std::string("\xff\xfe" "A\0\x2c\x67", 6));
    for (const std::string text : {"", "Björk", "李白 静夜思", "😀 emoji"})
        EXPECT_EQ(DecodeUtf16(EncodeUtf16WithBom(text), true), text) << text;
}

}  // namespace
