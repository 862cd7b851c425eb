#pragma once
// What recovery asks of a single entry: whether it exists, which file it is (device and
// inode) and how many names that file has; and removing one name of a folder.
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

struct EntryStatus {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
};

// The entry at `path` itself (lstat: a symbolic link is not followed).
EntryStatus StatusOfEntry(const std::string& path);

// Removes the entry `name` of `folder` through `calls`; false when the folder cannot be
// opened or the unlink fails.
bool UnlinkEntry(const std::string& folder, const std::string& name, RenameCalls& calls);
