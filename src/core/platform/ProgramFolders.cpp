#include "platform/ProgramFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// mkdir -p with the given mode for the folders it creates.
bool MakeFolders(const std::string& folder, mode_t mode)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return IsFolder(folder);
}

}  // namespace

bool IsInstalledProgramFolder(const std::string& programFolder)
{
    if (programFolder.empty())
        return false;
    return IsFolder(WithSlash(programFolder) + "../share/" + kProgramDataName);
}

std::string ChooseSettingsFolder(const std::string& programFolder, const char* xdgConfigHome,
                                 const char* home)
{
    const std::string program = programFolder.empty() ? std::string() : WithSlash(programFolder);
    if (!program.empty()) {
        struct stat st;
        // Any entry named config.ini counts: even one that is not a usable file was put
        // there for this program, and loading and saving cope with it.
        if (::lstat((program + "config.ini").c_str(), &st) == 0)
            return program;
        if (::access(program.c_str(), W_OK) == 0 && !IsInstalledProgramFolder(program))
            return program;
    }
    std::string base;
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        base = xdgConfigHome;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.config";
    if (base.empty())
        return program;
    const std::string folder = WithSlash(base) + kProgramDataName + "/";
    MakeFolders(folder, 0700);
    return folder;
}

std::string FindHelpDocument(const std::string& programFolder)
{
    if (programFolder.empty())
        return {};
    const std::string program = WithSlash(programFolder);
    for (const std::string& candidate :
         {program + "help/index.html",
          program + "../share/" + kProgramDataName + "/help/index.html"}) {
        if (!IsFile(candidate))
            continue;
        // Without the "bin/../" detour, as the path is shown when nothing can open it.
        char* real = ::realpath(candidate.c_str(), nullptr);
        if (!real)
            return candidate;
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    return {};
}
