#include "list/FileList.h"
#include "platform/FolderWatch.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagCache.h"
#include "rules/TagNamingRule.h"
#include "tags/TagPattern.h"
#include "text/Utf8.h"
#include "TestUtil.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace std::string_literals;

namespace {

TagRecord Sample()
{
    TagRecord r;
    r.artist = "A";
    r.title = "T";
    r.album = "L";
    r.track = "7";
    r.year = "88";
    r.genre = "Rock";
    return r;
}

TEST(TagPattern, BuildsNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"#1-#2", "A-T.mp3"},
        {"#1-#3-#5-#2-#4", "A-L-88-T-7.mp3"},
        {"#12", "AT.mp3"},  // a digit right after a code is another code
        {"#1#1", "AA.mp3"},
        {"##1", "#A.mp3"},
        {"#7-#2", "#7-T.mp3"},
        {"#", "#.mp3"},
        {"#0x#9", "#0x#9.mp3"},
        {"abc", "abc.mp3"},
        {"(#6) #1", "(Rock) A.mp3"},
        {"#2.mp3", "T.mp3.mp3"},
    };
    for (const auto& [pattern, name] : cases)
        EXPECT_EQ(BuildTagName(ParseTagPattern(pattern), Sample()), name) << pattern;
}

TEST(TagPattern, SegmentsAndTrailingText)
{
    const TagNamePattern p = ParseTagPattern("a#1b#2#3c#");
    ASSERT_EQ(p.segments.size(), 3u);
    EXPECT_EQ(p.segments[0].separator, "a");
    EXPECT_EQ(p.segments[0].code, 1);
    EXPECT_EQ(p.segments[1].separator, "b");
    EXPECT_EQ(p.segments[1].code, 2);
    EXPECT_EQ(p.segments[2].separator, "");
    EXPECT_EQ(p.segments[2].code, 3);
    EXPECT_EQ(p.trailing, "c#");
}

TEST(TagPattern, EmptyFieldsAndTextsAsRead)
{
    TagRecord r = Sample();
    r.artist.clear();
    EXPECT_EQ(BuildTagName(ParseTagPattern("#1-#2"), r), "-T.mp3");
    EXPECT_EQ(BuildTagName(ParseTagPattern("#1"), r), "");
    r.title = "a/b?*";
    EXPECT_EQ(BuildTagName(ParseTagPattern("#2"), r), "a/b?*.mp3");
}

TEST(TagPattern, Echo)
{
    const std::pair<const char*, const char*> cases[] = {
        {"#1-#3-#5-#2", "艺术家-专辑-年代-歌曲名"},
        {"#4_#6", "音轨_流派"},
        {"#12", "艺术家2"},
        {"#7 ##", "#7 ##"},
    };
    for (const auto& [pattern, echo] : cases)
        EXPECT_EQ(TagPatternEcho(pattern), echo) << pattern;
    EXPECT_EQ(TagPatternEcho(PredefinedTagPattern(2)), "艺术家-专辑-年代-歌曲名");
    EXPECT_EQ(PredefinedTagPattern(0), "#1-#2");
    EXPECT_EQ(PredefinedTagPattern(3), "#1-#3-#5-#2-#4");
    EXPECT_EQ(PredefinedTagPattern(4), "#4 - #2");
    EXPECT_EQ(TagPatternEcho(PredefinedTagPattern(4)), "音轨 - 歌曲名");
    EXPECT_EQ(PredefinedTagPattern(5), "");
}

TEST(TagPattern, LengthLimit)
{
    const std::string a49(49, 'a');
    const std::string a47(47, 'a');
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"fifty", a49 + "b", a49 + "b"},
        // Typing a 51st byte replaces the 50th.
        {"fiftyOne", a49 + "bc", a49 + "c"},
        // Pasting 60 bytes keeps bytes 1 to 49 and byte 60.
        {"sixty", a49 + std::string(10, 'b') + "z", a49 + "z"},
        // A multi-byte last character keeps its bytes, and the head shrinks to fit 50.
        {"lastIsChinese", a49 + "b中", a47 + "中"},
        // Byte 49 falls inside 中: the cut moves back before it.
        {"cutInsideCharacter", a47 + "中" + "x", a47 + "x"},
    };
    for (const auto& c : cases) {
        const std::string limited = LimitTagPattern(c.in);
        EXPECT_EQ(limited, c.out) << c.name;
        EXPECT_LE(limited.size(), kTagPatternMaxBytes) << c.name;
        EXPECT_TRUE(IsValidUtf8(limited)) << c.name;
        EXPECT_EQ(LimitTagPattern(limited), limited) << c.name;
    }
}

