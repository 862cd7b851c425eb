// What an ID3v2 write keeps of the old tag and of the file: frames it does not edit, its
// version (v2.2 going to v2.3), values of several-valued frames, the audio behind a
// damaged tag, the file's identity; and the temporary files an interrupted write leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestUtil.h"
#include "session/FolderListing.h"
#include "platform/InputFile.h"
#include "platform/WriteFailure.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagPattern.h"

using namespace std::string_literals;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Writes the low `bytes` bytes of n, most significant first; any higher bytes are dropped. For
// example, Be(5000, 4) gives 00 00 13 88.
std::string Be(std::uint32_t n, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(n >> (8 * i));
    return out;
}
// Splits n into four 7-bit groups with the top bit of each byte clear, so only 28 bits fit. For
// example, 200 becomes 00 00 01 48.
std::string Synchsafe(std::uint32_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}
// An ID3v2.2 frame: a three-character ID and a 3-byte big-endian size, with no flag bytes.
std::string F22(const std::string& id, const std::string& data) { return id + Be(static_cast<std::uint32_t>(data.size()), 3) + data; }
// An ID3v2.3 frame: a four-character ID, a plain 4-byte big-endian size and two zero flag bytes.
std::string F23(const std::string& id, const std::string& data) { return id + Be(static_cast<std::uint32_t>(data.size()), 4) + "\0\0"s + data; }
// An ID3v2.4 frame is like the v2.3 one, except that its size is synchsafe.
std::string F24(const std::string& id, const std::string& data) { return id + Synchsafe(static_cast<std::uint32_t>(data.size())) + "\0\0"s + data; }
// The 10-byte tag header: major version, zero revision, zero flags and a synchsafe size. The size
// counts what follows the header, not the header itself.
std::string Header(char major, std::size_t size) { return "ID3"s + major + "\0\0"s + Synchsafe(static_cast<std::uint32_t>(size)); }

// Silent MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz: 417 bytes each.
std::string Audio(int frames)
{
    std::string out;
    for (int i = 0; i < frames; ++i)
        out += "\xFF\xFB\x90\x00"s + std::string(409, static_cast<char>(i)) + "\x55\xAA\x55\xAA"s;
    return out;
}

// A 128-byte ID3v1 block with "Title" at offset 3, where the title slot starts. The last byte, the
// genre slot, is set non-zero.
std::string V1Block()
{
    std::string b = "TAG" + std::string(125, '\0');
    b.replace(3, 5, "Title");
    b[127] = static_cast<char>(200);
    return b;
}

struct Tags {
    bool v2 = false;
    TagRecord r;
};
// If the file cannot be opened, the result has v2 false and an empty record.
Tags Read(const std::string& path)
{
    InputFile file;
    Tags t;
    if (file.open(path))
        t.v2 = ReadId3v2(file, t.r);
    return t;
}

// The frames of the tag at the start of `file`, as (ID, data), in order.
std::vector<std::pair<std::string, std::string>> FramesOf(const std::string& file)
{
    // Returns an empty list when no header parses at the start. The frames are parsed after the 10
    // header bytes.
    const auto header = ParseId3v2Header(file);
    std::vector<std::pair<std::string, std::string>> out;
    if (!header)
        return out;
    for (const auto& frame : ParseId3v2Frames(*header, std::string_view(file).substr(10)))
        out.emplace_back(frame.id, frame.data);
    return out;
}

// Writes back what the reader shows, as the tag editor does when nothing is typed.
TagRecord AsEditorWrites(TagRecord r)
{
    // The reader shows genres resolved (for example "Rock"), so they must be turned back into
    // stored text ("(17)Rock"). Without this, an untouched record would still differ from the
    // frames on disk.
    r.genre = Id3v2GenreText(r.genre);
    return r;
}

// dir is declared before path because path's initialiser calls dir.file(). Each test gets a fresh
// folder.
class TagRewriteTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("song.mp3");
};

// ---- A damaged size field --------------------------------------------------------------

