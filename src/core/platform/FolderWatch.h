#pragma once
// The kernel's change notifications (inotify) for the entries of a few folders, so that
// what was read from many files can be trusted until one of them changes, without a stat
// per file. A watch sees what passes through a name in the folder: a write, a truncation,
// a new time stamp or owner, a file made, removed or renamed over. It does not see a write
// through a memory mapping, nor one through another hard link of the file in another
// folder; whoever trusts it keeps to files with a single link.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Which folder a path leads to: the device and inode of the folder itself.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// The folder the path `folder` leads to now (following symbolic links); false when it leads
// to nothing or to something that is not a folder. An empty path is the working folder.
bool IdentifyFolder(const std::string& folder, FolderId& id);

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder the path `folder` leads to now, whose identity `id` gets, and
    // returns the watch's number; the same folder reached by two paths gives one number.
    // -1 when the folder cannot be watched so that no change is missed: the path leads to
    // no folder, the folder is not on a local disk file system, or the kernel has no
    // notifications or no watch left.
    int Add(const std::string& folder, FolderId& id);
    // Ends a watch; what it saw but was not drained yet is still reported, followed by
    // WatchEnded.
    void Remove(int watch);

    // How many folders one user of the watch should keep watched at most: watches are a
    // per-user budget of the system (fs.inotify.max_user_watches) that file managers and
    // editors draw on too, so one program takes an eighth of it and never over 1,024.
    static std::size_t Budget();

    enum class Event {
        EntryChanged,   // `name` in the watched folder was written, made, removed or renamed
        FolderMoved,    // the folder itself was renamed: its path may lead elsewhere now
        WatchEnded,     // the kernel ended the watch (the folder is gone, or Remove asked)
        Lost,           // notifications were lost: anything may have changed (watch is -1)
    };
    // Reports every notification that waits, without waiting for more.
    void Drain(const std::function<void(Event, int watch, std::string_view name)>& visit);

private:
    int fd_ = -1;
    bool failed_ = false;  // the kernel refused a notification channel; not asked again
};
