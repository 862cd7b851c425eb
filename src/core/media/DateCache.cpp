#include "media/DateCache.h"

#include <optional>
#include <unordered_set>

#include "platform/RowRanges.h"

namespace {

// Reading a photo's metadata costs far more than starting a thread, so a few files
// already make a piece.
constexpr std::size_t kFilesPerPiece = 8;

}  // namespace

void DateCache::ReadMany(std::size_t count, const std::function<void(std::size_t, std::string&)>& pathOf,
                         bool readMedia, std::vector<Lookup>& lookups)
{
    lookups.assign(count, Lookup{});
    std::vector<std::string> paths(count);
    std::vector<FileStamp> stamps(count);
    // 1: stat'ed; 2: not known to the cache and to be read, stamped by the read itself (the
    // stamp of the file opened for reading costs no second look-up of its path).
    std::vector<char> state(count, 0);
    ForEachRowRange(
        count,
        [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t k = begin; k < end; ++k) {
                pathOf(k, paths[k]);
                if (readMedia && entries_.find(paths[k]) == entries_.end())
                    state[k] = 2;
                else
                    state[k] = StampFile(paths[k], stamps[k]) ? 1 : 0;
            }
        },
        1024);

    // The entries that are missing or stale, each distinct path once.
    std::vector<Entry*> entryOf(count, nullptr);
    std::vector<std::size_t> toRead;  // items whose entry must be read
    for (std::size_t k = 0; k < count; ++k) {
        if (!state[k])
            continue;  // what the cache knows of the path stays; a new stamp will replace it
        auto [it, fresh] = entries_.try_emplace(paths[k]);
        Entry& entry = it->second;
        if (state[k] == 1 && !fresh && !(entry.stamp == stamps[k])) {
            entry = Entry{};
            fresh = true;
        }
        if (fresh && state[k] == 1)
            entry.stamp = stamps[k];
        if (readMedia && !entry.mediaRead) {
            entry.mediaRead = true;  // taken: a second item of the same path is not read again
            toRead.push_back(k);
        }
        entryOf[k] = &entry;
    }
    std::vector<MediaInfo> media(toRead.size());
    std::vector<std::optional<FileStamp>> readStamps(toRead.size());
    ForEachRowRange(
        toRead.size(),
        [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t j = begin; j < end; ++j)
                media[j] = ReadMediaInfo(paths[toRead[j]], state[toRead[j]] == 2 ? &readStamps[j] : nullptr);
        },
        kFilesPerPiece);
    std::vector<const std::string*> gone;  // new paths that are no regular file after all
    for (std::size_t j = 0; j < toRead.size(); ++j) {
        const std::size_t k = toRead[j];
        Entry& entry = *entryOf[k];
        entry.media = std::move(media[j]);
        if (state[k] != 2)
            continue;
        if (readStamps[j]) {
            entry.stamp = *readStamps[j];
        } else if (!StampFile(paths[k], entry.stamp)) {
            gone.push_back(&paths[k]);
        }
        // A file that is there but could not be opened (no read permission) keeps the
        // stamp of its path and an empty record, as a file of no known kind does.
    }
    read_ += toRead.size();
    if (!gone.empty()) {
        std::unordered_set<const Entry*> goneEntries;
        for (const std::string* path : gone)
            goneEntries.insert(&entries_.at(*path));
        for (std::size_t k = 0; k < count; ++k)
            if (goneEntries.count(entryOf[k]))
                entryOf[k] = nullptr;
        for (const std::string* path : gone)
            entries_.erase(*path);
        read_ -= gone.size();
    }

    for (std::size_t k = 0; k < count; ++k) {
        const Entry* entry = entryOf[k];
        if (!entry)
            continue;
        Lookup& lookup = lookups[k];
        lookup.readable = true;
        lookup.modifiedSeconds = entry->stamp.mtimeNs / 1000000000 - (entry->stamp.mtimeNs % 1000000000 < 0 ? 1 : 0);
        if (readMedia)
            lookup.media = &entry->media;
    }
}