// ---- The rule over real files -------------------------------------------------------

std::string Fixture(const char* name)
{
    return testutil::ReadFile(std::string(TQ_TEST_DATA) + "/" + name);
}

class TagRuleTest : public testing::Test {
protected:
    void Add(const std::string& name, const std::string& content)
    {
        testutil::WriteFile(dir.file(name), content);
        files.AppendRow(name, dir.folder());
    }
    int Row(const std::string& name) const
    {
        for (int r = 0; r < files.count(); ++r)
            if (files.names[static_cast<std::size_t>(r)] == name)
                return r;
        ADD_FAILURE() << name;
        return 0;
    }
    const std::string& NewName(const std::string& name) const { return files.newNames[static_cast<std::size_t>(Row(name))]; }
    std::string State(const std::string& name) const { return TextOf(files.tagStates[static_cast<std::size_t>(Row(name))]); }
    void Run(const std::string& pattern, bool preferV1 = false)
    {
        ApplyTagNamingRule({pattern, preferV1}, files, cache);
    }

    testutil::TempDir dir;
    FileList files;
    TagCache cache;
};

TEST_F(TagRuleTest, NamesStatesAndFallback)
{
    Add("Song.MP3", Fixture("id3v2_tool.mp3"));   // ID3v2.3 and ID3v1
    Add("gbk.mp3", Fixture("kid3_v1_gbk.mp3"));   // ID3v1 only
    Add("none.mp3", Fixture("base.mp3"));         // no tag
    Add("notes.txt", Fixture("id3v2_tool.mp3"));  // tagged, but not an MP3 by name
    files.AppendRow("gone.mp3", dir.folder());    // listed, then deleted
    files.newNames[4] = "earlier";
    files.tagStates[4] = TagState::NoFormat;

    Run("#1-#2");
    EXPECT_EQ(NewName("Song.MP3"), "Björk-Jóga.mp3");
    EXPECT_EQ(State("Song.MP3"), "");
    EXPECT_EQ(NewName("gbk.mp3"), "李白-李白静夜思.mp3");
    EXPECT_EQ(NewName("none.mp3"), "");
    EXPECT_EQ(State("none.mp3"), "无标签");
    EXPECT_EQ(NewName("notes.txt"), "");
    EXPECT_EQ(State("notes.txt"), "非MP3文件");
    EXPECT_EQ(NewName("gone.mp3"), "earlier");
    EXPECT_EQ(State("gone.mp3"), "非MP3文件");
}

TEST_F(TagRuleTest, PipeNamedLikeAnMp3IsSkippedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(dir.file("pipe.mp3").c_str(), 0600), 0);
    files.AppendRow("pipe.mp3", dir.folder());
    Add("none.mp3", Fixture("base.mp3"));
    Run("#1");  // would block forever if the pipe were opened for reading and waited on
    EXPECT_EQ(NewName("pipe.mp3"), "");
    EXPECT_EQ(State("pipe.mp3"), "");
    EXPECT_EQ(State("none.mp3"), "无标签");
}

TEST_F(TagRuleTest, PriorityDecidesWhichTagNames)
{
    Add("both.mp3", Fixture("id3v2_tool.mp3"));
    Run("#6");
    EXPECT_EQ(NewName("both.mp3"), "Rock.mp3");  // TCON "(17)"
    Run("#6", true);
    EXPECT_EQ(NewName("both.mp3"), "17.mp3");    // the ID3v1 genre byte
    Run("#4", true);
    EXPECT_EQ(NewName("both.mp3"), "3.mp3");
    Run("#4");
    EXPECT_EQ(NewName("both.mp3"), "3/10.mp3");
}

TEST_F(TagRuleTest, PresentButEmptyV2TagWinsUnderV2First)
{
    // An ID3v2 tag without frames, and an ID3v1 block with a title.
    std::string v1 = "TAG" + std::string(125, '\0');
    v1.replace(3, 5, "Title");
    Add("song.mp3", "ID3\x03\x00\x00\x00\x00\x00\x0a"s + std::string(10, '\0') + "audio" + v1);
    Run("#2");
    EXPECT_EQ(NewName("song.mp3"), "");
    EXPECT_EQ(State("song.mp3"), "");
    Run("#2", true);
    EXPECT_EQ(NewName("song.mp3"), "Title.mp3");
}

