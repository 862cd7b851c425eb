#include "media/PhotoMetadata.h"

#include <array>
#include <exception>
#include <mutex>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>

#include "media/ExifBlock.h"
#include "media/MovieHeader.h"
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

// The library's key of each field of kExifDateFields. Making a key looks its name up in
// the library's tag tables, which costs more than finding it in a photo's few dozen
// entries: the keys are made once and only read afterwards.
const std::array<Exiv2::ExifKey, kExifDateFields.size()>& Keys()
{
    static const auto keys = [] {
        const auto key = [](std::size_t i) {
            const ExifField& f = kExifDateFields[i];
            return Exiv2::ExifKey(f.tag, f.directory == ExifField::Image ? "Image" : "Photo");
        };
        return std::array<Exiv2::ExifKey, kExifDateFields.size()>{key(0), key(1), key(2), key(3),
                                                                  key(4), key(5), key(6)};
    }();
    return keys;
}

// The fields of kExifDateFields as the library decoded them. Each is found by its tag's
// number and directory: the library's own look-up by key builds every entry's key text to
// compare it, which costs more than decoding the entry.
constexpr std::size_t kModelField = kExifDateFields.size() - 1;

ExifTexts TextsOf(const Exiv2::ExifData& exif)
{
    ExifTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Exiv2::ExifKey& key = Keys()[i];
        for (const Exiv2::Exifdatum& datum : exif) {
            if (datum.tag() == key.tag() && datum.ifdId() == key.ifdId()) {
                texts[i] = datum.toString();
                break;
            }
        }
    }
    // A Panasonic RW2 file's first directory is a group of its own.
    if (!texts[kModelField]) {
        static const Exiv2::ExifKey panasonicModel("Exif.PanasonicRaw.Model");
        const auto it = exif.findKey(panasonicModel);
        if (it != exif.end())
            texts[kModelField] = it->toString();
    }
    return texts;
}

// Where each field sits in kExifDateFields.
enum : std::size_t { kOriginal, kDigitized, kImageOriginal, kOffset, kOffsetOriginal, kOffsetDigitized, kModel };

// The EXIF capture date: DateTimeOriginal, then DateTimeDigitized (which exiftool calls
// CreateDate), then the first directory's DateTimeOriginal that some TIFF-based raw files
// keep, each with the offset recorded for it, or the general OffsetTime.
bool DateOfTexts(const ExifTexts& texts, PhotoMetadata& out)
{
    constexpr std::pair<std::size_t, std::size_t> kDates[] = {
        {kOriginal, kOffsetOriginal}, {kDigitized, kOffsetDigitized}, {kImageOriginal, kOffsetOriginal}};
    for (const auto& [date, offset] : kDates) {
        if (!texts[date])
            continue;
        const auto time = ParseExifDateTime(*texts[date]);
        if (!time)
            continue;
        out.captured = time;
        for (const std::size_t key : {offset, std::size_t{kOffset}}) {
            if (texts[key]) {
                out.utcOffsetMinutes = ParseUtcOffset(*texts[key]);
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

std::string ModelOf(const ExifTexts& texts, const Exiv2::XmpData& xmp)
{
    if (texts[kModel])
        return Trimmed(*texts[kModel]);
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

// The fields of an EXIF block: read plainly where it is plainly formed, else decoded by
// the library where the block lies.
ExifTexts TextsOfBlock(std::string_view block)
{
    if (auto texts = ReadPlainExifBlock(block))
        return std::move(*texts);
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.data()),
                              static_cast<std::uint32_t>(block.size()));
    return TextsOf(exif);
}

// An EXIF block larger than this is no camera's: such a HEIF file is left to the library.
constexpr std::uint64_t kMaxHeifExif = 16 * 1024 * 1024;

// Reads the photo open as `fd` from its EXIF block alone where that is enough: a JPEG whose
// block lies among its first bytes and holds a date, or a HEIF image (HEIC, AVIF), whose
// block its item tables place (the library reads neither HEIF's EXIF). False leaves the
// file to the library's whole reading, which also finds a date kept in XMP.
bool ReadExifBlockOnly(int fd, PhotoMetadata& out)
{
    // One buffer per thread, kept: the block is read where it lies.
    thread_local std::vector<char> head(kJpegHead);
    const std::size_t got = ReadAtInto(fd, 0, head.data(), head.size());
    const std::string_view first(head.data(), got);
    PhotoMetadata read;
    if (const std::string_view block = ExifBlockOfJpeg(first); !block.empty()) {
        const ExifTexts texts = TextsOfBlock(block);
        if (!DateOfTexts(texts, read))
            return false;
        read.camera = ModelOf(texts, Exiv2::XmpData());
        out = std::move(read);
        return true;
    }
    if (first.size() < 8 || first.substr(4, 4) != "ftyp")
        return false;
    const std::int64_t size = DescriptorLength(fd);
    const auto range = HeifExifBlock(size < 0 ? 0 : static_cast<std::uint64_t>(size), ReadBytesOfDescriptor(fd));
    if (!range || range->length > kMaxHeifExif)
        return false;
    thread_local std::string block;
    block.resize(static_cast<std::size_t>(range->length));
    if (ReadAtInto(fd, range->offset, block.data(), block.size()) != block.size())
        return false;
    const ExifTexts texts = TextsOfBlock(block);
    DateOfTexts(texts, read);
    read.camera = ModelOf(texts, Exiv2::XmpData());
    out = std::move(read);
    return true;
}

}  // namespace

ExifTexts LibraryExifTexts(std::string_view tiff)
{
    try {
        SetUpLibrary();
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                  static_cast<std::uint32_t>(tiff.size()));
        return TextsOf(exif);
    } catch (...) {
        return {};
    }
}

PhotoMetadata ReadPhotoMetadata(const std::string& path, int fd)
{
    PhotoMetadata out;
    try {
        SetUpLibrary();
        const UniqueFd opened(fd < 0 ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1);
        if (fd < 0)
            fd = opened.get();
        try {
            if (fd >= 0 && ReadExifBlockOnly(fd, out))
                return out;
        } catch (const std::exception&) {
            // The library found the block damaged: the whole file is read below.
        }
        auto image = Exiv2::ImageFactory::open(path);
        // Movies are read by our own reader of their header. The library's readers of
        // video (QuickTime, RIFF, Matroska, ASF) are no photo's, and its QuickTime reader
        // loops without end on some damaged files.
        if (!image.get() || image->mimeType().rfind("video/", 0) == 0)
            return out;
        image->readMetadata();
        const ExifTexts texts = TextsOf(image->exifData());
        const Exiv2::XmpData& xmp = image->xmpData();
        if (!DateOfTexts(texts, out))
            ReadXmpDate(xmp, out);
        out.camera = ModelOf(texts, xmp);
    } catch (const std::exception&) {
        // A damaged file, or one of no format the library knows: whatever was read so far
        // stands, which for most is nothing.
    } catch (...) {
    }
    return out;
}

#pragma GCC diagnostic pop