TEST_F(TagRewriteTest, DamagedSizeFieldNeverCostsAudio)
{
    const std::string frames = F23("TIT2", "\0Old"s) + F23("APIC", "\0image/png\0\x03\0PNG"s);
    const std::string padding(200, '\0');
    // The ID3v1 block is part of the audio, so the check below also shows the block survives.
    const std::string audio = Audio(40) + V1Block();
    const struct {
        const char* name;
        std::string size;  // the four size bytes
    } cases[] = {
        {"pastTheEnd", "\x7F\x7F\x7F\x7F"s},
        // fits the file but runs 3,000 bytes into the audio
        {"overAudio", Synchsafe(static_cast<std::uint32_t>(frames.size() + padding.size() + 3000))},
        // runs into the ID3v1 block, not into any audio (the audio is left out)
        {"overId3v1", Synchsafe(static_cast<std::uint32_t>(frames.size() + padding.size() + 50))},
    };
    for (const auto& c : cases) {
        // In the overId3v1 case the tag is followed by the block alone: the claimed end falls 50
        // bytes into the 128-byte block, with no audio in between.
        const std::string rest = std::string(c.name) == "overId3v1" ? V1Block() : audio;
        // A v2.3 header carrying the damaged size, with the real frames and padding after it.
        WriteFile(path, "ID3\x03\0\0"s + c.size + frames + padding + rest);
        ASSERT_TRUE(WriteId3v2Tag(path, TagRecord{})) << c.name;
        const std::string after = ReadFile(path);
        const auto header = ParseId3v2Header(after);
        ASSERT_TRUE(header) << c.name;
        // Everything after the rewritten tag must be exactly the old tail, so not one audio or
        // ID3v1 byte was taken as part of the tag.
        EXPECT_EQ(after.substr(Id3v2TagLength(*header)), rest) << c.name;
        // The title is cleared; the picture stays.
        ASSERT_EQ(FramesOf(after).size(), 1u) << c.name;
        EXPECT_EQ(FramesOf(after)[0].first, "APIC") << c.name;

        // The same damaged file is written again, so the removal is tested apart from the write.
        WriteFile(path, "ID3\x03\0\0"s + c.size + frames + padding + rest);
        ASSERT_TRUE(RemoveId3v2Tag(path)) << c.name;
        EXPECT_EQ(ReadFile(path), rest) << c.name;
    }
}

// ---- Frames the editor does not edit ---------------------------------------------------

TEST_F(TagRewriteTest, V22FramesGoOnUnderTheirV23Names)
{
    const std::string rva = "\x03\x10\x01\x02\x03\x04"s;
    const std::string frames = F22("TT2", "\0Title"s) + F22("TCP", "\0" "1"s) + F22("TST", "\0Sort title"s) +
                               F22("TSA", "\0Sort album"s) + F22("TSP", "\0Sort artist"s) +
                               F22("TS2", "\0Sort album artist"s) + F22("TSC", "\0Sort composer"s) +
                               F22("RVA", rva) + F22("LNK", "TT2http://x/"s) + F22("CRM", "owner\0x"s);
    const std::string audio = Audio(3);
    // Major version 2, so each frame ID below is three characters.
    WriteFile(path, Header(2, frames.size()) + frames + audio);
    ASSERT_TRUE(WriteId3v2Tag(path, AsEditorWrites(Read(path).r)));
    // Each v2.2 frame comes back under its v2.3 ID, and the frame ID inside LNK's data is renamed
    // too (TT2 to TIT2). CRM has no entry here.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"TIT2", "\0Title"s}, {"TCMP", "\0" "1"s}, {"TSOT", "\0Sort title"s}, {"TSOA", "\0Sort album"s},
        {"TSOP", "\0Sort artist"s}, {"TSO2", "\0Sort album artist"s}, {"TSOC", "\0Sort composer"s},
        {"RVAD", rva}, {"LINK", "TIT2http://x/"s}};
    EXPECT_EQ(FramesOf(ReadFile(path)), expected);
    // Byte 3 is the major version: the rewritten tag is v2.3.
    EXPECT_EQ(ReadFile(path)[3], '\x03');
    EXPECT_EQ(Read(path).r.title, "Title");
}

