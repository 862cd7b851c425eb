// Legacy tag text (ID3v1 slots, ID3v2 strings under encoding byte 0) read in a chosen code
// page or automatically, and written back without losing bytes the user did not change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "list/FileList.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/LegacyConvert.h"
#include "tags/TagCache.h"
#include "rules/TagNamingRule.h"
#include "text/CodePage.h"

using namespace std::string_literals;

namespace {

std::string Latin1(std::string_view bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string Be32(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

// An ID3v1 block: "TAG", title slot, zero-padded artist, album, year and comment, genre 255.
std::string V1Block(const std::string& title, const std::string& artist = "")
{
    auto slot = [](const std::string& s, std::size_t n) {
        return s.substr(0, n) + std::string(n - std::min(n, s.size()), '\0');
    };
    return "TAG" + slot(title, 30) + slot(artist, 30) + slot("", 30) + slot("", 4) +
           slot("", 30) + "\xFF"s;
}

// An ID3v2.3 tag of one TIT2 frame under encoding byte 0 holding `bytes`; the 10-byte
// frame header, then 00 and the bytes.
std::string V23Tag(const std::string& bytes, const std::string& more = "")
{
    const std::string frame = "TIT2" + Be32(static_cast<std::uint32_t>(1 + bytes.size())) +
                              "\0\0"s + "\0"s + bytes + more;
    const auto n = static_cast<std::uint32_t>(frame.size());
    return "ID3\x03\0\0"s + static_cast<char>((n >> 21) & 0x7F) +
           static_cast<char>((n >> 14) & 0x7F) + static_cast<char>((n >> 7) & 0x7F) +
           static_cast<char>(n & 0x7F) + frame;
}

// The legacy texts that old Windows tools wrote, each in its own code page.
struct Fixture {
    const char* name;
    CodePage page;
    std::string bytes;
    std::string text;
    std::string automatic;  // what the automatic choice shows
};

const std::string kGbk = "\xD6\xDC\xBD\xDC\xC2\xD7";                              // 周杰伦
const std::string kBig5 = "\xA9\x50\xAA\x4E\xAD\xDB";                             // 周杰倫
const std::string kSjis = "\x89\x46\x91\xBD\x93\x63\x83\x71\x83\x4A\x83\x8B";     // 宇多田ヒカル
const std::string kEucKr = "\xC0\xCC\xBC\xB1\xC8\xF1";                            // 이선희
const std::string kCp1251 = "\xCA\xE8\xED\xEE";                                   // Кино
const std::string kCp1252 = "Caf\xE9";                                            // Café

const Fixture kFixtures[] = {
    {"Gbk", CodePage::Gbk, kGbk, "周杰伦", "周杰伦"},
    {"Big5", CodePage::Big5, kBig5, "周杰倫", "周杰倫"},
    // Leads 83..93 are outside both GB2312 and Big5's common range: Latin-1.
    {"ShiftJis", CodePage::ShiftJis, kSjis, "宇多田ヒカル", Latin1(kSjis)},
    // Both are GB2312-shaped and valid GBK, so the automatic choice cannot tell them.
    {"EucKr", CodePage::EucKr, kEucKr, "이선희", "捞急锐"},
    {"Windows1251", CodePage::Windows1251, kCp1251, "Кино", "疏眍"},
    {"Windows1252", CodePage::Windows1252, kCp1252, "Café", "Café"},
};

class LegacyFixtureTest : public testing::TestWithParam<Fixture> {};

TEST_P(LegacyFixtureTest, Id3v1SlotReadsInItsCodePageAndAutomatically)
{
    const Fixture& f = GetParam();
    TagRecord record;
    LegacyReport report;
    ASSERT_TRUE(ReadId3v1Block(V1Block(f.bytes), record, f.page, &report));
    EXPECT_EQ(record.title, f.text);
    EXPECT_EQ(report.undecodable, 0u);
    ASSERT_EQ(report.fields.size(), 1u);
    EXPECT_EQ(report.fields[0].field, &TagRecord::title);
    EXPECT_EQ(report.fields[0].bytes, V1Block(f.bytes).substr(3, 30));  // the whole slot
    EXPECT_EQ(report.fields[0].text, f.text);

    ASSERT_TRUE(ReadId3v1Block(V1Block(f.bytes), record));
    EXPECT_EQ(record.title, f.automatic);
}

TEST_P(LegacyFixtureTest, Id3v2Encoding0FrameReadsInItsCodePageAndAutomatically)
{
    const Fixture& f = GetParam();
    TagRecord record;
    LegacyReport report;
    ASSERT_TRUE(ReadId3v2Bytes(V23Tag(f.bytes), record, f.page, &report));
    EXPECT_EQ(record.title, f.text);
    EXPECT_EQ(report.undecodable, 0u);
    ASSERT_EQ(report.fields.size(), 1u);
    EXPECT_EQ(report.fields[0].field, &TagRecord::title);
    EXPECT_EQ(report.fields[0].bytes, f.bytes);

    ASSERT_TRUE(ReadId3v2Bytes(V23Tag(f.bytes), record));
    EXPECT_EQ(record.title, f.automatic);
}

TEST_P(LegacyFixtureTest, UnicodeFramesIgnoreTheCodePage)
{
    // The same text as UTF-16 (encoding 1) reads the same in every code page.
    const Fixture& f = GetParam();
    const std::string utf16 = EncodeUtf16WithBom(f.text);
    std::string tag = V23Tag(utf16);
    tag[10 + 10] = '\x01';  // the frame's encoding byte
    for (CodePage page : kCodePages) {
        TagRecord record;
        LegacyReport report;
        ASSERT_TRUE(ReadId3v2Bytes(tag, record, page, &report));
        EXPECT_EQ(record.title, f.text) << CodePageName(page);
        EXPECT_TRUE(report.fields.empty());
    }
}

TEST_P(LegacyFixtureTest, UnchangedId3v1BlockIsWrittenBackByteForByteInEveryCodePage)
{
    const Fixture& f = GetParam();
    const std::string block = V1Block(f.bytes, kSjis);
    for (CodePage page : kCodePages) {
        TagRecord record;
        LegacyReport report;
        ASSERT_TRUE(ReadId3v1Block(block, record, page, &report));
        EXPECT_EQ(BuildId3v1Block(record, {page, &report.fields}), block) << CodePageName(page);
    }
}

TEST_P(LegacyFixtureTest, Id3v1WritesEditedTextInTheChosenCodePage)
{
    const Fixture& f = GetParam();
    TagRecord record;
    LegacyReport report;
    ASSERT_TRUE(ReadId3v1Block(V1Block("old"), record, f.page, &report));
    record.title = f.text;
    EXPECT_EQ(BuildId3v1Block(record, {f.page, &report.fields}), V1Block(f.bytes));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LegacyFixtureTest, testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, NamesInSelectorOrderAndBack)
{
    std::vector<std::string> names;
    for (CodePage page : kCodePages) {
        names.emplace_back(CodePageName(page));
        EXPECT_EQ(CodePageFromName(CodePageName(page)), page);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"自动", "GBK", "Big5", "Shift_JIS", "EUC-KR",
                                               "Windows-1251", "Windows-1252"}));
    for (const char* unknown : {"", "gbk", "UTF-8", "Big5 ", "自動"})
        EXPECT_EQ(CodePageFromName(unknown), CodePage::Auto) << unknown;
}

TEST(CodePage, UndecodableBytesBecomeReplacementCharactersAndAreCounted)
{
    const struct {
        const char* name;
        CodePage page;
        std::string bytes;
        std::string text;
        std::size_t undecodable;
    } table[] = {
        // A Latin-1 accent at the end is a lead byte with nothing after it.
        {"LeadAtEndGbk", CodePage::Gbk, kCp1252, "Caf\uFFFD", 1},
        {"LeadAtEndBig5", CodePage::Big5, kCp1252, "Caf\uFFFD", 1},
        {"LeadAtEndShiftJis", CodePage::ShiftJis, kCp1252, "Caf\uFFFD", 1},
        {"LeadAtEndEucKr", CodePage::EucKr, kCp1252, "Caf\uFFFD", 1},
        // 81 and 98 are unassigned in Windows-1252 and Windows-1251.
        {"UnassignedWindows1252", CodePage::Windows1252, "a\x81" "b", "a\uFFFDb", 1},
        {"UnassignedWindows1251", CodePage::Windows1251, "\x98\xCA", "\uFFFDК", 1},
        // The wrong single-byte code page decodes everything, wrongly.
        {"Cp1251AsCp1252", CodePage::Windows1252, kCp1251, "Êèíî", 0},
        {"GbkAsCp1251", CodePage::Windows1251, kGbk, "ЦЬЅЬВЧ", 0},
        // A lead byte before a byte that cannot trail it: the lead fails alone.
        {"BadTrailKeepsAscii", CodePage::Gbk, "\xD6 \xD6\xDC", "\uFFFD 周", 1},
    };
    for (const auto& c : table) {
        DecodeStats stats;
        EXPECT_EQ(DecodeLegacy(c.bytes, c.page, &stats), c.text) << c.name;
        EXPECT_EQ(stats.undecodable, c.undecodable) << c.name;
    }
}

TEST(CodePage, EncodesInTheChosenCodePageWithQuestionMarks)
{
    EXPECT_EQ(EncodeLegacy("周杰倫", CodePage::Big5), kBig5);
    EXPECT_EQ(EncodeLegacy("宇多田ヒカル", CodePage::ShiftJis), kSjis);
    EXPECT_EQ(EncodeLegacy("이선희", CodePage::EucKr), kEucKr);
    EXPECT_EQ(EncodeLegacy("Кино", CodePage::Windows1251), kCp1251);
    EXPECT_EQ(EncodeLegacy("Café", CodePage::Windows1252), kCp1252);
    EXPECT_EQ(EncodeLegacy("Кино Café", CodePage::Auto), EncodeLatin1OrGbk("Кино Café"));
    // What the code page cannot hold becomes one "?" a character.
    EXPECT_EQ(EncodeLegacy("Café 周", CodePage::Windows1251), "Caf? ?");
    EXPECT_EQ(EncodeLegacy("이선희 A", CodePage::Big5), "??? A");
}

// The automatic choice: implausible UTF-8 in GB2312 shape is GBK, Big5-shaped text is
// Big5, and real UTF-8 and Latin-1 text keep their reading.
TEST(CodePage, AutomaticChoiceRefinements)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } table[] = {
        // 同学 in GBK is valid UTF-8: a stray combining mark U+036C and a Cyrillic letter.
        {"GbkThatIsValidUtf8", "\xCD\xAC\xD1\xA7", "同学"},
        {"GbkThatIsValidUtf8WithAscii", "01 \xCD\xAC\xD1\xA7 Live", "01 同学 Live"},
        // Greek and Cyrillic together: no language writes that.
        {"TwoScriptsIsGbk", "\xCE\xB1\xD0\xB3", "伪谐"},
        {"Utf8Cafe", "Caf\xC3\xA9", "Café"},
        {"Utf8CremeBrulee", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "Crème brûlée"},
        // GB2312-shaped UTF-8 in one script stays UTF-8.
        {"Utf8Cyrillic", "\xD0\xB3\xD0\xB4\xD0\xB5", "где"},
        {"Utf8Greek", "\xCE\xB1\xCE\xB2\xCE\xB3", "αβγ"},
        {"Utf8CombiningAfterLetter", "e\xCC\x81", "e\u0301"},
        {"Utf8Chinese", "\xE5\x91\xA8\xE6\x9D\xB0\xE4\xBC\xA6", "周杰伦"},
        // Big5: not UTF-8, not GB2312-shaped, common-range leads, no letters around.
        {"Big5", kBig5, "周杰倫"},
        {"Big5WithAscii", "01 " + kBig5 + " - \xB4\xB8\xA4\xD1", "01 周杰倫 - 晴天"},
        // Latin-1 whose bytes Big5 could take, but next to letters: Latin-1.
        {"Latin1Eric", "\xC9ric", "Éric"},
        {"Latin1Hakan", "H\xE5kan Hellstr\xF6m", "Håkan Hellström"},
        {"Latin1SaoPaulo", "S\xE3o Paulo", "São Paulo"},
        {"Latin1Zoe", "Zo\xEB", "Zoë"},
        {"Latin1Accents", "\xE9\xEA\xE8", "éêè"},
        {"Latin1Thordur", "\xDE\xF3r\xF0", "Þórð"},
        // Accented letters each before a letter, with no ASCII letter standing alone.
        {"Latin1AccentLetterPairs", Repeat("\xE9x", 15), Repeat("éx", 15)},
        {"Latin1Degrees", "25\xB0" "C", "25°C"},
    };
    for (const auto& c : table) {
        DecodeStats stats;
        EXPECT_EQ(DecodeLegacy(c.bytes, CodePage::Auto, &stats), c.text) << c.name;
        EXPECT_EQ(stats.undecodable, 0u) << c.name;
    }
}

