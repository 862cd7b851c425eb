#include "tags/TagCache.h"

#include "platform/RowRanges.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v2Reader.h"

namespace {

// Distinct files per piece below which the reading stays on one thread: opening and
// reading a small file costs some microseconds, so a few hundred files already gain.
constexpr std::size_t kFilesPerPiece = 256;

}  // namespace

void TagCache::Resolve(Work& work, bool preferV1, CodePage page)
{
    Lookup& out = work.lookup;
    out = Lookup{};
    // A file the cache knows nothing of is read anyway: opening it gives its stamp, and a
    // separate stat would cost a system call more than the reading itself needs.
    InputFile file;
    FileStamp stamp;
    if (work.fresh) {
        if (!file.open(*work.path)) {
            work.drop = true;
            return;
        }
        opened_.fetch_add(1, std::memory_order_relaxed);
        stamp = file.stamp();
    } else if (!StampFile(*work.path, stamp)) {
        work.drop = true;
        return;
    }
    Entry& entry = *work.entry;
    if (work.fresh || !(entry.stamp == stamp) || entry.page != page) {
        entry.stamp = stamp;
        entry.page = page;
        entry.v1 = entry.v2 = Known::Unknown;
        entry.v1Record.reset();
        entry.v2Record.reset();
        entry.v1Undecodable = entry.v2Undecodable = 0;
    }

    bool openFailed = false;
    // Looks at one tag, reading the file only when the entry does not know it yet.
    auto lookAt = [&](bool v1) -> bool {
        Known& known = v1 ? entry.v1 : entry.v2;
        std::unique_ptr<TagRecord>& kept = v1 ? entry.v1Record : entry.v2Record;
        std::size_t& keptUndecodable = v1 ? entry.v1Undecodable : entry.v2Undecodable;
        if (known == Known::Unknown) {
            if (!file.isOpen()) {
                if (openFailed || !file.open(*work.path)) {
                    openFailed = true;
                    return false;
                }
                opened_.fetch_add(1, std::memory_order_relaxed);
                // Changed between the stat and the open: what was known is of another
                // version of the file.
                if (!(file.stamp() == entry.stamp)) {
                    entry.stamp = file.stamp();
                    entry.v1 = entry.v2 = Known::Unknown;
                    entry.v1Record.reset();
                    entry.v2Record.reset();
                    entry.v1Undecodable = entry.v2Undecodable = 0;
                }
            }
            TagRecord read;
            LegacyReport report;
            const bool found =
                v1 ? ReadId3v1(file, read, page, &report) : ReadId3v2(file, read, page, &report);
            known = found ? Known::Present : Known::Absent;
            if (found) {
                keptUndecodable = report.undecodable;
                kept = std::make_unique<TagRecord>(std::move(read));
            }
        }
        if (known != Known::Present)
            return false;
        out.record = kept.get();
        out.undecodable = keptUndecodable;
        return true;
    };

    if (lookAt(preferV1) || (!openFailed && lookAt(!preferV1)))
        out.result = Result::Found;
    else
        out.result = openFailed ? Result::Unreadable : Result::NoTag;
}

TagCache::Result TagCache::Read(const std::string& path, bool preferV1, TagRecord& record,
                                CodePage page, std::size_t* undecodable)
{
    std::vector<Lookup> lookups;
    ReadMany(1, [&](std::size_t, std::string& out) { out = path; }, preferV1, page, lookups);
    const Lookup& lookup = lookups.front();
    if (lookup.record)
        record = *lookup.record;
    if (undecodable)
        *undecodable = lookup.undecodable;
    return lookup.result;
}

void TagCache::ReadMany(std::size_t count,
                        const std::function<void(std::size_t, std::string&)>& pathOf,
                        bool preferV1, CodePage page, std::vector<Lookup>& lookups)
{
    // One piece of work per distinct path, found in the map one item after the other, so
    // that two items of the same path never read at once.
    const std::uint64_t batch = ++batches_;
    std::vector<Work> works;
    std::vector<std::size_t> slotOf(count);
    std::string path;
    for (std::size_t k = 0; k < count; ++k) {
        path.clear();
        pathOf(k, path);
        auto it = entries_.find(path);
        bool fresh = false;
        if (it == entries_.end()) {
            it = entries_.try_emplace(path).first;
            fresh = true;
        }
        Entry& entry = it->second;
        if (fresh || entry.batch != batch) {
            entry.batch = batch;
            entry.slot = works.size();
            Work work;
            work.path = &it->first;
            work.entry = &entry;
            work.fresh = fresh;
            works.push_back(work);
        }
        slotOf[k] = entry.slot;
    }

    // Each distinct file stat'ed and read on its own; entries do not move while the map is
    // left alone.
    ForEachRowRange(
        works.size(),
        [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t w = begin; w < end; ++w)
                Resolve(works[w], preferV1, page);
        },
        kFilesPerPiece);

    lookups.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        lookups[k] = works[slotOf[k]].lookup;
    // Entries go last, since the lookups point into the ones that stay.
    for (const Work& work : works)
        if (work.drop)
            entries_.erase(entries_.find(*work.path));
}

void TagCache::Forget(const std::string& path)
{
    entries_.erase(path);
}

void TagCache::Clear()
{
    entries_.clear();
}
