// Writing and removing ID3v1 and ID3v2 tags: the exact bytes written, what survives a
// rewrite, and that a failed write leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TestUtil.h"
#include "platform/AtomicFile.h"
#include "platform/WriteFailure.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"
#include "text/CodePage.h"

using namespace std::string_literals;
using testutil::Exists;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Packs n as four bytes, most significant first, with no bits reserved. For example, 1014 (0x3F6)
// gives 00 00 03 F6. The v2.3 frame sizes use it, and the v2.2 sizes use its last three bytes.
std::string Be32(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

// Keeps seven bits per byte and leaves each top bit clear, so no byte can look like a frame sync.
// For example, 1014 = 7·128 + 118 gives 00 00 07 76. Bits above the 28th are dropped.
std::string Synchsafe(std::uint32_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// A stored frame: ID, size (plain in v2.3, synchsafe in v2.4), status and format flags.
std::string Frame23(const std::string& id, const std::string& data, char status = 0, char format = 0)
{
    // The 10-byte header is the 4-byte ID, the plain data size, the status byte and the format
    // byte. The size counts only the data, not the header.
    return id + Be32(static_cast<std::uint32_t>(data.size())) + status + format + data;
}
std::string Frame24(const std::string& id, const std::string& data, char status = 0, char format = 0)
{
    // This is the same layout with a synchsafe size. It differs from Frame23's bytes only once the
    // data reaches 128 bytes.
    return id + Synchsafe(static_cast<std::uint32_t>(data.size())) + status + format + data;
}
std::string Frame22(const std::string& id, const std::string& data)
{
    // The v2.2 header is a 3-character ID and a 3-byte size, with no flag bytes. substr(1) drops
    // the top byte, so the data must stay under 2^24 bytes.
    return id + Be32(static_cast<std::uint32_t>(data.size())).substr(1) + data;
}

std::string TagHeader(char major, char flags, std::size_t bodySize)
{
    // Builds "ID3", the major version, a zero revision, the flags and the synchsafe body size. The
    // 10 header bytes are not counted. The flags used here are 0x80 (unsynchronised) and 0x10
    // (footer follows).
    return "ID3"s + major + '\0' + flags + Synchsafe(static_cast<std::uint32_t>(bodySize));
}

// Every FF gets a 00 after it, as unsynchronisation stores it.
std::string Unsync(const std::string& data)
{
    std::string out;
    for (char c : data) {
        out += c;
        // FF D8 becomes FF 00 D8, and a trailing FF becomes FF 00, so the stored body is longer by
        // the count of FF bytes.
        if (c == '\xFF')
            out += '\0';
    }
    return out;
}

// Bytes that stand in for MPEG audio: a frame sync at the start, FF E0 patterns inside.
std::string Audio(std::size_t size)
{
    // The fixed seed makes every call with the same size return the same bytes. Expected files can
    // therefore be rebuilt with the same call.
    std::mt19937 gen(1234);
    std::string a(size, '\0');
    for (char& c : a)
        c = static_cast<char>(gen() & 0xFF);
    // FF FB right after a tag is what a reader takes for the first audio frame.
    a[0] = '\xFF';
    a[1] = '\xFB';
    // Starting at offset 100 and repeating every 997 bytes, FF E3 pairs look like sync words
    // inside the data. Keeping i + 1 < size means no pair is cut at the end.
    for (std::size_t i = 100; i + 1 < size; i += 997) {
        a[i] = '\xFF';
        a[i + 1] = '\xE3';
    }
    return a;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TagRecord SampleRecord()
{
    // Every field is filled, so a write has a frame to make or edit for each one. The ID3v2 frame
    // for each field is given in AddedFrames.
    TagRecord r;
    r.title = "New Title";
    r.artist = "Artist";
    r.album = "Album";
    r.track = "7";
    r.year = "2024";
    r.genre = "(17)Rock";
    r.comment = "Nice";
    r.composer = "Composer";
    r.originalArtist = "Original";
    r.copyright = "(c) 2024";
    r.url = "http://example.com/";
    r.encodedBy = "Encoder";
    return r;
}

// The frame a write adds for each field of SampleRecord that the old tag lacks, in the
// order of the record's fields, skipping those given. v2.4 keeps the year in TDRC and
// refers to the genre by its number; TENC carries file-alter preservation.
std::string AddedFrames(char major, const std::vector<std::string>& present)
{
    // Each text body opens with encoding byte 0. COMM then holds a 3-byte language and an empty
    // description with its NUL. WXXX holds an empty description and its NUL before the address.
    const std::pair<std::string, std::string> frames[] = {
        {"TIT2", "\0New Title"s}, {"TPE1", "\0Artist"s}, {"TALB", "\0Album"s}, {"TRCK", "\0" "7"s},
        {major == 4 ? "TDRC" : "TYER", "\0" "2024"s}, {"TCON", major == 4 ? "\0" "17"s : "\0(17)Rock"s},
        {"COMM", "\0CHS\0Nice"s}, {"TCOM", "\0Composer"s}, {"TOPE", "\0Original"s},
        {"TCOP", "\0(c) 2024"s}, {"WXXX", "\0\0http://example.com/"s}, {"TENC", "\0Encoder"s}};
    std::string out;
    for (const auto& [id, data] : frames) {
        // A frame the old tag already has is edited where it stands, not appended, so it is left
        // out here.
        if (std::find(present.begin(), present.end(), id) != present.end())
            continue;
        // Only TENC carries a status bit, and that bit sits at 0x20 in v2.4 but at 0x40 in v2.3.
        const char status = id == "TENC" ? (major == 4 ? '\x20' : '\x40') : '\0';
        out += major == 4 ? Frame24(id, data, status) : Frame23(id, data, status);
    }
    return out;
}

// A written tag: the frames, then zero bytes up to the old tag's length when they fit in
// it, else the usual 877.
std::string WrittenTag(char major, const std::string& frames, std::size_t oldLength)
{
    // The old length is kept when header and frames fit in it, with zeros filling the rest. For
    // example, 500 bytes of frames and an old length of 1024 give a body of 1014. An old length of
    // 0 always takes the 877-byte padding. An empty record gives 137 + 877 = 1014, so the tag is
    // 1024 bytes.
    const std::size_t body = 10 + frames.size() <= oldLength ? oldLength - 10 : frames.size() + 877;
    return TagHeader(major, 0, body) + frames + std::string(body - frames.size(), '\0');
}

TagRecord ChineseRecord()
{
    // Only the title, artist and comment carry Chinese text. This sends them down the UTF-16 path
    // in ID3v2 and the GBK path in ID3v1, while the rest stays ASCII.
    TagRecord r = SampleRecord();
    r.title = "中文歌曲";
    r.artist = "歌手";
    r.comment = "好听";
    return r;
}

std::vector<std::string> FolderEntries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Sorting keeps the comparisons free of directory order. Checking the whole list proves that
    // no temporary file was left beside the song.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes exactly one kind of system call fail; counts whether it was reached.
class FailingOps : public FileOps {
public:
    // Each instance fails one kind of call. Every other call goes through to the real FileOps.
    enum class Fail { CreateTemp, Write, Sync, Truncate, Rename };
    // writeBudget only matters for Fail::Write, where it bounds the bytes that Write and CopyData
    // may place in total.
    explicit FailingOps(Fail fail, std::size_t writeBudget = 0) : fail_(fail), budget_(writeBudget) {}

    int CreateTemp(const std::string& folder, const std::string& base, std::string& temp) const override
    {
        if (fail_ == Fail::CreateTemp) {
            // EACCES is what the caller is expected to turn into WriteFailure::Permission.
            Hit(EACCES);
            return -1;
        }
        return FileOps::CreateTemp(folder, base, temp);
    }
    // A disk that fills up after `writeBudget` bytes.
    std::int64_t Write(int fd, const char* data, std::size_t size) const override
    {
        if (fail_ != Fail::Write)
            return FileOps::Write(fd, data, size);
        // Once the budget is spent, each further call fails with ENOSPC.
        if (written_ >= budget_) {
            Hit(ENOSPC);
            return -1;
        }
        // A call that crosses the budget is cut short, as a filling disk does. With a budget of
        // 500, a 1024-byte write returns 500 and the next call fails.
        const std::int64_t n = FileOps::Write(fd, data, std::min(size, budget_ - written_));
        if (n > 0)
            written_ += static_cast<std::size_t>(n);
        return n;
    }
    // The copy of the audio fills the same disk.
    std::int64_t CopyData(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
                          std::size_t size) const override
    {
        if (fail_ != Fail::Write)
            return FileOps::CopyData(from, fromOffset, to, toOffset, size);
        // This shares written_ with Write, so one budget covers the tag and the audio copied after
        // it. A budget of 20000 runs out partway through the 40000 audio bytes.
        if (written_ >= budget_) {
            Hit(ENOSPC);
            return -1;
        }
        const std::int64_t n = FileOps::CopyData(from, fromOffset, to, toOffset, std::min(size, budget_ - written_));
        if (n > 0)
            written_ += static_cast<std::size_t>(n);
        return n;
    }
    bool Sync(int fd) const override
    {
        // The comma operator sets errno through Hit before the false return, so the caller finds
        // the code in errno.
        return fail_ == Fail::Sync ? (Hit(EIO), false) : FileOps::Sync(fd);
    }
    bool Truncate(int fd, std::uint64_t length) const override
    {
        return fail_ == Fail::Truncate ? (Hit(EIO), false) : FileOps::Truncate(fd, length);
    }
    bool Rename(const std::string& from, const std::string& to) const override
    {
        // EXDEV is what a rename across file systems gives. It is used below for a cause with no
        // reason of its own.
        return fail_ == Fail::Rename ? (Hit(EXDEV), false) : FileOps::Rename(from, to);
    }
    bool hit() const { return hit_; }

private:
    void Hit(int error) const
    {
        hit_ = true;
        // errno is set after the flag, just before the failing return, so nothing in between can
        // overwrite it.
        errno = error;
    }
    Fail fail_;
    std::size_t budget_;
    // This is mutable because the overridden calls are const, yet they must count bytes and record
    // the hit.
    mutable std::size_t written_ = 0;
    mutable bool hit_ = false;
};

class TagWriteFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, so the entries listed by FolderEntries come from that test
    // alone.
    TempDir dir;
    std::string path = dir.file("song.mp3");
    std::string audio = Audio(40000);
};

// ---------------------------------------------------------------------------------------
// ID3v2: the bytes of a fresh tag

TEST(EncodeSynchsafe, SevenBitsPerByteMostSignificantFirst)
{
    // The expected bytes are compared as an array of four unsigned bytes, whatever the result type
    // stores.
    const struct {
        std::uint32_t n;
        std::array<std::uint8_t, 4> bytes;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {127, {0, 0, 0, 0x7F}},
        {128, {0, 0, 1, 0}},
        {1014, {0, 0, 0x07, 0x76}},
        {16384, {0, 1, 0, 0}},
        {2097152, {1, 0, 0, 0}},
        {(1u << 28) - 1, {0x7F, 0x7F, 0x7F, 0x7F}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeSynchsafe(c.n), c.bytes) << c.n;
}

// The frames of an all-empty record: each frame header, then the prefix of its body.
const std::string kEmptyFrames =
    "TRCK" "\0\0\0\x01" "\0\0" "\0"
    "TENC" "\0\0\0\x01" "\x40\0" "\0"
    "WXXX" "\0\0\0\x02" "\0\0" "\0\0"
    "TCOP" "\0\0\0\x01" "\0\0" "\0"
    "TOPE" "\0\0\0\x01" "\0\0" "\0"
    "TCOM" "\0\0\0\x01" "\0\0" "\0"
    "COMM" "\0\0\0\x05" "\0\0" "\0" "CHS" "\0"
    "TCON" "\0\0\0\x01" "\0\0" "\0"
    "TYER" "\0\0\0\x01" "\0\0" "\0"
    "TALB" "\0\0\0\x01" "\0\0" "\0"
    "TPE1" "\0\0\0\x01" "\0\0" "\0"
    "TIT2" "\0\0\0\x01" "\0\0" "\0"s;

TEST(BuildId3v2Tag, EmptyRecordIs1024Bytes)
{
    // The 12 frame headers take 120 bytes and their bodies 17 bytes: 11 one-byte frames would make
    // 11, but WXXX takes 2 and COMM takes 5.
    ASSERT_EQ(kEmptyFrames.size(), 137u);
    // 07 76 is the synchsafe 1014, which is 137 bytes of frames plus 877 of padding. The whole tag
    // is 10 + 1014 = 1024 bytes, version 3 with no flags.
    const std::string expected = "ID3\x03\0\0" "\0\0\x07\x76"s + kEmptyFrames + std::string(877, '\0');
    EXPECT_EQ(BuildId3v2Tag(TagRecord{}), expected);
}

// One field set to a short ASCII text: its frame grows by the text, nothing else changes.
TEST(BuildId3v2Tag, EachFieldGoesToItsFrameAfterItsPrefix)
{
    // prefix is the count of body bytes that come before the text: the encoding byte, plus the
    // description terminator for WXXX, plus the language and terminator for COMM.
    const struct {
        std::string TagRecord::*field;
        std::string id;
        std::size_t prefix;
    } cases[] = {
        {&TagRecord::track, "TRCK", 1},     {&TagRecord::encodedBy, "TENC", 1},
        {&TagRecord::url, "WXXX", 2},       {&TagRecord::copyright, "TCOP", 1},
        {&TagRecord::originalArtist, "TOPE", 1}, {&TagRecord::composer, "TCOM", 1},
        {&TagRecord::comment, "COMM", 5},   {&TagRecord::genre, "TCON", 1},
        {&TagRecord::year, "TYER", 1},      {&TagRecord::album, "TALB", 1},
        {&TagRecord::artist, "TPE1", 1},    {&TagRecord::title, "TIT2", 1},
    };
    for (const auto& c : cases) {
        TagRecord record;
        // The pointer to member lets one loop set each field in turn on an otherwise empty record.
        record.*(c.field) = "abc";
        std::string frames = kEmptyFrames;
        const std::size_t at = frames.find(c.id);
        ASSERT_NE(at, std::string::npos);
        // The text goes after the 10-byte header and the field's prefix.
        frames.insert(at + 10 + c.prefix, "abc");
        // Byte at+7 is the low byte of the plain v2.3 size. Setting it alone holds only while the
        // size stays under 256.
        frames[at + 7] = static_cast<char>(c.prefix + 3);
        // 07 79 is 1017 = 1014 + 3: the padding stays at 877 and the header grows by the text.
        const std::string expected =
            "ID3\x03\0\0" "\0\0\x07\x79"s + frames + std::string(877, '\0');
        EXPECT_EQ(BuildId3v2Tag(record), expected) << c.id;
    }
}

TEST(BuildId3v2Tag, TitleAbcMatchesTheDocumentedLayout)
{
    TagRecord record;
    record.title = "abc";
    // The result is dereferenced because BuildId3v2Tag does not return a bare string.
    const std::string tag = *BuildId3v2Tag(record);
    // 1027 = 1024 + 3.
    ASSERT_EQ(tag.size(), 1027u);
    EXPECT_EQ(tag.substr(6, 4), "\0\0\x07\x79"s);
    // Offset 136 is the 10-byte tag header plus the 126 bytes of the eleven frames listed before
    // TIT2 (137 − 11). The 14 bytes are TIT2's header, encoding byte 0 and "abc".
    EXPECT_EQ(tag.substr(136, 14), "TIT2" "\0\0\0\x04" "\0\0" "\0" "abc"s);
}

// Text that is not ASCII goes out as UTF-16 with a BOM so that other players read it.
TEST(BuildId3v2Tag, NonAsciiTextIsUtf16WithBom)
{
    // Encoding byte 01 is followed by the BOM FF FE and little-endian code units. The emoji needs
    // a surrogate pair, giving a size of 1 + 2 + 4 = 7. In COMM, the empty description gets a BOM
    // and a 2-byte terminator too: 1 + 3 + 2 + 2 + 2 + 2 = 12.
    const struct {
        std::string TagRecord::*field;
        std::string text;
        std::string frame;
    } cases[] = {
        {&TagRecord::title, "中文", "TIT2" "\0\0\0\x07" "\0\0" "\x01" "\xFF\xFE" "\x2D\x4E" "\x87\x65"s},
        {&TagRecord::artist, "😀", "TPE1" "\0\0\0\x07" "\0\0" "\x01" "\xFF\xFE" "\x3D\xD8" "\x00\xDE"s},
        {&TagRecord::comment, "é",
         "COMM" "\0\0\0\x0C" "\0\0" "\x01" "CHS" "\xFF\xFE\0\0" "\xFF\xFE" "\xE9\0"s},
        // The address is Latin-1 by definition, as the reader reads it: Latin-1 where it
        // fits, else its UTF-8 percent-encoded.
        {&TagRecord::url, "http://例.cn", "WXXX" "\0\0\0\x15" "\0\0" "\0\0" "http://%E4%BE%8B.cn"s},
        {&TagRecord::url, "http://café.fr", "WXXX" "\0\0\0\x10" "\0\0" "\0\0" "http://caf\xE9.fr"s},
    };
    for (const auto& c : cases) {
        TagRecord record;
        record.*(c.field) = c.text;
        std::string frames = kEmptyFrames;
        const std::size_t at = frames.find(c.frame.substr(0, 4));
        ASSERT_NE(at, std::string::npos);
        // The old frame's length is its 10-byte header plus its size byte. This holds because
        // every frame in kEmptyFrames is under 256 bytes.
        frames.replace(at, 10 + static_cast<unsigned char>(frames[at + 7]), c.frame);
        // Frame lengths change with the text, so the header size is recomputed rather than taken
        // from the fixed 07 76.
        const std::string expected = "ID3\x03\0\0"s + Synchsafe(static_cast<std::uint32_t>(frames.size() + 877)) +
                                     frames + std::string(877, '\0');
        EXPECT_EQ(BuildId3v2Tag(record), expected) << c.text;
    }
}

// ---------------------------------------------------------------------------------------
// ID3v2: writing and removing on files

TEST_F(TagWriteFileTest, WriteToFileWithoutTagPutsTheTagInFront)
{
    WriteFile(path, audio);
    ASSERT_TRUE(WriteId3v2Tag(path, SampleRecord()));
    // A file without a tag gets exactly the fresh tag that BuildId3v2Tag makes, with the audio
    // unchanged behind it.
    EXPECT_EQ(ReadFile(path), *BuildId3v2Tag(SampleRecord()) + audio);
    // Only the song remains, so the temporary file used for the rewrite is gone.
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"song.mp3"});
}

TEST_F(TagWriteFileTest, WriteThenRemoveGivesBackTheOriginal)
{
    WriteFile(path, audio);
    // Each tag is written and then removed in turn. Either removal has to give back the bare audio
    // byte for byte.
    ASSERT_TRUE(WriteId3v2Tag(path, ChineseRecord()));
    ASSERT_TRUE(RemoveId3v2Tag(path));
    EXPECT_EQ(ReadFile(path), audio);
    ASSERT_TRUE(WriteId3v1Tag(path, ChineseRecord()));
    ASSERT_TRUE(RemoveId3v1Tag(path));
    EXPECT_EQ(ReadFile(path), audio);
}

TEST_F(TagWriteFileTest, WritingTwiceEqualsWritingOnce)
{
    const std::string old = Frame23("APIC", "\0image/png\0\x03\0PNGDATA"s) +
                            Frame23("TIT2", "\0Old"s) + Frame23("TXXX", "\0k\0v"s);
    // 50 bytes of padding are left after the old frames, so the tag has room left to grow into.
    WriteFile(path, TagHeader(3, 0, old.size() + 50) + old + std::string(50, '\0') + audio);
    ASSERT_TRUE(WriteId3v2Tag(path, ChineseRecord()));
    ASSERT_TRUE(WriteId3v1Tag(path, ChineseRecord()));
    const std::string once = ReadFile(path);
    // The second pair of writes meets the tags that the first pair left behind. Equal bytes mean
    // an edit in place reproduces exactly what a fresh write made.
    ASSERT_TRUE(WriteId3v2Tag(path, ChineseRecord()));
    ASSERT_TRUE(WriteId3v1Tag(path, ChineseRecord()));
    EXPECT_EQ(ReadFile(path), once);
}

// Whatever sequence of writes and removals, the bytes between the tags stay the audio.
TEST_F(TagWriteFileTest, AudioUntouchedByAnySequence)
{
    const TagRecord a = SampleRecord(), b = ChineseRecord();
    const std::vector<std::pair<const char*, std::function<bool()>>> steps = {
        {"write v2 a", [&] { return WriteId3v2Tag(path, a); }},
        {"write v1 a", [&] { return WriteId3v1Tag(path, a); }},
        {"write v2 b", [&] { return WriteId3v2Tag(path, b); }},
        {"remove v1", [&] { return RemoveId3v1Tag(path); }},
        {"write v1 b", [&] { return WriteId3v1Tag(path, b); }},
        {"remove v2", [&] { return RemoveId3v2Tag(path); }},
        {"remove v2 again", [&] { return RemoveId3v2Tag(path); }},
        {"write v2 b", [&] { return WriteId3v2Tag(path, b); }},
        {"write v1 a", [&] { return WriteId3v1Tag(path, a); }},
        {"remove v2", [&] { return RemoveId3v2Tag(path); }},
        {"remove v1", [&] { return RemoveId3v1Tag(path); }},
    };
    WriteFile(path, audio);
    for (const auto& [name, step] : steps) {
        ASSERT_TRUE(step()) << name;
        std::string bytes = ReadFile(path);
        // The synchsafe size in bytes 6 to 9 gives the tag's end. Each of these bytes is at most
        // 0x7F, so widening a signed char cannot turn it negative.
        if (bytes.compare(0, 3, "ID3") == 0) {
            const std::size_t size = (std::size_t(bytes[6]) << 21) | (std::size_t(bytes[7]) << 14) |
                                     (std::size_t(bytes[8]) << 7) | std::size_t(bytes[9]);
            // This removes the header and body. A written tag carries no footer, as the v2.4 case
            // further on shows.
            bytes.erase(0, 10 + size);
        }
        // The last 128 bytes count as an ID3v1 block only when they start with TAG. A file shorter
        // than 128 bytes is never cut.
        if (bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0)
            bytes.resize(bytes.size() - 128);
        EXPECT_EQ(bytes, audio) << name;
    }
    // The last two steps remove both tags, so the file ends as the bare audio.
    EXPECT_EQ(ReadFile(path), audio);
}

TEST_F(TagWriteFileTest, RemoveWithoutTagChangesNothing)
{
    WriteFile(path, audio);
    // Removing a tag that is absent succeeds and writes nothing.
    EXPECT_TRUE(RemoveId3v2Tag(path));
    EXPECT_TRUE(RemoveId3v1Tag(path));
    EXPECT_EQ(ReadFile(path), audio);
}

TEST_F(TagWriteFileTest, V23FramesNotEditedKeepTheirBytes)
{
    // The FF E0 inside the picture data stays raw, because this tag is not unsynchronised.
    const std::string picture = Frame23("APIC", "\0image/png\0\x03" "cover\0" "\x89PNG\xFF\xE0\0\x01"s);
    const std::string secondArtist = Frame23("TPE1", "\0Second"s);
    const std::string itunes = Frame23("COMM", "\0eng" "iTunNORM\0" " 0000"s);
    const std::string lyrics = Frame23("USLT", "\0eng\0la la la"s);
    // The status byte C0 and the format flags of the next two frames must come through unchanged.
    const std::string privateData = Frame23("PRIV", "owner\0\x01\x02"s, '\xC0');
    const std::string grouped = Frame23("TXXX", "\x05" "\0key\0value"s, 0, '\x20');
    // Format 0x80 marks compressed data, which starts with the 4-byte decompressed size. The
    // writer copies it without opening it.
    const std::string compressed = Frame23("TXXX", "\0\0\0\x40" "x\x9C\x01\x02"s, 0, '\x80');
    // The old tag has two TPE1 frames, two COMM frames and a v2.3 tag that holds the year in TDRC.
    // The edits below have to cope with each of these.
    const std::string old = Frame23("TIT2", "\0Old title"s) + picture +
                            Frame23("TPE1", "\0First"s) + secondArtist + itunes +
                            Frame23("COMM", "\0eng\0old comment"s) + lyrics +
                            Frame23("TDRC", "\0" "2001"s) + privateData + grouped + compressed;
    // The 100 bytes of padding give the old tag a length that the new frames can fit inside.
    WriteFile(path, TagHeader(3, 0, old.size() + 100) + old + std::string(100, '\0') + audio);

    ASSERT_TRUE(WriteId3v2Tag(path, SampleRecord()));
    // Edited in place (the comment keeps its language, TDRC holds the year here); the
    // second TPE1, which peers would read as the artist too, goes; the rest follows.
    const std::string frames = Frame23("TIT2", "\0New Title"s) + picture + Frame23("TPE1", "\0Artist"s) +
                               itunes + Frame23("COMM", "\0eng\0Nice"s) + lyrics +
                               Frame23("TDRC", "\0" "2024"s) + privateData + grouped + compressed +
                               AddedFrames(3, {"TIT2", "TPE1", "COMM", "TYER"});
    // The old length counts header, frames and padding, so the rewritten tag keeps it when its
    // frames fit.
    EXPECT_EQ(ReadFile(path), WrittenTag(3, frames, 10 + old.size() + 100) + audio);
}

// With the tag's unsynchronisation flag, frames are stored with 00 after each FF; the new
// tag is not unsynchronised, so the frames come out restored.
TEST_F(TagWriteFileTest, V23TagUnsynchronisationIsUndone)
{
    // The FF bytes in the picture make Unsync change its stored form.
    const std::string picture = Frame23("APIC", "\0image/jpeg\0\x03\0\xFF\xD8\xFF\xE0\xFF"s);
    const std::string body = Unsync(Frame23("TIT2", "\0Old"s) + picture);
    // Header flag 0x80 marks the tag as unsynchronised. The declared size is the length after FF
    // 00 insertion.
    WriteFile(path, TagHeader(3, '\x80', body.size()) + body + audio);
    ASSERT_TRUE(WriteId3v2Tag(path, SampleRecord()));
    // The picture comes out in its raw form, without the inserted zeros.
    const std::string frames = Frame23("TIT2", "\0New Title"s) + picture + AddedFrames(3, {"TIT2"});
    // The old length is the stored one, which is longer than the raw frames by the zeros that were
    // inserted.
    EXPECT_EQ(ReadFile(path), WrittenTag(3, frames, 10 + body.size()) + audio);
}

TEST_F(TagWriteFileTest, V24FramesStayAsStoredAndTheFooterGoes)
{
    std::string pictureData = "\0image/png\0\x03" "cover\0"s;
    for (int i = 0; i < 200; ++i)
        pictureData += static_cast<char>(i);  // over 127 bytes: synchsafe and plain sizes differ
    const std::string lyricsData = "\x03" "eng" "\0" "line \xFF\xE0 one"s;
    const std::string payload = "zlibdata\x01\x02\x03"s;
    const std::string frames =
        Frame24("TIT2", "\x03" "Titel"s) + Frame24("TDRC", "\x03" "2020-01-02"s) +
        // status 0x20: discard when the file changes (v2.3 keeps that bit at 0x40)
        Frame24("APIC", pictureData, '\x20') +
        // unsynchronised, with a data-length indicator
        Frame24("USLT", Synchsafe(static_cast<std::uint32_t>(lyricsData.size())) + Unsync(lyricsData), 0, '\x03') +
        // grouped: the group byte leads the data in both versions
        Frame24("TXXX", "\x05" "\x03" "k\0v"s, 0, '\x40') +
        // compressed with its decompressed size in the length indicator
        Frame24("TXXX", Synchsafe(300) + payload, 0, '\x09') +
        // grouped and encrypted: v2.4 stores group then method, v2.3 method then group
        Frame24("PRIV", "\x07\x81" + payload, 0, '\x44');
    const std::string body = frames + std::string(64, '\0');
    // The footer repeats the header with "3DI" in front. It adds 10 bytes after the body that the
    // header's size does not count.
    const std::string footer = "3DI\x04\0\x10"s + Synchsafe(static_cast<std::uint32_t>(body.size()));
    // Header flag 0x10 declares the footer.
    WriteFile(path, TagHeader(4, '\x10', body.size()) + body + footer + audio);

    ASSERT_TRUE(WriteId3v2Tag(path, SampleRecord()));
    // The edited frames keep UTF-8; the timestamp keeps its date; every other frame, its
    // flags, sizes, unsynchronisation and length indicator included, keeps its bytes.
    const std::string edited = Frame24("TIT2", "\x03" "New Title"s) + Frame24("TDRC", "\x03" "2024-01-02"s) +
                               frames.substr(Frame24("TIT2", "\x03" "Titel"s).size() +
                                             Frame24("TDRC", "\x03" "2020-01-02"s).size()) +
                               AddedFrames(4, {"TIT2", "TDRC"});
    // The old length includes the footer: 10 + body + 10. The written v2.4 tag has no footer and
    // no footer flag.
    EXPECT_EQ(ReadFile(path), WrittenTag(4, edited, 10 + body.size() + 10) + audio);

    WriteFile(path, TagHeader(4, '\x10', body.size()) + body + footer + audio);
    ASSERT_TRUE(RemoveId3v2Tag(path));
    // Removal drops the header, the body and the footer, leaving only the audio.
    EXPECT_EQ(ReadFile(path), audio);
}

TEST_F(TagWriteFileTest, V22PictureBecomesApic)
{
    const struct {
        std::string format;
        std::string mime;
    } cases[] = {{"JPG", "image/jpeg"}, {"PNG", "image/png"}, {"-->", "-->"}};
    for (const auto& c : cases) {
        const std::string image = "\xFF\xD8\0\x01\x02"s;
        const std::string frames = Frame22("TT2", "\0Old"s) + Frame22("TYE", "\0" "1999"s) +
                                   Frame22("PIC", "\0"s + c.format + "\x03" "front\0"s + image) +
                                   Frame22("ULT", "\0eng\0words"s) + Frame22("XYZ", "unknown"s);
        WriteFile(path, TagHeader(2, 0, frames.size() + 20) + frames + std::string(20, '\0') + audio);
        ASSERT_TRUE(WriteId3v2Tag(path, SampleRecord())) << c.format;
        // The tag becomes v2.3; XYZ has no v2.3 name and goes.
        const std::string kept = Frame23("TIT2", "\0New Title"s) + Frame23("TYER", "\0" "2024"s) +
                                 Frame23("APIC", "\0"s + c.mime + "\0\x03" "front\0"s + image) +
                                 Frame23("USLT", "\0eng\0words"s) + AddedFrames(3, {"TIT2", "TYER"});
        EXPECT_EQ(ReadFile(path), WrittenTag(3, kept, 10 + frames.size() + 20) + audio) << c.format;
    }
}

// A size beyond the file's end, or frames that make no sense: the new tag replaces what
// is there and the bytes behind the declared tag are left as they are.
TEST_F(TagWriteFileTest, OversizedOrBrokenOldTagIsReplaced)
{
    // 7F 7F 7F 7F declares 2^28 − 1 bytes, far past the 310 bytes of this file.
    WriteFile(path, "ID3\x03\0\0\x7F\x7F\x7F\x7F"s + std::string(300, '\0'));
    ASSERT_TRUE(WriteId3v2Tag(path, SampleRecord()));
    // No audio behind the tag: it does not keep its length, or the last 128 bytes, where
    // readers look for an ID3v1 block, would fall into its frames.
    EXPECT_EQ(ReadFile(path), WrittenTag(3, AddedFrames(3, {}), 0));

    WriteFile(path, "ID3\x03\0\0\x7F\x7F\x7F\x7F"s + std::string(300, '\0'));
    ASSERT_TRUE(RemoveId3v2Tag(path));
    // The declared tag covers the whole file, so nothing remains after removal.
    EXPECT_EQ(ReadFile(path), "");

    // The frame ID and size are meaningless, so no frame can be read from this body.
    const std::string garbage = "!!!!\xFF\xFF\xFF\xFF\x12\x34" "garbage"s;
    WriteFile(path, TagHeader(3, 0, garbage.size()) + garbage + audio);
    ASSERT_TRUE(WriteId3v2Tag(path, SampleRecord()));
    // Its old length of 27 cannot hold the new frames, so 877 bytes of padding are used. The audio
    // after the declared 17 bytes stays as it was.
    EXPECT_EQ(ReadFile(path), WrittenTag(3, AddedFrames(3, {}), 10 + garbage.size()) + audio);
}

TEST_F(TagWriteFileTest, KeepsPermissionsAndSymbolicLinks)
{
    WriteFile(path, audio);
    ::chmod(path.c_str(), 0640);
    const std::string link = dir.file("link.mp3");
    std::filesystem::create_symlink(path, link);

    // The write goes through the link. The link stays a link, and only its target gets the new
    // bytes.
    ASSERT_TRUE(WriteId3v2Tag(link, SampleRecord()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(path), *BuildId3v2Tag(SampleRecord()) + audio);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The 07777 mask keeps the permission bits along with the setuid, setgid and sticky bits, and
    // drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"link.mp3", "song.mp3"}));
}

TEST_F(TagWriteFileTest, VanishedFileFails)
{
    EXPECT_FALSE(WriteId3v2Tag(path, SampleRecord()));
    EXPECT_FALSE(RemoveId3v2Tag(path));
    EXPECT_FALSE(WriteId3v1Tag(path, SampleRecord()));
    EXPECT_FALSE(RemoveId3v1Tag(path));
    // The failed calls create nothing, not even a temporary file.
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(FolderEntries(dir).empty());
}

// Each failing system call leaves the file byte for byte as it was and no temporary file.
TEST_F(TagWriteFileTest, FailedV2WriteOrRemovalLeavesFileUnchanged)
{
    using Fail = FailingOps::Fail;
    // The budgets place the failure at the first write, inside the tag of over a thousand bytes,
    // and partway through the 40000 audio bytes.
    const struct {
        const char* what;
        Fail fail;
        std::size_t budget;
    } cases[] = {
        {"temporary file cannot be created", Fail::CreateTemp, 0},
        {"disk full at once", Fail::Write, 0},
        {"disk full in the tag", Fail::Write, 500},
        {"disk full in the audio", Fail::Write, 20000},
        {"flush fails", Fail::Sync, 0},
        {"rename fails", Fail::Rename, 0},
    };
    const std::string old = Frame23("TIT2", "\0Old"s) + Frame23("APIC", "\0image/png\0\x03\0PIC"s);
    const std::string original = TagHeader(3, 0, old.size()) + old + audio;
    for (const auto& c : cases) {
        // Each failure is tried on a write and on a removal, since both go through a temporary
        // copy.
        for (const bool remove : {false, true}) {
            WriteFile(path, original);
            // A new FailingOps on each run resets the byte count and the hit flag.
            const FailingOps ops(c.fail, c.budget);
            const bool ok = remove ? RemoveId3v2Tag(path, ops) : WriteId3v2Tag(path, SampleRecord(), ops);
            EXPECT_FALSE(ok) << c.what << (remove ? " (remove)" : " (write)");
            // Checking that the failing call was hit rules out a pass that never reached it.
            EXPECT_TRUE(ops.hit()) << c.what;
            EXPECT_EQ(ReadFile(path), original) << c.what;
            EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"song.mp3"}) << c.what;
        }
    }
}