TEST(Id3v1Legacy, LatinOneAccentsAtTheEndAreNotACutCharacter)
{
    for (const std::string& bytes : {"\xE9\xEA\xE8"s, "\xDE\xF3r\xF0"s, "Caf\xE9\xEA\xE8"s}) {
        const std::string block = V1Block(bytes);
        TagRecord record;
        LegacyReport report;
        ASSERT_TRUE(ReadId3v1Block(block, record, CodePage::Auto, &report));
        EXPECT_EQ(record.title, Latin1(bytes));
        EXPECT_EQ(BuildId3v1Block(record, {CodePage::Auto, &report.fields}), block);
        // The writer alone encodes the same Latin-1 bytes again.
        EXPECT_EQ(BuildId3v1Block(record), block);
    }
}

TEST(Id3v1Legacy, CutCharacterAtAFullSlotIsDroppedInTheChosenCodePage)
{
    const struct {
        const char* name;
        CodePage page;
        std::string slot;
        std::string title;
        std::size_t undecodable;
    } table[] = {
        // "A", 14 characters, and the lead byte of a 15th: 30 bytes.
        {"Big5", CodePage::Big5, "A" + Repeat(kBig5.substr(0, 2), 14) + "\xA9", "A" + Repeat("周", 14), 0},
        {"ShiftJis29Bytes", CodePage::ShiftJis, std::string(28, 'x') + "\x83", std::string(28, 'x'), 0},
        // Far from the slot's end nothing was cut: the lone lead byte does not decode.
        {"ShortTextKeepsTheByte", CodePage::Gbk, "ab\xD6", "ab\uFFFD", 1},
    };
    for (const auto& c : table) {
        TagRecord record;
        LegacyReport report;
        ASSERT_TRUE(ReadId3v1Block(V1Block(c.slot), record, c.page, &report)) << c.name;
        EXPECT_EQ(record.title, c.title) << c.name;
        EXPECT_EQ(report.undecodable, c.undecodable) << c.name;
        ASSERT_EQ(report.fields.size(), 1u) << c.name;
        EXPECT_EQ(report.fields[0].bytes, V1Block(c.slot).substr(3, 30)) << c.name;
    }
}

