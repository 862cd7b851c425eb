// An ID3v2 write edits the frames of the fields the user changed and nothing else: the
// other frames keep every byte and their place, the tag keeps its version, an edited frame
// keeps its encoding, language, description, flags and other values where it can.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/InputFile.h"
#include "tags/Id3v2FieldEdit.h"
#include "tags/LegacyConvert.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "text/CodePage.h"

using namespace std::string_literals;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

std::string Be32(std::size_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
std::string Synchsafe(std::size_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}
// A frame with the two flag bytes given.
std::string F23(const std::string& id, const std::string& data, const std::string& flags = "\0\0"s)
{
    return id + Be32(data.size()) + flags + data;
}
std::string F24(const std::string& id, const std::string& data, const std::string& flags = "\0\0"s)
{
    return id + Synchsafe(data.size()) + flags + data;
}
std::string Tag(char major, const std::string& frames, std::size_t padding)
{
    return "ID3"s + major + "\0\0"s + Synchsafe(frames.size() + padding) + frames + std::string(padding, '\0');
}

const std::string kAudio = "\xFF\xFB\x90\x00"s + std::string(409, '\x11') + "\x55\xAA\x55\xAA"s;

// GBK bytes of 周杰伦 under encoding byte 0, as Chinese taggers wrote them.
const std::string kGbk = "\xD6\xDC\xBD\xDC\xC2\xD7"s;

// The frames of one tag of each version: the comment in English, iTunes' gapless data,
// several artists, a timestamp with seconds (v2.4) or its v2.3 frames, legacy bytes in
// the album, a genre with a refinement, a picture, private data. Each frame by its ID.
struct Fixture {
    char major;
    std::vector<std::pair<std::string, std::string>> frames;  // ID and stored bytes
    std::string Frames(const std::string& replacedId = "", const std::string& replacement = "") const
    {
        std::string out;
        for (const auto& [id, bytes] : frames)
            out += id == replacedId ? replacement : bytes;
        return out;
    }
};

Fixture V23Fixture()
{
    return {3,
            {{"TIT2", F23("TIT2", "\0Old title"s)},
             {"COMM", F23("COMM", "\0eng\0A comment"s)},
             {"ITUN", F23("COMM", "\0engiTunNORM\0 000001F4 00000204"s)},
             {"TPE1", F23("TPE1", "\x01\xFF\xFE" "A\0/\0B\0\0\0"s)},
             {"TYER", F23("TYER", "\0" "2003"s)},
             {"TDAT", F23("TDAT", "\0" "1205"s)},
             {"TIME", F23("TIME", "\0" "2015"s)},
             {"TALB", F23("TALB", "\0"s + kGbk)},
             {"TCON", F23("TCON", "\0(4)Eurodisco"s)},
             {"APIC", F23("APIC", "\0image/png\0\x03\0\x89PNG\xFF\x00\xE0"s)},
             {"PRIV", F23("PRIV", "owner\0\x01\x02"s, "\x40\0"s)}}};
}

Fixture V24Fixture()
{
    return {4,
            {{"TIT2", F24("TIT2", "\x03Old title"s)},
             {"COMM", F24("COMM", "\x03" "eng\0A comment"s)},
             {"ITUN", F24("COMM", "\0engiTunSMPB\0 00000000 00000210"s)},
             {"TPE1", F24("TPE1", "\x03" "A\0B"s)},
             {"TDRC", F24("TDRC", "\x03" "2003-05-12T20:15:30"s)},
             {"TDOR", F24("TDOR", "\x03" "1999-01-01"s)},
             {"TALB", F24("TALB", "\0"s + kGbk)},
             {"TCON", F24("TCON", "\0(4)Eurodisco"s)},
             {"TIPL", F24("TIPL", "\x03producer\0P"s)},
             {"APIC", F24("APIC", "\0image/png\0\x03\0\x89PNG\xFF\x00\xE0"s)},
             {"PRIV", F24("PRIV", "owner\0\x01\x02"s, "\x20\0"s)}}};
}

class Id3v2EditTest : public testing::Test {
protected:
    TagRecord ReadBack()
    {
        InputFile file;
        TagRecord r;
        EXPECT_TRUE(file.open(path) && ReadId3v2(file, r));
        return r;
    }
    TempDir dir;
    std::string path = dir.file("song.mp3");
};

TagFieldSet Only(TagField field)
{
    TagFieldSet set;
    set.set(static_cast<std::size_t>(field));
    return set;
}

TEST_F(Id3v2EditTest, NoChangeLeavesTheFileAsItWas)
{
    for (const Fixture& f : {V23Fixture(), V24Fixture()}) {
        const std::string original = Tag(f.major, f.Frames(), 300) + kAudio;
        WriteFile(path, original);
        TagRecord shown = ReadBack();
        shown.genre = Id3v2GenreText(shown.genre);
        ASSERT_TRUE(WriteId3v2Tag(path, shown, TagFieldSet{})) << int(f.major);
        EXPECT_EQ(ReadFile(path), original) << int(f.major);
        // Nor does the write that finds nothing differing from what the tag shows.
        ASSERT_TRUE(WriteId3v2Tag(path, shown)) << int(f.major);
        EXPECT_EQ(ReadFile(path), original) << int(f.major);
    }
}

// One field typed; the frame it lives in is the only bytes that change, in place.
TEST_F(Id3v2EditTest, OneFieldEditedEveryOtherFrameKeepsItsBytes)
{
    const struct {
        const char* name;
        Fixture fixture;
        TagField field;
        std::string text;
        std::string frameKey;  // the frame that changes
        std::string edited;    // its bytes after the edit
        std::string shown;     // what the field reads back as
    } cases[] = {
        {"v23Title", V23Fixture(), TagField::Title, "New", "TIT2", F23("TIT2", "\0New"s), "New"},
        {"v23TitleBeyondAscii", V23Fixture(), TagField::Title, "新", "TIT2", F23("TIT2", "\x01\xFF\xFE\xB0\x65"s), "新"},
        // the language stays "eng"; iTunes' described comment is not the comment
        {"v23Comment", V23Fixture(), TagField::Comment, "Typed", "COMM", F23("COMM", "\0eng\0Typed"s), "Typed"},
        {"v23CommentBeyondAscii", V23Fixture(), TagField::Comment, "é", "COMM",
         F23("COMM", "\x01" "eng\xFF\xFE\0\0\xFF\xFE\xE9\0"s), "é"},
        // a v2.3 artist "A/B" is one value
        {"v23Artist", V23Fixture(), TagField::Artist, "A/C", "TPE1", F23("TPE1", "\x01\xFF\xFE" "A\0/\0C\0\0\0"s), "A/C"},
        {"v23Year", V23Fixture(), TagField::Year, "2004", "TYER", F23("TYER", "\0" "2004"s), "2004"},
        {"v23Genre", V23Fixture(), TagField::Genre, Id3v2GenreText("Rock"), "TCON", F23("TCON", "\0(17)Rock"s), "Rock"},
        {"v24Title", V24Fixture(), TagField::Title, "新", "TIT2", F24("TIT2", "\x03\xE6\x96\xB0"s), "新"},
        {"v24Comment", V24Fixture(), TagField::Comment, "Typed", "COMM", F24("COMM", "\x03" "eng\0Typed"s), "Typed"},
        // one of several values edited: the other stays a value of its own
        {"v24OneArtist", V24Fixture(), TagField::Artist, "A/C", "TPE1", F24("TPE1", "\x03" "A\0C"s), "A/C"},
        {"v24ArtistAdded", V24Fixture(), TagField::Artist, "A/B/C", "TPE1", F24("TPE1", "\x03" "A\0B\0C"s), "A/B/C"},
        // the timestamp keeps its date and time
        {"v24Year", V24Fixture(), TagField::Year, "2004", "TDRC", F24("TDRC", "\x03" "2004-05-12T20:15:30"s), "2004"},
        // v2.4 refers to a genre of the table by its bare number
        {"v24Genre", V24Fixture(), TagField::Genre, Id3v2GenreText("Rock"), "TCON", F24("TCON", "\0" "17"s), "Rock"},
        {"v24AlbumFromLegacyBytes", V24Fixture(), TagField::Album, "Album", "TALB", F24("TALB", "\0" "Album"s), "Album"},
        // an empty text removes the field's frame
        {"v24TitleCleared", V24Fixture(), TagField::Title, "", "TIT2", "", ""},
    };
    for (const auto& c : cases) {
        const std::string tag = Tag(c.fixture.major, c.fixture.Frames(), 300);
        WriteFile(path, tag + kAudio);
        TagRecord expected = ReadBack();
        TagRecord record;
        FieldText(record, c.field) = c.text;
        ASSERT_TRUE(WriteId3v2Tag(path, record, Only(c.field))) << c.name;
        const std::string frames = c.fixture.Frames(c.frameKey, c.edited);
        // The tag keeps its version and its length: the padding takes up the difference.
        EXPECT_EQ(ReadFile(path), Tag(c.fixture.major, frames, tag.size() - 10 - frames.size()) + kAudio) << c.name;
        FieldText(expected, c.field) = c.shown;
        EXPECT_EQ(ReadBack(), expected) << c.name;
    }
}

TEST_F(Id3v2EditTest, FieldWithoutAFrameGetsANewOneBehindTheOthers)
{
    const std::string frames = F23("TIT2", "\0Title"s) + F23("COMM", "\0engiTunNORM\0 0001"s);
    WriteFile(path, Tag(3, frames, 0) + kAudio);
    TagRecord record;
    record.comment = "注释";
    record.encodedBy = "Enc";
    TagFieldSet changed = Only(TagField::Comment);
    changed.set(static_cast<std::size_t>(TagField::EncodedBy));
    changed.set(static_cast<std::size_t>(TagField::Album));  // changed to empty: nothing to add
    ASSERT_TRUE(WriteId3v2Tag(path, record, changed));
    // A new comment: language "CHS", empty description; TENC with file-alter preservation.
    const std::string added = F23("COMM", "\x01" "CHS\xFF\xFE\0\0\xFF\xFE\xE8\x6C\xCA\x91"s) +
                              F23("TENC", "\0Enc"s, "\x40\0"s);
    const std::string written = ReadFile(path);
    ASSERT_GE(written.size(), 10 + frames.size() + added.size());
    EXPECT_EQ(written.substr(10, frames.size() + added.size()), frames + added);
    EXPECT_TRUE(written.ends_with(kAudio));
    EXPECT_EQ(ReadBack().comment, "注释");
}

TEST_F(Id3v2EditTest, TagKeepsItsVersion)
{
    const struct {
        const char* name;
        std::string file;
        char major;
    } cases[] = {
        {"v22", "ID3\x02\0\0\0\0\0\x0A" "TT2\0\0\x04\0Old"s + kAudio, 3},
        {"v23", Tag(3, F23("TIT2", "\0Old"s), 0) + kAudio, 3},
        {"v24", Tag(4, F24("TIT2", "\0Old"s), 0) + kAudio, 4},
        {"none", kAudio, 3},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.file);
        TagRecord record;
        record.title = "New";
        ASSERT_TRUE(WriteId3v2Tag(path, record, Only(TagField::Title))) << c.name;
        EXPECT_EQ(ReadFile(path)[3], c.major) << c.name;
        EXPECT_EQ(ReadBack().title, "New") << c.name;
    }
}