TEST_F(TagRuleTest, EmptyPatternEmptiesEveryNameAndNoState)
{
    Add("a.mp3", Fixture("id3v2_tool.mp3"));
    Add("b.txt", "text");
    files.newNames = {"x", "y"};
    Run("");
    EXPECT_EQ(files.newNames, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(files.TagStateTexts(), (std::vector<std::string>{"", ""}));
}

TEST_F(TagRuleTest, StateIsNeverCleared)
{
    Add("later.mp3", Fixture("base.mp3"));
    Run("#1");
    EXPECT_EQ(State("later.mp3"), "无标签");
    testutil::WriteFile(dir.file("later.mp3"), Fixture("id3v2_tool.mp3"));
    Run("#1");
    EXPECT_EQ(NewName("later.mp3"), "Björk.mp3");
    EXPECT_EQ(State("later.mp3"), "无标签");
}

TEST_F(TagRuleTest, SecondRunOverUnchangedFilesOpensNothing)
{
    Add("a.mp3", Fixture("id3v2_tool.mp3"));
    Add("b.mp3", Fixture("mid3v2_v24_utf8.mp3"));
    Add("c.mp3", Fixture("base.mp3"));
    Run("#1-#2");
    const std::size_t cold = cache.filesOpened();
    EXPECT_EQ(cold, 3u);
    Run("#2 #1");
    EXPECT_EQ(cache.filesOpened(), cold);
    EXPECT_EQ(NewName("b.mp3"), "晴天 周杰伦.mp3");
    EXPECT_EQ(State("c.mp3"), "无标签");
}

TEST_F(TagRuleTest, CacheNoticesChangedFiles)
{
    Add("a.mp3", Fixture("id3v2_tool.mp3"));
    Run("#2");
    ASSERT_EQ(NewName("a.mp3"), "Jóga.mp3");
    const std::size_t opened = cache.filesOpened();

    // A different size.
    testutil::WriteFile(dir.file("a.mp3"), Fixture("mid3v2_v24_utf8.mp3"));
    Run("#2");
    EXPECT_EQ(NewName("a.mp3"), "晴天.mp3");
    EXPECT_EQ(cache.filesOpened(), opened + 1);

    // The same size, another modification time: an ID3v1 block rewritten in place.
    std::string bytes = testutil::ReadFile(dir.file("a.mp3"));
    const auto mtime = std::filesystem::last_write_time(dir.file("a.mp3"));
    bytes.replace(bytes.size() - 128, 128, "TAGSame size" + std::string(116, '\0'));
    testutil::WriteFile(dir.file("a.mp3"), bytes);
    std::filesystem::last_write_time(dir.file("a.mp3"), mtime + std::chrono::seconds(5));
    Run("#2", true);
    EXPECT_EQ(NewName("a.mp3"), "Same size.mp3");
    EXPECT_EQ(cache.filesOpened(), opened + 2);

    // Forget makes the next run read the file even when nothing shows a change.
    cache.Forget(dir.file("a.mp3"));
    Run("#2", true);
    EXPECT_EQ(cache.filesOpened(), opened + 3);

    // A file that disappears keeps its row's name and leaves the cache.
    std::filesystem::remove(dir.file("a.mp3"));
    Run("#1");
    EXPECT_EQ(NewName("a.mp3"), "Same size.mp3");
    EXPECT_EQ(cache.size(), 0u);
}

// ---- Files the folder's watch vouches for ---------------------------------------------

// A small MP3 file whose ID3v2 tag holds `title`: titles of one length give files of one size.
std::string Song(const std::string& title)
{
    TagRecord r;
    r.title = title;
    return BuildId3v2Tag(r).value() + "\xff\xfb\x90\x00audio";
}

// Whether the kernel reports the changes to the entries of `folder` here (a local disk file
// system, inotify at hand); where it does not, the cache stats every file.
bool Watchable(const std::string& folder)
{
    FolderWatch watch;
    FolderId id;
    return watch.Add(folder, id) >= 0;
}

void PutTimeBack(const std::string& path, const std::filesystem::file_time_type& time)
{
    std::filesystem::last_write_time(path, time);
}

class WatchedTagRuleTest : public TagRuleTest {
protected:
    void SetUp() override
    {
        if (!Watchable(dir.folder()))
            GTEST_SKIP() << "no change notifications for " << dir.folder();
    }
    // Runs the rule and tells how many files it stat'ed.
    std::size_t StatsOf(const std::string& pattern)
    {
        const std::size_t before = cache.filesStamped();
        Run(pattern);
        return cache.filesStamped() - before;
    }
};

// Unchanged files are neither opened nor stat'ed again; every way of changing one is seen,
// including a rewrite that keeps the size and puts the time back, which no stat can see.
TEST_F(WatchedTagRuleTest, UnchangedFilesCostNothingAndEveryChangeIsSeen)
{
    Add("a.mp3", Song("Title 0"));
    Add("b.mp3", Song("Other"));
    Run("#2");
    const std::size_t opened = cache.filesOpened();
    EXPECT_EQ(StatsOf("#2"), 0u);
    EXPECT_EQ(cache.filesOpened(), opened);
    EXPECT_EQ(NewName("a.mp3"), "Title 0.mp3");

    const std::string path = dir.file("a.mp3");
    const std::pair<const char*, std::function<void(const std::string&)>> changes[] = {
        {"rewritten in place, same size, time put back",
         [&](const std::string& bytes) {
             const auto time = std::filesystem::last_write_time(path);
             std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
             out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             out.close();
             PutTimeBack(path, time);
         }},
        {"truncated and written", [&](const std::string& bytes) { testutil::WriteFile(path, bytes); }},
        {"a new file renamed over it",
         [&](const std::string& bytes) {
             testutil::WriteFile(dir.file("a.tmp"), bytes);
             std::filesystem::rename(dir.file("a.tmp"), path);
         }},
        {"moved in from another folder",
         [&](const std::string& bytes) {
             testutil::TempDir other;
             testutil::WriteFile(other.file("a.mp3"), bytes);
             std::filesystem::rename(other.file("a.mp3"), path);
         }},
        {"through a descriptor opened before the first run",
         [&](const std::string& bytes) {
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
             ::close(fd);
         }},
    };
    int n = 0;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const std::string title = "Title " + std::to_string(++n);
        change(Song(title));
        Run("#2");
        EXPECT_EQ(NewName("a.mp3"), title + ".mp3");
        EXPECT_EQ(NewName("b.mp3"), "Other.mp3");
        // Trusted again from then on.
        EXPECT_EQ(StatsOf("#2"), 0u);
    }

    std::filesystem::remove(path);
    Run("#2");
    EXPECT_EQ(NewName("a.mp3"), "Title 5.mp3");  // the row keeps what it had
    EXPECT_EQ(cache.size(), 1u);
}

