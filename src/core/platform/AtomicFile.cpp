#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/TemporaryFiles.h"
#include "platform/WriteFailure.h"

namespace {

// One copy call moves at most this much, so that a signal is acted on soon.
constexpr std::size_t kCopyChunk = 8 << 20;
// The buffer of a copy the kernel cannot do itself.
constexpr std::size_t kBufferChunk = 1 << 20;

// A name of up to 255 bytes plus our decoration would exceed NAME_MAX; the temporary
// name only has to be unique and recognisable, so a long name is shortened.
constexpr std::size_t kMaxBaseInTempName = 100;

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names, so that replacing it keeps a symbolic link intact.
std::string ResolveTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

constexpr std::string_view kTempMark = ".tq-";
constexpr std::size_t kTempRandom = 6;  // the XXXXXX of mkostemp

// The start of the temporary names made for `baseName`: "." + name (shortened) + ".tq-".
std::string TempPrefix(const std::string& baseName)
{
    return "." + baseName.substr(0, kMaxBaseInTempName) + std::string(kTempMark);
}

// Removes what an interrupted replacement of the same file left behind, so that a kill
// at the wrong moment costs one temporary file until the next write, not forever.
void RemoveStaleTemps(const std::string& folder, const std::string& baseName)
{
    const std::string prefix = TempPrefix(baseName);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat st;
        if (name.size() == prefix.size() + kTempRandom && name.substr(0, prefix.size()) == prefix &&
            IsTemporaryFileName(name) && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            stale.emplace_back(name);
    }
    for (const std::string& name : stale)
        ::unlinkat(fd, name.c_str(), 0);
    ::closedir(dir);
}

// Copies the extended attributes (ACLs among them) of `from` to `to`. False when one
// that exists cannot be copied; a file system without them has nothing to copy.
bool CopyExtendedAttributes(int from, int to)
{
    const ssize_t listSize = ::flistxattr(from, nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(listSize) + 1, '\0');
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got < 0)
        return false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
        const char* name = names.data() + i;
        i += std::char_traits<char>::length(name) + 1;
        const ssize_t valueSize = ::fgetxattr(from, name, nullptr, 0);
        if (valueSize < 0)
            return false;
        std::vector<char> value(static_cast<std::size_t>(valueSize) + 1);
        const ssize_t n = ::fgetxattr(from, name, value.data(), value.size());
        if (n < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(n), 0) != 0)
            return false;
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    // Makes the rename itself durable; a failure here cannot undo it, so it is not reported.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

bool IsTemporaryFileName(std::string_view name)
{
    if (name.size() < 1 + kTempMark.size() + kTempRandom || name[0] != '.')
        return false;
    const std::string_view random = name.substr(name.size() - kTempRandom);
    for (char c : random)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return name.substr(name.size() - kTempRandom - kTempMark.size(), kTempMark.size()) == kTempMark;
}

int FileOps::CreateTemp(const std::string& folder, const std::string& baseName,
                        std::string& tempPath) const
{
    std::string pattern = folder + TempPrefix(baseName) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        tempPath = pattern;
    return fd;
}

std::int64_t FileOps::Write(int fd, const char* data, std::size_t size) const
{
    return ::write(fd, data, size);
}

std::int64_t FileOps::CopyData(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
                               std::size_t size) const
{
    loff_t in = static_cast<loff_t>(fromOffset), out = static_cast<loff_t>(toOffset);
    const ssize_t n = ::copy_file_range(from, &in, to, &out, size, 0);
    // Kernels and file systems that cannot copy between these two files say so at once.
    if (n >= 0 || (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL))
        return n;
    const std::size_t chunk = size < kBufferChunk ? size : kBufferChunk;
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
    const ssize_t got = ::pread(from, buffer.get(), chunk, static_cast<off_t>(fromOffset));
    if (got <= 0)
        return got;
    for (std::size_t put = 0; put < static_cast<std::size_t>(got);) {
        const ssize_t m = ::pwrite(to, buffer.get() + put, static_cast<std::size_t>(got) - put,
                                   static_cast<off_t>(toOffset + put));
        if (m < 0 && errno == EINTR)
            continue;
        if (m <= 0) {
            if (m == 0)
                errno = EIO;
            return -1;
        }
        put += static_cast<std::size_t>(m);
    }
    return got;
}

bool FileOps::FreeSpace(const std::string& folder, std::uint64_t& bytes) const
{
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) != 0)
        return false;
    // The blocks kept for root are free to root only.
    const std::uint64_t blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    bytes = blocks * fs.f_frsize;
    return true;
}

bool FileOps::Sync(int fd) const
{
    return ::fsync(fd) == 0;
}

