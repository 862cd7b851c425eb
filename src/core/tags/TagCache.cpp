#include "tags/TagCache.h"

#include "tags/Id3v1Reader.h"
#include "tags/Id3v2Reader.h"

TagCache::Result TagCache::Read(const std::string& path, bool preferV1, TagRecord& record,
                                CodePage page, std::size_t* undecodable)
{
    if (undecodable)
        *undecodable = 0;
    FileStamp stamp;
    if (!StampFile(path, stamp)) {
        entries_.erase(path);
        return Result::Unreadable;
    }
    auto it = entries_.find(path);
    if (it != entries_.end() && (!(it->second.stamp == stamp) || it->second.page != page))
        it->second = Entry{stamp, page};
    Entry* entry = it != entries_.end() ? &it->second : nullptr;

    InputFile file;
    bool openFailed = false;
    // Looks at one tag, reading the file only when the entry does not know it yet.
    auto lookAt = [&](bool v1) -> bool {
        if (entry) {
            const Known known = v1 ? entry->v1 : entry->v2;
            if (known != Known::Unknown) {
                if (known == Known::Present) {
                    record = *(v1 ? entry->v1Record : entry->v2Record);
                    if (undecodable)
                        *undecodable = v1 ? entry->v1Undecodable : entry->v2Undecodable;
                }
                return known == Known::Present;
            }
        }
        if (!file.isOpen()) {
            if (openFailed || !file.open(path)) {
                openFailed = true;
                return false;
            }
            ++opened_;
            if (!entry || !(file.stamp() == entry->stamp))
                entry = &(entries_[path] = Entry{file.stamp(), page});
        }
        TagRecord read;
        LegacyReport report;
        const bool found =
            v1 ? ReadId3v1(file, read, page, &report) : ReadId3v2(file, read, page, &report);
        (v1 ? entry->v1 : entry->v2) = found ? Known::Present : Known::Absent;
        if (found) {
            record = read;
            (v1 ? entry->v1Undecodable : entry->v2Undecodable) = report.undecodable;
            if (undecodable)
                *undecodable = report.undecodable;
            (v1 ? entry->v1Record : entry->v2Record) = std::make_unique<TagRecord>(std::move(read));
        }
        return found;
    };

    if (lookAt(preferV1) || (!openFailed && lookAt(!preferV1)))
        return Result::Found;
    return openFailed ? Result::Unreadable : Result::NoTag;
}

void TagCache::Forget(const std::string& path)
{
    entries_.erase(path);
}

void TagCache::Clear()
{
    entries_.clear();
}
