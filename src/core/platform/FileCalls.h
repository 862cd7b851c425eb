#pragma once
// Plain calls on files and folders by path or descriptor, for code that keeps files of its
// own (the rename journals): creating, locking, reading ends of, flushing and listing, each
// a thin layer over one or two system calls. Failures return false or -1 and leave the
// reason in errno.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Creates every missing level of `folder` (an absolute path) with the given permissions.
// False when a level cannot be made or `folder` is not a folder in the end (errno
// ENOTDIR).
bool MakeFolderPath(const std::string& folder, unsigned mode);
// Flushes the entries of a folder to the disk (new and removed names); errors ignored.
void SyncFolderPath(const std::string& folder);
// The names of the entries of `folder`, "." and ".." left out; empty when it cannot be
// read.
std::vector<std::string> FolderEntryNames(const std::string& folder);

int OpenForReading(const std::string& path);
// Read and write, every write appended at the end.
int OpenForAppending(const std::string& path);
// Creates `path`, which must not exist, for appending.
int CreateForAppending(const std::string& path, unsigned mode);
// A file in `folder` with no name yet (O_TMPFILE), open for writing; -1 where the file
// system cannot make one.
int CreateUnnamedFile(const std::string& folder, unsigned mode);
// Gives the unnamed file open at `fd` the name `path`; fails with EEXIST on a taken name.
bool NameUnnamedFile(int fd, const std::string& path);
// A hard link `to` of `from`; fails with EEXIST on a taken name.
bool LinkFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
void CloseFile(int fd);

// An exclusive advisory lock (flock) on the open file, held until it is closed: waiting
// for it, or failing at once when another open file holds it.
void LockFile(int fd);
bool TryLockFile(int fd);

// The size of the open file; -1 when it cannot be told.
std::int64_t FileSize(int fd);
// Up to `size` bytes from the start of the file at `path`; false when it cannot be opened.
bool ReadFileHead(const std::string& path, std::size_t size, std::string& out);
// The last `size` bytes of the file at `path` (all of it when shorter), and whether they
// begin the file; false when it cannot be opened.
bool ReadFileTail(const std::string& path, std::size_t size, std::string& out, bool& fromStart);
// Every byte of the open file from the start, with `extraRoom` bytes reserved behind them
// (for a caller that adds a few lines before writing the text back). False on a read
// error; `out` is then empty.
bool ReadWholeOpenFile(int fd, std::string& out, std::size_t extraRoom = 0);
// Every byte of the open file from the start, handed to `piece` in pieces read into
// `buffer` (each piece at most its size), so that a file of many megabytes is never held
// whole. False on a read error (the pieces handed so far were read).
bool ReadOpenFileInPieces(int fd, std::span<char> buffer, const std::function<void(std::string_view)>& piece);
// Starts writing the given stretch of the file to the disk without waiting for it.
void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t size);
// Flushes the file's data to the disk (fdatasync).
void SyncFileData(int fd);

// The running process's number.
long ProcessId();

// The folder at `path` opened for lookups of its entries, -1 when it cannot be.
int OpenFolderForLookups(const std::string& path);
// Device and inode of the open file; false when it cannot be stat'ed.
bool IdentityOfOpenFile(int fd, std::uint64_t& device, std::uint64_t& inode);
// Device and inode of the entry `name` of the open folder, not following a link.
bool IdentityOfEntry(int folderFd, const std::string& name, std::uint64_t& device, std::uint64_t& inode);
// Calls `entry` with every name of the open folder and its inode number as the listing
// gives it ("." and ".." among them), until it returns false; the folder's descriptor
// stays as it was. False when the folder cannot be read whole.
bool ListEntryInodes(int folderFd, const std::function<bool(const char* name, std::uint64_t inode)>& entry);