TEST(Id3v1Legacy, UnchangedCommentReadsTheSameWhicheverVersionTheBlockIsTakenFor)
{
    // ID3v1.0 (byte 125 not zero): a 27-byte comment ending in a GBK lead byte, its
    // terminator, and more bytes. Written back as text and zeros, the block would read as
    // ID3v1.1 with a 28-byte comment slot, where the lead byte counts as cut off.
    std::string block = V1Block("T");
    const std::string comment = std::string(26, 'c') + "\xBC";
    block.replace(97, 30, comment + "\0\xD0\xD0"s);
    for (CodePage page : {CodePage::Auto, CodePage::Gbk}) {
        TagRecord record;
        LegacyReport report;
        ASSERT_TRUE(ReadId3v1Block(block, record, page, &report));
        const std::string written = BuildId3v1Block(record, {page, &report.fields});
        EXPECT_EQ(written, block) << CodePageName(page);
        TagRecord again;
        ASSERT_TRUE(ReadId3v1Block(written, again, page));
        EXPECT_EQ(again, record) << CodePageName(page);

        // With a track the comment slot has 28 bytes: the text goes without the rest.
        record.track = "5";
        const std::string withTrack = BuildId3v1Block(record, {page, &report.fields});
        EXPECT_EQ(withTrack.substr(97, 28), comment + "\0"s);
        EXPECT_EQ(withTrack[126], '\x05');
    }
}