bool FileOps::Truncate(int fd, std::uint64_t length) const
{
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool FileOps::ChangeOwner(int fd, unsigned uid, unsigned gid) const
{
    return ::fchown(fd, uid, gid) == 0;
}

bool FileOps::Rename(const std::string& from, const std::string& to) const
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

const FileOps& SystemFileOps()
{
    static const FileOps ops;
    return ops;
}

bool WriteAll(const FileOps& ops, int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::int64_t n = ops.Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;  // no progress and no error: nothing more will be taken
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadAt(int fd, std::uint64_t offset, std::size_t size, std::string& out)
{
    out.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
}

AtomicReplacement::AtomicReplacement(const std::string& path, const FileOps& ops)
    : ops_(ops), target_(ResolveTarget(path))
{
    struct stat st;
    if (::stat(target_.c_str(), &st) != 0) {
        NoteWriteErrno(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        NoteWriteFailure(WriteFailure::NotRegular);
        return;
    }
    // A new file cannot take the place of one with other names: they would keep the old
    // contents. The caller reports the failure.
    if (st.st_nlink > 1) {
        NoteWriteFailure(WriteFailure::HardLinks);
        return;
    }
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    RemoveStaleTemps(FolderOf(target_), NameOf(target_));
    // The copy takes about the blocks the file takes now (a new tag is small beside the
    // audio). Refusing at once beats filling the disk to fail near the end, which would
    // leave other programs without space meanwhile.
    const std::uint64_t needed = static_cast<std::uint64_t>(st.st_blocks) * 512;
    std::uint64_t available = 0;
    if (ops_.FreeSpace(FolderOf(target_), available) && available < needed) {
        NoteWriteFailure(WriteFailure::NoRoomForCopy);
        return;
    }
    fd_ = ops_.CreateTemp(FolderOf(target_), NameOf(target_), tempPath_);
    if (fd_ < 0) {
        NoteWriteErrno(errno);
        return;
    }
    cleanupTicket_ = RegisterTemporaryFile(tempPath_);
    ok_ = true;
}

AtomicReplacement::~AtomicReplacement()
{
    Discard();
}

void AtomicReplacement::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tempPath_.c_str());
        ForgetTemporaryFile(cleanupTicket_);
    }
    ok_ = false;
}

bool AtomicReplacement::Fail(int error)
{
    NoteWriteErrno(error);
    ok_ = false;
    return false;
}

bool AtomicReplacement::Fail(WriteFailure failure)
{
    NoteWriteFailure(failure);
    ok_ = false;
    return false;
}

bool AtomicReplacement::Write(std::string_view bytes)
{
    if (!Ok())
        return false;
    if (!WriteAll(ops_, fd_, bytes))
        return Fail(errno);
    length_ += bytes.size();
    return true;
}

bool AtomicReplacement::CopyRange(int sourceFd, std::uint64_t offset, std::uint64_t length)
{
    if (!Ok())
        return false;
    const std::uint64_t stop = offset + length;
    const auto sourceSize = [sourceFd]() -> std::int64_t {
        struct stat st;
        return ::fstat(sourceFd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    };
    if (sourceSize() < static_cast<std::int64_t>(stop))
        return Fail(WriteFailure::Changed);
    // Byte `offset` of the source lands at length_ of the new file.
    const std::uint64_t base = length_;
    std::uint64_t written = base;  // the end of what was copied so far
    for (std::uint64_t at = offset; at < stop;) {
        // The next stretch of data; a file system that cannot tell holes has data all through.
        off_t data = ::lseek(sourceFd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // only a hole is left
            data = static_cast<off_t>(at);
        }
        if (static_cast<std::uint64_t>(data) >= stop)
            break;
        const off_t hole = ::lseek(sourceFd, data, SEEK_HOLE);
        const std::uint64_t end =
            hole < 0 ? stop : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), stop);
        const std::uint64_t to = base + (static_cast<std::uint64_t>(data) - offset);
        if (!CopyStretch(sourceFd, static_cast<std::uint64_t>(data), end, to))
            return false;
        written = to + (end - static_cast<std::uint64_t>(data));
        at = end;
    }
    // A source cut short meanwhile would read as a hole at its end.
    if (sourceSize() < static_cast<std::int64_t>(stop))
        return Fail(WriteFailure::Changed);
    length_ = base + length;
    // A hole at the end is made by the length alone; later writes go after it.
    if (written < length_ && !ops_.Truncate(fd_, length_))
        return Fail(errno);
    if (::lseek(fd_, static_cast<off_t>(length_), SEEK_SET) < 0)
        return Fail(errno);
    return true;
}

bool AtomicReplacement::CopyStretch(int sourceFd, std::uint64_t from, std::uint64_t end, std::uint64_t to)
{
    while (from < end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(end - from, kCopyChunk));
        const std::int64_t n = ops_.CopyData(sourceFd, from, fd_, to, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        if (n == 0)
            return Fail(WriteFailure::Changed);
        from += static_cast<std::uint64_t>(n);
        to += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AtomicReplacement::Commit()
{
    if (!Ok())
        return false;
    // The new file must be the old one in all but its contents: owner, group, extended
    // attributes and ACLs, mode. Owner first: changing it clears set-user-ID bits, which
    // the mode restores. A user who may write the file but not give a file to its owner
    // (or group) gets a failure rather than a file that changed hands.
    const UniqueFd original(::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    bool flushed = false;
    if (!ops_.ChangeOwner(fd_, uid_, gid_))
        NoteWriteFailure(WriteFailure::Owner);
    else if (original.get() < 0)
        NoteWriteErrno(errno);
    else if (!CopyExtendedAttributes(original.get(), fd_))
        NoteWriteFailure(WriteFailure::Attributes);
    else if (::fchmod(fd_, mode_) != 0 || !ops_.Sync(fd_))
        NoteWriteErrno(errno);
    else
        flushed = true;
    const bool closed = ::close(fd_) == 0;
    if (flushed && !closed)
        NoteWriteErrno(errno);
    fd_ = -1;
    if (!flushed || !closed) {
        ::unlink(tempPath_.c_str());
        ForgetTemporaryFile(cleanupTicket_);
        ok_ = false;
        return false;
    }
    if (!ops_.Rename(tempPath_, target_)) {
        NoteWriteErrno(errno);
        ::unlink(tempPath_.c_str());
        ForgetTemporaryFile(cleanupTicket_);
        ok_ = false;
        return false;
    }
    // Only now: a signal in between removes a name that no longer exists, while one just
    // before the rename still removes the temporary file.
    ForgetTemporaryFile(cleanupTicket_);
    ok_ = false;  // the temporary file is now the target; nothing is left to discard
    SyncFolder(FolderOf(target_));
    return true;
}