// A file with a hole keeps it through every rewrite: the copy takes the blocks the file
// takes, not its length, and the hole still reads as zeros.
TEST_F(TagWriteFileTest, SparseFileStaysSparse)
{
    // 32 MiB reads back as zeros but takes no blocks on a file system that keeps holes.
    constexpr std::uint64_t kHole = 32 << 20;
    const std::string head = Audio(40000), tail = Audio(30000);
    // head, a hole, tail; `prefix` in front.
    const auto make = [&](const std::string& prefix) {
        // Writing the tail past the end leaves the gap between head and tail unallocated.
        const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        ASSERT_GE(fd.get(), 0);
        ASSERT_EQ(::pwrite(fd.get(), (prefix + head).data(), prefix.size() + head.size(), 0),
                  static_cast<ssize_t>(prefix.size() + head.size()));
        const auto at = static_cast<off_t>(prefix.size() + head.size() + kHole);
        ASSERT_EQ(::pwrite(fd.get(), tail.data(), tail.size(), at), static_cast<ssize_t>(tail.size()));
    };
    // This is how the file reads, with the hole as 32 MiB of zeros.
    const std::string body = head + std::string(kHole, '\0') + tail;
    const std::string tag = *BuildId3v2Tag(SampleRecord());
    const struct {
        const char* what;
        std::string prefix;
        std::function<bool()> write;
        std::string after;
    } cases[] = {
        {"v2 write", "", [&] { return WriteId3v2Tag(path, SampleRecord()); }, tag + body},
        {"v2 removal", tag, [&] { return RemoveId3v2Tag(path); }, body},
        {"v1 write", "", [&] { return WriteId3v1Tag(path, SampleRecord()); }, body + BuildId3v1Block(SampleRecord())},
    };
    for (const auto& c : cases) {
        make(c.prefix);
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        // st_blocks counts 512-byte units. If the file takes more than half the hole's size, the
        // hole was filled and the check below would mean nothing.
        if (static_cast<std::uint64_t>(before.st_blocks) * 512 > kHole / 2)
            GTEST_SKIP() << "the file system here keeps no holes";
        ASSERT_TRUE(c.write()) << c.what;
        struct stat after;
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // A stretch of data that moves by the tag's length may reach into one more block at
        // each of its ends: a few blocks, against the 65,536 sectors of a filled hole.
        EXPECT_LE(after.st_blocks, before.st_blocks + 64) << c.what;
        // EXPECT_TRUE with == keeps a failure from printing both strings of over 32 MiB.
        EXPECT_TRUE(ReadFile(path) == c.after) << c.what;
    }
}

