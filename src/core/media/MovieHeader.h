#pragma once
// The creation time in the movie header of an ISO base media file (MP4, MOV, 3GP): the
// 'mvhd' box inside the top-level 'moov' box. Only box headers and the few bytes of 'mvhd'
// are read; every size is checked against its parent's end, so a damaged or hostile file
// gives nothing rather than a read out of bounds or an endless walk.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tags/IsoBoxes.h"

// Seconds since 1970-01-01 00:00 UTC of the movie header's creation time, of a file of
// `size` bytes read through `read`. Nothing when there is no movie header, when it is cut
// short, or when its creation time is 0 (not set, as many encoders leave it).
std::optional<std::int64_t> MovieCreationTime(std::uint64_t size, const ReadBytesAt& read);

// The same for the file at `path`; nothing also when it cannot be opened.
std::optional<std::int64_t> MovieCreationTimeOfFile(const std::string& path);
// Where a HEIF image (HEIC, AVIF) keeps its EXIF block: the file range of the TIFF data of
// the 'Exif' item that the 'meta' box's item table names and its location table places
// (in the file or in the 'meta' box's own 'idat' data, in one piece). Nothing when the file
// has no such item or any box or field on the way is cut short or out of bounds.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const FileRange&) const = default;
};
std::optional<FileRange> HeifExifBlock(std::uint64_t size, const ReadBytesAt& read);

// The same for the open file `fd` of `size` bytes.
std::optional<std::int64_t> MovieCreationTimeOfDescriptor(int fd, std::uint64_t size);
