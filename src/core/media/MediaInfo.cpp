/*
 * Opens the file once, sets the caller's stamp from that open file, then reads it as a movie (by
 * extension) or as a photo through the same descriptor.
 */
#include "media/MediaInfo.h"

#include "media/MovieHeader.h"
#include "media/PhotoMetadata.h"
#include "text/AsciiCase.h"

bool IsMovieName(std::string_view name)
{
    for (std::string_view ext : {".mp4", ".mov", ".m4v", ".3gp", ".3g2", ".qt"})
        if (EndsWithIgnoringAsciiCase(name, ext))
            return true;
    return false;
}

MediaInfo ReadMediaInfo(const std::string& path, std::optional<FileStamp>* stamp)
{
    MediaInfo out;
    InputFile file;
    const bool opened = file.open(path);
    // Set even when opening fails, so a caller's stamp never keeps an older value.
    if (stamp)
        *stamp = opened ? std::optional<FileStamp>(file.stamp()) : std::nullopt;
    if (!opened)
        return out;
    if (IsMovieName(path)) {
        if (const auto created = MovieCreationTimeOfDescriptor(file.descriptor(), file.size()))
            out.captured = LocalClockAt(*created);
        return out;
    }
    const PhotoMetadata photo = ReadPhotoMetadata(path, file.descriptor());
    out.camera = photo.camera;
    if (photo.captured) {
        const ClockSeconds camera = SecondsOf(*photo.captured);
        // An offset of 0 still counts: camera 10:00 with +120 minutes becomes 08:00 UTC, then
        // local time.
        out.captured = photo.utcOffsetMinutes ? LocalClockAt(camera - *photo.utcOffsetMinutes * 60) : camera;
    }
    return out;
}