// When the copy would not fit in the free space, the write is refused before anything is
// written, and says so; with just enough space it goes ahead.
TEST_F(TagWriteFileTest, CopyThatWouldNotFitIsRefusedBeforeWriting)
{
    // Reports a fixed amount of free space and records whether a temporary file was ever created.
    class TightDisk : public FileOps {
    public:
        explicit TightDisk(std::uint64_t free) : free_(free) {}
        bool FreeSpace(const std::string&, std::uint64_t& bytes) const override
        {
            bytes = free_;
            return true;
        }
        int CreateTemp(const std::string& folder, const std::string& base, std::string& temp) const override
        {
            created = true;
            return FileOps::CreateTemp(folder, base, temp);
        }
        mutable bool created = false;

    private:
        std::uint64_t free_;
    };
    // Both tags are present, so each operation has something to rewrite.
    const std::string original = *BuildId3v2Tag(ChineseRecord()) + audio + BuildId3v1Block(ChineseRecord());
    const std::pair<const char*, std::function<bool(const FileOps&)>> operations[] = {
        {"v2 write", [&](const FileOps& ops) { return WriteId3v2Tag(path, SampleRecord(), ops); }},
        {"v2 removal", [&](const FileOps& ops) { return RemoveId3v2Tag(path, ops); }},
        {"v1 write", [&](const FileOps& ops) { return WriteId3v1Tag(path, SampleRecord(), ops); }},
    };
    for (const auto& [name, operation] : operations) {
        WriteFile(path, original);
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The space the file takes on disk is what a full copy would need.
        const std::uint64_t taken = static_cast<std::uint64_t>(st.st_blocks) * 512;

        // One byte short of that is enough for the operation to refuse before it creates a
        // temporary file.
        const TightDisk tooSmall(taken - 1);
        // Clearing first means the reason checked next comes from this call alone.
        ClearWriteFailure();
        EXPECT_FALSE(operation(tooSmall)) << name;
        EXPECT_EQ(LastWriteFailure(), WriteFailure::NoRoomForCopy) << name;
        EXPECT_FALSE(tooSmall.created) << name;
        EXPECT_EQ(ReadFile(path), original) << name;
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"song.mp3"}) << name;

        // Free space equal to the need is accepted, so the check allows an exact fit.
        const TightDisk justEnough(taken);
        EXPECT_TRUE(operation(justEnough)) << name;
        EXPECT_TRUE(justEnough.created) << name;
        EXPECT_NE(ReadFile(path), original) << name;
    }
}

