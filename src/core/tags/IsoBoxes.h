#pragma once
// The boxes (atoms) of ISO base media files: MP4 and M4A audio, QuickTime and 3GP movies,
// HEIF images. Only a box's header is read here; its size is checked against its parent's
// end, so that a damaged or hostile file gives no box rather than a read out of bounds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// Reads up to `count` bytes at `offset` into `out`; returns how many it read.
using ReadBytesAt = std::function<std::size_t(std::uint64_t offset, std::size_t count, unsigned char* out)>;

struct IsoBox {
    std::uint64_t start = 0;    // of its header
    std::uint64_t payload = 0;  // first byte after the header
    std::uint64_t end = 0;      // first byte after the box
    std::array<char, 4> type{};

    bool Is(std::string_view name) const { return name == std::string_view(type.data(), type.size()); }
};

// The box whose header starts at `at`, inside a parent ending at `limit`. A size of 0
// means "to the end of the parent"; a size of 1 means a 64-bit size follows the type.
// Nothing when the header is cut short or the box does not fit in its parent.
std::optional<IsoBox> IsoBoxAt(std::uint64_t at, std::uint64_t limit, const ReadBytesAt& read);

// Reads of the open file `fd`.
ReadBytesAt ReadBytesOfDescriptor(int fd);
