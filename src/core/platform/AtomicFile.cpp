#include "platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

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

int FileOps::CreateTemp(const std::string& folder, const std::string& baseName,
                        std::string& tempPath) const
{
    std::string pattern = folder + "." + baseName.substr(0, kMaxBaseInTempName) + ".tq-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        tempPath = pattern;
    return fd;
}

std::int64_t FileOps::Write(int fd, const char* data, std::size_t size) const
{
    return ::write(fd, data, size);
}

bool FileOps::Sync(int fd) const
{
    return ::fsync(fd) == 0;
}

bool FileOps::Truncate(int fd, std::uint64_t length) const
{
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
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
    if (::stat(target_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    fd_ = ops_.CreateTemp(FolderOf(target_), NameOf(target_), tempPath_);
    ok_ = fd_ >= 0;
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
    }
    ok_ = false;
}

bool AtomicReplacement::Write(std::string_view bytes)
{
    if (!Ok())
        return false;
    ok_ = WriteAll(ops_, fd_, bytes);
    return ok_;
}

bool AtomicReplacement::CopyRange(int sourceFd, std::uint64_t offset, std::uint64_t length)
{
    if (!Ok())
        return false;
    if (!buffer_)
        buffer_ = std::make_unique<char[]>(kCopyChunk);
    while (length > 0) {
        const std::size_t want = length < kCopyChunk ? static_cast<std::size_t>(length) : kCopyChunk;
        const ssize_t n = ::pread(sourceFd, buffer_.get(), want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !WriteAll(ops_, fd_, std::string_view(buffer_.get(), static_cast<std::size_t>(n)))) {
            ok_ = false;
            return false;
        }
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AtomicReplacement::Commit()
{
    if (!Ok())
        return false;
    // Owner first: changing the owner clears set-user-ID bits, which the mode restores.
    // Only root may give the file away, so a failed fchown is not an error.
    [[maybe_unused]] const int chownResult = ::fchown(fd_, uid_, gid_);
    const bool flushed = ::fchmod(fd_, mode_) == 0 && ops_.Sync(fd_);
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed) {
        ::unlink(tempPath_.c_str());
        ok_ = false;
        return false;
    }
    if (!ops_.Rename(tempPath_, target_)) {
        ::unlink(tempPath_.c_str());
        ok_ = false;
        return false;
    }
    ok_ = false;  // the temporary file is now the target; nothing is left to discard
    SyncFolder(FolderOf(target_));
    return true;
}
