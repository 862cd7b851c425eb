#include "tags/TagCache.h"

#include "platform/RowRanges.h"
#include "tags/TagFileRegistry.h"

namespace {

// Distinct files per piece below which the reading stays on one thread: opening and
// reading a small file costs some microseconds, so a few hundred files already gain.
constexpr std::size_t kFilesPerPiece = 256;
// Paths per piece below which they are looked up on one thread.
constexpr std::size_t kLookupsPerPiece = 2048;
// How many items ahead the entry of a known path is fetched into the cache.
constexpr std::size_t kAhead = 8;

}  // namespace

void TagCache::Resolve(Work& work, bool preferV1, CodePage page)
{
    Lookup& out = work.lookup;
    out = Lookup{};
    Entry& entry = *work.entry;
    const std::uint64_t token = entry.folder->token;
    // A file the cache knows nothing of is read anyway: opening it gives its stamp, and a
    // separate stat would cost a system call more than the reading itself needs. A file
    // the folder's watch vouches for keeps the stamp it had.
    InputFile file;
    FileStamp stamp;
    bool plain = false;
    const bool vouched = !work.fresh && entry.trust != 0 && entry.trust == token;
    if (work.fresh) {
        if (!file.open(*work.path)) {
            work.drop = true;
            return;
        }
        opened_.fetch_add(1, std::memory_order_relaxed);
        stamp = file.stamp();
        plain = file.plain();
    } else if (vouched) {
        stamp = entry.stamp;
    } else {
        stamped_.fetch_add(1, std::memory_order_relaxed);
        if (!StampFile(*work.path, stamp, &plain)) {
            work.drop = true;
            return;
        }
    }
    if (work.fresh || !(entry.stamp == stamp) || entry.page != page) {
        if (!(entry.stamp == stamp))
            entry.formatKnown = false;
        entry.Restamp(stamp, page);
    }
    // The watch was on before this stamp was taken: from now on it reports every change
    // that passes through the file's name, and a file with one name has no other way in.
    if (!vouched)
        entry.trust = plain ? token : 0;

    bool openFailed = false;
    // Opens the file once, for the first read that needs it.
    auto openFile = [&]() -> bool {
        if (file.isOpen())
            return true;
        if (openFailed || !file.open(*work.path)) {
            openFailed = true;
            return false;
        }
        opened_.fetch_add(1, std::memory_order_relaxed);
        // Changed between the stat and the open: what was known is of another version of
        // the file.
        if (!(file.stamp() == entry.stamp)) {
            entry.trust = file.plain() ? token : 0;
            entry.Restamp(file.stamp(), page);
        }
        return true;
    };
    // The format by the name costs nothing; only a name no format claims, or one that
    // several formats share, makes the file be opened to look at its content.
    if (!entry.formatKnown) {
        bool shared = false;
        const TagFormat* format = TagFiles::FormatForName(*work.path, &shared);
        if ((!format || shared) && openFile())
            format = TagFiles::FormatFor(file, *work.path);
        if (!openFailed) {
            entry.format = format;
            entry.formatKnown = true;
        }
    }
    // Looks at one kind of tag, reading the file only when the entry does not know it yet.
    auto lookAt = [&](TagKind kind) -> bool {
        KindRead& known = entry.kinds[static_cast<std::size_t>(kind)];
        if (known.known == Known::Unknown) {
            if (!openFile())
                return false;
            TagRecord read;
            LegacyReport report;
            const bool found = entry.format->ReadKind(file, kind, page, read, &report);
            known.known = found ? Known::Present : Known::Absent;
            if (found) {
                known.undecodable = report.undecodable;
                known.record = std::make_unique<TagRecord>(std::move(read));
            }
        }
        if (known.known != Known::Present)
            return false;
        out.record = known.record.get();
        out.undecodable = known.undecodable;
        return true;
    };

    out.result = Result::NoTag;
    if (entry.format) {
        for (TagKind kind : entry.format->ReadOrder(preferV1)) {
            if (lookAt(kind)) {
                out.result = Result::Found;
                return;
            }
            if (openFailed)
                break;
        }
    }
    if (openFailed)
        out.result = Result::Unreadable;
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
    TakeNotifications();
    // The known paths are looked up on every core first: a lookup is a few cache misses
    // that the cores take in parallel. Nothing is changed meanwhile.
    std::vector<Node*>& found = found_;
    found.assign(count, nullptr);
    ForEachRowRange(
        count,
        [&](std::size_t begin, std::size_t end, unsigned) {
            std::string path;
            for (std::size_t k = begin; k < end; ++k) {
                path.clear();
                pathOf(k, path);
                if (auto it = entries_.find(path); it != entries_.end())
                    found[k] = &*it;
            }
        },
        kLookupsPerPiece);

    // Then one piece of work per distinct path, taken one item after the other, so that
    // two items of the same path never read at once; paths not known are added here.
    const std::uint64_t batch = ++batches_;
    std::vector<Work>& works = works_;
    std::vector<std::size_t>& slotOf = slotOf_;
    works.clear();
    slotOf.resize(count);
    std::string path;
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kAhead < count && found[k + kAhead])
            __builtin_prefetch(&found[k + kAhead]->second, 1);
        Node* node = found[k];
        bool fresh = false;
        if (!node) {
            path.clear();
            pathOf(k, path);
            auto [it, made] = entries_.try_emplace(path);
            node = &*it;
            fresh = made;
            if (made)
                it->second.folder = &FolderOf(path);
        }
        Entry& entry = node->second;
        if (entry.folder->batch != batch) {
            entry.folder->batch = batch;
            CheckFolder(*entry.folder);
        }
        if (fresh || entry.batch != batch) {
            entry.batch = batch;
            entry.slot = works.size();
            Work work;
            work.path = &node->first;
            work.entry = &entry;
            work.fresh = fresh;
            works.push_back(work);
        }
        slotOf[k] = entry.slot;
    }

    // Each distinct file stat'ed and read on its own; entries and folders do not move while
    // the maps are left alone.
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
    ReleaseWatches();
    entries_.clear();
    folders_.clear();
}

