// Listing folders and the adders built on it, on real temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "session/AppState.h"
#include "session/FolderListing.h"
#include "platform/FileCalls.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

using Names = std::vector<std::string>;

TEST(ListFolderFilesTest, SortsAsciiLettersAsUpperCaseThenByBytes)
{
    TempDir d;
    // Created in an order unlike the expected one; readdir's own order is arbitrary.
    for (const char* name : {"~y", "b.txt", "a10", "\xc3\xa4.txt", "_x", "a.txt", "Z", "ab",
                             "A.txt", ".hidden", "a9", "abc", "aB", "AB", "Ab"})
        WriteFile(d.file(name), "");
    // Folded to upper case: "_" (0x5F) and "~" (0x7E) sort after the letters, a multi-byte
    // character (0xC3 ...) after everything ASCII; "A.txt" and "a.txt" fold alike and fall
    // back to byte order, as do "AB", "Ab", "aB" and "ab".
    EXPECT_EQ(ListFolderFiles(d.folder()),
              (Names{".hidden", "A.txt", "a.txt", "a10", "a9", "AB", "Ab", "aB", "ab", "abc",
                     "b.txt", "Z", "_x", "~y", "\xc3\xa4.txt"}));
}

TEST(ListFolderFilesTest, ListsEntriesThatAreNotFolders)
{
    TempDir d;
    WriteFile(d.file("plain"), "1");
    WriteFile(d.file(".dotfile"), "2");
    WriteFile(d.file("\xff\xfe raw"), "3");  // not UTF-8: listed with its bytes
    std::filesystem::create_directory(d.file("sub"));
    WriteFile(d.file("sub/deeper"), "4");
    ASSERT_EQ(symlink("plain", d.file("to-file").c_str()), 0);
    ASSERT_EQ(symlink("sub", d.file("to-folder").c_str()), 0);
    ASSERT_EQ(symlink("missing", d.file("dangling").c_str()), 0);

    const Names expected{".dotfile", "dangling", "plain", "to-file", "\xff\xfe raw"};
    EXPECT_EQ(ListFolderFiles(d.folder()), expected);
    // The folder may be given without its final "/".
    EXPECT_EQ(ListFolderFiles(d.path().string()), expected);
}

TEST(ListFolderFilesTest, MissingOrEmptyFolderListsNothing)
{
    TempDir d;
    EXPECT_TRUE(ListFolderFiles(d.folder()).empty());
    EXPECT_TRUE(ListFolderFiles(d.folder() + "not-there/").empty());
    WriteFile(d.file("file"), "");
    EXPECT_TRUE(ListFolderFiles(d.file("file")).empty());  // a file is not a folder
    // The empty text is a cancelled folder picker, not the current folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(d.path());
    EXPECT_TRUE(ListFolderFiles("").empty());
    AppState state;
    EXPECT_EQ(AddFolderFiles(state, ""), 0);
    EXPECT_EQ(state.files.count(), 0);
    std::filesystem::current_path(cwd);
}

TEST(PathPartsTest, SplitAtTheLastSlash)
{
    struct Case {
        std::string path, folder, name;
    };
    for (const Case& c : std::vector<Case>{{"/music/a.mp3", "/music/", "a.mp3"},
                                           {"/a.mp3", "/", "a.mp3"},
                                           {"a.mp3", "", "a.mp3"},
                                           {"/x/y/", "/x/y/", ""}}) {
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(NameOfPath(c.path), c.name) << c.path;
    }
    EXPECT_EQ(WithTrailingSlash("/music"), "/music/");
    EXPECT_EQ(WithTrailingSlash("/"), "/");
    EXPECT_EQ(WithTrailingSlash(""), "");
}

class AddersTest : public ::testing::Test {
protected:
    Names Folders() const { return state.files.folders; }
    TempDir dir;
    AppState state;
};

