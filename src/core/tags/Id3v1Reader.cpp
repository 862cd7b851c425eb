#include "tags/Id3v1Reader.h"

#include "platform/InputFile.h"
#include "text/CodePage.h"
#include "text/Numbers.h"
#include "text/Utf8.h"

namespace {

// Offsets in the block.
constexpr std::size_t kTitle = 3, kArtist = 33, kAlbum = 63, kYear = 93, kComment = 97;
constexpr std::size_t kZeroByte = 125, kTrackByte = 126, kGenreByte = 127;

bool HasHighByte(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

bool IsGb2312Byte(unsigned char b)
{
    return b >= 0xA1 && b <= 0xFE;
}

// A slot is a fixed size, so writers cut multi-byte text wherever the slot ended (or one
// byte before, leaving a terminator). A GBK or UTF-8 text with its last character cut
// would no longer pass as either and come out as Latin-1 mojibake; dropping the
// incomplete tail first keeps it readable. Only done when the text reaches the slot's
// end, where a cut can have happened, and when what remains reads as GBK or UTF-8 with a
// multi-byte character: short Latin-1 text ending in accented letters ("éêè") is left
// alone.
std::string_view DropCutCharacter(std::string_view slot, bool reachesEnd)
{
    if (!reachesEnd || slot.empty() || static_cast<unsigned char>(slot.back()) < 0x80)
        return slot;

    // UTF-8: the lead byte of the last sequence and fewer continuation bytes than it asks for.
    if (!IsValidUtf8(slot)) {
        std::size_t start = slot.size() - 1;
        while (start > 0 && slot.size() - start < 4 &&
               (static_cast<unsigned char>(slot[start]) & 0xC0) == 0x80)
            --start;
        const auto lead = static_cast<unsigned char>(slot[start]);
        const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view head = slot.substr(0, start);
        if (lead >= 0xC2 && lead <= 0xF4 && slot.size() - start < wanted && IsValidUtf8(head) &&
            HasHighByte(head))
            return head;
    }

    // GBK: a lone lead byte after complete double-byte characters, and only when the rest
    // reads as GBK text.
    std::size_t i = 0;
    bool sawDouble = false;
    while (i < slot.size()) {
        const auto b = static_cast<unsigned char>(slot[i]);
        if (b < 0x80) {
            ++i;
        } else if (IsGb2312Byte(b) && i + 1 < slot.size() &&
                   IsGb2312Byte(static_cast<unsigned char>(slot[i + 1]))) {
            sawDouble = true;
            i += 2;
        } else {
            break;
        }
    }
    if (sawDouble && i == slot.size() - 1 && IsGb2312Byte(static_cast<unsigned char>(slot.back()))) {
        const std::string_view head = slot.substr(0, i);
        DecodeStats stats;
        if (DecodeLegacy(head) == DecodeLegacy(head, CodePage::Gbk, &stats) && stats.undecodable == 0)
            return head;
    }
    return slot;
}

// Removes ASCII spaces and the full-width space U+3000 (GBK A1 A1) from both ends.
void TrimSpaces(std::string& text);

struct SlotReader {
    std::string_view block;
    CodePage page;
    TagRecord& record;
    LegacyReport* report;

    void Read(std::string TagRecord::* field, std::size_t offset, std::size_t length, bool trim)
    {
        const std::string_view whole = block.substr(offset, length);
        std::string_view slot = whole;
        const std::size_t zero = slot.find('\0');
        if (zero != std::string_view::npos)
            slot = slot.substr(0, zero);
        // Reaching the slot's end or the byte before it: a writer may have cut the text.
        const bool reachesEnd = slot.size() + 1 >= length;
        std::string text;
        DecodeStats stats;
        if (page == CodePage::Auto) {
            text = DecodeLegacy(DropCutCharacter(slot, reachesEnd));
        } else {
            text = DecodeLegacy(slot, page, &stats);
            if (stats.cutAtEnd && reachesEnd) {
                stats = {};
                text = DecodeLegacy(slot.substr(0, slot.size() - 1), page, &stats);
            }
        }
        if (trim)
            TrimSpaces(text);
        if (report && HasHighByte(slot)) {
            report->undecodable += stats.undecodable;
            // The whole slot, bytes after the terminator included: written back as it
            // is, it reads as the same text whichever version the block is taken for.
            report->fields.push_back({field, std::string(whole), text});
        }
        record.*field = std::move(text);
    }
};

void TrimSpaces(std::string& text)
{
    static constexpr std::string_view kWide = "\xE3\x80\x80";
    std::string_view view = text;
    for (bool changed = true; changed;) {
        changed = false;
        if (!view.empty() && view.front() == ' ') {
            view.remove_prefix(1);
            changed = true;
        } else if (view.starts_with(kWide)) {
            view.remove_prefix(kWide.size());
            changed = true;
        }
        if (!view.empty() && view.back() == ' ') {
            view.remove_suffix(1);
            changed = true;
        } else if (view.ends_with(kWide)) {
            view.remove_suffix(kWide.size());
            changed = true;
        }
    }
    text = std::string(view);
}

}  // namespace

bool DetectId3v1(const InputFile& file, std::string* block)
{
    if (file.size() < kId3v1Size)
        return false;
    std::string bytes;
    if (file.readAt(file.size() - kId3v1Size, kId3v1Size, bytes) != kId3v1Size ||
        !bytes.starts_with("TAG"))
        return false;
    if (block)
        *block = std::move(bytes);
    return true;
}

bool ReadId3v1Block(std::string_view block, TagRecord& record, CodePage page,
                    LegacyReport* report)
{
    if (block.size() != kId3v1Size || !block.starts_with("TAG"))
        return false;
    if (report)
        *report = {};
    SlotReader slots{block, page, record, report};
    slots.Read(&TagRecord::title, kTitle, 30, true);
    slots.Read(&TagRecord::artist, kArtist, 30, true);
    slots.Read(&TagRecord::album, kAlbum, 30, true);
    slots.Read(&TagRecord::year, kYear, 4, false);
    // ID3v1.1 borrowed the last two comment bytes: a zero at 125 marks the byte at 126 as
    // the track. A track byte of zero means "no track", since tracks count from 1.
    if (block[kZeroByte] == 0) {
        slots.Read(&TagRecord::comment, kComment, 28, false);
        const auto track = static_cast<unsigned char>(block[kTrackByte]);
        record.track = track == 0 ? std::string() : DecimalText(track);
    } else {
        slots.Read(&TagRecord::comment, kComment, 30, false);
        record.track.clear();
    }
    record.genre = DecimalText(static_cast<unsigned char>(block[kGenreByte]));
    return true;
}

bool ReadId3v1(const InputFile& file, TagRecord& record, CodePage page, LegacyReport* report)
{
    std::string block;
    return DetectId3v1(file, &block) && ReadId3v1Block(block, record, page, report);
}
