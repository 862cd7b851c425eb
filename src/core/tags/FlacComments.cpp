#include "tags/FlacComments.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DescriptorIo.h"
#include "text/AsciiCase.h"
#include "text/Utf8.h"

namespace {

constexpr unsigned kStreamInfo = 0;
constexpr unsigned kPadding = 1;
constexpr unsigned kVorbisComment = 4;
constexpr unsigned kLastKnownType = 6;  // PICTURE; 7 to 126 are reserved, 127 invalid
constexpr std::size_t kStreamInfoLength = 34;
// Files have a handful of blocks; one claiming thousands is left to TagLib.
constexpr int kMaxBlocks = 1024;
// The first bytes, read in one call: the comment block of nearly every file lies there.
constexpr std::size_t kHead = 8192;

// The names of the fields the program reads, as the comment keys TagLib's property map
// uses, in the order of the members they fill.
struct Wanted {
    std::string_view key;
    std::string TagRecord::*member;
};
constexpr std::array<Wanted, 7> kWanted = {{
    {"TITLE", &TagRecord::title},
    {"ARTIST", &TagRecord::artist},
    {"ALBUM", &TagRecord::album},
    {"DATE", &TagRecord::year},
    {"TRACKNUMBER", &TagRecord::track},
    {"GENRE", &TagRecord::genre},
    {"COMMENT", &TagRecord::comment},
}};
constexpr std::string_view kSeparator = "; ";

std::uint32_t Le32(std::string_view bytes, std::size_t at)
{
    const auto b = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(bytes[at + i])}; };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// Reads `count` bytes at `offset`, from the head when it holds them.
bool BytesAt(int fd, std::string_view head, std::uint64_t offset, std::size_t count, std::string& spill,
             std::string_view& out)
{
    if (offset + count <= head.size()) {
        out = head.substr(static_cast<std::size_t>(offset), count);
        return true;
    }
    spill.resize(count);
    if (ReadAtInto(fd, offset, spill.data(), count) != count)
        return false;
    out = spill;
    return true;
}

// Whether the key is one TagLib reads as it stands: printable ASCII without '='.
bool PlainKey(std::string_view key)
{
    if (key.empty())
        return false;
    for (const char c : key)
        if (c < 0x20 || c > 0x7D)
            return false;
    return true;
}

// The comment block's entries into `record`; false when the block is not plainly formed.
bool ReadComments(std::string_view block, TagRecord& record)
{
    std::array<std::string, kWanted.size()> texts;
    std::array<bool, kWanted.size()> seen{};
    std::size_t at = 0;
    if (block.size() < 8)
        return false;
    const std::uint32_t vendor = Le32(block, 0);
    if (vendor > block.size() - 8)
        return false;
    at = 4 + vendor;
    const std::uint32_t count = Le32(block, at);
    at += 4;
    if (count > (block.size() - at) / 4)
        return false;
    for (std::uint32_t n = 0; n < count; ++n) {
        if (block.size() - at < 4)
            return false;
        const std::uint32_t length = Le32(block, at);
        at += 4;
        if (length > block.size() - at)
            return false;
        const std::string_view entry = block.substr(at, length);
        at += length;
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view key = entry.substr(0, equals);
        const std::string_view value = entry.substr(equals + 1);
        if (!PlainKey(key) || value.find('\0') != std::string_view::npos || !IsValidUtf8(value))
            return false;
        for (std::size_t w = 0; w < kWanted.size(); ++w) {
            if (!EqualsIgnoringAsciiCase(key, kWanted[w].key))
                continue;
            if (seen[w])
                texts[w].append(kSeparator);
            seen[w] = true;
            texts[w].append(value);
        }
    }
    if (at != block.size())
        return false;
    for (std::size_t w = 0; w < kWanted.size(); ++w)
        record.*kWanted[w].member = std::move(texts[w]);
    return true;
}

}  // namespace

PlainFlacRead ReadPlainFlacComments(int fd, TagRecord& record)
{
    const std::int64_t length = DescriptorLength(fd);
    if (length < 8)
        return PlainFlacRead::Unsure;
    const auto size = static_cast<std::uint64_t>(length);
    thread_local std::vector<char> buffer(kHead);
    const std::string_view head(buffer.data(), ReadAtInto(fd, 0, buffer.data(), buffer.size()));
    if (head.size() < 8 || head.substr(0, 4) != "fLaC")
        return PlainFlacRead::Unsure;

    std::string spill;
    std::uint64_t at = 4;
    std::uint64_t commentAt = 0;
    std::size_t commentLength = 0;
    bool comment = false;
    for (int n = 0;; ++n) {
        if (n == kMaxBlocks || at + 4 > size)
            return PlainFlacRead::Unsure;
        std::string_view header;
        if (!BytesAt(fd, head, at, 4, spill, header))
            return PlainFlacRead::Unsure;
        const auto first = static_cast<unsigned char>(header[0]);
        const unsigned type = first & 0x7F;
        const std::size_t blockLength = (std::size_t{static_cast<unsigned char>(header[1])} << 16) |
                                        (std::size_t{static_cast<unsigned char>(header[2])} << 8) |
                                        static_cast<unsigned char>(header[3]);
        // TagLib takes a file with an empty block other than padding for a damaged one.
        if (type > kLastKnownType || (n == 0) != (type == kStreamInfo) ||
            (type == kStreamInfo && blockLength != kStreamInfoLength) || blockLength > size - at - 4 ||
            (blockLength == 0 && type != kPadding))
            return PlainFlacRead::Unsure;
        if (type == kVorbisComment) {
            if (comment)
                return PlainFlacRead::Unsure;
            comment = true;
            commentAt = at + 4;
            commentLength = blockLength;
        }
        at += 4 + blockLength;
        if (first & 0x80)
            break;
    }
    // The audio frames follow the last block.
    if (at >= size)
        return PlainFlacRead::Unsure;
    if (!comment)
        return PlainFlacRead::NoTag;
    std::string_view block;
    if (!BytesAt(fd, head, commentAt, commentLength, spill, block))
        return PlainFlacRead::Unsure;
    TagRecord read = record;
    if (!ReadComments(block, read))
        return PlainFlacRead::Unsure;
    bool any = false;
    for (const Wanted& w : kWanted)
        any = any || !(read.*w.member).empty();
    record = std::move(read);
    return any ? PlainFlacRead::Tag : PlainFlacRead::NoTag;
}