// A failed write or removal notes why, in terms the user can act on.
TEST_F(TagWriteFileTest, FailedSystemCallGivesTheReason)
{
    using Fail = FailingOps::Fail;
    const struct {
        const char* what;
        Fail fail;
        WriteFailure why;
    } cases[] = {
        {"temporary file refused", Fail::CreateTemp, WriteFailure::Permission},
        {"disk full", Fail::Write, WriteFailure::DiskFull},
        {"device error on flush", Fail::Sync, WriteFailure::Io},
        {"rename refused across devices", Fail::Rename, WriteFailure::Other},
    };
    // Each cause maps to its reason: EACCES to Permission, ENOSPC to DiskFull, EIO to Io and EXDEV
    // to Other.
    const std::string old = Frame23("TIT2", "\0Old"s);
    const std::string original = TagHeader(3, 0, old.size()) + old + audio;
    const std::pair<const char*, std::function<bool(const FileOps&)>> operations[] = {
        {"v2 write", [&](const FileOps& ops) { return WriteId3v2Tag(path, SampleRecord(), ops); }},
        {"v2 removal", [&](const FileOps& ops) { return RemoveId3v2Tag(path, ops); }},
        {"v1 write", [&](const FileOps& ops) { return WriteId3v1Tag(path, SampleRecord(), ops); }},
    };
    for (const auto& c : cases) {
        for (const auto& [name, operation] : operations) {
            WriteFile(path, original);
            // With the default budget of 0, the Write case fails at the first byte.
            const FailingOps ops(c.fail);
            // The reason noted here belongs to an earlier failure. Clearing it afterwards must
            // keep it from being reported again.
            NoteWriteFailure(WriteFailure::Owner);  // left from an earlier failure
            ClearWriteFailure();
            EXPECT_FALSE(operation(ops)) << c.what << " / " << name;
            EXPECT_EQ(LastWriteFailure(), c.why) << c.what << " / " << name;
            EXPECT_EQ(ReadFile(path), original) << c.what << " / " << name;
        }
    }
    // A cause without a reason of its own keeps its error number.
    EXPECT_EQ(LastWriteFailureText(), "系统错误（错误号 " + std::to_string(EXDEV) + "）");
}

