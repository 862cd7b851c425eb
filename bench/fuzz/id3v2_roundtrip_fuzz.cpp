// The whole file through the tag editor's round trip: read both tags, write back exactly
// what was read (ID3v1 first, then ID3v2, as Update does), read again. The ID3v2 fields,
// the frames carried and the audio must come out the same, and a second write must give
// the same bytes as the first.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"

namespace {

struct Read {
    bool v1 = false, v2 = false;
    TagRecord r1, r2;
    LegacyReport legacy1, legacy2;
};

Read ReadBoth(const std::string& path)
{
    InputFile file;
    Read out;
    if (file.open(path)) {
        out.v1 = ReadId3v1(file, out.r1, CodePage::Auto, &out.legacy1);
        out.v2 = ReadId3v2(file, out.r2, CodePage::Auto, &out.legacy2);
    }
    return out;
}

// Writes back what was read, as the editor does when nothing was typed: unchanged legacy
// texts go back as their stored bytes.
bool WriteBack(const std::string& path, const Read& read)
{
    if (read.v1 && !WriteId3v1Tag(path, read.r1, LegacyWrite{CodePage::Auto, &read.legacy1.fields}))
        return false;
    TagRecord v2 = read.r2;
    v2.genre = Id3v2GenreText(v2.genre);
    return !read.v2 || WriteId3v2Tag(path, v2, &read.legacy2.fields);
}

// Where the audio lies: after the ID3v2 tag (as far as it is tag) and before the ID3v1 block.
std::string AudioOf(const std::string& file)
{
    const bool v1 = file.size() >= 128 && file.compare(file.size() - 128, 3, "TAG") == 0;
    const std::uint64_t end = file.size() - (v1 ? 128 : 0);
    std::uint64_t start = 0;
    if (const auto header = ParseId3v2Header(file))
        start = Id3v2TrustedLength(*header, std::string_view(file).substr(10, header->size + kId3v2LookBeyond), end);
    return start <= end ? file.substr(start, end - start) : std::string();
}

std::vector<std::string> Carried(const std::string& file, const TagRecord& record)
{
    std::vector<std::string> out;
    const auto header = ParseId3v2Header(file);
    if (!header)
        return out;
    const bool v1 = file.size() >= 128 && file.compare(file.size() - 128, 3, "TAG") == 0;
    const std::uint64_t length = Id3v2TrustedLength(
        *header, std::string_view(file).substr(10, header->size + kId3v2LookBeyond), file.size() - (v1 ? 128 : 0));
    const auto frames = ParseId3v2Frames(*header, std::string_view(file).substr(10, length - 10));
    for (const Id3v2Frame& f : CarriedFrames(*header, frames, &record))
        out.push_back(f.id + '\0' + std::to_string(f.statusFlags) + '\0' + std::to_string(f.formatFlags) + '\0' + f.data);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::ScratchFolder() + "file.mp3";
    const std::string original(reinterpret_cast<const char*>(data), size);
    fuzz::WriteBytes(path, original);

    const Read first = ReadBoth(path);
    if (!first.v1 && !first.v2)
        return 0;
    if (!WriteBack(path, first))
        return 0;  // refused (a tag after leading junk, a tag too large): the file is as it was
    const std::string once = fuzz::ReadBytes(path);
    const Read second = ReadBoth(path);

    fuzz::Check(second.v2 == first.v2 && second.v1 == first.v1, "a tag appeared or vanished");
    fuzz::Check(second.r2 == first.r2, "ID3v2 fields changed");
    fuzz::Check(second.r1 == first.r1, "ID3v1 fields changed");
    fuzz::Check(AudioOf(once) == AudioOf(original), "audio changed");
    if (first.v2)
        fuzz::Check(Carried(once, second.r2) == Carried(original, first.r2), "carried frames changed");

    fuzz::Check(WriteBack(path, second), "second write failed");
    fuzz::Check(fuzz::ReadBytes(path) == once, "second write differs from the first");
    return 0;
}
