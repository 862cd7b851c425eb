#include "media/MovieHeader.h"

#include <array>
#include <cstdint>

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

// Big-endian unsigned fields of the sizes the location table declares (0, 4 or 8 bytes).
class FieldReader {
public:
    FieldReader(const ReadBytesAt& read, std::uint64_t at, std::uint64_t end) : read_(read), at_(at), end_(end) {}

    bool Read(unsigned bytes, std::uint64_t& value)
    {
        value = 0;
        if (bytes == 0)
            return true;
        unsigned char field[8];
        if (bytes > 8 || end_ - at_ < bytes || read_(at_, bytes, field) < bytes)
            return false;
        at_ += bytes;
        for (unsigned i = 0; i < bytes; ++i)
            value = (value << 8) | field[i];
        return true;
    }

private:
    const ReadBytesAt& read_;
    std::uint64_t at_;
    std::uint64_t end_;
};

// The item ID of the first 'Exif' entry of the item table 'iinf'.
std::optional<std::uint32_t> ExifItemId(const Box& iinf, const ReadBytesAt& read)
{
    unsigned char head[4];
    if (iinf.end - iinf.payload < 6 || read(iinf.payload, 4, head) < 4)
        return std::nullopt;
    // version 0: a 16-bit entry count, else 32 bits; the entries are 'infe' boxes.
    std::uint64_t at = iinf.payload + 4 + (head[0] == 0 ? 2 : 4);
    for (int n = 0; n < kMaxBoxes; ++n) {
        const auto infe = BoxAt(at, iinf.end, read);
        if (!infe)
            return std::nullopt;
        at = infe->end;
        if (!IsType(*infe, "infe"))
            continue;
        // Versions 2 and 3 name the item's type: version, flags, ID (16 or 32 bits),
        // protection index (16 bits), type.
        unsigned char entry[14];
        const std::uint64_t available = infe->end - infe->payload;
        if (available < 12 || read(infe->payload, available < 14 ? 12 : 14, entry) < 12)
            continue;
        const unsigned version = entry[0];
        if (version == 2 && entry[8] == 'E' && entry[9] == 'x' && entry[10] == 'i' && entry[11] == 'f')
            return (std::uint32_t{entry[4]} << 8) | entry[5];
        if (version == 3 && available >= 14 && entry[10] == 'E' && entry[11] == 'x' && entry[12] == 'i' &&
            entry[13] == 'f')
            return Be32(entry + 4);
    }
    return std::nullopt;
}

// The one extent of item `id` in the location table 'iloc': its file range, or its range
// inside 'idat' with `inIdat` set.
std::optional<FileRange> ItemExtent(const Box& iloc, std::uint32_t id, bool& inIdat, const ReadBytesAt& read)
{
    unsigned char head[6];
    if (iloc.end - iloc.payload < 6 || read(iloc.payload, 6, head) < 6)
        return std::nullopt;
    const unsigned version = head[0];
    if (version > 2)
        return std::nullopt;
    const unsigned offsetSize = head[4] >> 4;
    const unsigned lengthSize = head[4] & 0x0F;
    const unsigned baseSize = head[5] >> 4;
    const unsigned indexSize = version == 0 ? 0 : head[5] & 0x0F;
    FieldReader fields(read, iloc.payload + 6, iloc.end);
    const unsigned idSize = version < 2 ? 2 : 4;
    std::uint64_t items = 0;
    if (!fields.Read(idSize, items))
        return std::nullopt;
    for (std::uint64_t i = 0; i < items && i < static_cast<std::uint64_t>(kMaxBoxes); ++i) {
        std::uint64_t itemId = 0, method = 0, reference = 0, base = 0, extents = 0;
        if (!fields.Read(idSize, itemId) || (version > 0 && !fields.Read(2, method)) || !fields.Read(2, reference) ||
            !fields.Read(baseSize, base) || !fields.Read(2, extents))
            return std::nullopt;
        std::optional<FileRange> range;
        for (std::uint64_t e = 0; e < extents; ++e) {
            std::uint64_t index = 0, offset = 0, length = 0;
            if (!fields.Read(indexSize, index) || !fields.Read(offsetSize, offset) || !fields.Read(lengthSize, length))
                return std::nullopt;
            if (e == 0 && offset <= UINT64_MAX - base)
                range = FileRange{base + offset, length};
        }
        if (itemId != id)
            continue;
        // In this file (no other data reference), in one piece, of a known length.
        if (extents != 1 || reference != 0 || (method & 0x0F) > 1 || !range || range->length == 0)
            return std::nullopt;
        inIdat = (method & 0x0F) == 1;
        return range;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FileRange> HeifExifBlock(std::uint64_t size, const ReadBytesAt& read)
{
    const auto meta = FindBox(0, size, "meta", read);
    // 'meta' is a full box: its children follow the version and flags.
    if (!meta || meta->end - meta->payload < 4)
        return std::nullopt;
    const std::uint64_t children = meta->payload + 4;
    const auto iinf = FindBox(children, meta->end, "iinf", read);
    const auto iloc = FindBox(children, meta->end, "iloc", read);
    if (!iinf || !iloc)
        return std::nullopt;
    const auto id = ExifItemId(*iinf, read);
    if (!id)
        return std::nullopt;
    bool inIdat = false;
    auto item = ItemExtent(*iloc, *id, inIdat, read);
    if (!item)
        return std::nullopt;
    std::uint64_t limit = size;
    if (inIdat) {
        const auto idat = FindBox(children, meta->end, "idat", read);
        if (!idat || item->offset > UINT64_MAX - idat->payload)
            return std::nullopt;
        item->offset += idat->payload;
        limit = idat->end;
    }
    if (item->offset > limit || item->length > limit - item->offset || item->length < 4)
        return std::nullopt;
    // The item starts with the 32-bit offset of the TIFF header from the field's end
    // (past "Exif\0\0" as a rule).
    unsigned char skip[4];
    if (read(item->offset, 4, skip) < 4)
        return std::nullopt;
    const std::uint64_t header = Be32(skip);
    if (header > item->length - 4)
        return std::nullopt;
    return FileRange{item->offset + 4 + header, item->length - 4 - header};
}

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