TEST(Id3v1Legacy, UnchangedFieldKeepsItsBytesAndEditedOnesAreEncoded)
{
    // "где" in UTF-8 (or 谐写械 in GBK): read as UTF-8, which GBK would store differently.
    const std::string bytes = "\xD0\xB3\xD0\xB4\xD0\xB5";
    // Bytes that Windows-1252 cannot decode stay as they were too.
    const std::string odd = "a\x81" "b";
    const std::string block = V1Block(bytes, odd);
    TagRecord record;
    LegacyReport report;
    ASSERT_TRUE(ReadId3v1Block(block, record, CodePage::Windows1252, &report));
    EXPECT_EQ(record.artist, "a\uFFFDb");
    EXPECT_EQ(report.undecodable, 1u);
    EXPECT_EQ(BuildId3v1Block(record, {CodePage::Windows1252, &report.fields}), block);

    ASSERT_TRUE(ReadId3v1Block(block, record, CodePage::Auto, &report));
    ASSERT_EQ(record.title, "где");
    EXPECT_EQ(BuildId3v1Block(record, {CodePage::Auto, &report.fields}), block);
    // Without the stored bytes the text is encoded anew, in GBK's Cyrillic row.
    EXPECT_EQ(BuildId3v1Block(record).substr(3, 6), "\xA7\xD4\xA7\xD5\xA7\xD6");

    // An edited field is encoded; the untouched one keeps its bytes.
    record.title = "Кино";
    const std::string written = BuildId3v1Block(record, {CodePage::Windows1251, &report.fields});
    EXPECT_EQ(written.substr(3, 30), kCp1251 + std::string(26, '\0'));
    EXPECT_EQ(written.substr(33, 30), odd + std::string(27, '\0'));
}