TEST_F(TagRewriteTest, OnlyTheUndescribedCommentAndUrlAreEdited)
{
    // COMM data: encoding byte, three-letter language, a description ended by NUL, then the text.
    const std::string norm = "\0eng" "iTunNORM\0 000001F4"s;
    const std::string cddb = "\0eng" "iTunes_CDDB_1\0" "ABC"s;
    // WXXX data: encoding byte, a description ended by NUL, then the URL.
    const std::string home = "\0homepage\0http://home.example/"s;
    const std::string user = "\0userUrl\0http://user.example/"s;
    const struct {
        const char* name;
        std::string frames;
        std::vector<std::pair<std::string, std::string>> after;
    } cases[] = {
        // described frames stay; the comment and URL are new, behind them
        {"onlyITunesComments", F23("COMM", norm) + F23("COMM", cddb) + F23("WXXX", home),
         {{"COMM", norm}, {"COMM", cddb}, {"WXXX", home}, {"COMM", "\0CHS\0typed"s},
          {"WXXX", "\0\0http://typed/"s}}},
        // the undescribed ones are edited in place, their language kept
        {"describedBesidesUndescribed",
         F23("WXXX", user) + F23("WXXX", "\0\0http://old/"s) + F23("COMM", norm) + F23("COMM", "\0eng\0old"s),
         {{"WXXX", user}, {"WXXX", "\0\0http://typed/"s}, {"COMM", norm}, {"COMM", "\0eng\0typed"s}}},
        // two undescribed URLs: peers keep one; so does the write (the edited one)
        {"duplicateUndescribedUrl", F23("WXXX", "\0\0http://a/"s) + F23("WXXX", "\0\0http://b/"s),
         {{"WXXX", "\0\0http://typed/"s}, {"COMM", "\0CHS\0typed"s}}},
    };
    for (const auto& c : cases) {
        // Each case starts from a new file, so earlier writes do not carry over.
        WriteFile(path, Header(3, c.frames.size()) + c.frames + Audio(2));
        TagRecord r;
        r.comment = "typed";
        r.url = "http://typed/";
        ASSERT_TRUE(WriteId3v2Tag(path, r)) << c.name;
        // Described frames keep their place and bytes. Where no undescribed COMM existed, the new
        // one takes the language "CHS" rather than copying one from a described frame.
        EXPECT_EQ(FramesOf(ReadFile(path)), c.after) << c.name;
        const Tags after = Read(path);
        EXPECT_EQ(after.r.comment, "typed") << c.name;
        EXPECT_EQ(after.r.url, "http://typed/") << c.name;
    }
}

TEST_F(TagRewriteTest, V24TagStaysV24WithEveryFrame)
{
    const std::string picture = "\x03image/png\0\x03" "Cover \xC3\xA9\0PNGDATA"s;
    const std::string chapterFrames = F24("TIT2", "\x03Intro"s) + F24("APIC", "\0image/png\0\x03\0"s + std::string(300, 'p'));
    // CHAP data: element ID "ch1", start 0 and end 5000 ms, then both byte offsets set to
    // 0xFFFFFFFF.
    const std::string chapter = "ch1\0"s + Be(0, 4) + Be(5000, 4) + Be(0xFFFFFFFF, 4) + Be(0xFFFFFFFF, 4) + chapterFrames;
    // CTOC data: element ID "toc", flag byte 0x03, one child entry "ch1", then an embedded TIT2.
    const std::string toc = "toc\0"s + "\x03\x01" "ch1\0"s + F24("TIT2", "\x03" "Contents"s);
    const std::string rest = F24("TDOR", "\x03" "1999-01-01"s) + F24("TXXX", "\x03" "MOOD\0calm"s) +
                             F24("TSOP", "\x03Sorted \xC3\xA9"s) + F24("APIC", picture) +
                             F24("CHAP", chapter) + F24("CTOC", toc) + F24("TMOO", "\x02\0c\0a\0l\0m"s);
    const std::string frames = F24("TIT2", "\x03Title"s) + F24("TDRC", "\x03" "2003-05-12T20:15"s) + rest;
    const std::string audio = Audio(2);
    // The header size includes the 100 padding bytes that follow the frames.
    WriteFile(path, Header(4, frames.size() + 100) + frames + std::string(100, '\0') + audio);
    const std::string original = ReadFile(path);
    const Tags before = Read(path);
    ASSERT_EQ(before.r.year, "2003");

    // Nothing typed: the file does not change at all.
    ASSERT_TRUE(WriteId3v2Tag(path, AsEditorWrites(before.r)));
    // Byte-identical means the v2.4 header, frame order, the CHAP and CTOC contents and the
    // padding are all untouched.
    EXPECT_EQ(ReadFile(path), original);

    // The year typed: the timestamp keeps its date and time, every other frame its bytes.
    TagRecord changed = before.r;
    changed.year = "2004";
    ASSERT_TRUE(WriteId3v2Tag(path, changed));
    // "2003" and "2004" have the same length, so TDRC keeps its size, the padding stays at 100
    // bytes and nothing else moves.
    const std::string edited = F24("TIT2", "\x03Title"s) + F24("TDRC", "\x03" "2004-05-12T20:15"s) + rest;
    EXPECT_EQ(ReadFile(path), Header(4, frames.size() + 100) + edited + std::string(100, '\0') + audio);
    EXPECT_EQ(Read(path).r.year, "2004");
}