TEST_F(AddersTest, FolderRowsAppendAfterExistingOnesWithTheFolderEndingInSlash)
{
    for (int i = 0; i < 120; ++i)
        WriteFile(dir.file("f" + std::to_string(1000 + i)), "");
    AppendRow(state, "earlier", "/elsewhere/");
    state.undo.names = {"before"};  // a batch renamed the earlier row

    EXPECT_EQ(AddFolderFiles(state, dir.path().string()), 120);
    ASSERT_EQ(state.files.count(), 121);
    EXPECT_EQ(state.files.names[0], "earlier");
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(state.files.names[1 + i], "f" + std::to_string(1000 + i));
        EXPECT_EQ(state.files.folders[1 + i], dir.folder());
        EXPECT_EQ(state.files.newNames[1 + i], "");
    }
    // The new rows have nothing to undo; the earlier row keeps its entry.
    ASSERT_FALSE(state.undo.names.empty());
    EXPECT_EQ(state.undo.names[0], "before");
    for (std::size_t r = 1; r < state.undo.names.size(); ++r)
        EXPECT_EQ(state.undo.names[r], "") << r;

    // The same folder again lists every file again.
    EXPECT_EQ(AddFolderFiles(state, dir.folder()), 120);
    EXPECT_EQ(state.files.count(), 241);
    EXPECT_EQ(state.files.names[121], "f1000");
}

// The identity of every row from the listing that added it: files, a hidden file, two
// names of one file, links (the link's own identity, as a rename moves the link), and none
// for the folder; then a listing whose numbers are not stat's (as on some stacked file
// systems) gives none at all, and the caller looks the files up itself.
class MisnumberingReader : public FolderReader {
public:
    bool List(const std::string& folder, const FolderEntryVisitor& entry, FolderListingInfo& info,
              const std::function<void()>& tick) override
    {
        const bool listed = ListFolderEntries(folder, entry, info, tick);
        if (info.inodes)
            for (auto& number : *info.inodes)
                number += 1;
        return listed;
    }
};

