#pragma once
// Remembers what was read from each file for the date naming rule, keyed by path and
// checked against the file's size, modification time and inode, so that previewing again
// (a keystroke in the pattern box) only stats files that did not change.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/MediaInfo.h"
#include "platform/InputFile.h"

class DateCache {
public:
    struct Lookup {
        bool readable = false;             // false: the file cannot be stat'ed
        std::int64_t modifiedSeconds = 0;  // since 1970-01-01 00:00 UTC
        // The file's capture time and camera; null when they were not asked for, or the
        // file is unreadable. Points into the cache until it is next changed.
        const MediaInfo* media = nullptr;
    };

    // Looks up `count` files at once: pathOf(k, path) writes item k's path and lookups[k]
    // gets what is known of it. With `readMedia`, files whose media record the cache lacks
    // (or holds for another version of the file) are read, spread over the machine's
    // cores; without it, files are only stat'ed. `pathOf` may be called from several
    // threads at once.
    void ReadMany(std::size_t count, const std::function<void(std::size_t, std::string&)>& pathOf, bool readMedia,
                  std::vector<Lookup>& lookups);

    void Forget(const std::string& path) { entries_.erase(path); }
    void Clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    // How many files the cache has read (not only stat'ed) so far.
    std::size_t filesRead() const { return read_; }

private:
    struct Entry {
        FileStamp stamp;
        bool mediaRead = false;
        MediaInfo media;
    };
    std::unordered_map<std::string, Entry> entries_;
    std::size_t read_ = 0;
};
