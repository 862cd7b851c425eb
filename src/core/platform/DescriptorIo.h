#pragma once
// Reading, writing and cutting an open file by position, for readers and writers that keep
// their own position (a TagLib stream over a descriptor). Short reads and writes are
// retried; EINTR is no failure.
#include <cstdint>
#include <string_view>

// Reads up to `size` bytes at `offset` into `out`; fewer only at the end of the file or on
// an error. Returns the number of bytes read.
std::size_t ReadAtInto(int fd, std::uint64_t offset, char* out, std::size_t size);
// Writes every byte at `offset`; false on an error.
bool WriteAt(int fd, std::uint64_t offset, std::string_view bytes);
// The file's length, or -1.
std::int64_t DescriptorLength(int fd);
// ftruncate(2).
bool TruncateDescriptor(int fd, std::uint64_t length);
