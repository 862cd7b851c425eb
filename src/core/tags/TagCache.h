#pragma once
// Remembers the tags read from each file, keyed by path and checked against the file's
// size, modification time and inode and the code page the legacy texts were read in, so
// that previewing the MP3 rule again over unchanged files only stats them.
#include "platform/InputFile.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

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

    // The tags of the file at `path` in the given order: the first tag found fills
    // `record`. Reads from the file only what the cache lacks for it, and only the second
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
    void ReadMany(std::size_t count, const std::function<void(std::size_t, std::string&)>& pathOf,
                  bool preferV1, CodePage page, std::vector<Lookup>& lookups);

    // Drops what is known of one file; a tag writer calls it after changing a file, since a
    // rewritten ID3v1 block keeps the size and a coarse clock may keep the time.
    void Forget(const std::string& path);
    void Clear();

    std::size_t size() const { return entries_.size(); }
    // How many files Read and ReadMany have opened so far.
    std::size_t filesOpened() const { return opened_.load(std::memory_order_relaxed); }

private:
    enum class Known : unsigned char { Unknown, Absent, Present };
    struct Entry {
        FileStamp stamp;
        CodePage page = CodePage::Auto;
        Known v1 = Known::Unknown;
        Known v2 = Known::Unknown;
        std::unique_ptr<TagRecord> v1Record;  // only for a tag that is present
        std::unique_ptr<TagRecord> v2Record;
        std::size_t v1Undecodable = 0;
        std::size_t v2Undecodable = 0;
        // Which ReadMany call last took this entry, and its place in that call's work.
        std::uint64_t batch = 0;
        std::size_t slot = 0;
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

    // Stats the file and brings its entry up to date, reading only what the entry lacks;
    // touches no other entry and not the map, so that distinct files may run at once.
    void Resolve(Work& work, bool preferV1, CodePage page);

    std::unordered_map<std::string, Entry> entries_;
    std::atomic<std::size_t> opened_{0};
    std::uint64_t batches_ = 0;
};
