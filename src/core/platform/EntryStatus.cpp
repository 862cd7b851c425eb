/*
 * Reports an entry's device, inode and link count through lstat, and removes one name through an
 * opened folder descriptor and the given RenameCalls.
 */
#include "platform/EntryStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EntryStatus StatusOfEntry(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_nlink)};
}

bool UnlinkEntry(const std::string& folder, const std::string& name, RenameCalls& calls)
{
    // An empty folder stands for the current one.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool removed = calls.Unlink(fd, name.c_str()) == 0;
    close(fd);
    return removed;
}