// A v2.4 frame with a data-length indicator and unsynchronisation goes out in the same
// form when edited; one that is not edited keeps its bytes.
TEST_F(Id3v2EditTest, V24FrameFormatSurvivesAnEdit)
{
    // 01 = data-length indicator, 02 = unsynchronised
    // "A" in UTF-16: 01 FF FE 41 00, stored with its length and a 00 after FF
    const std::string title = F24("TIT2", "\0\0\0\x05" "\x01\xFF\x00\xFE" "A\0"s, "\0\x03"s);
    const std::string picture = F24("APIC", "\0\0\0\x07\0img\0\xFF\0\xE0"s, "\0\x03"s);
    WriteFile(path, Tag(4, title + picture, 20) + kAudio);
    ASSERT_EQ(ReadBack().title, "A");
    TagRecord record;
    record.title = "ÿ";  // U+00FF: FF 00 in UTF-16LE, which unsynchronisation must escape
    ASSERT_TRUE(WriteId3v2Tag(path, record, Only(TagField::Title)));
    const std::string edited = F24("TIT2", "\0\0\0\x05\x01\xFF\x00\xFE\xFF\x00\x00"s, "\0\x03"s);
    EXPECT_EQ(ReadFile(path).substr(10, edited.size() + picture.size()), edited + picture);
    EXPECT_EQ(ReadBack().title, "ÿ");
}