TEST_F(TagRewriteTest, SeveralValuesSurviveWhenLeftAsShown)
{
    // TCON holds four values. "((Live)" is the escaped form of the literal text "(Live)".
    const std::string frames = F24("TPE1", "\x03" "A\0B"s) + F24("TCOM", "\x03" "C\0D"s) +
                               F24("TALB", "\x03" "X\0Y\xC3\xA9"s) + F24("TCON", "\x03" "17\0((Live)\0" "255\0(Acoustic)"s);
    WriteFile(path, Header(4, frames.size()) + frames + Audio(2));
    const Tags before = Read(path);
    // The reader joins artists with "/" and album values with ", ", and shows the genre index 17
    // by its name.
    EXPECT_EQ(before.r.artist, "A/B");
    EXPECT_EQ(before.r.album, "X, Yé");
    EXPECT_EQ(before.r.genre, "Rock, (Live), 255, (Acoustic)");

    ASSERT_TRUE(WriteId3v2Tag(path, AsEditorWrites(before.r)));
    // Parses the file again on each call because every write replaces it. Returns "<missing>" when
    // no frame has that ID.
    auto frameData = [&](const char* id) {
        const std::string after = ReadFile(path);
        const auto header = ParseId3v2Header(after);
        for (const auto& f : ParseId3v2Frames(*header, std::string_view(after).substr(10)))
            if (f.id == id)
                return f.data;
        return std::string("<missing>");
    };
    // The write of what was shown leaves every frame's bytes as they were.
    EXPECT_EQ(ReadFile(path).substr(10, frames.size()), frames);
    EXPECT_EQ(Read(path).r, before.r);

    // What the user typed is written as typed; one value edited keeps the others.
    TagRecord typed = before.r;
    typed.album = "New";
    typed.genre = Id3v2GenreText("Drum & Bass (Liquid)");
    // "A/C" is split on "/" into A and C, so only the second value changes.
    typed.artist = "A/C";
    ASSERT_TRUE(WriteId3v2Tag(path, typed));
    EXPECT_EQ(frameData("TALB"), "\x03New"s);
    EXPECT_EQ(frameData("TCON"), "\x03" "Drum & Bass (Liquid)"s);
    EXPECT_EQ(frameData("TPE1"), "\x03" "A\0C"s);
    EXPECT_EQ(frameData("TCOM"), "\x03" "C\0D"s);
    EXPECT_EQ(Read(path).r.album, "New");
    EXPECT_EQ(Read(path).r.genre, "Drum & Bass (Liquid)");
    EXPECT_EQ(Read(path).r.artist, "A/C");
}