TEST_F(TagWriteFileTest, RefusedFileGivesTheReason)
{
    const std::string tagged = *BuildId3v2Tag(SampleRecord()) + audio;
    const struct {
        const char* what;
        std::function<void()> make;
        WriteFailure why;
        // Leading junk before a tag stops only the ID3v2 write, so the other checks run only when
        // this is true.
        bool allRefuse;  // false: only the ID3v2 write refuses it
    } cases[] = {
        {"missing", [] {}, WriteFailure::Missing, true},
        {"a folder", [&] { std::filesystem::create_directory(path); }, WriteFailure::NotRegular, true},
        {"two hard links",
         [&] {
             WriteFile(path, tagged);
             std::filesystem::create_hard_link(path, dir.file("other.mp3"));
         },
         WriteFailure::HardLinks, true},
        {"a tag after leading junk", [&] { WriteFile(path, "junk" + tagged); }, WriteFailure::Unsupported, false},
    };
    for (const auto& c : cases) {
        // The folder is emptied before each case, since a case may leave a directory or a second
        // link at the path.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove_all(entry.path());
        c.make();
        ClearWriteFailure();
        EXPECT_FALSE(WriteId3v2Tag(path, SampleRecord())) << c.what;
        EXPECT_EQ(LastWriteFailure(), c.why) << c.what;
        if (c.allRefuse) {
            ClearWriteFailure();
            EXPECT_FALSE(RemoveId3v2Tag(path)) << c.what;
            EXPECT_EQ(LastWriteFailure(), c.why) << c.what << " (v2 removal)";
            ClearWriteFailure();
            EXPECT_FALSE(WriteId3v1Tag(path, SampleRecord())) << c.what;
            EXPECT_EQ(LastWriteFailure(), c.why) << c.what << " (v1 write)";
        }
    }
}