TEST(Id3v2Legacy, UnchangedEncoding0TextKeepsItsBytes)
{
    const std::string bytes = "\xD0\xB3\xD0\xB4\xD0\xB5";
    TagRecord record;
    LegacyReport report;
    ASSERT_TRUE(ReadId3v2Bytes(V23Tag(bytes), record, CodePage::Auto, &report));
    ASSERT_EQ(record.title, "где");

    const std::string frameStart = "TIT2" + Be32(7) + "\0\0"s;
    const auto kept = BuildId3v2Tag(record, {}, &report.fields);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find(frameStart + "\0"s + bytes), std::string::npos);

    // Without them, or once edited, the text is stored as UTF-16.
    const auto unicode = BuildId3v2Tag(record);
    ASSERT_TRUE(unicode);
    EXPECT_NE(unicode->find("TIT2"s + Be32(9) + "\0\0\x01"s + EncodeUtf16WithBom("где")), std::string::npos);
    record.title = "где?";
    const auto edited = BuildId3v2Tag(record, {}, &report.fields);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->find(bytes), std::string::npos);
}

TEST(Id3v2Legacy, SeveralValuesAreNotStoredBack)
{
    // A v2.4 frame with two values under encoding 0: the text joins them, so its bytes
    // would not read back as the same text.
    std::string tag = V23Tag(kGbk + "\0"s + kGbk);
    tag[3] = '\x04';
    TagRecord record;
    LegacyReport report;
    ASSERT_TRUE(ReadId3v2Bytes(tag, record, CodePage::Gbk, &report));
    EXPECT_EQ(record.title, "周杰伦, 周杰伦");
    EXPECT_TRUE(report.fields.empty());
}

TEST(Id3v2Legacy, UnicodeTextDoesNotCountUndecodableBytes)
{
    // UTF-8 (encoding 3) text is taken as the frame says even when a code page is chosen.
    std::string tag = V23Tag("\xE5\x91\xA8");
    tag[20] = '\x03';
    TagRecord record;
    LegacyReport report;
    ASSERT_TRUE(ReadId3v2Bytes(tag, record, CodePage::Windows1251, &report));
    EXPECT_EQ(record.title, "周");
    EXPECT_EQ(report.undecodable, 0u);
    EXPECT_TRUE(report.fields.empty());
}

