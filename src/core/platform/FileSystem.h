#pragma once
// The few operating-system calls the program makes on folders and files, kept in one
// place. Paths are raw byte strings, passed to the system unchanged.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The system calls a rename is built from, each naming entries relative to an open folder.
// Each returns 0 on success or the errno value of the failure. Renames reach the disk only
// through this interface, so a test can simulate what a real folder will not give it (the
// tests run as root, which ignores a read-only folder, and every local file system here
// accepts RENAME_NOREPLACE).
class RenameCalls {
public:
    virtual ~RenameCalls() = default;
    // renameat2(RENAME_NOREPLACE): EEXIST when `to` exists; EINVAL or ENOSYS when the
    // kernel or the file system does not know the flag.
    virtual int RenameNoReplace(int folderFd, const char* from, const char* to);
    // Plain renameat(2), which replaces an existing target.
    virtual int Rename(int folderFd, const char* from, const char* to);
    // A hard link, not following a symbolic link at `from`.
    virtual int Link(int folderFd, const char* from, const char* to);
    virtual int Unlink(int folderFd, const char* name);
    // fsync(2) of the open folder: its renames reach the disk.
    virtual int SyncFolder(int folderFd);
    // fstatat(2) of an entry, not following a symbolic link: whether it is a folder.
    virtual int StatEntry(int folderFd, const char* name, bool& isFolder);
};

// The real system calls.
RenameCalls& SystemRenameCalls();

// A name an entry of a folder may be given: not empty, not "." or "..", no "/" and no NUL
// byte (which would end the name early in the system call), so that a rename always stays
// inside its folder.
bool IsValidFileName(std::string_view name);

// Which folder a path led to when the rows were listed: device and inode of the folder
// itself. 0/0 when unknown (rows a caller appended without looking at the disk).
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known() const { return device != 0 || inode != 0; }
    bool operator==(const FolderIdentity&) const = default;
};

// Device and inode of a file; 0/0 when the file could not be stat'ed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
    bool known() const { return device != 0 || inode != 0; }
};

// The folder that `folder` (a path, "" for the working folder) names now, following links
// as the user's path does; unknown when it cannot be stat'ed.
FolderIdentity IdentityOfFolder(const std::string& folder);

enum class PathKind { Missing, File, Folder };

// What FolderRenamer returns, in place of an errno value, when the path of a folder now
// leads to another folder than the one its rows were listed from (the folder was replaced,
// or a link put in its place). Negative, so it is never an errno value.
constexpr int kFolderNotListed = -1;

// Renames entries of a folder, keeping the folder open from one call to the next while the
// rows share it: every call then looks up one name instead of a whole path, and a rename
// can never leave the folder it was asked for.
class FolderRenamer {
public:
    explicit FolderRenamer(RenameCalls& calls) : calls_(calls) {}
    ~FolderRenamer();
    FolderRenamer(const FolderRenamer&) = delete;
    FolderRenamer& operator=(const FolderRenamer&) = delete;

    // Renames the entry `from` of `folder` to `to`, never replacing an existing `to`, even
    // when another process creates it meanwhile. Where the file system refuses
    // RENAME_NOREPLACE, a hard link to the new name followed by removing the old one does
    // the same job; where it has no hard links either, the target is checked immediately
    // before a plain rename (see CheckThenRename for the race that leaves). What the folder's
    // file system refused once is not tried again while the folder stays open. An entry that
    // is a folder is refused (EISDIR), so are names that IsValidFileName rejects (EINVAL).
    // A case-only change on a case-insensitive file system fails with EEXIST here: the
    // target is the file itself, and a plain rename would do nothing there; the rename
    // plan takes such a change through a temporary name. Returns 0 or an errno value.
    int Rename(const std::string& folder, const std::string& from, const std::string& to);
    // The same in the folder that `listed` identifies: when `folder` leads elsewhere now
    // (replaced, or a link in its place) nothing is renamed and kFolderNotListed returned.
    // The folder is opened and checked once; every rename goes through that descriptor,
    // so a swap after the check cannot redirect a rename either.
    int Rename(const std::string& folder, FolderIdentity listed, const std::string& from,
               const std::string& to);

