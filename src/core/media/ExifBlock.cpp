/*
 * Finds the TIFF-structured EXIF data inside a JPEG's APP1 segment and reads the date text fields
 * listed in kExifDateFields. The fields come from the first image directory and from the Exif
 * directory it points to. Every offset read from the data is checked against the block's bounds
 * before use. A duplicate field, a wrong type or an out-of-range offset rejects the whole block.
 */
#include "media/ExifBlock.h"

namespace {

constexpr std::uint16_t kExifPointer = 0x8769;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;
// Each TIFF directory entry is 12 bytes: tag, type, value count, then 4 bytes holding the value or
// an offset to it.
constexpr std::size_t kEntrySize = 12;

class Block {
public:
    Block(std::string_view bytes, bool little) : bytes_(bytes), little_(little) {}

    std::size_t size() const { return bytes_.size(); }
    std::string_view bytes() const { return bytes_; }

    // Reads in the block's byte order without bounds checks; callers verify the range first.
    std::uint16_t U16(std::size_t at) const
    {
        const auto b0 = Byte(at);
        const auto b1 = Byte(at + 1);
        return static_cast<std::uint16_t>(little_ ? (b1 << 8) | b0 : (b0 << 8) | b1);
    }
    std::uint32_t U32(std::size_t at) const
    {
        const std::uint32_t a = U16(at);
        const std::uint32_t b = U16(at + 2);
        return little_ ? (b << 16) | a : (a << 16) | b;
    }

private:
    unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }

    std::string_view bytes_;
    bool little_;
};

struct Directory {
    std::size_t entries = 0;  // offset of the first entry
    std::size_t count = 0;
};

// The directory at `offset`, when its entries lie wholly inside the block.
std::optional<Directory> DirectoryAt(const Block& block, std::uint64_t offset)
{
    // Offsets below 8 would point into the TIFF header. An empty directory is treated as
    // malformed.
    if (offset < 8 || offset + 2 > block.size())
        return std::nullopt;
    Directory d;
    d.count = block.U16(offset);
    d.entries = offset + 2;
    if (d.count == 0 || d.entries + d.count * kEntrySize > block.size())
        return std::nullopt;
    return d;
}

// Reads the wanted fields of one directory into `out`; the EXIF pointer's target into
// `exifOffset` when asked for. False when a wanted field is malformed or stored twice.
bool ReadDirectory(const Block& block, const Directory& d, ExifField::Directory which, ExifTexts& out,
                   std::optional<std::uint32_t>* exifOffset)
{
    for (std::size_t i = 0; i < d.count; ++i) {
        const std::size_t entry = d.entries + i * kEntrySize;
        const std::uint16_t tag = block.U16(entry);
        const std::uint16_t type = block.U16(entry + 2);
        const std::uint32_t count = block.U32(entry + 4);
        if (exifOffset && tag == kExifPointer) {
            // A second Exif pointer, or one that is not a single LONG or IFD value, makes the
            // block unusable.
            if (exifOffset->has_value() || (type != kTypeLong && type != kTypeIfd) || count != 1)
                return false;
            *exifOffset = block.U32(entry + 8);
            continue;
        }
        for (std::size_t f = 0; f < kExifDateFields.size(); ++f) {
            if (kExifDateFields[f].tag != tag || kExifDateFields[f].directory != which)
                continue;
            if (out[f] || type != kTypeAscii || count == 0)
                return false;
            std::uint64_t at = entry + 8;
            // ASCII values of up to 4 bytes sit inline in the entry; longer ones are stored at an
            // offset, which must lie past the header and wholly inside the block.
            if (count > 4) {
                at = block.U32(entry + 8);
                if (at < 8 || at + count > block.size())
                    return false;
            }
            std::string_view text = block.bytes().substr(static_cast<std::size_t>(at), count);
            // Text ends at its first NUL, since EXIF counts the terminator in the value count.
            text = text.substr(0, text.find('\0'));
            out[f] = std::string(text);
        }
    }
    return true;
}

}  // namespace

std::optional<ExifTexts> ReadPlainExifBlock(std::string_view tiff)
{
    if (tiff.size() < 8)
        return std::nullopt;
    bool little;
    // "II" marks little-endian data and "MM" big-endian data. The offset of the first directory
    // follows at byte 4.
    if (tiff.substr(0, 4) == std::string_view("II*\0", 4))
        little = true;
    else if (tiff.substr(0, 4) == std::string_view("MM\0*", 4))
        little = false;
    else
        return std::nullopt;
    const Block block(tiff, little);
    const std::uint32_t first = block.U32(4);
    const auto image = DirectoryAt(block, first);
    if (!image)
        return std::nullopt;
    ExifTexts out;
    std::optional<std::uint32_t> exifOffset;
    if (!ReadDirectory(block, *image, ExifField::Image, out, &exifOffset))
        return std::nullopt;
    if (exifOffset) {
        // An Exif pointer back to the first directory would read it a second time as the Photo
        // directory, so it is rejected.
        if (*exifOffset == first)
            return std::nullopt;
        const auto photo = DirectoryAt(block, *exifOffset);
        if (!photo || !ReadDirectory(block, *photo, ExifField::Photo, out, nullptr))
            return std::nullopt;
    }
    return out;
}

std::string_view ExifBlockOfJpeg(std::string_view jpeg)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return {};
    std::size_t at = 2;
    // Walks the segments from the start-of-image marker. Each step needs the marker and its two
    // length bytes in range.
    while (at + 4 <= jpeg.size()) {
        if (byte(at) != 0xFF)
            return {};  // not a marker where one must be: damaged
        const unsigned char marker = byte(at + 1);
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return {};  // the image data or the end: no EXIF before them
        // The length counts its own two bytes. A segment at 2 with length 16 has a 14-byte payload
        // from 6, and the next marker is at 20.
        const std::size_t length = (static_cast<std::size_t>(byte(at + 2)) << 8) | byte(at + 3);
        if (length < 2 || at + 2 + length > jpeg.size())
            return {};
        const std::string_view payload = jpeg.substr(at + 4, length - 2);
        // Only an APP1 segment starting with the six-byte "Exif" header holds the TIFF data, which
        // begins right after that header.
        if (marker == 0xE1 && payload.size() > 6 && payload.substr(0, 6) == std::string_view("Exif\0\0", 6))
            return payload.substr(6);
        at += 2 + length;
    }
    return {};
}