// While the watches are released (a rename batch runs), changes go unreported: the next run
// stats every file once, sees what changed, and watches the folder again.
TEST_F(WatchedTagRuleTest, ReleasedWatchesMakeTheNextRunCheckEveryFile)
{
    Add("a.mp3", Song("Before"));
    Add("b.mp3", Song("Other"));
    Run("#2");
    ASSERT_EQ(StatsOf("#2"), 0u);
    cache.ReleaseWatches();
    testutil::WriteFile(dir.file("a.mp3"), Song("After, longer"));
    EXPECT_EQ(StatsOf("#2"), 2u);
    EXPECT_EQ(NewName("a.mp3"), "After, longer.mp3");
    EXPECT_EQ(StatsOf("#2"), 0u);
    testutil::WriteFile(dir.file("a.mp3"), Song("Watched again"));
    Run("#2");
    EXPECT_EQ(NewName("a.mp3"), "Watched again.mp3");
}

// A symbolic link, or a file with a second hard link, can change with no notice in the
// folder watched: such files are stat'ed on every run.
TEST_F(WatchedTagRuleTest, LinkedFilesAreCheckedEveryTime)
{
    testutil::TempDir elsewhere;
    testutil::WriteFile(elsewhere.file("target.mp3"), Song("Linked 1"));
    testutil::WriteFile(elsewhere.file("hard.mp3"), Song("Hard 1"));
    std::filesystem::create_symlink(elsewhere.file("target.mp3"), dir.file("link.mp3"));
    std::filesystem::create_hard_link(elsewhere.file("hard.mp3"), dir.file("hard.mp3"));
    files.AppendRow("link.mp3", dir.folder());
    files.AppendRow("hard.mp3", dir.folder());
    Add("plain.mp3", Song("Plain"));
    Run("#2");
    EXPECT_EQ(StatsOf("#2"), 2u);

    testutil::WriteFile(elsewhere.file("target.mp3"), Song("Linked 22"));
    testutil::WriteFile(elsewhere.file("hard.mp3"), Song("Hard 22"));
    Run("#2");
    EXPECT_EQ(NewName("link.mp3"), "Linked 22.mp3");
    EXPECT_EQ(NewName("hard.mp3"), "Hard 22.mp3");
    EXPECT_EQ(NewName("plain.mp3"), "Plain.mp3");
}

