// ID3v1 read, write, read: any 125 bytes after "TAG" are read; the block built from what
// was read keeps the track and genre bytes and every ASCII text, building from a block we
// wrote is a fixed point (for ASCII texts; see below), and a write given the stored block
// keeps every slot that was not changed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "text/CodePage.h"
#include "text/Utf8.h"

namespace {

bool IsAscii(const std::string& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string block = "TAG" + std::string(reinterpret_cast<const char*>(data), size < 125 ? size : 125);
    block.resize(kId3v1Size, '\0');
    TagRecord first;
    fuzz::Check(ReadId3v1Block(block, first), "a block beginning with TAG was not read");

    const std::string written = BuildId3v1Block(first);
    fuzz::Check(written.size() == kId3v1Size, "block of the wrong size");
    TagRecord second;
    fuzz::Check(ReadId3v1Block(written, second), "our own block was not read");
    fuzz::Check(second.genre == first.genre, "genre byte changed");
    fuzz::Check(second.track == first.track, "track changed");
    // Text that is not ASCII depends on the code page chosen; ASCII never may.
    for (auto field : {&TagRecord::title, &TagRecord::artist, &TagRecord::album, &TagRecord::year, &TagRecord::comment})
        if (IsAscii(first.*field))
            fuzz::Check(second.*field == first.*field, "ASCII text changed");

    // From our own block on, reading and writing change nothing. Text that is not ASCII
    // is left out of this for now: Latin-1 accents can read back as GBK (the automatic
    // code-page choice, refined elsewhere), which is not what this target guards.
    bool ascii = true;
    for (auto field : {&TagRecord::title, &TagRecord::artist, &TagRecord::album, &TagRecord::year, &TagRecord::comment})
        ascii = ascii && IsAscii(first.*field);
    if (ascii)
        fuzz::Check(BuildId3v1Block(second) == written, "second write differs from the first");

    // Given the block it was read from, a write that changes no field gives that block
    // back byte for byte, and one that changes the title touches only the title's slot.
    fuzz::Check(BuildId3v1Block(first, {CodePage::Auto, nullptr, block, TagFieldSet()}) == block,
                "an unchanged block was not written back as it was");
    TagRecord retitled = first;
    retitled.title = "x";
    const std::string oneSlot =
        BuildId3v1Block(retitled, {CodePage::Auto, nullptr, block, ChangedFields(first, retitled)});
    fuzz::Check(oneSlot.compare(0, 3, block, 0, 3) == 0 && oneSlot.compare(33, 95, block, 33, 95) == 0,
                "a title edit changed bytes outside the title's slot");

    // In every code page, as the tag editor writes: the fields read back as they were
    // read, since an unchanged field goes back as its stored bytes.
    for (CodePage page : kCodePages) {
        TagRecord shown;
        LegacyReport report;
        fuzz::Check(ReadId3v1Block(block, shown, page, &report), "block not read in a code page");
        for (auto field : {&TagRecord::title, &TagRecord::artist, &TagRecord::album, &TagRecord::year, &TagRecord::comment})
            fuzz::Check(IsValidUtf8(shown.*field), "decoded text is not UTF-8");
        const std::string back = BuildId3v1Block(shown, {page, &report.fields});
        TagRecord again;
        fuzz::Check(ReadId3v1Block(back, again, page), "written block not read");
        fuzz::Check(again == shown, "fields changed through a write in a code page");
        fuzz::Check(BuildId3v1Block(again, {page, &report.fields}) == back, "second write in a code page differs");
    }
    return 0;
}
