#pragma once
// Remembers the tags read from each file, keyed by path and checked against the file's
// size, modification time and inode and the code page the legacy texts were read in, so
// that previewing the MP3 rule again over unchanged files only stats them. Where the
// kernel reports every change to a folder's entries (a watch on a local disk file system),
// a file that is no symbolic link and has a single link is not even stat'ed again until a
// change to its name is reported; one stat per folder checks that its path still leads to
// the folder watched.
#include "platform/FolderWatch.h"
#include "platform/InputFile.h"
#include "tags/TagFile.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TagCache {
public:
    enum class Result { Unreadable, NoTag, Found };

    // The tags of the file at `path`, through its format (TagFiles), in the format's
    // order (with preferV1, the legacy kind first): the first tag found fills `record`. Reads from the file only what the cache lacks for it, and only the second
    // tag when the first is missing. Unreadable when the file cannot be stat'ed or opened.
    // Legacy texts are read in `page`; what was read in another code page is read again.
    // With `undecodable`, it gets the bytes of the found tag's legacy texts that the code
    // page could not decode.
    Result Read(const std::string& path, bool preferV1, TagRecord& record,
                CodePage page = CodePage::Auto, std::size_t* undecodable = nullptr);

    // What Read gives for one item of ReadMany; `record` points into the cache and stays
    // valid until the cache is next changed.
    struct Lookup {
        Result result = Result::Unreadable;
        const TagRecord* record = nullptr;
        std::size_t undecodable = 0;
    };
    // Reads the tags of `count` items at once: pathOf(k, path) writes item k's path, and
    // lookups[k] gets what Read(path, preferV1, ...) would give for it. Each distinct path
    // is stat'ed and read once, the distinct files spread over the machine's cores.
    // `pathOf` is called from several threads at once, and more than once for an item.
    void ReadMany(std::size_t count, const std::function<void(std::size_t, std::string&)>& pathOf,
                  bool preferV1, CodePage page, std::vector<Lookup>& lookups);

    // Drops what is known of one file; a tag writer calls it after changing a file, since a
    // rewritten ID3v1 block keeps the size and a coarse clock may keep the time.
    void Forget(const std::string& path);
    void Clear();
    // Ends every folder watch, keeping what was read: a batch of renames is about to change
    // many names, and a watch would have the kernel queue a notification for each of them.
    // The next read watches the folders again and stats their files once.
    void ReleaseWatches();

    std::size_t size() const { return entries_.size(); }
    // How many files Read and ReadMany have opened so far, and how many they have stat'ed.
    std::size_t filesOpened() const { return opened_.load(std::memory_order_relaxed); }
    std::size_t filesStamped() const { return stamped_.load(std::memory_order_relaxed); }

private:
    enum class Known : unsigned char { Unknown, Absent, Present };
    // A folder holding files of the cache, with the watch on it when there is one.
    struct Folder {
        std::string path;       // ends in "/", or empty for the working folder
        int watch = -1;
        FolderId id;            // what the watch is on
        // Changes whenever what the watch said so far stops counting (a new watch, lost
        // notifications, the folder moved); 0 while there is no watch.
        std::uint64_t token = 0;
        std::uint64_t batch = 0;  // the ReadMany call that last checked the folder

        // The watch has ended: nothing it said counts any more.
        void Unwatched()
        {
            watch = -1;
            token = 0;
        }
    };
    struct KindRead {
        Known known = Known::Unknown;
        std::unique_ptr<TagRecord> record;  // only for a tag that is present
        std::size_t undecodable = 0;
    };
    struct Entry {
        Folder* folder = nullptr;
        // The folder's token when the stamp was last taken under its watch, while no change
        // to the file has been reported since; 0 when the file must be stat'ed.
        std::uint64_t trust = 0;
        FileStamp stamp;
        CodePage page = CodePage::Auto;
        // The file's format, once looked up (by the name, or by the content for a name
        // that no format claims); nullptr when none claims it. Looked up again for each
        // new stamp taken before the lookup.
        const TagFormat* format = nullptr;
        bool formatKnown = false;
        // What is known of each kind of tag, by TagKind.
        std::array<KindRead, kTagKindCount> kinds;
        // Which ReadMany call last took this entry, and its place in that call's work.
        std::uint64_t batch = 0;
        std::size_t slot = 0;

        // Another version of the file: nothing read of the old one counts.
        void Restamp(const FileStamp& now, CodePage readIn)
        {
            stamp = now;
            page = readIn;
            kinds = {};
        }
    };
    // What one distinct file needs: its entry (made empty for a path the cache did not
    // know) and the outcome of looking it up.
    struct Work {
        const std::string* path = nullptr;
        Entry* entry = nullptr;
        bool fresh = false;   // the entry was made for this call
        bool drop = false;    // the file cannot be stat'ed or opened: the entry goes
        Lookup lookup;
    };

    // Stats the file (unless its folder's watch vouches for it) and brings its entry up to
    // date, reading only what the entry lacks; touches no other entry, no folder and not the
    // maps, so that distinct files may run at once.
    void Resolve(Work& work, bool preferV1, CodePage page);
    // What the watches reported since the last call, applied to the entries and folders.
    void TakeNotifications();
    // The folder of `path`, made on first sight.
    Folder& FolderOf(const std::string& path);
    // Once per ReadMany call for each folder it meets: checks that the folder's path still
    // leads to the folder watched, and watches it when it is not watched yet.
    void CheckFolder(Folder& folder);
    void Unwatch(Folder& folder);

    std::unordered_map<std::string, Entry> entries_;
    // ReadMany's work lists, kept from one call to the next so that a preview of many
    // files does not allocate (and fault in) them anew each time.
    using Node = std::pair<const std::string, Entry>;
    std::vector<Node*> found_;
    std::vector<Work> works_;
    std::vector<std::size_t> slotOf_;
    std::unordered_map<std::string, Folder> folders_;
    // The folders each watch is on: one folder reached by two paths shares a watch.
    std::unordered_map<int, std::vector<Folder*>> watched_;
    FolderWatch watch_;
    std::uint64_t tokens_ = 0;
    std::atomic<std::size_t> opened_{0};
    std::atomic<std::size_t> stamped_{0};
    std::uint64_t batches_ = 0;
};
