#include "media/DateCache.h"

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
    std::vector<char> stamped(count, 0);
    ForEachRowRange(
        count,
        [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t k = begin; k < end; ++k) {
                pathOf(k, paths[k]);
                stamped[k] = StampFile(paths[k], stamps[k]) ? 1 : 0;
            }
        },
        1024);

    // The entries that are missing or stale, each distinct path once.
    std::vector<Entry*> entryOf(count, nullptr);
    std::vector<std::size_t> toRead;  // items whose entry must be read
    for (std::size_t k = 0; k < count; ++k) {
        if (!stamped[k])
            continue;  // what the cache knows of the path stays; a new stamp will replace it
        auto [it, fresh] = entries_.try_emplace(paths[k]);
        Entry& entry = it->second;
        if (!fresh && !(entry.stamp == stamps[k])) {
            entry = Entry{};
            fresh = true;
        }
        if (fresh)
            entry.stamp = stamps[k];
        if (readMedia && !entry.mediaRead) {
            entry.mediaRead = true;  // taken: a second item of the same path is not read again
            toRead.push_back(k);
        }
        entryOf[k] = &entry;
    }
    std::vector<MediaInfo> media(toRead.size());
    ForEachRowRange(
        toRead.size(),
        [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t j = begin; j < end; ++j)
                media[j] = ReadMediaInfo(paths[toRead[j]]);
        },
        kFilesPerPiece);
    for (std::size_t j = 0; j < toRead.size(); ++j)
        entryOf[toRead[j]]->media = std::move(media[j]);
    read_ += toRead.size();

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