// The watch is on a folder, not on its path: when the path comes to lead to another folder
// (a link pointed elsewhere, a folder above renamed and made anew), nothing the old folder's
// watch said counts.
TEST_F(WatchedTagRuleTest, PathLeadingToAnotherFolderIsSeen)
{
    std::filesystem::create_directories(dir.path() / "one");
    std::filesystem::create_directories(dir.path() / "two");
    std::filesystem::create_directories(dir.path() / "up" / "in");
    testutil::WriteFile(dir.file("one/s.mp3"), Song("One"));
    testutil::WriteFile(dir.file("two/s.mp3"), Song("Two"));
    testutil::WriteFile(dir.file("up/in/s.mp3"), Song("Old"));
    std::filesystem::create_directory_symlink("one", dir.path() / "via");
    files.AppendRow("s.mp3", dir.file("via") + "/");
    files.AppendRow("s.mp3", dir.file("up/in") + "/");
    Run("#2");
    ASSERT_EQ(files.newNames, (std::vector<std::string>{"One.mp3", "Old.mp3"}));
    ASSERT_EQ(StatsOf("#2"), 0u);

    std::filesystem::remove(dir.path() / "via");
    std::filesystem::create_directory_symlink("two", dir.path() / "via");
    std::filesystem::rename(dir.path() / "up", dir.path() / "gone");
    std::filesystem::create_directories(dir.path() / "up" / "in");
    testutil::WriteFile(dir.file("up/in/s.mp3"), Song("New"));
    Run("#2");
    EXPECT_EQ(files.newNames, (std::vector<std::string>{"Two.mp3", "New.mp3"}));
}

// Watches are a budget the whole user's session shares: past the cache's share, the files of
// further folders are stat'ed as before, and every file still names its row.
TEST_F(WatchedTagRuleTest, FoldersPastTheBudgetOfWatchesAreStatted)
{
    const std::size_t budget = FolderWatch::Budget();
    ASSERT_GT(budget, 0u);
    const std::size_t folders = budget + 5;
    for (std::size_t k = 0; k < folders; ++k) {
        const std::filesystem::path folder = dir.path() / std::to_string(k);
        std::filesystem::create_directory(folder);
        testutil::WriteFile((folder / "s.mp3").string(), Song("Song " + std::to_string(k)));
        files.AppendRow("s.mp3", folder.string() + "/");
    }
    Run("#2");
    EXPECT_EQ(StatsOf("#2"), folders - budget);
    for (std::size_t k = 0; k < folders; k += folders / 7)
        EXPECT_EQ(files.newNames[k], "Song " + std::to_string(k) + ".mp3");
    EXPECT_EQ(files.newNames.back(), "Song " + std::to_string(folders - 1) + ".mp3");
}

// When the kernel's queue of notifications overflows, what was lost may have been a change
// to any file: every file is stat'ed again.
TEST_F(WatchedTagRuleTest, LostNotificationsMakeEveryFileCheckedAgain)
{
    int queue = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue;
    if (queue <= 0 || queue > 1'000'000)
        GTEST_SKIP() << "notification queue of " << queue;
    Add("a.mp3", Song("Before"));
    Add("x.mp3", Song("x"));
    Add("y.mp3", Song("y"));
    Run("#2");
    ASSERT_EQ(StatsOf("#2"), 0u);

    // Fills the queue with changes of two other files in turn (the kernel merges only a
    // repeat of the last one), so that the change of a.mp3 comes after it is full.
    for (int k = 0; k < queue + 16; ++k)
        ::utimensat(AT_FDCWD, dir.file(k % 2 ? "x.mp3" : "y.mp3").c_str(), nullptr, 0);
    testutil::WriteFile(dir.file("a.mp3"), Song("After!"));
    Run("#2");
    EXPECT_EQ(NewName("a.mp3"), "After!.mp3");
    EXPECT_EQ(NewName("x.mp3"), "x.mp3");
}

