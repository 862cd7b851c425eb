/*
 * Gives the real clock and folder status behind the FolderReader interface: Stamp stats the path
 * following links, List hands over to ListFolderEntries unchanged, and SystemFolderReader returns
 * one shared instance.
 */
#include "platform/FolderReader.h"

#include <ctime>

#include <sys/stat.h>

ClockTime FolderReader::Now()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

FolderStamp FolderReader::Stamp(const std::string& folder)
{
    struct stat st;
    // An empty path means the working folder; a failed stat gives exists false and every number
    // zero.
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

bool FolderReader::List(const std::string& folder, const FolderEntryVisitor& entry,
                        FolderListingInfo& info, const std::function<void()>& tick)
{
    return ListFolderEntries(folder, entry, info, tick);
}

FolderReader& SystemFolderReader()
{
    static FolderReader reader;
    return reader;
}
