// Any bytes through the tag-file registry: a name that says MP3 is always taken; under a
// name no format claims, or one several share, the bytes decide, and a container file is never taken for MP3; the kinds a tag
// file reads are what the tag cache finds, whatever the name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "tags/TagCache.h"
#include "tags/TagFileRegistry.h"
#include "tags/TagSurroundings.h"

namespace {

// The first kind in the reading order that the file has, as the cache would give it.
std::optional<TagRecord> FirstKind(TagFile& file, bool legacyFirst)
{
    std::vector<TagKind> order = legacyFirst ? std::vector{TagKind::Id3v1, TagKind::Id3v2}
                                             : std::vector{TagKind::Id3v2, TagKind::Id3v1};
    if (file.Kinds().size() != 2)  // MP3 and AAC read in the order asked; the others have one kind
        order = file.Kinds();
    for (TagKind kind : order)
        if (std::optional<TagRead> read = file.Read(kind))
            return read->record;
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Names several formats share (".aac", ".ogg") and the formats that keep their tag
    // elsewhere (DSF) go through the same checks.
    for (const char* name : {"song.mp3", "song.dat", "song.aac", "song.ogg", "song.dsf"}) {
        const std::string path = fuzz::ScratchFolder() + name;
        fuzz::WriteBytes(path, bytes);
        const std::unique_ptr<TagFile> file = TagFiles::Open(path);
        const bool byName = std::string(name).ends_with(".mp3");
        fuzz::Check(!byName || file, "a file named .mp3 was not taken");
        fuzz::Check(byName || !file || file->FormatName() != "MP3" || !FileContainerFormat(path),
                    "a container file was taken for MP3 by its content");

        TagCache cache;
        for (bool legacyFirst : {true, false}) {
            TagRecord record;
            const TagCache::Result result = cache.Read(path, legacyFirst, record);
            const std::optional<TagRecord> expected = file ? FirstKind(*file, legacyFirst) : std::nullopt;
            fuzz::Check(result != TagCache::Result::Unreadable, "the cache could not read the file");
            fuzz::Check((result == TagCache::Result::Found) == expected.has_value(),
                        "the cache and the tag file disagree on a tag");
            fuzz::Check(!expected || record == *expected, "the cache and the tag file read other fields");
        }
    }
    return 0;
}
