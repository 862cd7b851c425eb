#pragma once
// Remembers the tags read from each file, keyed by path and checked against the file's
// size, modification time and inode and the code page the legacy texts were read in, so
// that previewing the MP3 rule again over unchanged files only stats them.
#include "platform/InputFile.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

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

    // Drops what is known of one file; a tag writer calls it after changing a file, since a
    // rewritten ID3v1 block keeps the size and a coarse clock may keep the time.
    void Forget(const std::string& path);
    void Clear();

    std::size_t size() const { return entries_.size(); }
    // How many files Read has opened so far.
    std::size_t filesOpened() const { return opened_; }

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
    };

    std::unordered_map<std::string, Entry> entries_;
    std::size_t opened_ = 0;
};
