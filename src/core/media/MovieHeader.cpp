#include "media/MovieHeader.h"

#include <cstdint>
#include <string_view>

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

// The first child of type `type` among the boxes in [from, limit).
std::optional<IsoBox> FindBox(std::uint64_t from, std::uint64_t limit, std::string_view type, const ReadBytesAt& read)
{
    std::uint64_t at = from;
    for (int n = 0; n < kMaxBoxes; ++n) {
        const auto box = IsoBoxAt(at, limit, read);
        if (!box)
            return std::nullopt;
        if (box->Is(type))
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
std::optional<std::uint32_t> ExifItemId(const IsoBox& iinf, const ReadBytesAt& read)
{
    unsigned char head[4];
    if (iinf.end - iinf.payload < 6 || read(iinf.payload, 4, head) < 4)
        return std::nullopt;
    // version 0: a 16-bit entry count, else 32 bits; the entries are 'infe' boxes.
    std::uint64_t at = iinf.payload + 4 + (head[0] == 0 ? 2 : 4);
    for (int n = 0; n < kMaxBoxes; ++n) {
        const auto infe = IsoBoxAt(at, iinf.end, read);
        if (!infe)
            return std::nullopt;
        at = infe->end;
        if (!infe->Is("infe"))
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
std::optional<FileRange> ItemExtent(const IsoBox& iloc, std::uint32_t id, bool& inIdat, const ReadBytesAt& read)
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
    return MovieCreationTime(size, ReadBytesOfDescriptor(fd));
}

std::optional<std::int64_t> MovieCreationTimeOfFile(const std::string& path)
{
    InputFile file;
    if (!file.open(path))
        return std::nullopt;
    return MovieCreationTimeOfDescriptor(file.descriptor(), file.size());
}
