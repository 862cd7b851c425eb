// The tag-file registry: which format a file gets by its name and by its content, and a
// file's tags read, written and removed through that format.
#include "list/FileList.h"
#include "platform/InputFile.h"
#include "tags/FlacComments.h"
#include "tags/GenreTable.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagCache.h"
#include "tags/TagFileRegistry.h"
#include "tags/TaglibTagFile.h"
#include "rules/TagNamingRule.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Five MPEG-1 layer III frames of 417 bytes (128 kbit/s, 44.1 kHz).
std::string Audio()
{
    std::string audio;
    for (int frame = 0; frame < 5; ++frame) {
        audio += "\xFF\xFB\x90\x64";
        for (int i = 0; i < 413; ++i)
            audio += static_cast<char>((frame * 31 + i * 7) & 0x7F);
    }
    return audio;
}

TagRecord Record(const std::string& title)
{
    TagRecord r;
    r.title = title;
    r.artist = "Artist";
    r.genre = "17";
    return r;
}

std::string V2Tag(const std::string& title)
{
    TagRecord r = Record(title);
    r.genre = "(17)Rock";
    return *BuildId3v2Tag(r);
}

std::string V1Block(const std::string& title)
{
    return BuildId3v1Block(Record(title));
}

TEST(TagFileRegistry, SupportsNamesByExtension)
{
    const std::pair<const char*, bool> cases[] = {
        {"song.mp3", true},  {"SONG.MP3", true},     {"a.b.Mp3", true},
        {"song", false},     {"song.mp3.txt", false}, {"song.mp", false},
        {"mp3", false},      {"song.mp3 ", false},    {"song.txt", false},
        {"song.flac", true}, {"SONG.M4A", true},     {"a.ogg", true},
        {"a.opus", true},    {"a.spx", true},        {"a.ape", true},
        {"a.wv", true},      {"a.mpc", true},        {"a.wma", true},
        {"a.wav", true},     {"a.aiff", true},       {"a.aif", true},
        {"a.mp4", true},     {"a.aac", true},        {"a.dsf", true},
        {"a.oga", true},     {"a.dff", false},
        {"flac", false},     {"a.flac.bak", false},
    };
    for (const auto& [name, supported] : cases)
        EXPECT_EQ(TagFiles::SupportsName(name), supported) << name;
}

