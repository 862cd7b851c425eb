// The ID3v2 reader on any bytes: the header, the frame walk (every version, flag and
// unsynchronisation), the text decoders, the genre resolution and the tag's true length.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzFiles.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TagRecord record;
    if (!ReadId3v2Bytes(bytes, record))
        return 0;
    const auto header = ParseId3v2Header(bytes);
    fuzz::Check(header.has_value(), "a tag was read without a header");
    const std::string_view body = bytes.substr(10);
    const std::uint64_t length = Id3v2TrustedLength(*header, body, bytes.size());
    fuzz::Check(length >= 10 && length <= Id3v2TagLength(*header), "trusted length outside the declared tag");
    for (const Id3v2Frame& frame : ParseId3v2Frames(*header, body)) {
        fuzz::Check(frame.data.size() <= body.size(), "frame larger than the tag");
        ShownFrameText(frame, header->major);
        FrameTextValues(frame, header->major);
    }
    ResolveGenreText(record.title, true);
    return 0;
}
