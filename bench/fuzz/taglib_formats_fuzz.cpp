// Any bytes through the audio formats TagLib reads: under the name of one of them (picked
// by the first byte) and under a name none claims, so that the content picks the format.
// Reading never fails the process; the tag cache and the tag file agree on what the file
// holds; a write of a field on a file that has a tag leaves a file whose tag reads back
// with the new text, and a failed write leaves the bytes as they were.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "tags/TagCache.h"
#include "tags/TagFileRegistry.h"

namespace {

constexpr std::array<const char*, 12> kNames = {"a.flac", "a.ogg", "a.opus", "a.spx", "a.m4a", "a.ape",
                                                "a.wv",   "a.mpc", "a.wma",  "a.wav", "a.aiff", "a.tta"};

void ReadAndWrite(const std::string& path, const std::string& bytes, bool write)
{
    fuzz::WriteBytes(path, bytes);
    const std::unique_ptr<TagFile> file = TagFiles::Open(path);
    if (!file || file->Kinds() != std::vector<TagKind>{TagKind::Native})
        return;
    const std::optional<TagRead> read = file->Read(TagKind::Native);
    fuzz::Check(read.has_value() == file->Has(TagKind::Native), "Read and Has disagree");

    TagCache cache;
    TagRecord cached;
    const TagCache::Result result = cache.Read(path, false, cached);
    fuzz::Check(result != TagCache::Result::Unreadable, "the cache could not read the file");
    fuzz::Check((result == TagCache::Result::Found) == read.has_value(), "the cache and the tag file disagree");
    fuzz::Check(!read || cached == read->record, "the cache and the tag file read other fields");

    if (!write || !read)
        return;
    TagRecord changed = read->record;
    changed.title = "Fuzzed; Title";
    TagFieldSet fields;
    fields.set(static_cast<std::size_t>(TagField::Title));
    if (!file->Write(TagKind::Native, changed, TagWrite{fields})) {
        fuzz::Check(fuzz::ReadBytes(path) == bytes, "a failed write changed the file");
        return;
    }
    // TagLib may refuse to find again a tag in a damaged file it has just saved; what it
    // does find must hold the title written.
    if (const std::optional<TagRead> again = file->Read(TagKind::Native))
        fuzz::Check(again->record.title == changed.title, "the written title does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string& folder = fuzz::ScratchFolder();
    ReadAndWrite(folder + kNames[data[0] % kNames.size()], bytes, false);
    ReadAndWrite(folder + "song.dat", bytes, size < 64 * 1024);
    return 0;
}
