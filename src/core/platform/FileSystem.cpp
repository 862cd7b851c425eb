#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

int ErrnoOf(int rc)
{
    return rc == 0 ? 0 : errno;
}

// glibc has had a renameat2 wrapper since 2.28; older ones only have the system call.
int CallRenameat2(int fd, const char* from, const char* to)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ErrnoOf(renameat2(fd, from, fd, to, RENAME_NOREPLACE));
#elif defined(SYS_renameat2)
    return ErrnoOf(static_cast<int>(syscall(SYS_renameat2, fd, from, fd, to, RENAME_NOREPLACE)));
#else
    (void)fd;
    (void)from;
    (void)to;
    return ENOSYS;
#endif
}

// Errors of link() that say the file system (or its policy) gives no hard links here.
bool LinksUnsupported(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

int LinkThenUnlink(int fd, const char* from, const char* to, RenameCalls& calls)
{
    // link() fails with EEXIST when `to` exists, which is the whole point: no window in
    // which an existing file could be replaced.
    if (int err = calls.Link(fd, from, to))
        return err;
    if (int err = calls.Unlink(fd, from)) {
        // Both names now lead to the file; take the new one back so that a failure
        // leaves the folder as it was.
        calls.Unlink(fd, to);
        return err;
    }
    return 0;
}

// Whether the entry `name` of the open folder is listed, following a symbolic link.
bool IsListedEntry(int dirFd, const char* name, unsigned char type)
{
    if (type == DT_DIR)
        return false;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return true;
    struct stat st;
    if (fstatat(dirFd, name, &st, 0) == 0)
        return !S_ISDIR(st.st_mode);
    // The target cannot be reached: a dangling link counts as a file, an entry that
    // vanished since readdir does not count at all.
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

int RenameCalls::RenameNoReplace(int folderFd, const char* from, const char* to)
{
    return CallRenameat2(folderFd, from, to);
}

int RenameCalls::Rename(int folderFd, const char* from, const char* to)
{
    return ErrnoOf(renameat(folderFd, from, folderFd, to));
}

int RenameCalls::Link(int folderFd, const char* from, const char* to)
{
    return ErrnoOf(linkat(folderFd, from, folderFd, to, 0));
}

int RenameCalls::Unlink(int folderFd, const char* name)
{
    return ErrnoOf(unlinkat(folderFd, name, 0));
}

int RenameCalls::SyncFolder(int folderFd)
{
    return ErrnoOf(fsync(folderFd));
}

int RenameCalls::StatEntry(int folderFd, const char* name, bool& isFolder)
{
    struct stat st;
    if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    isFolder = S_ISDIR(st.st_mode);
    return 0;
}

RenameCalls& SystemRenameCalls()
{
    static RenameCalls calls;
    return calls;
}

bool IsValidFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

FolderRenamer::~FolderRenamer()
{
    if (fd_ >= 0)
        close(fd_);
}

FolderIdentity IdentityOfFolder(const std::string& folder)
{
    struct stat st;
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

int FolderRenamer::OpenFolder(const std::string& folder, FolderIdentity listed)
{
    if (folder == folder_ && listed == listed_) {
        if (fd_ >= 0)
            return 0;
        if (openError_ != 0)
            return openError_;
    }
    if (fd_ >= 0) {
        if (renamedHere_)
            calls_.SyncFolder(fd_);  // its renames are over: see SyncRenamedFolders
        close(fd_);
    }
    folder_ = folder;
    listed_ = listed;
    noFlag_ = false;
    noLinks_ = false;
    renamedHere_ = false;
    untilFolderCheck_ = 0;
    const char* path = folder.empty() ? "." : folder.c_str();
    // Opened for reading so that it can be flushed; a folder the user may write but not
    // read is still renamed in, unflushed.
    fd_ = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 && errno == EACCES)
        fd_ = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    openError_ = fd_ < 0 ? errno : 0;
    if (fd_ >= 0 && listed.known()) {
        // The descriptor is checked, not the path: what it names can no longer change.
        struct stat st;
        if (fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != listed.device ||
            static_cast<std::uint64_t>(st.st_ino) != listed.inode) {
            close(fd_);
            fd_ = -1;
            openError_ = kFolderNotListed;
        }
    }
    return openError_;
}

void FolderRenamer::SyncRenamedFolders()
{
    if (fd_ >= 0 && renamedHere_)
        calls_.SyncFolder(fd_);
    renamedHere_ = false;
}

int FolderRenamer::Renamed(int err)
{
    renamedHere_ = renamedHere_ || err == 0;
    return err;
}

int FolderRenamer::Rename(const std::string& folder, const std::string& from,
                          const std::string& to)
{
    return Rename(folder, FolderIdentity{}, from, to);
}

int FolderRenamer::Rename(const std::string& folder, FolderIdentity listed,
                          const std::string& from, const std::string& to)
{
    if (!IsValidFileName(from) || !IsValidFileName(to))
        return EINVAL;
    if (int err = OpenFolder(folder, listed))
        return err;
    const char* f = from.c_str();
    const char* t = to.c_str();
    // A row lists a file; if a folder has taken its name since, it is not ours to rename.
    // A folder whose link count is 2 has no sub-folder at all (ext4, tmpfs, XFS and FAT
    // count "." and each sub-folder's ".."): one fstat of the open folder, repeated every
    // 64 renames, then stands in for a lookup of every name, which would cost as much as
    // half of the rename itself. Other counts (btrfs gives 1) need the lookup.
    if (--untilFolderCheck_ <= 0) {
        struct stat folder;
        noSubfolders_ = fstat(fd_, &folder) == 0 && folder.st_nlink == 2;
        untilFolderCheck_ = 64;
    }
    if (!noSubfolders_) {
        struct stat st;
        if (fstatat(fd_, f, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (S_ISDIR(st.st_mode))
            return EISDIR;
    }

    int err = 0;
    if (!noFlag_) {
        err = calls_.RenameNoReplace(fd_, f, t);
        if (err != EINVAL && err != ENOSYS)
            return Renamed(err);
        noFlag_ = true;  // the folder's file system will not know the flag next time either
    }
    if (!noLinks_) {
        err = LinkThenUnlink(fd_, f, t, calls_);
        if (!LinksUnsupported(err))
            return Renamed(err);
        noLinks_ = true;
    }
    return Renamed(CheckThenRename(fd_, f, t));
}

PathKind FolderRenamer::KindOfEntry(const std::string& folder, FolderIdentity listed,
                                    const std::string& name)
{
    if (!IsValidFileName(name) || OpenFolder(folder, listed) != 0)
        return PathKind::Missing;
    bool isFolder = false;
    if (calls_.StatEntry(fd_, name.c_str(), isFolder) != 0)
        return PathKind::Missing;
    return isFolder ? PathKind::Folder : PathKind::File;
}

int FolderRenamer::CheckThenRename(int fd, const char* from, const char* to)
{
    // The last resort, for file systems with neither RENAME_NOREPLACE nor hard links (CIFS
    // without Unix extensions, some FUSE file systems): look for the target immediately
    // before a plain rename. A race remains: a file that another process creates under the
    // new name between the check and the rename is replaced. Nothing closes that window
    // without help from the file system; it is as small as two system calls can make it.
    struct stat st;
    if (fstatat(fd, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return calls_.Rename(fd, from, to);
}

PathKind KindOfPath(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
    if (lstat(path.c_str(), &st) == 0)
        return PathKind::File;
    return PathKind::Missing;
}

std::string ExecutableFolder()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink truncates silently: a result that fills the buffer may be cut short.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const auto slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return {};
    buffer.resize(slash + 1);
    return buffer;
}

bool ReadFirstLine(const std::string& path, std::string& line)
{
    line.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (failed)
        line.clear();
    return !failed;
}

bool WriteSingleLine(const std::string& path, const std::string& line)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    ok = std::fwrite("\r\n", 1, 2, f) == 2 && ok;
    return std::fclose(f) == 0 && ok;
}

bool IsLocalDiskFileSystem(unsigned long type)
{
    switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x794C7630:  // overlayfs
    case 0x858458F6:  // ramfs
        return true;
    default:
        return false;
    }
}

bool ListFolderEntries(const std::string& folder, const FolderEntryVisitor& entry,
                       FolderListingInfo& info, const std::function<void()>& tick)
{
    std::vector<std::uint64_t>* const inodes = info.inodes;
    info = FolderListingInfo{};
    info.inodes = inodes;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    const int fd = dirfd(dir);
    struct stat self;
    if (fstat(fd, &self) == 0)
        info.folder = {static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)};
    struct statfs fs;
    if (fstatfs(fd, &fs) == 0) {
        if (fs.f_namelen > 0)
            info.nameMax = static_cast<long>(fs.f_namelen);
        // A tick is at most 10 ms (HZ 100); five ticks leave room for the coarse clock.
        if (IsLocalDiskFileSystem(static_cast<unsigned long>(fs.f_type)))
            info.timeGranularityNs = 50'000'000;
    }
    unsigned read = 0;
    while (const dirent* e = readdir(dir)) {
        if (tick && (++read & 0xFFFF) == 0)
            tick();
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        const bool listed = !isFolder && IsListedEntry(fd, name, e->d_type);
        if (inodes)
            inodes->push_back(static_cast<std::uint64_t>(e->d_ino));
        entry(name, isFolder, listed);
    }
    closedir(dir);
    return true;
}

bool IsFolderEntry(const std::string& folder, const std::string& name)
{
    struct stat st;
    return fstatat(AT_FDCWD, (folder + name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}