TEST_F(AddersTest, FolderRowsComeWithTheIdentitiesOfTheirFiles)
{
    for (const char* name : {"b.txt", "a.txt", ".hidden"})
        WriteFile(dir.file(name), name);
    ASSERT_EQ(link(dir.file("a.txt").c_str(), dir.file("c-second-name.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
    std::filesystem::create_directory(dir.file("sub"));
    AppendRow(state, "earlier", "/elsewhere/");

    std::vector<FileIdentity> identities{{1, 1}};
    ASSERT_EQ(AddFolderFiles(state, dir.folder(), {}, &identities), 6);
    ASSERT_EQ(identities.size(), 6u);
    for (std::size_t k = 0; k < identities.size(); ++k) {
        const std::string name = state.files.names[1 + k];
        struct stat st{};
        ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0) << name;
        EXPECT_EQ(identities[k], (FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                               static_cast<std::uint64_t>(st.st_ino)}))
            << name;
    }
    EXPECT_EQ(identities[1], identities[3]);  // a.txt and its second name

    MisnumberingReader reader;
    AppState other;
    other.snapshots = FolderSnapshots(reader);
    identities = {{1, 1}};
    EXPECT_EQ(AddFolderFiles(other, dir.folder(), {}, &identities), 6);
    EXPECT_TRUE(identities.empty());
}

TEST_F(AddersTest, DroppedFilesComeFirstThenEachFolderInTurn)
{
    std::filesystem::create_directory(dir.file("album"));
    std::filesystem::create_directory(dir.file("other"));
    WriteFile(dir.file("album/2.mp3"), "");
    WriteFile(dir.file("album/1.mp3"), "");
    WriteFile(dir.file("other/o.txt"), "");
    WriteFile(dir.file("z.txt"), "");
    WriteFile(dir.file("album/inner.txt"), "");
    TempDir elsewhere;
    WriteFile(elsewhere.file("far.txt"), "");

    const int added = AddDroppedPaths(
        state, {dir.file("album"), dir.file("z.txt"), dir.file("vanished.txt"),
                dir.file("other") + "/", elsewhere.file("far.txt"), dir.file("album/inner.txt")});
    EXPECT_EQ(added, 7);
    EXPECT_EQ(state.files.names,
              (Names{"z.txt", "far.txt", "inner.txt", "1.mp3", "2.mp3", "inner.txt", "o.txt"}));
    // Each file keeps the folder it lies in, whatever was dropped first.
    EXPECT_EQ(Folders(), (Names{dir.folder(), elsewhere.folder(), dir.folder() + "album/",
                                dir.folder() + "album/", dir.folder() + "album/",
                                dir.folder() + "album/", dir.folder() + "other/"}));
}

TEST_F(AddersTest, TwoDroppedFilesAndTheirFolder)
{
    WriteFile(dir.file("a.txt"), "");
    WriteFile(dir.file("b.txt"), "");
    std::filesystem::create_directory(dir.file("sub"));
    WriteFile(dir.file("sub/c.txt"), "");
    EXPECT_EQ(AddDroppedPaths(state, {dir.file("b.txt"), dir.file("sub"), dir.file("a.txt")}), 3);
    EXPECT_EQ(state.files.names, (Names{"b.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(Folders(), (Names{dir.folder(), dir.folder(), dir.folder() + "sub/"}));
}

TEST_F(AddersTest, ChosenFilesAreSplitIntoFolderAndName)
{
    EXPECT_EQ(AddChosenFiles(state, {"/music/b.mp3", "/music/a.mp3", "/a.mp3"}), 3);
    EXPECT_EQ(state.files.names, (Names{"b.mp3", "a.mp3", "a.mp3"}));
    EXPECT_EQ(Folders(), (Names{"/music/", "/music/", "/"}));
}

TEST(LastFolderFileTest, WrittenAsOneLineAndReadBack)
{
    TempDir program;
    EXPECT_EQ(ReadLastFolder(program.folder()), "");  // missing: no initial folder

    ASSERT_TRUE(WriteLastFolder(program.folder(), "/home/u/音乐/"));
    EXPECT_EQ(ReadFile(program.file("dir.txt")), "/home/u/音乐/\r\n");
    EXPECT_EQ(ReadLastFolder(program.path().string()), "/home/u/音乐/");

    // A shorter folder replaces the whole content.
    ASSERT_TRUE(WriteLastFolder(program.folder(), "/m/"));
    EXPECT_EQ(ReadFile(program.file("dir.txt")), "/m/\r\n");

    // A file edited by hand: only the first line counts, LF alone ends it too.
    WriteFile(program.file("dir.txt"), "/first/\n/second/\n");
    EXPECT_EQ(ReadLastFolder(program.folder()), "/first/");

    EXPECT_FALSE(WriteLastFolder(program.folder() + "no-such-folder/", "/x/"));
}

TEST(ExecutableFolderTest, HoldsTheRunningTestProgram)
{
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // The folder is where the build put this test program.
    struct stat st;
    EXPECT_EQ(stat((folder + "core_tests").c_str(), &st), 0) << folder;
}

TEST(KindOfPathTest, FollowsLinksAndTellsFilesFromFolders)
{
    TempDir d;
    WriteFile(d.file("f"), "");
    std::filesystem::create_directory(d.file("sub"));
    ASSERT_EQ(symlink("sub", d.file("to-sub").c_str()), 0);
    ASSERT_EQ(symlink("gone", d.file("dangling").c_str()), 0);
    struct Case {
        std::string path;
        PathKind kind;
    };
    for (const Case& c : std::vector<Case>{{d.file("f"), PathKind::File},
                                           {d.file("sub"), PathKind::Folder},
                                           {d.file("to-sub"), PathKind::Folder},
                                           {d.file("dangling"), PathKind::File},
                                           {d.file("none"), PathKind::Missing}})
        EXPECT_EQ(KindOfPath(c.path), c.kind) << c.path;
}

// Sorting by the first 8 bytes first must give the same order as comparing whole names,
// also for names that share those bytes, are shorter than 8 bytes or differ only in case.
TEST(ListFolderFilesTest, OrderMatchesFileNameLessForLongAndShortNames)
{
    TempDir d;
    const Names names{"abcdefgh2", "ABCDEFGH1", "abcdefgh", "abcdefgH", "abc", "ABC", "ab",
                      "abcdefghi", "abcdefgz", "b", "_x", "Zebra.txt", "zebra.TXT", "\xe9t\xe9",
                      "abcdefgh10", "abcdefg"};
    for (const auto& n : names)
        WriteFile(d.file(n), "");
    Names expected = names;
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
    EXPECT_EQ(ListFolderFiles(d.folder()), expected);
}

// A large folder is appended in twentieths: each report sees whole rows only, in order.
TEST_F(AddersTest, LargeFolderReportsEachTwentiethWithWholeRows)
{
    for (int i = 0; i < 45; ++i)
        WriteFile(dir.file("f" + std::to_string(100 + i)), "");
    AppendRow(state, "earlier", "/elsewhere/");
    std::vector<int> blocks;
    int ticks = 0;
    AddProgress progress;
    progress.inBlocksAbove = 40;
    progress.tick = [&] { ++ticks; };
    progress.rowsAdded = [&](int rowCount, int done) {
        const auto& f = state.files;
        const auto n = static_cast<std::size_t>(rowCount);
        ASSERT_EQ(f.count(), rowCount);
        EXPECT_EQ(f.folders.size(), n);
        EXPECT_EQ(f.newNames.size(), n);
        EXPECT_EQ(f.shownNew.size(), n);
        EXPECT_EQ(f.renameStates.size(), n);
        EXPECT_EQ(f.tagStates.size(), n);
        EXPECT_EQ(f.conflicts.size(), n);
        EXPECT_EQ(f.failures.size(), n);
        EXPECT_EQ(f.names.back(), "f" + std::to_string(100 + rowCount - 2));
        EXPECT_EQ(f.folders[n - 1], dir.folder());
        blocks.push_back(done);
    };
    EXPECT_EQ(AddFolderFiles(state, dir.folder(), progress), 45);
    std::vector<int> expected;
    for (int b = 1; b <= 20; ++b)
        expected.push_back(b);
    EXPECT_EQ(blocks, expected);
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(state.files.folders[0], "/elsewhere/");
    EXPECT_EQ(state.files.folders.table().size(), 2u);

    // At or below the threshold nothing is reported, and the rows are the same.
    AppState small;
    progress.inBlocksAbove = 45;
    blocks.clear();
    progress.rowsAdded = [&](int, int done) { blocks.push_back(done); };
    EXPECT_EQ(AddFolderFiles(small, dir.folder(), progress), 45);
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(small.files.names, Names(state.files.names.begin() + 1, state.files.names.end()));
}

TEST(FolderColumnTest, RowsShareOneEntryPerFolderAndKeepItThroughRemoval)
{
    FileList files;
    files.AppendRow("a", "/x/");
    files.AppendRow("b", "/y/");
    files.AppendRow("c", "/x/");
    files.AppendRow("d", "/y/");
    EXPECT_EQ(files.folders.table(), (Names{"/x/", "/y/"}));
    EXPECT_EQ(files.folders.IdOf(0), files.folders.IdOf(2));
    EXPECT_NE(files.folders.IdOf(0), files.folders.IdOf(1));
    EXPECT_EQ(files.PathOf(3), "/y/d");
    files.RemoveRows({0, 1, 0, 1});
    EXPECT_EQ(files.folders, (Names{"/x/", "/x/"}));
    EXPECT_EQ(files.PathOf(1), "/x/c");
    files.AppendRow("e", "/y/");
    EXPECT_EQ(files.FolderOf(2), "/y/");
    files.RemoveRows({1, 1, 1});
    EXPECT_TRUE(files.folders.empty());
    EXPECT_TRUE(files.folders.table().empty());
}

}  // namespace

namespace {

// The folder's names with their inode numbers, read past the first block of a listing
// (12,000 names), each once, "." and ".." among them; the caller's descriptor keeps its
// place; and the visitor stops the listing when it returns false.
TEST(ListEntryInodesTest, EveryNameOnceWithItsInode)
{
    TempDir dir;
    constexpr int kFiles = 12000;
    for (int i = 0; i < kFiles; ++i)
        WriteFile(dir.file("file-with-a-longer-name-" + std::to_string(i)), "");
    const int fd = ::open(dir.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const off_t before = ::lseek(fd, 0, SEEK_CUR);

    std::map<std::string, std::uint64_t> seen;
    int calls = 0;
    ASSERT_TRUE(ListEntryInodes(fd, [&](const char* name, std::uint64_t inode) {
        ++calls;
        seen[name] = inode;
        return true;
    }));
    EXPECT_EQ(calls, kFiles + 2);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kFiles + 2));
    EXPECT_TRUE(seen.count(".") && seen.count(".."));
    for (const int i : {0, 4321, kFiles - 1}) {
        const std::string name = "file-with-a-longer-name-" + std::to_string(i);
        struct stat st{};
        ASSERT_EQ(::lstat(dir.file(name).c_str(), &st), 0);
        EXPECT_EQ(seen[name], static_cast<std::uint64_t>(st.st_ino)) << name;
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), before);

    calls = 0;
    EXPECT_TRUE(ListEntryInodes(fd, [&](const char*, std::uint64_t) { return ++calls < 10; }));
    EXPECT_EQ(calls, 10);
    ::close(fd);
}

}  // namespace
