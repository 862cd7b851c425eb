// An ID3v1 write given the block it was read from and the fields the user changed: the
// changed slots are written anew, every other byte stays as it was stored.
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace std::string_literals;

namespace {

// A block as other taggers leave them: slots padded with spaces rather than NULs, a GBK
// artist cut after the lead byte of its 16th character, bytes after an album's terminator,
// a genre number beyond the table.
std::string StoredBlock(bool trackByte)
{
    std::string b(128, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, 30, "Title" + std::string(25, ' '));
    // 14 GBK characters (李白 seven times), then "中" cut after its lead byte D6.
    std::string artist;
    for (int i = 0; i < 7; ++i)
        artist += "\xc0\xee\xb0\xd7";
    artist += "\xd6\xd0\xd6";
    b.replace(33, 30, artist.substr(0, 30));
    b.replace(63, 30, "Album\0old junk"s + std::string(16, ' '));
    b.replace(93, 4, "1999");
    if (trackByte) {
        b.replace(97, 28, "Comment  " + std::string(19, ' '));
        b[125] = '\0';
        b[126] = '\x05';
    } else {
        b.replace(97, 30, "A comment of thirty bytes!!!xy");
    }
    b[127] = '\xc8';  // 200
    return b;
}

std::string Patched(std::string block, std::size_t offset, const std::string& bytes)
{
    block.replace(offset, bytes.size(), bytes);
    return block;
}

struct SlotCase {
    const char* what;
    bool trackByte;
    std::function<void(TagRecord&)> edit;
    std::function<std::string(const std::string&)> expected;
};

TEST(Id3v1Slots, OnlyTheChangedSlotsAreWrittenAnew)
{
    const auto same = [](const std::string& b) { return b; };
    const SlotCase cases[] = {
        {"nothing changed", true, [](TagRecord&) {}, same},
        {"nothing changed, no track", false, [](TagRecord&) {}, same},
        {"title", true, [](TagRecord& r) { r.title = "New"; },
         [](const std::string& b) { return Patched(b, 3, "New" + std::string(27, '\0')); }},
        {"album", true, [](TagRecord& r) { r.album = "Other"; },
         [](const std::string& b) { return Patched(b, 63, "Other" + std::string(25, '\0')); }},
        {"year", true, [](TagRecord& r) { r.year = "2024"; },
         [](const std::string& b) { return Patched(b, 93, "2024"); }},
        {"genre", true, [](TagRecord& r) { r.genre = "17"; },
         [](const std::string& b) { return Patched(b, 127, "\x11"); }},
        {"track", true, [](TagRecord& r) { r.track = "9"; },
         [](const std::string& b) { return Patched(b, 126, "\x09"); }},
        {"track removed: the comment keeps its 28 bytes", true, [](TagRecord& r) { r.track.clear(); },
         [](const std::string& b) { return Patched(b, 126, "\0"s); }},
        {"comment, the track kept", true, [](TagRecord& r) { r.comment = "New comment"; },
         [](const std::string& b) { return Patched(b, 97, "New comment" + std::string(17, '\0')); }},
        // A 30-byte comment gives way to a new track: cut anew to 28 bytes.
        {"track added before a 30-byte comment", false, [](TagRecord& r) { r.track = "3"; },
         [](const std::string& b) { return Patched(b, 97, "A comment of thirty bytes!!!\0\x03"s); }},
    };
    for (const SlotCase& c : cases) {
        const std::string stored = StoredBlock(c.trackByte);
        TagRecord read;
        LegacyReport report;
        ASSERT_TRUE(ReadId3v1Block(stored, read, CodePage::Auto, &report)) << c.what;
        TagRecord edited = read;
        c.edit(edited);
        const LegacyWrite write{CodePage::Auto, &report.fields, stored, ChangedFields(read, edited)};
        EXPECT_EQ(BuildId3v1Block(edited, write), c.expected(stored)) << c.what;
    }
}

TEST(Id3v1Slots, AShortCommentStaysWhenATrackIsAdded)
{
    std::string stored = StoredBlock(false);
    stored.replace(97, 30, "Short" + std::string(25, '\0'));
    TagRecord read;
    ASSERT_TRUE(ReadId3v1Block(stored, read));
    TagRecord edited = read;
    edited.track = "12";
    const std::string written =
        BuildId3v1Block(edited, {CodePage::Auto, nullptr, stored, ChangedFields(read, edited)});
    EXPECT_EQ(written, Patched(stored, 125, "\0\x0c"s));
}

TEST(Id3v1Slots, WithoutABaseEveryFieldIsWritten)
{
    // No stored block (a file without ID3v1): the changed set does not matter.
    TagRecord record;
    record.title = "T";
    record.genre = "200";
    TagFieldSet none;
    EXPECT_EQ(BuildId3v1Block(record, {CodePage::Auto, nullptr, {}, none}), BuildId3v1Block(record));
    // A base that is no ID3v1 block is not used either.
    EXPECT_EQ(BuildId3v1Block(record, {CodePage::Auto, nullptr, std::string(128, 'x'), none}),
              BuildId3v1Block(record));
}

}  // namespace