// What the user meets: a name that says MP3 is taken at its word, whatever it holds (an
// empty or damaged download still gets its tags edited, and a write puts a tag in front);
// a file whose name says nothing is read when its bytes are plainly a tagged or bare MP3
// stream; a tag in front of another format's header does not make that file an MP3.
TEST(TagFileRegistry, PicksTheFormatByNameThenByContent)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;  // the format that claims it, nullptr for none
        std::optional<std::string> v1Title, v2Title;
    };
    const Case cases[] = {
        {"song.mp3", V2Tag("Both v2") + Audio() + V1Block("Both v1"), "MP3", "Both v1", "Both v2"},
        {"empty.mp3", "", "MP3", std::nullopt, std::nullopt},
        {"no audio.mp3", "this is a text file, not audio\n", "MP3", std::nullopt, std::nullopt},
        {"only a tag.mp3", V2Tag("Tag only"), "MP3", std::nullopt, "Tag only"},
        {"tagged.dat", V2Tag("Misnamed") + Audio(), "MP3", std::nullopt, "Misnamed"},
        {"no extension", Audio() + V1Block("Bare v1"), "MP3", "Bare v1", std::nullopt},
        {"bare.bin", Audio(), "MP3", std::nullopt, std::nullopt},
        {"notes.txt", "hello\n", nullptr, std::nullopt, std::nullopt},
        {"empty", "", nullptr, std::nullopt, std::nullopt},
        {"tagged.wav", V2Tag("Hidden") + std::string("RIFF\x24\x08\0\0WAVEfmt ", 16) + std::string(64, '\1'),
         "WAV", std::nullopt, std::nullopt},
        {"sound.flac", std::string("fLaC\0\0\0\x22", 8) + std::string(34, '\0') + V1Block("X"), "FLAC",
         std::nullopt, std::nullopt},
        {"misnamed.dat", std::string("fLaC\0\0\0\x22", 8) + std::string(34, '\0'), "FLAC", std::nullopt,
         std::nullopt},
        {"clip.bin", std::string("\0\0\0\x20" "ftypM4A ", 12) + std::string(20, '\0'), "MP4", std::nullopt,
         std::nullopt},
    };
    testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        testutil::WriteFile(path, c.bytes);
        TagFiles::OpenFailure why = TagFiles::OpenFailure::Unreadable;
        const std::unique_ptr<TagFile> file = TagFiles::Open(path, &why);
        ASSERT_EQ(file != nullptr, c.format != nullptr);
        if (!file) {
            EXPECT_EQ(why, TagFiles::OpenFailure::NoFormat);
            continue;
        }
        EXPECT_EQ(why, TagFiles::OpenFailure::None);
        EXPECT_EQ(file->FormatName(), c.format);
        if (file->FormatName() != "MP3") {
            // Another format's file has its one tag; these are too damaged to hold one,
            // and a tag in front of a WAVE header is no tag of a WAVE file.
            EXPECT_EQ(file->Kinds(), std::vector<TagKind>{TagKind::Native});
            EXPECT_FALSE(file->Has(TagKind::Native));
            EXPECT_FALSE(file->Read(TagKind::Id3v2));
            continue;
        }
        EXPECT_EQ(file->Kinds(), (std::vector<TagKind>{TagKind::Id3v1, TagKind::Id3v2}));
        const std::optional<TagRead> v1 = file->Read(TagKind::Id3v1);
        const std::optional<TagRead> v2 = file->Read(TagKind::Id3v2);
        EXPECT_EQ(file->Has(TagKind::Id3v1), c.v1Title.has_value());
        EXPECT_EQ(file->Has(TagKind::Id3v2), c.v2Title.has_value());
        EXPECT_EQ(v1 ? std::optional(v1->record.title) : std::nullopt, c.v1Title);
        EXPECT_EQ(v2 ? std::optional(v2->record.title) : std::nullopt, c.v2Title);
        if (v2) {
            EXPECT_EQ(file->DisplayName(TagKind::Id3v2), "ID3v2.3");
        }

        // The cache reads what the file reads: the preferred kind when present.
        TagCache cache;
        TagRecord record;
        const TagCache::Result result = cache.Read(path, false, record);
        EXPECT_EQ(result, c.v1Title || c.v2Title ? TagCache::Result::Found : TagCache::Result::NoTag);
        if (result == TagCache::Result::Found) {
            EXPECT_EQ(record.title, c.v2Title ? *c.v2Title : *c.v1Title);
        }
    }

    TagFiles::OpenFailure why = TagFiles::OpenFailure::None;
    EXPECT_EQ(TagFiles::Open(dir.file("missing.mp3"), &why), nullptr);
    EXPECT_EQ(why, TagFiles::OpenFailure::Unreadable);
}

// A DSF file's tag is where its header points, at its end. A pointer that does not point
// at an ID3v2 tag inside the file (damage, or a writer's mistake) gives no tag, and a write
// is refused rather than cutting the file at the pointer, which may lie in the audio.
TEST(TagFileRegistry, DsfTagsFollowTheHeadersPointer)
{
    const std::string audio = "fmt " + std::string(48, '\1') + "data" + std::string(200, '\x55');
    const auto dsf = [&](std::uint64_t pointer, const std::string& tail) {
        std::string bytes = "DSD " + std::string(24, '\0') + audio + tail;
        const auto put = [&](std::size_t at, std::uint64_t value) {
            for (std::size_t i = 0; i < 8; ++i, value >>= 8)
                bytes[at + i] = static_cast<char>(value & 0xFF);
        };
        put(4, 28);
        put(12, bytes.size());
        put(20, pointer);
        return bytes;
    };
    const std::uint64_t end = 28 + audio.size();
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> title;  // read
        bool writable;
    };
    const Case cases[] = {
        {"no tag", dsf(0, ""), std::nullopt, true},
        {"a tag at the end", dsf(end, V2Tag("At the end")), "At the end", true},
        {"pointer into the audio", dsf(40, ""), std::nullopt, false},
        {"pointer into the header", dsf(8, V2Tag("Lost")), std::nullopt, false},
        {"pointer past the end", dsf(end + 500, ""), std::nullopt, false},
        {"no ID3 where it points", dsf(end, "not a tag at all"), std::nullopt, false},
    };
    testutil::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("song.dsf");
        testutil::WriteFile(path, c.bytes);
        std::unique_ptr<TagFile> file = TagFiles::Open(path);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->FormatName(), "DSF");
        const std::optional<TagRead> read = file->Read(TagKind::Id3v2);
        EXPECT_EQ(read ? std::optional(read->record.title) : std::nullopt, c.title);

        TagRecord record = Record("Written");
        TagWrite write;
        write.changed.reset();
        write.changed.set(static_cast<std::size_t>(TagField::Title));
        EXPECT_EQ(file->Write(TagKind::Id3v2, record, write), c.writable);
        const std::string after = testutil::ReadFile(path);
        if (!c.writable) {
            EXPECT_EQ(after, c.bytes);
            continue;
        }
        // The audio stays, the new tag is at the end, and the header says so.
        EXPECT_EQ(after.substr(28, audio.size()), audio);
        std::unique_ptr<TagFile> again = TagFiles::Open(path);
        const std::optional<TagRead> reread = again->Read(TagKind::Id3v2);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->record.title, "Written");
        EXPECT_EQ(reread->record.artist, "Artist");  // kept from the old tag, or a new tag's whole record
        EXPECT_TRUE(again->Remove(TagKind::Id3v2));
        EXPECT_EQ(testutil::ReadFile(path), dsf(0, ""));
    }
}

