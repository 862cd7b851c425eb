#pragma once
// A file opened for reading by position, and the identity stamp the tag cache keys on.
#include <cstddef>
#include <cstdint>
#include <string>

// What identifies one version of a file's content without reading it.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;   // modification time, nanoseconds since the epoch
    std::uint64_t inode = 0;    // changes when a file is replaced by renaming a new one over it

    bool operator==(const FileStamp&) const = default;
};

// Stamps the file at `path` (following symbolic links); false when it cannot be stat'ed
// or is not a regular file. With `plain`, it gets whether the path names the file itself
// (not a symbolic link to it) and the file has no other hard link.
bool StampFile(const std::string& path, FileStamp& stamp, bool* plain = nullptr);

// Read-only file handle; reads take an offset and never move a shared position.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file for reading; false (and closed) on failure.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The descriptor, for readers that take one (-1 when closed); it stays the file's.
    int descriptor() const { return fd_; }

    // Size and stamp as of open().
    std::uint64_t size() const { return stamp_.size; }
    const FileStamp& stamp() const { return stamp_; }
    // Whether the path opened named the file itself, not a symbolic link to it, and the
    // file had no other hard link when it was opened.
    bool plain() const { return plain_; }

    // Reads up to n bytes at offset into out (resized to what was read: fewer at the end
    // of the file or on a read error). Returns out.size().
    std::size_t readAt(std::uint64_t offset, std::size_t n, std::string& out) const;

private:
    int fd_ = -1;
    FileStamp stamp_;
    bool plain_ = false;
};
