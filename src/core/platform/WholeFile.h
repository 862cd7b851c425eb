#pragma once
// Whole small files (settings) read and replaced safely: only regular files are read, so a
// folder or a FIFO in the file's place neither fails with an exception nor blocks, and a
// replacement never leaves a half-written file behind.
#include <string>
#include <string_view>

class FileOps;

// Reads the whole file when `path` names a regular file (a symbolic link is followed).
// False for a missing file, a folder, a FIFO, a device or a read error; `out` is then empty.
bool ReadRegularFile(const std::string& path, std::string& out);

// Gives the file at `path` the contents `bytes` through an atomic replacement (a temporary
// file beside it, flushed and renamed over it). A missing file is created with the usual
// permissions (0666 less the umask). Anything but a regular or a missing file is left
// alone. False when the file could not be written; an existing file then keeps its old
// contents, and a file this call created is removed again.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, const FileOps& ops);