// Each name of a file with two hard links keeps the old contents, whichever tag is written:
// a new file under one name would split it from the other, a write in place change both.
TEST_F(TagWriteFileTest, WritesOverHardLinksAreRefused)
{
    const std::string other = dir.file("other.mp3");
    const std::string original = *BuildId3v2Tag(SampleRecord()) + audio + BuildId3v1Block(SampleRecord());
    TagRecord changed = SampleRecord();
    changed.title = "Changed";
    const std::pair<const char*, std::function<bool()>> writes[] = {
        {"v1 write", [&] { return WriteId3v1Tag(path, changed); }},
        {"v2 write", [&] { return WriteId3v2Tag(path, changed); }},
        {"v2 removal", [&] { return RemoveId3v2Tag(path); }},
        {"v1 removal", [&] { return RemoveId3v1Tag(path); }},
    };
    for (const auto& [name, write] : writes) {
        // This removes the link left by the previous run. Removing an absent file returns false
        // without throwing.
        std::filesystem::remove(other);
        WriteFile(path, original);
        // From here on the inode has two names, and neither may change.
        std::filesystem::create_hard_link(path, other);
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        EXPECT_FALSE(write()) << name;
        EXPECT_EQ(ReadFile(path), original) << name;
        EXPECT_EQ(ReadFile(other), original) << name;
        struct stat after;
        ASSERT_EQ(::stat(other.c_str(), &after), 0);
        // The same inode, still with two links, shows that no new file replaced either name.
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
        EXPECT_EQ(after.st_nlink, 2u) << name;
        EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"other.mp3", "song.mp3"})) << name;
    }
}

