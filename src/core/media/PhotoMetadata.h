#pragma once
// What the date naming rule reads from a photo's metadata (EXIF, and XMP where EXIF has no
// date): its capture time as the camera's clock showed it, the camera's offset from UTC
// when the file records one, and the camera model. This header and its source are the only
// place that knows the metadata library; nothing it throws leaves them.
#include <optional>
#include <string>

#include "media/CivilTime.h"
#include "media/ExifBlock.h"

struct PhotoMetadata {
    std::optional<CivilTime> captured;
    std::optional<int> utcOffsetMinutes;  // of the captured time, when the file says it
    std::string camera;                   // the model, trimmed; empty when not recorded
};

// The metadata of the file at `path`: JPEG, TIFF, PNG, WebP, HEIC/AVIF, the raw formats
// the library reads (CR2, CR3, NEF, ARW, DNG, ORF, RW2, ...). A file it cannot open or
// parse gives an empty record. Safe to call from several threads at once. `fd`, when not
// -1, is the same file already open for reading: its first bytes are read through it.
PhotoMetadata ReadPhotoMetadata(const std::string& path, int fd = -1);

// The fields of kExifDateFields of the EXIF block `tiff` as the library decodes it: what
// ReadPlainExifBlock must agree with wherever it gives an answer.
ExifTexts LibraryExifTexts(std::string_view tiff);