// The conversion of legacy text to Unicode converts the frames that hold it, in the tag's
// own version; every other frame keeps its bytes.
TEST_F(Id3v2EditTest, LegacyTextConvertedInAV24Tag)
{
    const std::string timestamp = F24("TDRC", "\x03" "2003-05-12T20:15:30"s);
    const std::string picture = F24("APIC", "\0image/png\0\x03\0\x89PNG\xFF\x00\xE0"s);
    const std::string legacy = F24("TIT2", "\0"s + kGbk) + timestamp + picture;
    WriteFile(path, Tag(4, legacy, 100) + kAudio);
    EXPECT_EQ(ConvertLegacyTextToUnicode(path, CodePage::Gbk), ConvertOutcome::Converted);
    const std::string frames = F24("TIT2", "\x01"s + EncodeUtf16WithBom("周杰伦")) + timestamp + picture;
    // The tag keeps its length: the padding shrinks by what the title grew.
    EXPECT_EQ(ReadFile(path), Tag(4, frames, legacy.size() + 100 - frames.size()) + kAudio);
}

TEST(EditedValues, OneValueEditedKeepsTheOthers)
{
    using V = std::vector<std::string>;
    const struct {
        V values;
        const char* text;
        const char* separator;
        V expected;
    } cases[] = {
        {{"A", "B"}, "A/C", "/", {"A", "C"}},
        {{"A", "B"}, "A/B/C", "/", {"A", "B", "C"}},
        {{"A", "B"}, "B", "/", {"B"}},
        {{"AC/DC", "B"}, "AC/DC/C", "/", {"AC/DC", "C"}},
        {{"AC/DC", "B"}, "X/AC/DC", "/", {"X", "AC/DC"}},
        {{"Album", "Second"}, "Album, Third", ", ", {"Album", "Third"}},
        {{"A", "B"}, "A//B", "/", {"A", "B"}},
        // a frame of one value takes the text whole
        {{"A/B"}, "A/C", "/", {"A/C"}},
        {{}, "X, Y", ", ", {"X, Y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditedValues(c.values, c.text, c.separator), c.expected) << c.text;
}

}  // namespace
