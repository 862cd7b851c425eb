// Adding a folder with its subfolders: order, own folders per row, links to folders not
// followed, unreadable folders reported; and numbering that restarts in each folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "session/FolderTree.h"
#include "rules/NumberingRule.h"

namespace {

namespace fs = std::filesystem;

// Links are made inside the tree to check that a walk through them neither loops nor adds a folder
// twice.
TEST(FolderTree, AddsEverySubfolderOnceWithoutFollowingLinks)
{
    testutil::TempDir dir;
    const std::string root = dir.folder();
    fs::create_directories(root + "b/inner");
    fs::create_directories(root + "a");
    testutil::WriteFile(root + "top.txt", "1");
    testutil::WriteFile(root + "a/x.txt", "2");
    testutil::WriteFile(root + "b/y.txt", "3");
    testutil::WriteFile(root + "b/inner/z.txt", "4");
    // A link back up the tree and a link to a sibling: neither is walked.
    fs::create_directory_symlink(root, root + "b/inner/loop");
    fs::create_directory_symlink(root + "a", root + "link-to-a");

    AppState state;
    FolderTreeReport report;
    // The return value counts the rows added: four files, none of them reached through a link.
    const int added = AddFolderTree(state, root, report);
    EXPECT_EQ(added, 4);
    // "a" is listed before "b" even though "b" was created first.
    EXPECT_EQ(state.files.names, (std::vector<std::string>{"top.txt", "x.txt", "y.txt", "z.txt"}));
    // Each row keeps the folder it was found in, and each folder ends with a slash.
    EXPECT_EQ(state.files.folders, (std::vector<std::string>{root, root + "a/", root + "b/", root + "b/inner/"}));
    EXPECT_TRUE(report.empty());
}

TEST(FolderTree, UnreadableSubfolderIsReportedAndTheRestAdded)
{
    // Permission bits do not stop root from reading, so the test could not produce an unreadable
    // folder.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    testutil::TempDir dir;
    const std::string root = dir.folder();
    fs::create_directories(root + "locked");
    fs::create_directories(root + "open");
    testutil::WriteFile(root + "locked/secret.txt", "s");
    testutil::WriteFile(root + "open/o.txt", "o");
    // Mode 0 makes "locked" unreadable to this user.
    chmod((root + "locked").c_str(), 0);
    AppState state;
    FolderTreeReport report;
    AddFolderTree(state, root, report);
    // Permissions are restored before the checks, so the temporary folder can still be removed
    // afterwards.
    chmod((root + "locked").c_str(), 0700);
    EXPECT_EQ(state.files.names, std::vector<std::string>{"o.txt"});
    EXPECT_EQ(report.unreadable, std::vector<std::string>{root + "locked/"});
    // Lines turns each unreadable folder into one message line.
    EXPECT_EQ(report.Lines(), std::vector<std::string>{"无法读取文件夹：" + root + "locked/"});
}

TEST(NumberingPerFolder, RestartsTheCountInEachFolder)
{
    FileList files;
    for (const auto& [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"a.jpg", "/p/one/"}, {"b.jpg", "/p/one/"}, {"c.jpg", "/p/two/"}, {"d.jpg", "/p/one/"},
             {"e.jpg", "/p/two/"}})
        files.AppendRow(name, folder);
    NumberingOptions o;
    o.namePrefix = "img";
    o.nameDigits = 2;
    o.start = 1;
    o.restartPerFolder = true;
    // With restart on, "/p/one/" counts a, b, d as 01, 02, 03 and "/p/two/" counts c, e as 01, 02.
    ApplyNumberingRule(o, files, files.count());
    EXPECT_EQ(files.newNames,
              (std::vector<std::string>{"img01.jpg", "img02.jpg", "img01.jpg", "img03.jpg", "img02.jpg"}));
    o.restartPerFolder = false;
    ApplyNumberingRule(o, files, files.count());
    // Without restart one count runs over all five rows, so the fifth row, e, gets 05.
    EXPECT_EQ(files.newNames.back(), "img05.jpg");
}

}  // namespace
