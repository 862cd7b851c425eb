// Where the settings live (portable beside the executable, or in the user's configuration
// folder when installed) and where the help document is found.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "platform/ProgramFolders.h"

namespace {

using testutil::TempDir;
using testutil::WriteFile;

// An installation under `prefix`: bin/ with share/tavrel-quillon/help/ beside it.
std::string MakeInstallation(const TempDir& dir)
{
    // The share/tavrel-quillon folder beside bin is what marks the folder as an installation.
    std::filesystem::create_directories(dir.path() / "usr/bin");
    std::filesystem::create_directories(dir.path() / "usr/share/tavrel-quillon/help");
    // Program folders are passed with a trailing slash, the way the expected results are built.
    return dir.folder() + "usr/bin/";
}

TEST(ProgramFolders, SettingsFolderChoice)
{
    TempDir dir;
    const std::string installedBin = MakeInstallation(dir);
    std::filesystem::create_directories(dir.path() / "portable");
    const std::string portable = dir.folder() + "portable/";
    const std::string home = dir.folder() + "home";
    const std::string xdg = dir.folder() + "xdg";
    std::filesystem::create_directories(home);

    struct Case {
        const char* name;
        std::string program;
        const char* xdgConfigHome;
        const char* home;
        std::string expected;
    };
    // A writable program folder that is not an installation is used as it is. An installation goes
    // to XDG_CONFIG_HOME, then to HOME/.config, and otherwise back to its own folder. A relative
    // or empty XDG_CONFIG_HOME is ignored, and an empty program folder is treated like an
    // installation. installedBin is writable here, so the installed layout, not writability,
    // decides.
    const Case cases[] = {
        {"own writable folder", portable, xdg.c_str(), home.c_str(), portable},
        {"installed: XDG_CONFIG_HOME", installedBin, xdg.c_str(), home.c_str(),
         xdg + "/tavrel-quillon/"},
        {"installed: HOME/.config", installedBin, nullptr, home.c_str(),
         home + "/.config/tavrel-quillon/"},
        {"installed: relative XDG_CONFIG_HOME ignored", installedBin, "rel/cfg", home.c_str(),
         home + "/.config/tavrel-quillon/"},
        {"installed: empty XDG_CONFIG_HOME ignored", installedBin, "", home.c_str(),
         home + "/.config/tavrel-quillon/"},
        {"installed: no place at all", installedBin, nullptr, nullptr, installedBin},
        {"program folder unknown", "", xdg.c_str(), home.c_str(), xdg + "/tavrel-quillon/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSettingsFolder(c.program, c.xdgConfigHome, c.home), c.expected);
    }
    // The configuration folder was created for the user alone.
    struct stat st;
    // The chooser creates the configuration folder itself, with mode 0700.
    ASSERT_EQ(::stat((xdg + "/tavrel-quillon").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((home + "/.config/tavrel-quillon").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A config.ini put beside an installed executable makes it portable.
    WriteFile(installedBin + "config.ini", "");
    // config.ini beside the executable is checked first and outweighs the installed layout.
    EXPECT_EQ(ChooseSettingsFolder(installedBin, xdg.c_str(), home.c_str()), installedBin);
}

TEST(ProgramFolders, ReadOnlyFolderSendsSettingsToTheConfigurationFolder)
{
    // As root, writing into a mode-0555 folder still succeeds, so the fallback would never be
    // taken.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into any folder";
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "ro");
    const std::string ro = dir.folder() + "ro/";
    ::chmod(ro.c_str(), 0555);
    // The read-only folder is not an installation, but since settings cannot be written there,
    // they go to the configuration folder even with HOME null.
    EXPECT_EQ(ChooseSettingsFolder(ro, (dir.folder() + "x").c_str(), nullptr),
              dir.folder() + "x/tavrel-quillon/");
}

TEST(ProgramFolders, HelpDocumentBesideTheExecutableThenInstalled)
{
    TempDir dir;
    const std::string installedBin = MakeInstallation(dir);
    // With no help file in either place, the result is an empty string.
    EXPECT_EQ(FindHelpDocument(installedBin), "");
    WriteFile(dir.folder() + "usr/share/tavrel-quillon/help/index.html", "<html></html>");
    EXPECT_EQ(FindHelpDocument(installedBin),
              dir.folder() + "usr/share/tavrel-quillon/help/index.html");
    std::filesystem::create_directories(installedBin + "help");
    WriteFile(installedBin + "help/index.html", "<html></html>");
    // A help folder beside the executable is looked at before the installed share folder.
    EXPECT_EQ(FindHelpDocument(installedBin), installedBin + "help/index.html");
    EXPECT_EQ(FindHelpDocument(""), "");
}

}  // namespace