// ---------------------------------------------------------------------------------------
// ID3v1

// A 128-byte block from the texts of its slots, as a reader would lay them out.
std::string Block(const std::string& title, const std::string& artist, const std::string& album,
                  const std::string& year, const std::string& comment30, char genre)
{
    // Slot offsets: title at 3, artist at 33, album at 63, year at 93, comment at 97 and genre at
    // 127. Each text is copied at its own length, so it has to fit its slot.
    std::string b(128, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, title.size(), title);
    b.replace(33, artist.size(), artist);
    b.replace(63, album.size(), album);
    b.replace(93, year.size(), year);
    b.replace(97, comment30.size(), comment30);
    b[127] = genre;
    return b;
}

TEST(BuildId3v1Block, SlotsTrackAndGenre)
{
    auto record = [](std::string title, std::string year, std::string comment, std::string track,
                     std::string genre) {
        TagRecord r;
        r.title = std::move(title);
        r.artist = "Artist";
        r.album = "Album";
        r.year = std::move(year);
        r.comment = std::move(comment);
        r.track = std::move(track);
        r.genre = std::move(genre);
        // The composer has no ID3v1 slot, and the block must not show it.
        r.composer = "not in ID3v1";
        return r;
    };
    // c30 ends in "yz" so that a cut to 28 bytes can be seen.
    const std::string a30(30, 'a'), c28(28, 'c'), c30 = c28 + "yz";
    const struct {
        const char* what;
        TagRecord record;
        std::string block;
    } cases[] = {
        {"short texts", record("Hello", "1999", "Nice", "7", "17"),
         Block("Hello", "Artist", "Album", "1999", "Nice" + std::string(25, '\0') + "\x07", 17)},
        {"30-byte title runs into the artist slot", record(a30, "1999", "", "", "0"),
         Block(a30, "Artist", "Album", "1999", "", 0)},
        {"year cut to 4", record("T", "20245", "", "", "1"), Block("T", "Artist", "Album", "2024", "", 1)},
        {"28-byte comment with track", record("T", "", c28, "7", "2"),
         Block("T", "Artist", "Album", "", c28 + "\0\x07"s, 2)},
        {"30-byte comment, no track", record("T", "", c30, "", "3"),
         Block("T", "Artist", "Album", "", c30, 3)},
        {"30-byte comment gives way to the track", record("T", "", c30, "7", "4"),
         Block("T", "Artist", "Album", "", c28 + "\0\x07"s, 4)},
        {"track with a total", record("T", "", "", "3/12", "5"),
         Block("T", "Artist", "Album", "", std::string(29, '\0') + "\x03", 5)},
        {"track too big for the byte", record("T", "", c30, "300", "6"),
         Block("T", "Artist", "Album", "", c30, 6)},
        {"no genre", record("T", "", "", "", ""), Block("T", "Artist", "Album", "", "", '\xFF')},
        {"genre that is not a number", record("T", "", "", "", "Rock"),
         Block("T", "Artist", "Album", "", "", '\xFF')},
        {"genre beyond the byte", record("T", "", "", "", "256"), Block("T", "Artist", "Album", "", "", '\xFF')},
        {"genre 125", record("T", "", "", "", "125"), Block("T", "Artist", "Album", "", "", 125)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildId3v1Block(c.record), c.block) << c.what;
}

TEST(CutLegacy, NeverSplitsACharacter)
{
    const struct {
        std::string text;
        std::size_t max;
        std::string cut;
    } cases[] = {
        {"", 30, ""},
        {"abc", 30, "abc"},
        {std::string(31, 'a'), 30, std::string(30, 'a')},
        // GBK: two bytes per Chinese character
        {Repeat("中", 20), 30, Repeat("中", 15)},
        {"a" + Repeat("中", 20), 30, "a" + Repeat("中", 14)},
        {"中文", 4, "中文"},
        {"a中文", 4, "a中"},
        // Latin-1 for the start that fits, though the whole text needs GBK
        {Repeat("é", 29) + "中", 30, Repeat("é", 29)},
        // a character GBK cannot hold still takes its one byte ("?")
        {"中😀😀", 3, "中😀"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutLegacy(c.text, c.max), c.cut) << c.text << " / " << c.max;
}

TEST_F(TagWriteFileTest, V1TextsRoundTripThroughTheLegacyDecoder)
{
    const struct {
        std::string text;
        std::string bytes;  // as stored in the slot
        std::string decoded;
    } cases[] = {
        {"Café Noël", "Caf\xE9 No\xEBl", "Café Noël"},
        {"中文歌曲", "\xD6\xD0\xCE\xC4\xB8\xE8\xC7\xFA", "中文歌曲"},
        {"Café 中文", "Caf\xA8\xA6 \xD6\xD0\xCE\xC4", "Café 中文"},
        {"中文😀", "\xD6\xD0\xCE\xC4?", "中文?"},
        // cut at 30 bytes: the 15th character would need bytes 30 and 31
        {"a" + Repeat("中", 15), "a" + Repeat("\xD6\xD0", 14), "a" + Repeat("中", 14)},
    };
    // A fresh file with audio only is used for each case, so the block is always appended at the
    // end.
    for (const auto& c : cases) {
        WriteFile(path, audio);
        TagRecord record;
        record.title = c.text;
        ASSERT_TRUE(WriteId3v1Tag(path, record)) << c.text;
        const std::string file = ReadFile(path);
        ASSERT_EQ(file.size(), audio.size() + 128);
        // The title slot starts 125 bytes from the end, just after "TAG".
        const std::string slot = file.substr(file.size() - 125, 30);
        // The stored text ends at its first NUL, or runs the full 30 bytes when it has none.
        const std::string stored = slot.substr(0, slot.find('\0'));
        EXPECT_EQ(stored, c.bytes) << c.text;
        // Decoding the stored bytes gives back the text, except that a character the legacy
        // encoding cannot hold decodes as "?".
        EXPECT_EQ(DecodeLegacy(stored), c.decoded) << c.text;
    }
}

TEST_F(TagWriteFileTest, V1BlockIsAppendedOrOverwritten)
{
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"no block: appended", audio, audio + BuildId3v1Block(SampleRecord())},
        {"shorter than a block: appended", "short", "short" + BuildId3v1Block(SampleRecord())},
        {"old block: overwritten, old text gone",
         audio + Block(std::string(30, 'O'), "Old", "Old", "1900", std::string(30, 'o'), 1),
         audio + BuildId3v1Block(SampleRecord())},
        {"a file that is only a block", Block("Old", "", "", "", "", 2), BuildId3v1Block(SampleRecord())},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.before);
        ASSERT_TRUE(WriteId3v1Tag(path, SampleRecord())) << c.what;
        EXPECT_EQ(ReadFile(path), c.after) << c.what;
        // A second write over the block it made leaves the same bytes, so an existing block is
        // overwritten and not appended to.
        ASSERT_TRUE(WriteId3v1Tag(path, SampleRecord())) << c.what;
        EXPECT_EQ(ReadFile(path), c.after) << c.what << " (twice)";
    }
    WriteFile(path, audio + BuildId3v1Block(SampleRecord()));
    // Removal drops exactly the 128 bytes at the end.
    ASSERT_TRUE(RemoveId3v1Tag(path));
    EXPECT_EQ(ReadFile(path), audio);
}

