// Any bytes as a photo: the metadata reader lets nothing the library throws escape, and a
// date it gives is a real date. The library is not built with the sanitizers, but our side
// of the call is, and a crash anywhere still stops the run. The EXIF block of the bytes (a
// JPEG's, else the bytes themselves): wherever our plain block reader gives an answer, it
// is the library's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzFiles.h"
#include "media/ExifBlock.h"
#include "media/PhotoMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The library picks the format by content; the name only matters for raw formats.
    const std::string path = fuzz::ScratchFolder() + "photo.jpg";
    fuzz::WriteBytes(path, bytes);
    const PhotoMetadata photo = ReadPhotoMetadata(path);
    if (photo.captured) {
        const CivilTime& t = *photo.captured;
        fuzz::Check(t.year >= kFirstNamedYear && t.year <= kLastNamedYear && t.month >= 1 && t.month <= 12 &&
                        t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 && t.second <= 59,
                    "a date out of range");
    }
    fuzz::Check(!photo.utcOffsetMinutes || (*photo.utcOffsetMinutes >= -14 * 60 && *photo.utcOffsetMinutes <= 14 * 60),
                "an offset out of range");

    std::string_view block = ExifBlockOfJpeg(bytes);
    if (block.empty())
        block = bytes;
    if (const auto plain = ReadPlainExifBlock(block))
        fuzz::Check(*plain == LibraryExifTexts(block), "the plain EXIF reader and the library disagree");
    return 0;
}
