/*
 * Tests the ID3v1 reader on 128-byte blocks built in memory and on small files. Block lays out the
 * fields at their fixed offsets, optionally in the layout with a track byte. Parameterised cases
 * compare every field and then the whole record. Separate tests cover multi-byte characters cut at
 * a slot's end, input that is not a tag, and detection that looks only at a file's last 128 bytes.
 */
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 128-byte block: "TAG", title 30, artist 30, album 30, year 4, comment 30 (or 28 +
// zero + track), genre 1. Slots shorter than their size are padded with zero bytes.
struct Block {
    std::string title, artist, album, year, comment;
    // When byte125 is 0 or more, it and track overwrite offsets 125 and 126, the last two bytes of
    // the 30-byte comment slot that starts at offset 97 (3 + 30 + 30 + 30 + 4).
    int byte125 = -1;  // -1: leave it to the comment slot
    int track = 0;
    int genre = 255;

    std::string bytes() const
    {
        std::string b = "TAG";
        auto slot = [&](const std::string& s, std::size_t n) {
            // Long text is cut to n bytes and short text padded with zeros; the std::min keeps the
            // subtraction from wrapping when s is longer than n. "Hello" in a 30-byte slot gives 5
            // bytes and 25 zeros.
            b += s.substr(0, n) + std::string(n - std::min(n, s.size()), '\0');
        };
        slot(title, 30);
        slot(artist, 30);
        slot(album, 30);
        slot(year, 4);
        slot(comment, 30);
        // This runs after the comment slot is written, so it overrides the comment's last two
        // bytes: ZeroPadded's 0 and 7 give comment "c" and track "7".
        if (byte125 >= 0) {
            b[125] = static_cast<char>(byte125);
            b[126] = static_cast<char>(track);
        }
        // The genre byte at offset 127 completes the 128 bytes.
        b += static_cast<char>(genre);
        return b;
    }
};

struct V1Case {
    const char* name;
    Block block;
    TagRecord expected;
};

class Id3v1BlockTest : public testing::TestWithParam<V1Case> {};

TEST_P(Id3v1BlockTest, Reads)
{
    TagRecord record;
    record.composer = "kept";  // the reader leaves the five ID3v2-only fields alone
    ASSERT_TRUE(ReadId3v1Block(GetParam().block.bytes(), record));
    TagRecord expected = GetParam().expected;
    // The expected record carries "kept" too, so the whole-record check below fails if the reader
    // cleared composer.
    expected.composer = "kept";
    // Checking field by field first shows which field differs before the whole-record comparison.
    EXPECT_EQ(record.title, expected.title);
    EXPECT_EQ(record.artist, expected.artist);
    EXPECT_EQ(record.album, expected.album);
    EXPECT_EQ(record.year, expected.year);
    EXPECT_EQ(record.comment, expected.comment);
    EXPECT_EQ(record.track, expected.track);
    EXPECT_EQ(record.genre, expected.genre);
    EXPECT_EQ(record, expected);
}

// The argument order follows the block's slot order, with comment before track.
TagRecord Rec(std::string title, std::string artist, std::string album, std::string year,
              std::string comment, std::string track, std::string genre)
{
    TagRecord r;
    r.title = std::move(title);
    r.artist = std::move(artist);
    r.album = std::move(album);
    r.year = std::move(year);
    r.comment = std::move(comment);
    r.track = std::move(track);
    r.genre = std::move(genre);
    return r;
}

const std::string k30(30, 'x');

// Name slots drop spaces at both ends, but year and comment keep theirs. Track 0 in the track
// layout gives an empty track, while genre bytes come back as number text ("0", "17", "255"). A
// full 30-byte slot is read whole, with no terminator needed. Latin-1 and GBK bytes come back as
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Id3v1BlockTest,
    testing::Values(
        V1Case{"ZeroPadded", {"Hello", "A", "L", "1988", "c", 0, 7, 17},
               Rec("Hello", "A", "L", "1988", "c", "7", "17")},
        V1Case{"SpacesTrimmedFromNamesOnly",
               {"  Hello" + std::string(23, ' '), " A ", "L  ", "19  ", "  c  ", 0, 0, 0},
               Rec("Hello", "A", "L", "19  ", "  c  ", "", "0")},
        V1Case{"FullSlotsHaveNoTerminator", {k30, k30, k30, "2001", std::string(28, 'c'), 0, 255, 255},
               Rec(k30, k30, k30, "2001", std::string(28, 'c'), "255", "255")},
        // Byte 125 not zero: ID3v1.0, the comment runs to 30 bytes and there is no track.
        V1Case{"Version10Comment", {"T", "", "", "", std::string(29, 'c') + "C", -1, 0, 12},
               Rec("T", "", "", "", std::string(29, 'c') + "C", "", "12")},
        // Byte 125 = 65 ("A") and byte 126 = 9: both are comment text.
        V1Case{"Version10IgnoresByte126", {"T", "", "", "", std::string(28, 'c'), 65, 9, 12},
               Rec("T", "", "", "", std::string(28, 'c') + "A\t", "", "12")},
        V1Case{"GbkSlots", {"\xc0\xee\xb0\xd7", "\xa1\xa1\xc0\xee\xa1\xa1", "\xcc\xc6", "1990",
                            "\xb4\xb2", 0, 5, 80},
               Rec("李白", "李", "唐", "1990", "床", "5", "80")},
        V1Case{"Latin1Slots", {"Caf\xe9", "Bj\xf6rk", "", "", "Se\xf1or", 0, 1, 1},
               Rec("Café", "Björk", "", "", "Señor", "1", "1")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v1Block, CutMultiByteCharacterAtSlotEnd)
{
    // "A" and 14 GBK characters (29 bytes), then the lead byte of a 15th.
    std::string gbk = "A";
    std::string utf8 = "A";
    for (int i = 0; i < 14; ++i) {
        gbk += "\xd4\xc2";  // 月
        utf8 += "月";
    }
    const struct {
        const char* name;
        std::string slot;
        std::string title;
    } table[] = {
        {"GbkLeadByteDropped", gbk + "\xd4", utf8},
        {"GbkComplete", gbk.substr(0, 29), utf8},
        // 27 bytes of UTF-8 (9 characters) and two bytes of a tenth.
        {"Utf8TailDropped", std::string("月月月月月月月月月") + "\xe6\x9c", "月月月月月月月月月"},
        // Latin-1 ending in an accented letter is not a cut character.
        {"Latin1AccentKept", "Caf\xe9", "Café"},
    };
    // Each row sets only the title, so every other slot is zero padding.
    for (const auto& c : table) {
        Block b;
        b.title = c.slot;
        TagRecord r;
        ASSERT_TRUE(ReadId3v1Block(b.bytes(), r));
        EXPECT_EQ(r.title, c.title) << c.name;
    }
}

// A failed read must leave the record as it was.
TEST(Id3v1Block, RejectsWhatIsNotATag)
{
    TagRecord r;
    r.title = "untouched";
    Block b;
    std::string bytes = b.bytes();
    // Lower case in the first byte must be enough to reject the block.
    bytes[0] = 't';  // "tAG": case matters
    EXPECT_FALSE(ReadId3v1Block(bytes, r));
    // One byte short of 128 is rejected even though "TAG" is present.
    EXPECT_FALSE(ReadId3v1Block(b.bytes().substr(0, 127), r));
    EXPECT_EQ(r.title, "untouched");
}

// DetectId3v1 and ReadId3v1 must agree: a tag is found only when the file's final 128 bytes begin
// with "TAG". Dropping the first byte leaves 127 bytes starting "AG"; ten trailing zeros move the
// block so that the last 128 bytes begin inside it.
TEST(Id3v1File, ReadsOnlyTheLast128Bytes)
{
    testutil::TempDir dir;
    Block b;
    b.title = "Tail";
    const struct {
        const char* name;
        std::string content;
        bool found;
    } cases[] = {
        {"exactly128", b.bytes(), true},
        {"127", b.bytes().substr(1), false},
        {"audioBefore", std::string(1000, '\xff') + b.bytes(), true},
        {"tagNotAtEnd", b.bytes() + std::string(10, '\0'), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // Each case gets its own file in the temporary directory.
        const std::string path = dir.file(c.name);
        testutil::WriteFile(path, c.content);
        InputFile file;
        ASSERT_TRUE(file.open(path));
        TagRecord r;
        EXPECT_EQ(DetectId3v1(file), c.found) << c.name;
        EXPECT_EQ(ReadId3v1(file, r), c.found) << c.name;
        // When nothing is found, the fresh record's title stays empty.
        EXPECT_EQ(r.title, c.found ? "Tail" : "") << c.name;
    }
}

}  // namespace