TEST_F(TagWriteFileTest, FailedV1WriteOrRemovalLeavesFileUnchanged)
{
    using Fail = FailingOps::Fail;
    // This block has the same 128-byte layout as the blocks that are written, so it tells an
    // overwrite apart from an append.
    const std::string oldBlock = Block("Old", "Old", "Old", "1900", "old", 1);
    const struct {
        const char* what;
        std::string before;
        bool remove;
        Fail fail;
        // A budget of 60 runs out halfway through a 128-byte block, so the partial data must never
        // reach the file.
        std::size_t budget;
    } cases[] = {
        {"append, temporary file cannot be created", audio, false, Fail::CreateTemp, 0},
        {"append, disk full at once", audio, false, Fail::Write, 0},
        {"append, disk full half way", audio, false, Fail::Write, 60},
        {"append, flush fails", audio, false, Fail::Sync, 0},
        {"overwrite, write fails half way", audio + oldBlock, false, Fail::Write, 60},
        {"overwrite, flush fails", audio + oldBlock, false, Fail::Sync, 0},
        {"overwrite, rename fails", audio + oldBlock, false, Fail::Rename, 0},
        {"remove, temporary file cannot be created", audio + oldBlock, true, Fail::CreateTemp, 0},
        {"remove, copy fails half way", audio + oldBlock, true, Fail::Write, 60},
        {"remove, flush fails", audio + oldBlock, true, Fail::Sync, 0},
        {"remove, rename fails", audio + oldBlock, true, Fail::Rename, 0},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.before);
        const FailingOps ops(c.fail, c.budget);
        // The removal case copies the audio through a temporary file, so it fails at the same
        // calls as a write.
        const bool ok = c.remove ? RemoveId3v1Tag(path, ops) : WriteId3v1Tag(path, SampleRecord(), ops);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(ops.hit()) << c.what;
        EXPECT_EQ(ReadFile(path), c.before) << c.what;
        // Only the song remains after each failure, so the temporary file was cleaned up.
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"song.mp3"}) << c.what;
    }
}

}  // namespace