    // What the entry `name` of the folder (checked against `listed` as Rename does) is now,
    // through the same calls as the renames: Missing, File (a symbolic link whatever it
    // points to) or Folder.
    PathKind KindOfEntry(const std::string& folder, FolderIdentity listed, const std::string& name);

    // Flushes to the disk every folder in which a rename succeeded since the last call (a
    // new name is on the disk only once its folder is): a journal that says a batch ended
    // must never describe renames that a power cut could still take back.
    void SyncRenamedFolders();

private:
    int OpenFolder(const std::string& folder, FolderIdentity listed);
    int Renamed(int err);
    int CheckThenRename(int fd, const char* from, const char* to);

    RenameCalls& calls_;
    std::string folder_;
    int fd_ = -1;
    int openError_ = 0;
    bool noFlag_ = false;   // RENAME_NOREPLACE refused in this folder
    bool noLinks_ = false;  // hard links refused in this folder
    bool noSubfolders_ = false;  // the folder had no sub-folder when last checked
    int untilFolderCheck_ = 0;   // renames left before that is checked again
    FolderIdentity listed_;      // what the open folder was checked against
    bool renamedHere_ = false;   // a rename succeeded in the open folder since its last flush
};

// What a path names. Symbolic links are followed: a link to a folder is a Folder, a link
// to a file a File. A dangling link is a File: it is an entry of its folder that can be
// renamed like any other, and it is not a folder.
PathKind KindOfPath(const std::string& path);


// The folder of the running executable, ending in "/"; empty when it cannot be found.
std::string ExecutableFolder();

// The first line of a text file, without its line break (LF or CR LF). False when the
// file cannot be read.
bool ReadFirstLine(const std::string& path, std::string& line);
// Replaces the content of a text file (creating it) by `line` and a CR LF line break.
bool WriteSingleLine(const std::string& path, const std::string& line);

// Whether statfs's f_type names a file system kept by this kernel on its own disks or in
// its memory (ext2/3/4, xfs, btrfs, tmpfs, f2fs, zfs, bcachefs, overlayfs, ramfs): its time
// stamps come from the kernel's clock at its tick or finer, and every change to it passes
// through this kernel, so that its change notifications miss none. Network, FUSE, FAT and
// unknown file systems are not.
bool IsLocalDiskFileSystem(unsigned long type);

// What a listing of a folder learnt about the folder and its file system.
struct FolderListingInfo {
    FolderIdentity folder;  // the folder read, as the listing's own descriptor saw it
    long nameMax = 255;  // the longest name in bytes the file system takes
    // How far apart two changes must be for the folder's modification time to tell them
    // apart, in nanoseconds: a clock tick on local Linux file systems, two seconds on FAT,
    // network and unknown file systems.
    long long timeGranularityNs = 2'000'000'000;
    // When set by the caller, every visited entry's inode number as the listing gives it
    // (d_ino), in the order the entries are visited. On most file systems this is the
    // number stat gives; on some stacked ones it is not, so a caller checks one entry.
    std::vector<std::uint64_t>* inodes = nullptr;
};

// One entry of a folder listing: whether the entry itself is a folder (a symbolic link is
// not, whatever it points to), as a rename would meet it, and whether the list of files
// takes it (not a folder and not a link to one; a dangling link counts as a file).
using FolderEntryVisitor =
    std::function<void(std::string_view name, bool isFolder, bool isListedFile)>;

// Every entry of `folder` ("." and ".." left out), in readdir's order. False when the
// folder cannot be read. `tick`, when given, is called after every 65,536 entries read.
bool ListFolderEntries(const std::string& folder, const FolderEntryVisitor& entry,
                       FolderListingInfo& info, const std::function<void()>& tick = {});

// Whether `name` in `folder` is itself a folder (not following a symbolic link).
bool IsFolderEntry(const std::string& folder, const std::string& name);
