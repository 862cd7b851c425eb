#include "media/PhotoMetadata.h"

#include <exception>
#include <mutex>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>

#include "platform/DescriptorIo.h"
#include "platform/AtomicFile.h"

// Exiv2 0.27's headers name std::auto_ptr, which the standard deprecated long ago.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// Once per process, before any thread reads: the XMP toolkit must be set up before it is
// used from several threads, ISO media (HEIC, CR3) is off unless asked for, and the
// library's warnings about damaged files would otherwise go to standard error.
void SetUpLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && text[first] == ' ')
        ++first;
    return text.substr(first);
}

const Exiv2::Exifdatum* FindExif(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key)
{
    const auto it = exif.findKey(key);
    return it == exif.end() ? nullptr : &*it;
}

// The EXIF capture date: DateTimeOriginal, then DateTimeDigitized (which exiftool calls
// CreateDate), each with the offset recorded for it, or the general OffsetTime.
struct DateKeys {
    Exiv2::ExifKey date;
    Exiv2::ExifKey offset;
};

// Making a key looks its name up in the library's tag tables, which costs more than finding
// it in a photo's few dozen entries: the keys are made once and only read afterwards.
struct ExifKeys {
    DateKeys dates[3] = {
        {Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"), Exiv2::ExifKey(0x9011, "Photo")},
        {Exiv2::ExifKey("Exif.Photo.DateTimeDigitized"), Exiv2::ExifKey(0x9012, "Photo")},
        // Some TIFF-based raw files keep it in the first IFD.
        {Exiv2::ExifKey(0x9003, "Image"), Exiv2::ExifKey(0x9011, "Photo")},
    };
    Exiv2::ExifKey generalOffset{0x9010, "Photo"};
    Exiv2::ExifKey model{"Exif.Image.Model"};
};

const ExifKeys& Keys()
{
    static const ExifKeys keys;
    return keys;
}

bool ReadExifDate(const Exiv2::ExifData& exif, PhotoMetadata& out)
{
    const ExifKeys& keys = Keys();
    const Exiv2::ExifKey& general = keys.generalOffset;
    for (const DateKeys& c : keys.dates) {
        const Exiv2::Exifdatum* date = FindExif(exif, c.date);
        if (!date)
            continue;
        const auto time = ParseExifDateTime(date->toString());
        if (!time)
            continue;
        out.captured = time;
        for (const Exiv2::ExifKey* key : {&c.offset, &general}) {
            if (const Exiv2::Exifdatum* offset = FindExif(exif, *key)) {
                out.utcOffsetMinutes = ParseUtcOffset(offset->toString());
                if (out.utcOffsetMinutes)
                    break;
            }
        }
        return true;
    }
    return false;
}

// XMP dates are ISO 8601 ("2023-05-01T10:20:30+02:00"), the zone optional; PNG and WebP
// files often carry only these.
bool ReadXmpDate(const Exiv2::XmpData& xmp, PhotoMetadata& out)
{
    for (const char* name : {"Xmp.exif.DateTimeOriginal", "Xmp.xmp.CreateDate", "Xmp.photoshop.DateCreated"}) {
        const auto it = xmp.findKey(Exiv2::XmpKey(name));
        if (it == xmp.end())
            continue;
        const std::string text = it->toString();
        const auto time = ParseExifDateTime(text);
        if (!time)
            continue;
        out.captured = time;
        // After "YYYY-MM-DDTHH:MM:SS" may come fractions of a second, then the zone.
        std::size_t zone = 19;
        if (zone < text.size() && text[zone] == '.')
            while (++zone < text.size() && text[zone] >= '0' && text[zone] <= '9') {
            }
        if (zone < text.size())
            out.utcOffsetMinutes = ParseUtcOffset(std::string_view(text).substr(zone));
        return true;
    }
    return false;
}

std::string ReadModel(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp)
{
    if (const Exiv2::Exifdatum* model = FindExif(exif, Keys().model))
        return Trimmed(model->toString());
    const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Model"));
    return it == xmp.end() ? std::string() : Trimmed(it->toString());
}

}  // namespace

namespace {

// A JPEG keeps its EXIF in an APP1 segment near its start, at most 64 KB long: the first
// bytes, read in one call, usually hold it, and the library then decodes just that block
// from memory instead of opening the file through its own handling (a stdio stream, a
// probe of every image type, every segment read and parsed).
constexpr std::size_t kJpegHead = 64 * 1024;

// The EXIF block (the TIFF data behind "Exif\0\0") of the APP1 segment among the JPEG's
// first bytes; empty when those bytes hold none before the image data starts.
std::string_view ExifBlockOfJpeg(std::string_view jpeg)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return {};
    std::size_t at = 2;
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
        const std::size_t length = (static_cast<std::size_t>(byte(at + 2)) << 8) | byte(at + 3);
        if (length < 2 || at + 2 + length > jpeg.size())
            return {};
        const std::string_view payload = jpeg.substr(at + 4, length - 2);
        if (marker == 0xE1 && payload.size() > 6 && payload.substr(0, 6) == std::string_view("Exif\0\0", 6))
            return payload.substr(6);
        at += 2 + length;
    }
    return {};
}

// The JPEG at `path` read from the EXIF block among its first bytes; false when the file
// is no JPEG or that block is not there or holds no date (the whole file is then read,
// which also finds a date kept in XMP).
bool ReadJpegHead(const std::string& path, PhotoMetadata& out)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return false;
    // One buffer per thread, kept: the library decodes the block where it lies.
    thread_local std::vector<char> head(kJpegHead);
    const std::size_t got = ReadAtInto(fd.get(), 0, head.data(), head.size());
    const std::string_view block = ExifBlockOfJpeg(std::string_view(head.data(), got));
    if (block.empty())
        return false;
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.data()),
                              static_cast<std::uint32_t>(block.size()));
    PhotoMetadata read;
    if (!ReadExifDate(exif, read))
        return false;
    read.camera = ReadModel(exif, Exiv2::XmpData());
    out = std::move(read);
    return true;
}

}  // namespace

PhotoMetadata ReadPhotoMetadata(const std::string& path)
{
    PhotoMetadata out;
    try {
        SetUpLibrary();
        try {
            if (ReadJpegHead(path, out))
                return out;
        } catch (const std::exception&) {
            // The first bytes cut a segment short: the whole file is read below.
        }
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return out;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const Exiv2::XmpData& xmp = image->xmpData();
        if (!ReadExifDate(exif, out))
            ReadXmpDate(xmp, out);
        out.camera = ReadModel(exif, xmp);
    } catch (const std::exception&) {
        // A damaged file, or one of no format the library knows: whatever was read so far
        // stands, which for most is nothing.
    } catch (...) {
    }
    return out;
}

#pragma GCC diagnostic pop