// ---- Converting legacy ID3v2 text to Unicode ------------------------------------------

std::string Frame23(const std::string& id, const std::string& body)
{
    return id + Be32(static_cast<std::uint32_t>(body.size())) + "\0\0"s + body;
}

std::string TagOf(const std::string& frames)
{
    const std::string body = frames + std::string(10, '\0');
    const auto n = static_cast<std::uint32_t>(body.size());
    return "ID3\x03\0\0"s + static_cast<char>((n >> 21) & 0x7F) + static_cast<char>((n >> 14) & 0x7F) +
           static_cast<char>((n >> 7) & 0x7F) + static_cast<char>(n & 0x7F) + body;
}

std::string Utf16(const std::string& utf8)
{
    return EncodeUtf16WithBom(utf8);
}

TEST(LegacyConvert, FramesGetUtf16InTheCodePage)
{
    const std::string end = "\0\0"s;
    const struct {
        const char* name;
        Id3v2Frame frame;
        CodePage page;
        bool converted;
        std::string data;
        int major = 3;
    } table[] = {
        {"TextFrame", {"TPE2", "TPE2", 0, 0, "\0"s + kBig5, false}, CodePage::Big5, true, "\x01"s + Utf16("周杰倫")},
        {"SeveralValues", {"TPE2", "TPE2", 0, 0, "\0"s + kGbk + "\0ab"s, false}, CodePage::Gbk, true,
         "\x01"s + Utf16("周杰伦") + end + Utf16("ab")},
        {"UserText", {"TXXX", "TXXX", 0, 0, "\0desc\0"s + kGbk, false}, CodePage::Gbk, true,
         "\x01"s + Utf16("desc") + end + Utf16("周杰伦")},
        {"Comment", {"COMM", "COMM", 0, 0, "\0eng"s + kCp1251 + "\0"s + kCp1251, false}, CodePage::Windows1251, true,
         "\x01" "eng"s + Utf16("Кино") + end + Utf16("Кино")},
        {"Lyrics", {"USLT", "USLT", 0, 0, "\0chi\0"s + kGbk, false}, CodePage::Gbk, true,
         "\x01" "chi"s + Utf16("") + end + Utf16("周杰伦")},
        {"AutomaticChoice", {"TIT2", "TIT2", 0, 0, "\0"s + kGbk, false}, CodePage::Auto, true, "\x01"s + Utf16("周杰伦")},
        {"AsciiStays", {"TPE2", "TPE2", 0, 0, "\0Band"s, false}, CodePage::Gbk, false, "\0Band"s},
        {"Utf16Stays", {"TPE2", "TPE2", 0, 0, "\x01"s + Utf16("周"), false}, CodePage::Gbk, false, "\x01"s + Utf16("周")},
        {"GroupedStays", {"TPE2", "TPE2", 0x20, 0, "\0"s + kGbk, false}, CodePage::Gbk, false, "\0"s + kGbk},
        {"PictureStays", {"APIC", "APIC", 0, 0, "\0image/png\0\x03\0\x89PNG\xFF"s, false}, CodePage::Gbk, false,
         "\0image/png\0\x03\0\x89PNG\xFF"s},
        {"UrlStays", {"WXXX", "WXXX", 0, 0, "\0\0http://\xE9"s, false}, CodePage::Gbk, false, "\0\0http://\xE9"s},
        // v2.4 flag bits: 0x40 is the grouping flag, 0x02 unsynchronisation (already undone)
        {"GroupedStaysInV24", {"TPE2", "TPE2", 0x40, 0, "\0"s + kGbk, false}, CodePage::Gbk, false, "\0"s + kGbk, 4},
        {"UnsynchronisedInV24", {"TPE2", "TPE2", 0x02, 0, "\0"s + kGbk, false}, CodePage::Gbk, true,
         "\x01"s + Utf16("周杰伦"), 4},
    };
    for (const auto& c : table) {
        Id3v2Frame frame = c.frame;
        EXPECT_EQ(ConvertLegacyFrame(frame, c.page, c.major), c.converted) << c.name;
        EXPECT_EQ(frame.data, c.data) << c.name;
    }
}