// A list large enough to be read on several threads, many rows sharing each file, gives
// every row what reading that row alone gives, and opens each distinct file once.
TEST(TagRuleLargeList, SameAsEachRowAlone)
{
    testutil::TempDir dir;
    const char* sources[] = {"id3v2_tool.mp3", "mid3v2_v24_utf8.mp3", "mutagen_v23_utf16.mp3",
                             "eyed3_v24.mp3",  "ffmpeg_v23.mp3",      "kid3_v1_gbk.mp3",
                             "base.mp3"};
    constexpr int kDistinct = 700;
    std::vector<std::string> names;
    for (int k = 0; k < kDistinct; ++k) {
        names.push_back("s" + std::to_string(k) + (k % 2 ? ".mp3" : ".MP3"));
        testutil::WriteFile(dir.file(names.back()), Fixture(sources[k % std::size(sources)]));
    }
    testutil::WriteFile(dir.file("notes.txt"), Fixture("id3v2_tool.mp3"));  // tagged, not an MP3 by name
    constexpr int kRows = 70001;
    FileList files;
    for (int r = 0; r < kRows; ++r) {
        std::string name = r % 1000 == 3   ? "notes.txt"
                           : r % 997 == 5 ? "gone.mp3"  // listed, never there
                                          : names[static_cast<std::size_t>(r) * 7919 % kDistinct];
        files.AppendRow(std::move(name), dir.folder());
        // What a row had before, kept where its file cannot be read.
        files.newNames.back() = "earlier" + std::to_string(r % 5);
        files.tagStates.back() = static_cast<TagState>(r % 3);
    }
    // The same path on two neighbouring rows.
    files.names[1] = files.names[0];

    const TagNamingOptions cases[] = {
        {"#1-#3-#2", false, CodePage::Auto},
        {"#2 #4 #6", true, CodePage::ShiftJis},
        {"#5#1", true, CodePage::Windows1251},
    };
    std::size_t undecodableSeen = 0;
    for (const TagNamingOptions& options : cases) {
        SCOPED_TRACE(options.pattern);
        // Each row alone, in a list of its own with a cache of its own.
        std::vector<std::string> names1(kRows);
        std::vector<TagState> states1(kRows);
        std::size_t undecodable1 = 0;
        std::map<std::pair<std::string, int>, std::tuple<std::string, TagState, std::size_t>> alone;
        for (int r = 0; r < kRows; ++r) {
            const auto i = static_cast<std::size_t>(r);
            auto [it, fresh] = alone.try_emplace({files.names[i], r % 15});
            if (fresh) {
                FileList one;
                one.AppendRow(files.names[i], dir.folder());
                one.newNames[0] = files.newNames[i];
                one.tagStates[0] = files.tagStates[i];
                TagCache own;
                const std::size_t undecodable = ApplyTagNamingRule(options, one, own);
                it->second = {one.newNames[0], one.tagStates[0], undecodable};
            }
            names1[i] = std::get<0>(it->second);
            states1[i] = std::get<1>(it->second);
            undecodable1 += std::get<2>(it->second);
        }

        FileList all = files;
        TagCache cache;
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(ApplyTagNamingRule(options, all, cache), undecodable1);
            // Only the distinct MP3 files that are there are opened, on the first pass only.
            EXPECT_EQ(cache.filesOpened(), static_cast<std::size_t>(kDistinct));
            EXPECT_EQ(cache.size(), static_cast<std::size_t>(kDistinct));
            int wrong = 0;
            for (std::size_t i = 0; i < kRows && wrong < 5; ++i) {
                if (all.newNames[i] != names1[i] || all.tagStates[i] != states1[i]) {
                    ADD_FAILURE() << "row " << i << " " << all.names[i] << ": " << all.newNames[i]
                                  << " instead of " << names1[i];
                    ++wrong;
                }
            }
        }
        undecodableSeen += undecodable1;
    }
    // The comparison covers the count of undecodable bytes too.
    EXPECT_GT(undecodableSeen, 0u);
}

}  // namespace
