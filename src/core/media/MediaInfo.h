#pragma once
// A file's capture time and camera, whatever kind of media it is: movies (MP4, MOV, 3GP)
// by their movie header, everything else through the photo metadata reader.
#include <optional>
#include <string>
#include <string_view>

#include "media/CivilTime.h"
#include "platform/InputFile.h"

struct MediaInfo {
    // When the picture was taken, on the clock it is named by: the computer's clock where
    // the file says which instant it was (a movie header's UTC time, a photo with an EXIF
    // OffsetTime), else the camera's own clock as the photo records it.
    std::optional<ClockSeconds> captured;
    std::string camera;

    bool operator==(const MediaInfo&) const = default;
};

// Whether the name ends in an extension of the ISO movie formats (.mp4, .mov, .3gp, ...),
// in any case.
bool IsMovieName(std::string_view name);

// Reads the file at `path`. Never throws: a damaged file or one of no known kind gives an
// empty record. `stamp`, when given, gets the stamp of the file that was opened and read
// (taken from the open file, so it belongs to what was read), or nothing when the path
// could not be opened as a regular file.
MediaInfo ReadMediaInfo(const std::string& path, std::optional<FileStamp>* stamp = nullptr);