// The naming rule goes by names alone: it does not open the files of a list to find MP3
// streams under other names, and says which rows no format claims.
TEST(TagFileRegistry, NamingRuleTakesRowsByName)
{
    testutil::TempDir dir;
    testutil::WriteFile(dir.file("a.mp3"), V2Tag("Named") + Audio());
    testutil::WriteFile(dir.file("b.dat"), V2Tag("Misnamed") + Audio());
    testutil::WriteFile(dir.file("c.mp3"), "not audio");
    FileList files;
    for (const char* name : {"a.mp3", "b.dat", "c.mp3"})
        files.AppendRow(name, dir.folder());
    TagCache cache;
    ApplyTagNamingRule(TagNamingOptions{"#2"}, files, cache);
    EXPECT_EQ(files.newNames, (std::vector<std::string>{"Named.mp3", "", ""}));
    EXPECT_EQ(files.TagStateTexts(), (std::vector<std::string>{"", "非MP3文件", "无标签"}));
    EXPECT_EQ(cache.filesOpened(), 2u);
}

// A write through the file rewrites the changed fields only; the other ID3v1 slots keep
// their stored bytes (here Windows-1251 text, which the automatic choice would write as
// GBK), and the file reads the new text back at once.
TEST(TagFileRegistry, WritesOnlyTheChangedFieldsAndReadsAnew)
{
    testutil::TempDir dir;
    const std::string path = dir.file("cyrillic.mp3");
    std::string block = V1Block("Old");
    const std::string storedArtist = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Привет in Windows-1251
    block.replace(33, 30, storedArtist + std::string(30 - storedArtist.size(), '\0'));
    testutil::WriteFile(path, Audio() + block);

    std::unique_ptr<TagFile> file = TagFiles::Open(path);
    ASSERT_TRUE(file);
    std::optional<TagRead> read = file->Read(TagKind::Id3v1, CodePage::Windows1251);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->record.artist, "Привет");
    TagRecord edited = read->record;
    edited.title = "New";
    ASSERT_TRUE(file->Write(TagKind::Id3v1, edited, TagWrite{ChangedFields(read->record, edited), CodePage::Auto}));

    const std::string bytes = testutil::ReadFile(path);
    ASSERT_EQ(bytes.size(), Audio().size() + 128);
    EXPECT_EQ(bytes.substr(Audio().size() + 33, 30), block.substr(33, 30)) << "the unchanged artist slot changed";
    EXPECT_EQ(bytes.substr(Audio().size() + 3, 3), "New");
    read = file->Read(TagKind::Id3v1, CodePage::Windows1251);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->record.title, "New");
    EXPECT_EQ(read->record.artist, "Привет");
}

