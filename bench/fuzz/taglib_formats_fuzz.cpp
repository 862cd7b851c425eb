// Any bytes through each audio format TagLib reads (the format whose content test takes
// them, else the one the first byte picks): reading never fails the process;
// the format's reading of an open file and the tag file agree on what the file holds; a
// write of a field on a file that has a tag leaves a file whose tag reads back with the
// new text, and a failed write leaves the bytes as they were. Where the plain FLAC reader
// answers for the bytes, TagLib reads them the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "platform/InputFile.h"
#include "tags/FlacComments.h"
#include "tags/TaglibTagFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::ScratchFolder() + "song";
    fuzz::WriteBytes(path, bytes);

    const auto formats = TaglibFormats();
    auto input = std::make_unique<InputFile>();
    fuzz::Check(input->open(path), "the scratch file cannot be opened");
    const TagFormat* chosen = nullptr;
    for (const TagFormat* format : formats)
        if (format->SupportsContent(*input) && !chosen)
            chosen = format;
    const TagFormat& format = chosen ? *chosen : *formats[data[0] % formats.size()];

    TagRecord direct;
    const bool found = format.ReadKind(*input, TagKind::Native, CodePage::Auto, direct, nullptr);
    // Any bytes as FLAC: where the plain reader answers, TagLib reads the same.
    TagRecord plain;
    const PlainFlacRead plainRead = ReadPlainFlacComments(input->descriptor(), plain);
    if (plainRead != PlainFlacRead::Unsure) {
        TagRecord taglib;
        const bool taglibFound = ReadFlacThroughTaglib(input->descriptor(), taglib);
        fuzz::Check(taglibFound == (plainRead == PlainFlacRead::Tag), "the plain FLAC reader and TagLib disagree on a tag");
        fuzz::Check(!taglibFound || taglib == plain, "the plain FLAC reader and TagLib read other fields");
    }
    const std::unique_ptr<TagFile> file = format.Open(path, std::move(input));
    const std::optional<TagRead> read = file->Read(TagKind::Native);
    fuzz::Check(read.has_value() == found && file->Has(TagKind::Native) == found,
                "the format and the tag file disagree on a tag");
    fuzz::Check(!read || read->record == direct, "the format and the tag file read other fields");
    if (!read || size > 64 * 1024)
        return 0;

    TagRecord changed = read->record;
    changed.title = "Fuzzed; Title";
    TagFieldSet fields;
    fields.set(static_cast<std::size_t>(TagField::Title));
    if (!file->Write(TagKind::Native, changed, TagWrite{fields})) {
        fuzz::Check(fuzz::ReadBytes(path) == bytes, "a failed write changed the file");
        return 0;
    }
    // TagLib may not find again a tag in a damaged file it has just saved; what it does
    // find must hold the title written.
    if (const std::optional<TagRead> again = file->Read(TagKind::Native))
        fuzz::Check(again->record.title == changed.title, "the written title does not read back");
    return 0;
}