TEST(LegacyConvert, FileIsConvertedOnceAndKeepsAudioPictureAndId3v1)
{
    testutil::TempDir dir;
    const std::string path = dir.file("song.mp3");
    const std::string picture = "\0image/png\0\x03\0\x89PNG-bytes"s;
    const std::string audio = "\xFF\xFB\x90\x00"s + std::string(413, '\x07');
    const std::string v1 = V1Block(kBig5);
    testutil::WriteFile(path, TagOf(Frame23("TIT2", "\0"s + kBig5) + Frame23("TPE2", "\0"s + kBig5) +
                                    Frame23("TPE1", "\x01"s + Utf16("Unicode")) + Frame23("APIC", picture)) +
                                  audio + v1);

    EXPECT_EQ(ConvertLegacyTextToUnicode(path, CodePage::Big5), ConvertOutcome::Converted);
    const std::string bytes = testutil::ReadFile(path);
    EXPECT_NE(bytes.find(Frame23("TIT2", "\x01"s + Utf16("周杰倫"))), std::string::npos);
    EXPECT_NE(bytes.find(Frame23("TPE2", "\x01"s + Utf16("周杰倫"))), std::string::npos);
    EXPECT_NE(bytes.find(Frame23("APIC", picture)), std::string::npos);
    EXPECT_TRUE(bytes.ends_with(audio + v1));
    for (CodePage page : kCodePages) {
        TagRecord record;
        ASSERT_TRUE(ReadId3v2Bytes(bytes, record, page));
        EXPECT_EQ(record.title, "周杰倫");
        EXPECT_EQ(record.artist, "Unicode");
    }

    EXPECT_EQ(ConvertLegacyTextToUnicode(path, CodePage::Big5), ConvertOutcome::Unchanged);
    EXPECT_EQ(testutil::ReadFile(path), bytes);

    testutil::WriteFile(dir.file("plain.mp3"), audio + v1);
    EXPECT_EQ(ConvertLegacyTextToUnicode(dir.file("plain.mp3"), CodePage::Big5), ConvertOutcome::Unchanged);
    EXPECT_EQ(testutil::ReadFile(dir.file("plain.mp3")), audio + v1);
    EXPECT_EQ(ConvertLegacyTextToUnicode(dir.file("missing.mp3"), CodePage::Big5), ConvertOutcome::Failed);
}

class LegacyRuleTest : public testing::Test {
protected:
    void Add(const std::string& name, const std::string& content)
    {
        testutil::WriteFile(dir.file(name), content);
        files.AppendRow(name, dir.folder());
    }
    testutil::TempDir dir;
    FileList files;
    TagCache cache;
};

TEST_F(LegacyRuleTest, NamesFollowTheCodePageAndTheCacheKeysOnIt)
{
    const std::string audio(417, '\0');
    Add("v1.mp3", audio + V1Block(kCp1251, kEucKr));
    Add("v2.mp3", V23Tag(kBig5) + audio);

    TagNamingOptions options{"#2-#1", false, CodePage::Auto};
    ApplyTagNamingRule(options, files, cache);
    EXPECT_EQ(files.newNames[0], "疏眍-捞急锐.mp3");
    EXPECT_EQ(files.newNames[1], "周杰倫-.mp3");
    EXPECT_EQ(cache.filesOpened(), 2u);

    options.codePage = CodePage::Windows1251;
    ApplyTagNamingRule(options, files, cache);
    EXPECT_EQ(files.newNames[0], "Кино-" + DecodeLegacy(kEucKr, CodePage::Windows1251) + ".mp3");
    EXPECT_EQ(cache.filesOpened(), 4u);
    // The same code page again: nothing is read.
    ApplyTagNamingRule(options, files, cache);
    EXPECT_EQ(cache.filesOpened(), 4u);

    options.codePage = CodePage::EucKr;
    ApplyTagNamingRule(options, files, cache);
    EXPECT_EQ(files.newNames[0], DecodeLegacy(kCp1251, CodePage::EucKr) + "-이선희.mp3");

    options.codePage = CodePage::Big5;
    ApplyTagNamingRule(options, files, cache);
    EXPECT_EQ(files.newNames[1], "周杰倫-.mp3");
}

}  // namespace