// Removing ID3v1 from a file with a Lyrics3 block before it: the block is attached to it,
// and goes only when the caller says so.
TEST(TagFileRegistry, RemovalTakesAnAttachedBlockOnlyWhenAsked)
{
    testutil::TempDir dir;
    const std::string path = dir.file("lyrics.mp3");
    const std::string lyrics = "LYRICSBEGINLYR00005Hello000024LYRICS200";
    testutil::WriteFile(path, V2Tag("T") + Audio() + lyrics + V1Block("T"));
    std::unique_ptr<TagFile> file = TagFiles::Open(path);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->HasAttachedBlock(TagKind::Id3v1));
    EXPECT_FALSE(file->HasAttachedBlock(TagKind::Id3v2));
    EXPECT_FALSE(file->Remove(TagKind::Id3v1));
    EXPECT_TRUE(file->Has(TagKind::Id3v1));
    ASSERT_TRUE(file->Remove(TagKind::Id3v1, true));
    EXPECT_FALSE(file->Has(TagKind::Id3v1));
    ASSERT_TRUE(file->Remove(TagKind::Id3v2));
    EXPECT_FALSE(file->Has(TagKind::Id3v2));
    EXPECT_EQ(testutil::ReadFile(path), Audio());
}

}  // namespace

namespace {

std::string LittleEndian32(std::size_t n)
{
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>((n >> 24) & 0xFF)};
}

// A FLAC file: the mark, a STREAMINFO block, a Vorbis comment block holding `comments`
// (none: no such block), then bytes that stand for the audio frames.
std::string Flac(const std::vector<std::string>& comments)
{
    std::string flac = "fLaC";
    const bool last = comments.empty();
    flac += std::string(last ? "\x80" : "\x00", 1) + std::string("\x00\x00\x22", 3);  // STREAMINFO, 34 bytes
    flac += std::string("\x10\x00\x10\x00", 4);                                      // block sizes 4096
    flac += std::string(6, '\0');                                                     // frame sizes unknown
    flac += std::string("\x0A\xC4\x40\xF0\x00\x00\x00\x00", 8);  // 44100 Hz, 1 channel, 16 bits, length unknown
    flac += std::string(16, '\0');                                // MD5 of the audio
    if (!last) {
        std::string body = LittleEndian32(4) + "test" + LittleEndian32(comments.size());
        for (const std::string& comment : comments)
            body += LittleEndian32(comment.size()) + comment;
        flac += std::string("\x84", 1);  // last block, VORBIS_COMMENT
        flac += {static_cast<char>(body.size() >> 16), static_cast<char>((body.size() >> 8) & 0xFF),
                 static_cast<char>(body.size() & 0xFF)};
        flac += body;
    }
    return flac + std::string("\xFF\xF8\x69\x08") + std::string(60, '\x55');
}

}  // namespace

// The plain FLAC reader answers for files of plain form, as TagLib reads them, and leaves
// every other file to TagLib.
TEST(TagFileRegistry, PlainFlacReadsAsTaglibOrLeavesItToTaglib)
{
    const std::string plain = Flac({"TITLE=T", "artist=A", "Artist=B", "DATE=2001", "COMPOSER=C", "DESCRIPTION=D"});
    const std::string comment = plain.substr(42);  // the comment block with its header, then the audio
    struct Case {
        const char* what;
        std::string bytes;
        PlainFlacRead expected;
    };
    const Case cases[] = {
        {"a plain file", plain, PlainFlacRead::Tag},
        {"values of several languages", Flac({"TITLE=北京; x", "GENRE=Ελληνικά", "COMMENT="}), PlainFlacRead::Tag},
        {"no comment block", Flac({}), PlainFlacRead::NoTag},
        {"comments without the fields", Flac({"COMPOSER=C"}), PlainFlacRead::NoTag},
        {"an ID3 tag in front", "ID3\x03\0\0\0\0\0\0" + plain, PlainFlacRead::Unsure},
        {"a second comment block",
         plain.substr(0, 42) + std::string("\x04", 1) + comment.substr(1, comment.size() - 64 - 1) + comment,
         PlainFlacRead::Unsure},
        {"a value that is no UTF-8", Flac({"TITLE=\xC4\xE3"}), PlainFlacRead::Unsure},
        {"an entry without '='", Flac({"TITLE"}), PlainFlacRead::Unsure},
        {"a key with a byte above 7D", Flac({"TI\x7ETLE=T"}), PlainFlacRead::Unsure},
        {"a block running past the end", plain.substr(0, 60), PlainFlacRead::Unsure},
        {"no audio after the blocks", plain.substr(0, plain.size() - 64), PlainFlacRead::Unsure},
        {"a first block that is not STREAMINFO", "fLaC" + comment, PlainFlacRead::Unsure},
        {"an empty block other than padding",
         plain.substr(0, 42) + std::string("\x86\0\0\0", 4) + plain.substr(plain.size() - 64), PlainFlacRead::Unsure},
        {"a block of a reserved type", plain.substr(0, 42) + std::string("\x3A\0\0\x01x", 5) + comment,
         PlainFlacRead::Unsure},
    };
    testutil::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("song.flac");
        testutil::WriteFile(path, c.bytes);
        InputFile file;
        ASSERT_TRUE(file.open(path)) << c.what;
        TagRecord read;
        const PlainFlacRead got = ReadPlainFlacComments(file.descriptor(), read);
        EXPECT_EQ(got, c.expected) << c.what;
        if (got == PlainFlacRead::Unsure)
            continue;
        TagRecord taglib;
        EXPECT_EQ(ReadFlacThroughTaglib(file.descriptor(), taglib), got == PlainFlacRead::Tag) << c.what;
        if (got == PlainFlacRead::Tag) {
            EXPECT_EQ(read, taglib) << c.what;
        }
    }
    // What the plain file reads: values of one key in any case joined, DATE as the year,
    // the fields the program does not name left out.
    const std::string path = dir.file("song.flac");
    testutil::WriteFile(path, plain);
    InputFile file;
    ASSERT_TRUE(file.open(path));
    TagRecord read;
    ASSERT_EQ(ReadPlainFlacComments(file.descriptor(), read), PlainFlacRead::Tag);
    TagRecord expected;
    expected.title = "T";
    expected.artist = "A; B";
    expected.year = "2001";
    EXPECT_EQ(read, expected);
}