void TagCache::ReleaseWatches()
{
    for (const auto& [watch, folders] : watched_) {
        watch_.Remove(watch);
        for (Folder* folder : folders)
            folder->Unwatched();
    }
    watched_.clear();
}

TagCache::Folder& TagCache::FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto [it, made] = folders_.try_emplace(folder);
    if (made)
        it->second.path = std::move(folder);
    return it->second;
}

void TagCache::CheckFolder(Folder& folder)
{
    if (folder.watch >= 0) {
        FolderId now;
        if (IdentifyFolder(folder.path, now) && now == folder.id)
            return;
        // The path leads to another folder now (or to none): what the watch saw is of the
        // folder that was there.
        Unwatch(folder);
    }
    // Past the budget of watches, the files of further folders are stat'ed as before.
    if (watched_.size() >= FolderWatch::Budget())
        return;
    FolderId id;
    const int watch = watch_.Add(folder.path, id);
    if (watch < 0)
        return;
    folder.watch = watch;
    folder.id = id;
    folder.token = ++tokens_;
    watched_[watch].push_back(&folder);
}

void TagCache::Unwatch(Folder& folder)
{
    auto it = watched_.find(folder.watch);
    if (it != watched_.end()) {
        std::erase(it->second, &folder);
        if (it->second.empty()) {
            watch_.Remove(folder.watch);
            watched_.erase(it);
        }
    }
    folder.Unwatched();
}

void TagCache::TakeNotifications()
{
    std::string path;
    watch_.Drain([&](FolderWatch::Event event, int watch, std::string_view name) {
        if (event == FolderWatch::Event::Lost) {
            for (auto& [key, folder] : folders_)
                if (folder.watch >= 0)
                    folder.token = ++tokens_;
            return;
        }
        auto it = watched_.find(watch);
        if (it == watched_.end())
            return;  // a watch already given up
        switch (event) {
        case FolderWatch::Event::EntryChanged:
            for (const Folder* folder : it->second) {
                path.assign(folder->path).append(name);
                // What was read is dropped, not only checked again: a rewrite that kept
                // the size and put the time back would pass the stamp.
                if (auto entry = entries_.find(path); entry != entries_.end()) {
                    entry->second.trust = 0;
                    entry->second.stamp = FileStamp{};
                }
            }
            break;
        case FolderWatch::Event::FolderMoved:
            for (Folder* folder : it->second)
                folder->token = ++tokens_;
            break;
        case FolderWatch::Event::WatchEnded:
            for (Folder* folder : it->second)
                folder->Unwatched();
            watched_.erase(it);
            break;
        case FolderWatch::Event::Lost:
            break;
        }
    });
}
