// Any bytes as an ISO media file (MP4, MOV, 3GP): the movie header reader never reads
// outside the file, gives a time only from a whole header, and reads the same from memory
// and from the file on disk; the whole date path (ReadMediaInfo) takes the same bytes under
// a movie's name and under a photo's. The same bytes as a HEIF image: the EXIF block found
// lies inside the file, and reading the file as a photo never fails the process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "media/MediaInfo.h"
#include "media/MovieHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto fromMemory = MovieCreationTime(size, [&](std::uint64_t offset, std::size_t count, unsigned char* out) {
        fuzz::Check(offset < size && count <= size - offset, "a read past the end of the file");
        for (std::size_t i = 0; i < count; ++i)
            out[i] = data[offset + i];
        return count;
    });
    // Seconds since 1970 of a time between 1904 and the year 10000.
    fuzz::Check(!fromMemory || (*fromMemory >= -2082844800 && *fromMemory < 253402300800), "a time out of range");

    const auto heif = HeifExifBlock(size, [&](std::uint64_t offset, std::size_t count, unsigned char* out) {
        fuzz::Check(offset < size && count <= size - offset, "a read past the end of the file");
        for (std::size_t i = 0; i < count; ++i)
            out[i] = data[offset + i];
        return count;
    });
    fuzz::Check(!heif || (heif->offset <= size && heif->length <= size - heif->offset), "an EXIF block outside the file");

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string movie = fuzz::ScratchFolder() + "clip.mov";
    fuzz::WriteBytes(movie, bytes);
    fuzz::Check(MovieCreationTimeOfFile(movie) == fromMemory, "the file and its bytes read differently");
    const MediaInfo info = ReadMediaInfo(movie);
    fuzz::Check(info.captured.has_value() == fromMemory.has_value(), "a movie's date came from elsewhere");
    const std::string photo = fuzz::ScratchFolder() + "photo.heic";
    fuzz::WriteBytes(photo, bytes);
    ReadMediaInfo(photo);
    return 0;
}
