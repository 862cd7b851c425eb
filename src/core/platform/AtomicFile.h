#pragma once
// Replacing a file's contents without ever leaving a half-written file: the new contents
// go to a temporary file beside the old one, which is flushed, given the old file's
// permissions and renamed over it. The system calls involved go through FileOps, so that
// tests can make any one of them fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WriteFailure.h"

class FileOps {
public:
    virtual ~FileOps() = default;
    // Creates a new, empty file in `folder` (ending in "/") with a name derived from
    // `baseName`, open for writing. Returns its descriptor and sets tempPath, or -1.
    virtual int CreateTemp(const std::string& folder, const std::string& baseName,
                           std::string& tempPath) const;
    // write(2): the number of bytes written, or -1.
    virtual std::int64_t Write(int fd, const char* data, std::size_t size) const;
    // Copies up to `size` bytes of `from` at fromOffset to `to` at toOffset, leaving both
    // descriptors' positions alone: inside the kernel where it can (copy_file_range(2),
    // which also shares the blocks on file systems that can), else through a buffer. The
    // number of bytes copied, 0 at the end of `from`, or -1.
    virtual std::int64_t CopyData(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
                                  std::size_t size) const;
    // The bytes this process may still write on the file system of `folder` (statvfs(3));
    // false when that cannot be told.
    virtual bool FreeSpace(const std::string& folder, std::uint64_t& bytes) const;
    virtual bool Sync(int fd) const;
    virtual bool Truncate(int fd, std::uint64_t length) const;
    virtual bool Rename(const std::string& from, const std::string& to) const;
    // fchown(2).
    virtual bool ChangeOwner(int fd, unsigned uid, unsigned gid) const;
};

// Whether `name` has the form of the temporary files CreateTemp makes
// (".name.tq-XXXXXX"): what an interrupted replacement leaves behind.
bool IsTemporaryFileName(std::string_view name);

// The real system calls.
const FileOps& SystemFileOps();

// Closes a descriptor when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Writes all bytes at the descriptor's position, retrying short writes.
bool WriteAll(const FileOps& ops, int fd, std::string_view bytes);

// Reads up to `size` bytes at `offset`; fewer only at the end of the file. False on error.
bool ReadAt(int fd, std::uint64_t offset, std::size_t size, std::string& out);

// One replacement of a file. The temporary file is created by the constructor; if the
// object is destroyed before Commit succeeds, the temporary file is removed and the
// original stays as it was.
class AtomicReplacement {
public:
    // `path` names an existing regular file; a symbolic link is followed, so that the
    // file it points to is replaced and the link stays a link. Temporary files that an
    // interrupted replacement of the same file left are removed first. A file with other
    // hard links is refused (Ok() false): the new file would split it from them. So is a
    // file whose copy would not fit in the free space of its file system (the space its
    // blocks take now, holes not counted), before anything is written. The temporary file
    // is removed if the process is ended by SIGTERM, SIGINT or SIGHUP or exits while it
    // exists (TemporaryFiles.h).
    explicit AtomicReplacement(const std::string& path, const FileOps& ops = SystemFileOps());
    ~AtomicReplacement();
    AtomicReplacement(const AtomicReplacement&) = delete;
    AtomicReplacement& operator=(const AtomicReplacement&) = delete;

    // False when the temporary file could not be created or an earlier step failed.
    bool Ok() const { return fd_ >= 0 && ok_; }
    bool Write(std::string_view bytes);
    // Appends `length` bytes of sourceFd from `offset`; fails if the source ends early.
    // Only the stretches that hold data are copied (SEEK_DATA, SEEK_HOLE), so a hole of a
    // sparse file stays a hole in the new one.
    bool CopyRange(int sourceFd, std::uint64_t offset, std::uint64_t length);
    // The temporary file's descriptor, open for reading and writing, for a writer that
    // edits a whole copy where it lies (TagLib's savers move data inside the file they
    // are given); -1 when the replacement failed. What the file holds at Commit is what
    // replaces the original.
    int TemporaryDescriptor() const { return Ok() ? fd_ : -1; }
    // Flushes the new file, gives it the original's owner, group, extended attributes
    // and mode, and renames it over the original. True when the original now holds the
    // new contents; false (original untouched) also when the owner, group or an
    // attribute cannot be kept, as for a user who may write the file but does not own it.
    bool Commit();

    // The reasons for failures are noted as WriteFailure (platform/WriteFailure.h).

private:
    void Discard();
    bool Fail(int error);
    bool Fail(WriteFailure failure);
    bool CopyStretch(int sourceFd, std::uint64_t from, std::uint64_t end, std::uint64_t to);

    const FileOps& ops_;
    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
    bool ok_ = false;
    unsigned mode_ = 0;
    unsigned uid_ = 0;
    unsigned gid_ = 0;
    std::uint64_t length_ = 0;  // bytes of the new file so far
    int cleanupTicket_ = -1;    // its entry among the files removed at a fatal signal
};
