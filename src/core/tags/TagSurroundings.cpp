/*
 * Inspects a file's bytes around its ID3 tags. It names a non-MPEG container from its first bytes,
 * measures the chain of ID3v2 tags and zero padding at the start, and sizes a Lyrics3 block that
 * ends where an ID3v1 block begins. Reads go by offset through ReadAt on a descriptor; the path
 * overloads open the file for reading and call the descriptor versions. FileContainerFormat uses
 * LeadingId3v2Length to find a container hidden behind leading tags.
 */
#include "tags/TagSurroundings.h"

#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "tags/Id3v2Frames.h"

namespace {

// Twelve bytes hold the 4-byte magic and, at offset 8, the 4-byte form type that RIFF and FORM
// files carry.
constexpr std::size_t kHeadSize = 12;
constexpr std::uint64_t kId3v1Size = 128;
// Lyrics3 version 1 caps its lyrics at 5100 bytes between its two markers.
constexpr std::uint64_t kLyrics3v1Max = 11 + 5100 + 9;
constexpr std::size_t kZeroChunk = 64 * 1024;

bool HasId3v1(int fd, std::uint64_t fileSize)
{
    std::string tag;
    // The ID3v1 block is the last 128 bytes and starts with "TAG"; a file shorter than 128 bytes
    // has none.
    return fileSize >= kId3v1Size && ReadAt(fd, fileSize - kId3v1Size, 3, tag) && tag == "TAG";
}

// The number of zero bytes from `at` on, up to `end`.
std::uint64_t ZeroRun(int fd, std::uint64_t at, std::uint64_t end)
{
    std::uint64_t zeros = 0;
    std::string chunk;
    while (at + zeros < end) {
        // Scans in chunks of up to 64 KiB. A failed or empty read ends the count where it is, so
        // an unreadable span counts as non-zero.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kZeroChunk, end - at - zeros));
        if (!ReadAt(fd, at + zeros, want, chunk) || chunk.empty())
            break;
        const std::size_t nonZero = chunk.find_first_not_of('\0');
        if (nonZero != std::string::npos)
            return zeros + nonZero;
        zeros += chunk.size();
    }
    return zeros;
}

bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> ContainerFormat(std::string_view head)
{
    if (head.size() < 4)
        return std::nullopt;
    const std::string_view magic = head.substr(0, 4);
    // Shorter heads still match the formats that need only four bytes; the RIFF and FORM branches
    // then fall back to their generic names.
    const std::string_view kind = head.size() >= kHeadSize ? head.substr(8, 4) : std::string_view();
    if (magic == "RIFF" || magic == "RIFX" || magic == "RF64" || magic == "BW64") {
        if (kind == "WAVE")
            return "RIFF/WAVE";
        if (kind == "AVI ")
            return "RIFF/AVI";
        return "RIFF";
    }
    if (magic == "FORM")
        return kind == "AIFF" || kind == "AIFC" ? "AIFF" : "IFF";
    if (magic == "fLaC")
        return "FLAC";
    if (magic == "OggS")
        return "Ogg";
    if (head.size() >= 8 && head.substr(4, 4) == "ftyp")
        return "MP4";
    if (magic == "MAC ")
        return "Monkey's Audio";
    if (magic == "wvpk")
        return "WavPack";
    if (magic == "caff")
        return "CAF";
    if (magic == "\x1A\x45\xDF\xA3")
        return "Matroska";
    if (head.size() >= 8 && head.substr(0, 8) == "\x30\x26\xB2\x75\x8E\x66\xCF\x11")
        return "ASF";
    return std::nullopt;
}

std::optional<std::string> FileContainerFormat(int fd, std::uint64_t fileSize)
{
    std::string head;
    if (!ReadAt(fd, 0, kHeadSize, head))
        return std::nullopt;
    if (std::optional<std::string> format = ContainerFormat(head))
        return format;
    // A head that names no container may be ID3v2 tags in front of one, so the bytes right after
    // those tags are checked too.
    const std::uint64_t tags = LeadingId3v2Length(fd, fileSize);
    if (tags == 0 || !ReadAt(fd, tags, kHeadSize, head))
        return std::nullopt;
    return ContainerFormat(head);
}

std::optional<std::string> FileContainerFormat(const std::string& path)
{
    std::uint64_t size = 0;
    const UniqueFd fd(OpenRegularForReading(path, size));
    if (fd.get() < 0)
        return std::nullopt;
    return FileContainerFormat(fd.get(), size);
}

std::uint64_t LeadingId3v2Length(int fd, std::uint64_t fileSize)
{
    // audioEnd leaves out an ID3v1 block, so neither tags nor padding are ever counted into it.
    const std::uint64_t audioEnd = fileSize - (HasId3v1(fd, fileSize) ? kId3v1Size : 0);
    std::uint64_t at = 0;
    while (at + 10 <= audioEnd) {
        std::string first;
        if (!ReadAt(fd, at, 10, first))
            break;
        const std::optional<Id3v2Header> header = ParseId3v2Header(first);
        if (!header) {
            // Zero bytes behind a tag are padding beyond its declared size: no MPEG frame
            // starts with a zero byte. Before the first tag they are not ours to cut.
            const std::uint64_t zeros = at == 0 ? 0 : ZeroRun(fd, at, audioEnd);
            if (zeros == 0)
                break;
            at += zeros;
            continue;
        }
        const std::uint64_t room = audioEnd - at - 10;
        std::string body;
        // The body read extends kId3v2LookBeyond bytes past the declared size, but never past
        // audioEnd, so Id3v2TrustedLength sees the bytes just behind the tag.
        if (!ReadAt(fd, at + 10, static_cast<std::size_t>(std::min<std::uint64_t>(header->size + kId3v2LookBeyond, room)),
                    body))
            break;
        // The step is capped at what is left before audioEnd, so at never passes the audio end,
        // and the loop stops once fewer than 10 bytes remain.
        at += std::min<std::uint64_t>(Id3v2TrustedLength(*header, body, audioEnd - at), audioEnd - at);
    }
    // Zero padding after the last tag, up to the audio.
    if (at > 0 && at < audioEnd)
        at += ZeroRun(fd, at, audioEnd);
    return at;
}

std::uint64_t Lyrics3BlockSize(int fd, std::uint64_t v1Start)
{
    std::string end;
    // There must be room for the 9-byte end marker and the 11-byte begin marker before the ID3v1
    // block.
    if (v1Start < 9 + 11 || !ReadAt(fd, v1Start - 9, 9, end))
        return 0;
    std::string begin;
    if (end == "LYRICS200") {
        // Version 2: six digits before the end marker give the block's size without
        // those fifteen bytes.
        std::string digits;
        if (v1Start < 15 || !ReadAt(fd, v1Start - 15, 6, digits) || !AllDigits(digits))
            return 0;
        // Example: digits "000123" give 138 bytes, which is 123 plus the 6 digits and the 9-byte
        // marker. The bytes at v1Start-138 must then read "LYRICSBEGIN", or no block is reported.
        const std::uint64_t size = std::stoull(digits) + 15;
        if (size > v1Start || !ReadAt(fd, v1Start - size, 11, begin) || begin != "LYRICSBEGIN")
            return 0;
        return size;
    }
    if (end == "LYRICSEND") {
        // Version 1 has no size field, so up to 5120 bytes before the ID3v1 block (fewer in a
        // smaller file) are read and searched.
        const std::uint64_t span = std::min(v1Start, kLyrics3v1Max);
        std::string block;
        if (!ReadAt(fd, v1Start - span, static_cast<std::size_t>(span), block))
            return 0;
        // The last begin marker in that span counts. Its distance to v1Start is the size: a marker
        // at offset 5000 of a 5120-byte span gives 120.
        const std::size_t at = block.rfind("LYRICSBEGIN");
        return at == std::string::npos ? 0 : block.size() - at;
    }
    return 0;
}

std::uint64_t Lyrics3BlockSize(const std::string& path)
{
    std::uint64_t size = 0;
    const UniqueFd fd(OpenRegularForReading(path, size));
    if (fd.get() < 0)
        return 0;
    // Without an ID3v1 block there is no v1Start to measure from, so the result is 0.
    return HasId3v1(fd.get(), size) ? Lyrics3BlockSize(fd.get(), size - kId3v1Size) : 0;
}
