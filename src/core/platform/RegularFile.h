#pragma once
// Opening a regular file by path for the tag writers and the readers of what surrounds a
// tag: a folder, a device or a pipe in the file's place is refused, and the file's size
// comes with the descriptor.
#include <cstdint>
#include <string>

// Opens the regular file at `path` for reading and writing, though a writer only reads
// through it: a file the user may not write is refused before a copy of it is made. The
// descriptor (to be closed by the caller, UniqueFd) and the size; -1 with the cause noted
// (WriteFailure) on failure.
int OpenRegularForEdit(const std::string& path, std::uint64_t& size);

// Opens the regular file at `path` for reading; -1 on failure, nothing noted.
int OpenRegularForReading(const std::string& path, std::uint64_t& size);