TEST(Id3v2GenreText, ReadsBackAsShown)
{
    // Pairs of shown text and stored text. A known genre name gets its index in front, and every
    // "(" that starts a parenthesised part is doubled. For example, "(Live)" becomes "((Live)".
    const std::pair<const char*, const char*> cases[] = {
        {"Rock", "(17)Rock"},
        {"Rock ((Live)", "Rock ((((Live)"},
        {"(Live)", "((Live)"},
        {"Drum & Bass (Liquid)", "Drum & Bass ((Liquid)"},
        {"Rock, (Live)", "Rock, ((Live)"},
        {"Jazz(", "Jazz(("},
        {"", ""},
    };
    for (const auto& [shown, text] : cases) {
        EXPECT_EQ(Id3v2GenreText(shown), text) << shown;
        // Resolving the stored text must give back exactly what was shown.
        EXPECT_EQ(ResolveGenreText(Id3v2GenreText(shown)), shown) << shown;
    }
}

TEST_F(TagRewriteTest, FramesTheEditDoesNotTouchStayEvenWithoutData)
{
    // v2.4, data-length indicator and nothing else: not ours to judge, kept as it is
    const std::string priv = "PRIV"s + Synchsafe(4) + "\0\x01"s + Synchsafe(0);
    const std::string frames = F24("TIT2", "\0T"s) + priv;
    WriteFile(path, Header(4, frames.size()) + frames + Audio(2));
    ASSERT_TRUE(WriteId3v2Tag(path, TagRecord{}));
    // The empty record clears TIT2, so PRIV now sits right after the 10-byte header.
    EXPECT_EQ(ReadFile(path).substr(10, priv.size()), priv);
}

TEST_F(TagRewriteTest, TagAfterLeadingJunkIsRefused)
{
    const std::string frames = F23("TIT2", "\0Inner"s);
    // The file does not begin with "ID3": the header sits after four junk bytes.
    const std::string original = "junk"s + Header(3, frames.size()) + frames + Audio(3);
    WriteFile(path, original);
    EXPECT_FALSE(WriteId3v2Tag(path, TagRecord{}));
    EXPECT_EQ(ReadFile(path), original);
    // Audio first: what looks like a header later is audio data, not a tag.
    const std::string audioFirst = Audio(3) + Header(3, frames.size()) + frames;
    // Here the file begins with audio, so the later header bytes count as audio and the write goes
    // ahead.
    WriteFile(path, audioFirst);
    EXPECT_TRUE(WriteId3v2Tag(path, TagRecord{}));
}

TEST_F(TagRewriteTest, UrlReadsBackAsWritten)
{
    for (const char* url : {"http://café.fr/", "http://例.cn/路径", "http://a.example/?q=1"}) {
        TagRecord r;
        r.url = url;
        WriteFile(path, Audio(2));
        ASSERT_TRUE(WriteId3v2Tag(path, r));
        // The first read may normalise the URL. Writing that result again must read back the same,
        // so the text does not change on each round trip.
        const std::string first = Read(path).r.url;
        r.url = first;
        ASSERT_TRUE(WriteId3v2Tag(path, r));
        EXPECT_EQ(Read(path).r.url, first) << url;  // no growing mojibake
    }
    TagRecord r;
    r.url = "http://café.fr/";
    ASSERT_TRUE(WriteId3v2Tag(path, r));
    EXPECT_EQ(Read(path).r.url, "http://café.fr/");
}

// ---- The file's identity ---------------------------------------------------------------

TEST_F(TagRewriteTest, HardLinkedFileIsRefused)
{
    const std::string original = Audio(2);
    WriteFile(path, original);
    const std::string other = dir.file("other.mp3");
    // Two names now share one inode.
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    EXPECT_FALSE(WriteId3v2Tag(path, TagRecord{}));
    EXPECT_EQ(ReadFile(path), original);
    struct stat a, b;
    ASSERT_EQ(::stat(path.c_str(), &a), 0);
    ASSERT_EQ(::stat(other.c_str(), &b), 0);
    // Same inode after the refused write: neither name was replaced by a new file.
    EXPECT_EQ(a.st_ino, b.st_ino);
}

