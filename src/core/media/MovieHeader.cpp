#include "media/MovieHeader.h"

#include <array>

#include "platform/DescriptorIo.h"
#include "platform/InputFile.h"

namespace {

// Seconds from 1904-01-01 (the epoch of QuickTime and ISO media times) to 1970-01-01.
constexpr std::int64_t kSeconds1904To1970 = 2082844800;
// A movie file has a handful of top-level boxes and 'moov' a few dozen children; a file
// that claims thousands of tiny boxes is not one worth walking to the end.
constexpr int kMaxBoxes = 4096;

std::uint32_t Be32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint64_t Be64(const unsigned char* p)
{
    return (std::uint64_t{Be32(p)} << 32) | Be32(p + 4);
}

struct Box {
    std::uint64_t start = 0;    // of its header
    std::uint64_t payload = 0;  // first byte after the header
    std::uint64_t end = 0;      // first byte after the box
    std::array<char, 4> type{};
};

// The box whose header starts at `at`, inside a parent ending at `limit`. A size of 0
// means "to the end of the parent"; a size of 1 means a 64-bit size follows the type.
std::optional<Box> BoxAt(std::uint64_t at, std::uint64_t limit, const ReadBytesAt& read)
{
    if (at >= limit || limit - at < 8)
        return std::nullopt;
    unsigned char header[16];
    const std::size_t wanted = limit - at >= 16 ? 16 : 8;
    const std::size_t got = read(at, wanted, header);
    if (got < 8)
        return std::nullopt;
    Box box;
    box.start = at;
    for (int i = 0; i < 4; ++i)
        box.type[static_cast<std::size_t>(i)] = static_cast<char>(header[4 + i]);
    std::uint64_t size = Be32(header);
    box.payload = at + 8;
    if (size == 1) {
        if (got < 16)
            return std::nullopt;
        size = Be64(header + 8);
        box.payload = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < box.payload - at || size > limit - at)
        return std::nullopt;
    box.end = at + size;
    return box;
}

bool IsType(const Box& box, const char (&type)[5])
{
    return box.type[0] == type[0] && box.type[1] == type[1] && box.type[2] == type[2] && box.type[3] == type[3];
}

// The first child of type `type` among the boxes in [from, limit).
std::optional<Box> FindBox(std::uint64_t from, std::uint64_t limit, const char (&type)[5], const ReadBytesAt& read)
{
    std::uint64_t at = from;
    for (int n = 0; n < kMaxBoxes; ++n) {
        const auto box = BoxAt(at, limit, read);
        if (!box)
            return std::nullopt;
        if (IsType(*box, type))
            return box;
        at = box->end;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> MovieCreationTime(std::uint64_t size, const ReadBytesAt& read)
{
    const auto moov = FindBox(0, size, "moov", read);
    if (!moov)
        return std::nullopt;
    const auto mvhd = FindBox(moov->payload, moov->end, "mvhd", read);
    if (!mvhd)
        return std::nullopt;
    // Full box: version (1 byte) and flags (3); then the creation time, 32 bits in
    // version 0 and 64 bits in version 1.
    unsigned char fields[12];
    const std::uint64_t available = mvhd->end - mvhd->payload;
    if (available < 8 || read(mvhd->payload, 4, fields) < 4)
        return std::nullopt;
    const unsigned version = fields[0];
    std::uint64_t created = 0;
    if (version == 1) {
        if (available < 12 || read(mvhd->payload + 4, 8, fields + 4) < 8)
            return std::nullopt;
        created = Be64(fields + 4);
    } else if (version == 0) {
        if (read(mvhd->payload + 4, 4, fields + 4) < 4)
            return std::nullopt;
        created = Be32(fields + 4);
    } else {
        return std::nullopt;
    }
    // 0 is "not set"; a time past the year 9999 is no time a camera wrote.
    constexpr std::uint64_t kYear10000 = 253402300800ULL + kSeconds1904To1970;
    if (created == 0 || created >= kYear10000)
        return std::nullopt;
    return static_cast<std::int64_t>(created) - kSeconds1904To1970;
}

std::optional<std::int64_t> MovieCreationTimeOfDescriptor(int fd, std::uint64_t size)
{
    return MovieCreationTime(size, [fd](std::uint64_t offset, std::size_t count, unsigned char* out) {
        return ReadAtInto(fd, offset, reinterpret_cast<char*>(out), count);
    });
}

std::optional<std::int64_t> MovieCreationTimeOfFile(const std::string& path)
{
    InputFile file;
    if (!file.open(path))
        return std::nullopt;
    return MovieCreationTimeOfDescriptor(file.descriptor(), file.size());
}
