// What surrounds the tags, on any file: the leading ID3v2 tags never reach into the ID3v1
// block, a Lyrics3 block never reaches before the file's start, and the removals cut
// exactly what those say (a container file is left as it is).
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "FuzzFiles.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagSurroundings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string original(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::ScratchFolder() + "surroundings.mp3";
    fuzz::WriteBytes(path, original);

    // An ID3v1 block is taken to be the last 128 bytes when they begin with "TAG"; audioEnd is
    // where that block starts, or the file size without one. A 1000-byte file ending in such a
    // block gives audioEnd 872.
    const bool hasV1 = size >= 128 && original.compare(size - 128, 3, "TAG") == 0;
    const std::uint64_t audioEnd = size - (hasV1 ? 128 : 0);
    std::uint64_t leading = 0, lyrics = 0;
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        fuzz::Check(fd >= 0, "scratch file not opened");
        // The leading ID3v2 length is measured against the whole file, while the Lyrics3 block is
        // looked for only in front of the ID3v1 block, so lyrics stays 0 when there is none.
        leading = LeadingId3v2Length(fd, size);
        if (hasV1)
            lyrics = Lyrics3BlockSize(fd, size - 128);
        ::close(fd);
    }
    fuzz::Check(leading <= audioEnd, "leading tags reach into the ID3v1 block");
    fuzz::Check(leading == 0 || original.starts_with("ID3"), "leading tags without a tag at the start");
    fuzz::Check(lyrics <= audioEnd, "a Lyrics3 block before the start of the file");
    // Asked before any removal, since both removals below rewrite the file at path.
    const bool container = FileContainerFormat(path).has_value();

    const bool removedV2 = RemoveId3v2Tag(path);
    const std::string afterV2 = fuzz::ReadBytes(path);
    // This branch tests the original bytes by content, while the ID3v1 branch uses the file test
    // taken at the start.
    if (ContainerFormat(original)) {
        fuzz::Check(!removedV2 && afterV2 == original, "a container file was changed");
    } else {
        fuzz::Check(removedV2, "removing ID3v2 failed");
        fuzz::Check(afterV2 == original.substr(static_cast<std::size_t>(leading)), "removal cut the wrong bytes");
    }

    // Puts the original bytes back so the ID3v1 removal starts from the same file, not from what
    // the ID3v2 removal left.
    fuzz::WriteBytes(path, original);
    const bool removedV1 = RemoveId3v1Tag(path, WithLyrics3::Yes);
    const std::string afterV1 = fuzz::ReadBytes(path);
    if (container) {
        fuzz::Check(!removedV1 && afterV1 == original, "a container file lost its end");
    } else {
        fuzz::Check(removedV1, "removing ID3v1 failed");
        // With Lyrics3 removal asked for, both the ID3v1 block and the Lyrics3 block in front of
        // it go: 1000 bytes with a 100-byte Lyrics3 block keep 772.
        const std::size_t kept = hasV1 ? static_cast<std::size_t>(size - 128 - lyrics) : size;
        fuzz::Check(afterV1 == original.substr(0, kept), "ID3v1 removal cut the wrong bytes");
    }
    return 0;
}
