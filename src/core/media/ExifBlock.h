#pragma once
// The handful of EXIF fields the date naming rule reads, taken straight from an EXIF block
// (the TIFF data a JPEG keeps in its APP1 segment) when the block is plainly formed: both
// byte orders, the first directory and the EXIF directory it points to, text values only.
// Anything else (a directory that runs out of the block, a wanted field stored twice or
// as another type, a pointer that loops) gives nothing, and the caller hands the block to
// the metadata library, which knows every camera's quirks. Decoding a whole block through
// the library builds an entry for every field of it; a preview of ten thousand photos
// spent most of its time there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A field by its tag number and the directory it sits in.
struct ExifField {
    enum Directory : std::uint8_t { Image, Photo };
    std::uint16_t tag;
    Directory directory;
};

// The fields read, in this order.
inline constexpr std::array<ExifField, 7> kExifDateFields = {{
    {0x9003, ExifField::Photo},  // DateTimeOriginal
    {0x9004, ExifField::Photo},  // DateTimeDigitized (exiftool's CreateDate)
    {0x9003, ExifField::Image},  // DateTimeOriginal in the first directory (some raw files)
    {0x9010, ExifField::Photo},  // OffsetTime
    {0x9011, ExifField::Photo},  // OffsetTimeOriginal
    {0x9012, ExifField::Photo},  // OffsetTimeDigitized
    {0x0110, ExifField::Image},  // Model
}};

// Each field's text (up to its first NUL), or nothing where the block does not hold it.
using ExifTexts = std::array<std::optional<std::string>, kExifDateFields.size()>;

// The fields of kExifDateFields in the EXIF block `tiff`; nothing when the block is not
// plainly formed (see above).
std::optional<ExifTexts> ReadPlainExifBlock(std::string_view tiff);

// The EXIF block (the TIFF data behind "Exif\0\0") of the APP1 segment among a JPEG's first
// bytes; empty when those bytes hold none before the image data starts, or are no JPEG.
std::string_view ExifBlockOfJpeg(std::string_view jpeg);
