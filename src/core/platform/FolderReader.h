#pragma once
// What the preview reads of a folder: the clock, the folder's own status (which folder a
// path leads to and when it last changed) and its entries. Behind an interface so that the
// prediction can be run against a listing made up in memory (the fuzz target does).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/FileSystem.h"

// A moment of the real-time clock.
struct ClockTime {
    std::int64_t sec = 0;
    std::int64_t nsec = 0;
};

// A folder's status, following links as the user's path does.
struct FolderStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
};

class FolderReader {
public:
    virtual ~FolderReader() = default;
    // CLOCK_REALTIME now.
    virtual ClockTime Now();
    // The status of `folder` ("" for the working folder); exists false when it cannot be
    // stat'ed.
    virtual FolderStamp Stamp(const std::string& folder);
    // ListFolderEntries.
    virtual bool List(const std::string& folder, const FolderEntryVisitor& entry,
                      FolderListingInfo& info, const std::function<void()>& tick);
};

// The real clock and folders.
FolderReader& SystemFolderReader();
