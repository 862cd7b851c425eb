// The whole file through the tag editor's round trip: read both tags, write them back
// with no field changed (ID3v1 first, then ID3v2, as Update does), read again. The fields
// and the audio must come out the same, no byte of the ID3v2 tag's frames may change (a
// v2.2 tag's frames become their v2.3 form), and a second write must give the same bytes
// as the first. Then one field is edited: it reads back as typed, every other frame stays.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <algorithm>

#include "FuzzFiles.h"
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v22Upgrade.h"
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
// texts go back as their stored bytes, and no ID3v2 field counts as changed.
bool WriteBack(const std::string& path, const Read& read)
{
    if (read.v1 && !WriteId3v1Tag(path, read.r1, LegacyWrite{CodePage::Auto, &read.legacy1.fields}))
        return false;
    TagRecord v2 = read.r2;
    v2.genre = Id3v2GenreText(v2.genre);
    return !read.v2 || WriteId3v2Tag(path, v2, TagFieldSet{});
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

struct Frames {
    int major = 0;
    std::vector<std::string> decoded;  // v2.3 name, flags and data of each frame
    std::vector<std::string> stored;   // the bytes as stored, where they can be copied
};

// The frames of the ID3v2 tag at the start of `file`; a v2.2 tag's in their v2.3 form.
Frames FramesOf(const std::string& file)
{
    Frames out;
    const auto header = ParseId3v2Header(file);
    if (!header)
        return out;
    out.major = header->major;
    const bool v1 = file.size() >= 128 && file.compare(file.size() - 128, 3, "TAG") == 0;
    const std::uint64_t length = Id3v2TrustedLength(
        *header, std::string_view(file).substr(10, header->size + kId3v2LookBeyond), file.size() - (v1 ? 128 : 0));
    const std::string_view body = std::string_view(file).substr(10, length - 10);
    std::vector<Id3v2Frame> frames = ParseId3v2Frames(*header, body);
    if (header->major == 2)
        frames = UpgradeV22Frames(frames);
    for (const Id3v2Frame& f : frames) {
        // A frame cut to nothing at the tag's end has no byte to keep.
        if (f.data.empty() && f.storedSize == 0)
            continue;
        out.decoded.push_back(f.id23 + '\0' + std::to_string(f.statusFlags) + '\0' +
                              std::to_string(f.formatFlags) + '\0' + std::to_string(f.opaque) + '\0' + f.data);
        out.stored.emplace_back(body.substr(std::min(f.storedAt, body.size()), f.storedSize));
    }
    return out;
}

// Every frame the same, and byte for byte the same wherever the old one could be copied.
bool SameFrames(const Frames& before, const Frames& after)
{
    if (before.decoded != after.decoded)
        return false;
    for (std::size_t i = 0; i < before.stored.size(); ++i)
        if (before.major != 2 && !before.stored[i].empty() && before.stored[i] != after.stored[i])
            return false;
    return true;
}

// The frames without those of the title.
Frames WithoutTitle(const Frames& frames)
{
    Frames out;
    out.major = frames.major;
    for (std::size_t i = 0; i < frames.decoded.size(); ++i) {
        if (frames.decoded[i].compare(0, 5, std::string("TIT2\0", 5)) == 0)
            continue;
        out.decoded.push_back(frames.decoded[i]);
        out.stored.push_back(frames.stored[i]);
    }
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
        fuzz::Check(SameFrames(FramesOf(original), FramesOf(once)), "a write that changed no field changed frames");

    fuzz::Check(WriteBack(path, second), "second write failed");
    fuzz::Check(fuzz::ReadBytes(path) == once, "second write differs from the first");

    // One field edited: the title reads back as typed, every other frame stays.
    if (!first.v2)
        return 0;
    TagRecord edited = second.r2;
    edited.title = "Edited \xE6\xA0\x87\xE9\xA2\x98";
    TagFieldSet title;
    title.set(static_cast<std::size_t>(TagField::Title));
    if (!WriteId3v2Tag(path, edited, title))
        return 0;  // refused: the tag would grow beyond what its size field counts
    const std::string twice = fuzz::ReadBytes(path);
    const Read third = ReadBoth(path);
    TagRecord expected = second.r2;
    expected.title = edited.title;
    fuzz::Check(third.r2 == expected, "the edit of one field changed another");
    fuzz::Check(AudioOf(twice) == AudioOf(original), "audio changed by an edit");
    fuzz::Check(SameFrames(WithoutTitle(FramesOf(once)), WithoutTitle(FramesOf(twice))),
                "the edit of one field changed other frames");
    return 0;
}
