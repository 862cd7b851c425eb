/*
 * Thin wrappers over POSIX and Linux calls by path or descriptor. Reads use pread at explicit
 * offsets, so a descriptor shared with other code keeps its position. ReadFileHead and
 * ReadFileTail open their own descriptor through UniqueFd, which closes it on every return.
 * ReadWholeOpenFile reads straight into a text presized from fstat. ListEntryInodes parses
 * getdents64 blocks on a descriptor reopened from the folder.
 */
#include "platform/FileCalls.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/LargeTables.h"

bool MakeFolderPath(const std::string& folder, unsigned mode)
{
    // Each prefix that ends before a slash is made in turn. The search starts at index 1, so the
    // leading slash of an absolute path gives no empty level. EEXIST is accepted because a level
    // may already be there.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (mkdir(level.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
    }
    // The stat checks what the whole path is in the end, including a level that mkdir skipped with
    // EEXIST because a file held the name.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

void SyncFolderPath(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::vector<std::string> FolderEntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    // readdir returns null both at the end and on an error, so a listing cut short is returned as
    // it stands.
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

int OpenForReading(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int OpenForAppending(const std::string& path)
{
    return open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
}

int CreateForAppending(const std::string& path, unsigned mode)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, static_cast<mode_t>(mode));
}

int CreateUnnamedFile(const std::string& folder, unsigned mode)
{
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
}

bool NameUnnamedFile(int fd, const std::string& path)
{
    // Links the open file through its /proc/self/fd entry, which AT_SYMLINK_FOLLOW resolves to the
    // file itself rather than to the link.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool LinkFile(const std::string& from, const std::string& to)
{
    return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0;
}

bool RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

void CloseFile(int fd)
{
    if (fd >= 0)
        close(fd);
}

void LockFile(int fd)
{
    // Only EINTR is retried; any other failure returns with no lock held.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool TryLockFile(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

std::int64_t FileSize(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool ReadFileHead(const std::string& path, std::size_t size, std::string& out)
{
    out.clear();
    const UniqueFd fd(OpenForReading(path));
    if (fd.get() < 0)
        return false;
    // A failed read still returns true with an empty out: false means only that the file could not
    // be opened.
    if (!ReadAt(fd.get(), 0, size, out))
        out.clear();
    return true;
}

bool ReadFileTail(const std::string& path, std::size_t size, std::string& out, bool& fromStart)
{
    out.clear();
    fromStart = true;
    const UniqueFd fd(OpenForReading(path));
    if (fd.get() < 0)
        return false;
    const std::int64_t length = FileSize(fd.get());
    if (length < 0)
        return true;
    // For example, length 10,000 and size 4,096 give start 5,904 and fromStart false; length 100
    // gives start 0 and the whole file.
    const auto start = length > static_cast<std::int64_t>(size) ? length - static_cast<std::int64_t>(size) : 0;
    fromStart = start == 0;
    if (!ReadAt(fd.get(), static_cast<std::uint64_t>(start), static_cast<std::size_t>(length - start), out))
        out.clear();
    return true;
}

bool ReadWholeOpenFile(int fd, std::string& out, std::size_t extraRoom)
{
    out.clear();
    // The size the file has now is read straight into the text, which then never moves as
    // it grows (a journal of a large batch is megabytes); what the file gained meanwhile
    // is appended after.
    struct stat st{};
    std::uint64_t at = 0;
    // Only a regular file with a known nonzero size is presized; a pipe or an empty file is read
    // entirely through the buffer.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        ReserveLarge(out, static_cast<std::size_t>(st.st_size) + extraRoom);
        out.resize(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        // Into the text while it has room, then through the buffer.
        char* into = at < out.size() ? out.data() + at : buffer;
        const std::size_t room = at < out.size() ? out.size() - at : sizeof buffer;
        const ssize_t n = pread(fd, into, room, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        // Bytes in the buffer lie past the text's end, so the text is cut to at and the piece is
        // appended. After that, at equals the size, so later reads go through the buffer too. For
        // example, a file that was 100 bytes at fstat and has grown to 150 gives 100 bytes
        // straight into the text, then 50 appended.
        if (into == buffer) {
            out.resize(static_cast<std::size_t>(at));
            out.append(buffer, static_cast<std::size_t>(n));
        }
        at += static_cast<std::uint64_t>(n);
    }
    // Cuts the text when the file shrank after fstat: sized 100 with 80 read leaves 80.
    out.resize(static_cast<std::size_t>(at));
    return true;
}

bool ReadOpenFileInPieces(int fd, std::span<char> buffer, const std::function<void(std::string_view)>& piece)
{
    std::uint64_t at = 0;
    for (;;) {
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // The view points into the buffer, so piece must copy anything it keeps before the next
        // pread overwrites it.
        piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        at += static_cast<std::uint64_t>(n);
    }
}

void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t size)
{
    // SYNC_FILE_RANGE_WRITE only starts writeback of the dirty pages, and the result is ignored.
    sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(size), SYNC_FILE_RANGE_WRITE);
}

void SyncFileData(int fd)
{
    fdatasync(fd);
}

long ProcessId()
{
    return static_cast<long>(getpid());
}

int OpenFolderForLookups(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool IdentityOfOpenFile(int fd, std::uint64_t& device, std::uint64_t& inode)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return false;
    device = static_cast<std::uint64_t>(st.st_dev);
    inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool IdentityOfEntry(int folderFd, const std::string& name, std::uint64_t& device, std::uint64_t& inode)
{
    struct stat st;
    if (folderFd < 0 || fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    device = static_cast<std::uint64_t>(st.st_dev);
    inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool ListEntryInodes(int folderFd, const std::function<bool(const char* name, std::uint64_t inode)>& entry)
{
    // A descriptor of its own, read from the start, and blocks of 256 KiB: a folder of
    // 100,000 names in a few dozen calls rather than hundreds of 32 KiB ones.
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr std::size_t kBlock = 256 * 1024;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    bool whole = true;
    for (;;) {
        const ssize_t n = getdents64(fd, block.get(), kBlock);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero marks the end of the listing; an error ends it with whole false.
            whole = n == 0;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            // Records have variable length, and d_reclen steps to the next one within the n bytes
            // filled.
            const auto* e = reinterpret_cast<const dirent64*>(block.get() + at);
            at += e->d_reclen;
            // A false from entry stops the listing early and still counts as success.
            if (!entry(e->d_name, static_cast<std::uint64_t>(e->d_ino))) {
                close(fd);
                return true;
            }
        }
    }
    close(fd);
    return whole;
}
