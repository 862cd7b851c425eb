/*
 * Turns inotify notifications into events about watched folders. Add creates one non-blocking
 * channel on first use and shares it with every watch, refusing folders not on a local disk file
 * system. Remove ends a watch, and Drain reads every queued notification and maps each to an
 * Event. Once the kernel refuses the channel, failed_ makes every later Add return -1 without
 * asking again.
 */
#include "platform/FolderWatch.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Everything that can change what a read of an entry gives, or where the folder's path
// leads.
constexpr std::uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;

const char* PathOrHere(const std::string& folder)
{
    return folder.empty() ? "." : folder.c_str();
}

}  // namespace

bool IdentifyFolder(const std::string& folder, FolderId& id)
{
    struct stat st {};
    if (::stat(PathOrHere(folder), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

FolderWatch::~FolderWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int FolderWatch::Add(const std::string& folder, FolderId& id)
{
    if (fd_ < 0) {
        if (failed_)
            return -1;
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            failed_ = true;
            return -1;
        }
    }
    // The folder is opened first and the watch put on the very folder that was opened
    // (through its /proc link), so that the identity reported is the watched folder's even
    // when the path is pointed elsewhere meanwhile.
    const int dir = ::open(PathOrHere(folder), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    struct stat st {};
    struct statfs fs {};
    int watch = -1;
    // A failed fstat or fstatfs, or a file system outside IsLocalDiskFileSystem, leaves watch at
    // -1, since changes there could bypass this kernel's notifications.
    if (::fstat(dir, &st) == 0 && ::fstatfs(dir, &fs) == 0 &&
        IsLocalDiskFileSystem(static_cast<unsigned long>(fs.f_type))) {
        char link[48];
        // The prefix and any int descriptor fit well within 48 bytes.
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
        watch = ::inotify_add_watch(fd_, link, kWatchMask);
    }
    ::close(dir);
    if (watch < 0)
        return -1;
    // id is written only when a watch exists, so a failure leaves the caller's id untouched.
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return watch;
}

std::size_t FolderWatch::Budget()
{
    // Computed once per process. With the default 8192, 8192 / 8 gives 1024; a limit of 4096 gives
    // 512; anything above 8192 is capped at 1024.
    static const std::size_t budget = [] {
        long long limit = 8192;  // the kernel's default before it grew with the memory
        if (std::FILE* f = std::fopen("/proc/sys/fs/inotify/max_user_watches", "r")) {
            long long read = 0;
            if (std::fscanf(f, "%lld", &read) == 1 && read > 0)
                limit = read;
            std::fclose(f);
        }
        return static_cast<std::size_t>(std::min<long long>(limit / 8, 1024));
    }();
    return budget;
}

void FolderWatch::Remove(int watch)
{
    if (fd_ >= 0 && watch >= 0)
        ::inotify_rm_watch(fd_, watch);
}

void FolderWatch::Drain(const std::function<void(Event, int, std::string_view)>& visit)
{
    if (fd_ < 0)
        return;
    // Aligned so records read from the kernel line up with inotify_event.
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;  // EAGAIN: nothing more waits
        // Each record is a header followed by event.len bytes of NUL-padded name; the header is
        // copied out before use, and the loop stops once no whole header is left.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            // Checked first: an overflow carries watch -1 and no name.
            if (event.mask & IN_Q_OVERFLOW) {
                visit(Event::Lost, -1, {});
                continue;
            }
            if (event.mask & IN_IGNORED) {
                visit(Event::WatchEnded, event.wd, {});
                continue;
            }
            if (event.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT)) {
                visit(Event::FolderMoved, event.wd, {});
                continue;
            }
            // Notifications without a name are dropped; strnlen trims the NUL padding from the
            // name.
            if (event.len > 0)
                visit(Event::EntryChanged, event.wd, std::string_view(name, ::strnlen(name, event.len)));
        }
    }
}
