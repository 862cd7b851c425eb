/*
 * Reads one ISO box header through a caller-given read function and bounds the box by its parent's
 * end; ReadBytesOfDescriptor supplies such a read over a descriptor.
 */
#include "tags/IsoBoxes.h"

#include "platform/DescriptorIo.h"

std::optional<IsoBox> IsoBoxAt(std::uint64_t at, std::uint64_t limit, const ReadBytesAt& read)
{
    if (at >= limit || limit - at < 8)
        return std::nullopt;
    unsigned char header[16];
    // Sixteen bytes only when the parent has room for them, so a 64-bit size can follow; otherwise
    // the plain 8-byte header.
    const std::size_t wanted = limit - at >= 16 ? 16 : 8;
    const std::size_t got = read(at, wanted, header);
    if (got < 8)
        return std::nullopt;
    // Big-endian: bytes 00 00 00 18 give 24.
    const auto field = [&](std::size_t from, std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value = (value << 8) | header[from + i];
        return value;
    };
    IsoBox box;
    box.start = at;
    for (std::size_t i = 0; i < 4; ++i)
        box.type[i] = static_cast<char>(header[4 + i]);
    std::uint64_t size = field(0, 4);
    box.payload = at + 8;
    if (size == 1) {
        if (got < 16)
            return std::nullopt;
        size = field(8, 8);
        box.payload = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    // Rejects a size smaller than its own header (a 64-bit size under 16) or reaching past the
    // parent's end.
    if (size < box.payload - at || size > limit - at)
        return std::nullopt;
    box.end = at + size;
    return box;
}

ReadBytesAt ReadBytesOfDescriptor(int fd)
{
    return [fd](std::uint64_t offset, std::size_t count, unsigned char* out) {
        return ReadAtInto(fd, offset, reinterpret_cast<char*>(out), count);
    };
}
