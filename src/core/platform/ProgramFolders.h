#pragma once
// The folders the program keeps its files in. Run from a folder of its own (a build tree,
// an unpacked archive, a USB stick) it is portable: config.ini and dir.txt lie beside the
// executable. Installed (bin/ beside share/tavrel-quillon/ under a prefix such as /usr),
// its folder is shared by every user and belongs to the package manager, so the settings
// go to the user's configuration folder instead.
#include <string>

// The name of the program's own folder under share/ and under the configuration folder.
inline constexpr const char* kProgramDataName = "tavrel-quillon";

// True when `programFolder` (ending in "/") is the bin/ folder of an installation: the
// folder ../share/tavrel-quillon/ exists beside it.
bool IsInstalledProgramFolder(const std::string& programFolder);

// The folder for config.ini and dir.txt, ending in "/":
// - `programFolder` when it already holds a config.ini (portable use chosen by the user),
//   or when it is writable and not an installation's bin/ folder;
// - otherwise `xdgConfigHome`/tavrel-quillon/ when that variable is an absolute path (the
//   XDG base directory rules ignore a relative one), else `home`/.config/tavrel-quillon/.
//   The folder is created (0700, as the XDG rules ask) when missing.
// Either variable may be null. When neither gives a folder, `programFolder` is returned.
std::string ChooseSettingsFolder(const std::string& programFolder, const char* xdgConfigHome,
                                 const char* home);

// The help document in HTML shipped with the program: help/index.html beside the
// executable (a build tree), else in the installation's share/tavrel-quillon/help/.
// Empty when neither exists.
std::string FindHelpDocument(const std::string& programFolder);