// A user who may write the file (mode 666) in a folder open to all, but does not own it:
// the replacement would change the owner, so the write of either tag is refused, says so,
// and the file stays.
TEST_F(TagRewriteTest, WriteByNonOwnerIsRefused)
{
    // Only root can switch to another user in the child.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string original = Audio(2);
    const std::pair<const char*, bool (*)(const std::string&)> writes[] = {
        {"v2", [](const std::string& p) { return WriteId3v2Tag(p, TagRecord{}); }},
        {"v1", [](const std::string& p) { return WriteId3v1Tag(p, TagRecord{}); }},
    };
    for (const auto& [name, write] : writes) {
        WriteFile(path, original);
        ::chmod(path.c_str(), 0666);
        ::chmod(dir.path().c_str(), 0777);
        // The child drops to another user and reports by exit code: 0 means refused as Owner, 1
        // means the write succeeded, 2 means the user switch failed, 3 means refused for another
        // reason. _exit keeps the child from running the parent's exit handlers.
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ClearWriteFailure();
            if (write(path))
                ::_exit(1);
            ::_exit(LastWriteFailure() == WriteFailure::Owner ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name;
        EXPECT_EQ(ReadFile(path), original) << name;
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The owner is still root, so the file was never replaced.
        EXPECT_EQ(st.st_uid, 0u) << name;
        // Only song.mp3 is in the folder: no temporary file was left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << name;
    }
}

// ---- Temporary files -------------------------------------------------------------------

TEST_F(TagRewriteTest, TemporaryFilesAreNotListedAndStaleOnesGo)
{
    // Temporary names have the form "." + file name + ".tq-" + six letters or digits.
    WriteFile(path, Audio(2));
    WriteFile(dir.file(".song.mp3.tq-AbC123"), "stale");
    WriteFile(dir.file(".other.mp3.tq-Zz9999"), "another file's");
    WriteFile(dir.file(".song.mp3.tq-toolong1"), "not ours");
    WriteFile(dir.file(".hidden"), "kept");
    // Well-formed temporary names are hidden from the listing. The one with seven characters after
    // "tq-" and the plain dot file are shown.
    EXPECT_EQ(ListFolderFiles(dir.folder()),
              (std::vector<std::string>{".hidden", ".song.mp3.tq-toolong1", "song.mp3"}));

    // Writing song.mp3 removes its own stale temporary file only. Another file's, and the one of
    // the wrong form, stay.
    ASSERT_TRUE(WriteId3v2Tag(path, TagRecord{}));
    EXPECT_FALSE(testutil::Exists(dir.file(".song.mp3.tq-AbC123")));
    EXPECT_TRUE(testutil::Exists(dir.file(".other.mp3.tq-Zz9999")));
    EXPECT_TRUE(testutil::Exists(dir.file(".song.mp3.tq-toolong1")));
}

TEST(IsTemporaryFileName, Forms)
{
    EXPECT_TRUE(IsTemporaryFileName(".a.mp3.tq-AbC123"));
    // An empty base name still matches: a leading dot, ".tq-", then six characters.
    EXPECT_TRUE(IsTemporaryFileName("..tq-000000"));
    EXPECT_FALSE(IsTemporaryFileName("a.mp3.tq-AbC123"));
    // Five characters after "tq-" do not match, and neither does a "!" among them.
    EXPECT_FALSE(IsTemporaryFileName(".a.mp3.tq-AbC12"));
    EXPECT_FALSE(IsTemporaryFileName(".a.mp3.tq-AbC12!"));
    EXPECT_FALSE(IsTemporaryFileName(".a.mp3"));
}

// ---- Names from tags -------------------------------------------------------------------

TEST(BuildTagName, ControlCharactersAreDropped)
{
    TagRecord r;
    // C0 controls, DEL, C1 controls (U+0080, U+009F), the tab and the newline are dropped. The
    // no-break space U+00A0 is kept. "#1" is the artist, "#2" the title, and ".mp3" is appended.
    r.artist = "A\x01\x1F" "B\x7F" "C\xC2\x80\xC2\x9F" "D\xC2\xA0" "E\t";
    r.title = "é\n";
    EXPECT_EQ(BuildTagName(ParseTagPattern("#1-#2"), r), "ABCD\xC2\xA0" "E-é.mp3");
}

}  // namespace
