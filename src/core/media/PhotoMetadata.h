#pragma once
// What the date naming rule reads from a photo's metadata (EXIF, and XMP where EXIF has no
// date): its capture time as the camera's clock showed it, the camera's offset from UTC
// when the file records one, and the camera model. This header and its source are the only
// place that knows the metadata library; nothing it throws leaves them.
#include <optional>
#include <string>

#include "media/CivilTime.h"

struct PhotoMetadata {
    std::optional<CivilTime> captured;
    std::optional<int> utcOffsetMinutes;  // of the captured time, when the file says it
    std::string camera;                   // the model, trimmed; empty when not recorded
};

// The metadata of the file at `path`: JPEG, TIFF, PNG, WebP, HEIC/AVIF, the raw formats
// the library reads (CR2, CR3, NEF, ARW, DNG, ORF, RW2, ...). A file it cannot open or
// parse gives an empty record. Safe to call from several threads at once.
PhotoMetadata ReadPhotoMetadata(const std::string& path);