// Another format's files are named from their one tag, with their own extension in lower
// case and a field's values joined by "; "; a file of such a format without a tag is marked
// as untagged, one that no format claims as no MP3 file.
TEST(TagFileRegistry, NamingRuleNamesOtherFormatsWithTheirOwnExtension)
{
    testutil::TempDir dir;
    testutil::WriteFile(dir.file("a.flac"), Flac({"ARTIST=A", "ARTIST=B", "TITLE=T", "COMPOSER=C"}));
    testutil::WriteFile(dir.file("b.FLAC"), Flac({}));
    testutil::WriteFile(dir.file("c.txt"), Flac({"TITLE=T"}));
    FileList files;
    for (const char* name : {"a.flac", "b.FLAC", "c.txt"})
        files.AppendRow(name, dir.folder());
    TagCache cache;
    ApplyTagNamingRule(TagNamingOptions{"#1 - #2"}, files, cache);
    EXPECT_EQ(files.newNames, (std::vector<std::string>{"A; B - T.flac", "", ""}));
    EXPECT_EQ(files.TagStateTexts(), (std::vector<std::string>{"", "无标签", "非MP3文件"}));
}

// A write changes the fields given and no other comment; a removal leaves no field.
TEST(TagFileRegistry, OtherFormatsWriteTheChangedFieldsAndRemoveTheirTag)
{
    testutil::TempDir dir;
    const std::string path = dir.file("a.flac");
    testutil::WriteFile(path, Flac({"ARTIST=A", "TITLE=T", "COMPOSER=C", "ALBUM=Old"}));
    std::unique_ptr<TagFile> file = TagFiles::Open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->FormatName(), "FLAC");
    EXPECT_EQ(file->DisplayName(TagKind::Native), "FLAC");
    std::optional<TagRead> read = file->Read(TagKind::Native);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->record.album, "Old");

    TagRecord record = read->record;
    record.title = "New; Two";
    record.album = "Ignored";  // not among the changed fields
    TagFieldSet changed;
    changed.set(static_cast<std::size_t>(TagField::Title));
    ASSERT_TRUE(file->Write(TagKind::Native, record, TagWrite{changed}));
    read = file->Read(TagKind::Native);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->record.title, "New; Two");
    EXPECT_EQ(read->record.album, "Old");
    EXPECT_EQ(read->record.artist, "A");
    const std::string bytes = testutil::ReadFile(path);
    for (const char* comment : {"TITLE=New", "TITLE=Two", "COMPOSER=C", "ALBUM=Old"})
        EXPECT_NE(bytes.find(comment), std::string::npos) << comment;
    EXPECT_TRUE(bytes.ends_with(std::string("\xFF\xF8\x69\x08") + std::string(60, '\x55')));

    ASSERT_TRUE(file->Remove(TagKind::Native));
    EXPECT_FALSE(file->Has(TagKind::Native));
    EXPECT_FALSE(TagFiles::Open(path)->Has(TagKind::Native));
}
