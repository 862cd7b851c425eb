/*
 * Tests the ID3v2 reader with tags assembled byte by byte. Helpers encode the header, v2.2, v2.3
 * and v2.4 frames and unsynchronisation. Read parses one tag from memory and expects success. The
 * tests cover header checks and tag length, text encodings and joined values, how comment and URL
 * frames are chosen, and the frame walk across extended headers and per-frame flags. They also
 * cover the frame list handed to a writer, year and genre resolution, reads from files, and
 * malformed input that must neither fail the read nor hang it.
 */
#include "platform/InputFile.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace std::string_literals;

namespace {

// ---- Building tags byte by byte -------------------------------------------------------

std::string Be32(std::uint32_t v)
{
    // Big-endian 32-bit value; each char keeps only the low 8 bits of its shift.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Synchsafe(std::uint32_t v)
{
    // Seven bits per byte with the top bit clear, so 2^28 - 1 is the largest value that fits and
    // higher bits are lost. For example, 257 = 2 × 128 + 1 encodes as 00 00 02 01.
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// "ID3", version, revision 0, flags, synchsafe size of the body (or a declared one).
std::string Tag(int major, unsigned flags, const std::string& body, std::int64_t declared = -1)
{
    // A declared size of 0 or more replaces the body's length in the header, so a test can claim
    // more bytes than it writes.
    return "ID3"s + char(major) + '\0' + char(flags) +
           Synchsafe(static_cast<std::uint32_t>(declared >= 0 ? declared : std::int64_t(body.size()))) + body;
}

// v2.3 frame: ID, plain 32-bit size, status and format flag bytes, body.
std::string F23(const std::string& id, const std::string& body, unsigned status = 0, unsigned format = 0)
{
    // The size counts only the body, not the 10-byte frame header.
    return id + Be32(static_cast<std::uint32_t>(body.size())) + char(status) + char(format) + body;
}

// v2.4 frame: ID, synchsafe size, flags, body.
std::string F24(const std::string& id, const std::string& body, unsigned format = 0)
{
    // The status byte is always zero; only the format flags vary.
    return id + Synchsafe(static_cast<std::uint32_t>(body.size())) + '\0' + char(format) + body;
}

// v2.2 frame: three-letter ID, 24-bit size, body.
std::string F22(const std::string& id, const std::string& body)
{
    const auto n = static_cast<std::uint32_t>(body.size());
    // Three size bytes with no flags; bits above 24 are dropped.
    return id + char(n >> 16) + char(n >> 8) + char(n) + body;
}

// Unsynchronisation as a writer applies it: a zero after every FF that is followed by a
// byte of E0 or more, by a zero, or by nothing.
std::string Unsync(const std::string& in)
{
    // FF E9 becomes FF 00 E9 and a final FF becomes FF 00, while FF 41 stays as it is.
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        if (static_cast<unsigned char>(in[i]) == 0xFF &&
            (i + 1 == in.size() || static_cast<unsigned char>(in[i + 1]) >= 0xE0 || in[i + 1] == 0))
            out += '\0';
    }
    return out;
}

TagRecord Read(const std::string& tag)
{
    TagRecord r;
    // A failed read shows up as a test failure, but the record is still returned, so the caller's
    // field checks also run.
    EXPECT_TRUE(ReadId3v2Bytes(tag, r));
    return r;
}

// The s suffix keeps the zero byte; a plain "\x00" would build an empty string.
const std::string kLatin1 = "\x00"s;  // encoding bytes
const std::string kUtf16 = "\x01"s;
const std::string kUtf16Be = "\x02"s;
const std::string kUtf8 = "\x03"s;

// ---- Header ---------------------------------------------------------------------------

TEST(Id3v2Header, ChecksAndLength)
{
    // Length is the synchsafe size plus the 10-byte header, plus 10 more for a v2.4 footer (flag
    // 0x10): 00 00 02 01 gives 257 + 10 = 267. A version or revision byte of FF, a size byte with
    // its top bit set, a major version outside 2..4, "id3", or fewer than ten bytes give no
    // header.
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
        std::uint64_t length;
    } cases[] = {
        {"size267", "ID3\x03\x00\x00\x00\x00\x02\x01"s, true, 267},
        {"size16394", "ID3\x03\x00\x00\x00\x01\x00\x00"s, true, 16384 + 10},
        {"size2097162", "ID3\x03\x00\x00\x01\x00\x00\x00"s, true, 2097152 + 10},
        {"largest", "ID3\x04\x00\x00\x7f\x7f\x7f\x7f"s, true, (1ull << 28) - 1 + 10},
        {"v24Footer", "ID3\x04\x00\x10\x00\x00\x00\x05"s, true, 5 + 20},
        {"v23IgnoresFooterBit", "ID3\x03\x00\x10\x00\x00\x00\x05"s, true, 5 + 10},
        {"v22", "ID3\x02\x00\x00\x00\x00\x00\x05"s, true, 15},
        {"versionFF", "ID3\xff\x00\x00\x00\x00\x00\x05"s, false, 0},
        {"revisionFF", "ID3\x03\xff\x00\x00\x00\x00\x05"s, false, 0},
        {"flagsFF", "ID3\x03\x00\xff\x00\x00\x00\x05"s, false, 0},
        {"sizeByte80", "ID3\x03\x00\x00\x00\x00\x80\x00"s, false, 0},
        {"major5", "ID3\x05\x00\x00\x00\x00\x00\x05"s, false, 0},
        {"major1", "ID3\x01\x00\x00\x00\x00\x00\x05"s, false, 0},
        {"lowerCase", "id3\x03\x00\x00\x00\x00\x00\x05"s, false, 0},
        {"nineBytes", "ID3\x03\x00\x00\x00\x00\x00"s, false, 0},
    };
    for (const auto& c : cases) {
        const auto h = ParseId3v2Header(c.bytes);
        ASSERT_EQ(h.has_value(), c.valid) << c.name;
        if (h) {
            EXPECT_EQ(Id3v2TagLength(*h), c.length) << c.name;
        }
    }
}

// ---- Text frames ------------------------------------------------------------------------

struct TextCase {
    const char* name;
    int major;
    std::string body;  // of a TIT2 frame
    std::string title;
};

class Id3v2TextFrameTest : public testing::TestWithParam<TextCase> {};

TEST_P(Id3v2TextFrameTest, DecodesTitle)
{
    const TextCase& c = GetParam();
    // The trailing TPE1 frame is built as v2.3 even inside a v2.4 tag; its 2-byte size reads the
    // same plain or synchsafe, so it parses under both versions.
    const std::string frame = c.major == 4 ? F24("TIT2", c.body) : F23("TIT2", c.body);
    EXPECT_EQ(Read(Tag(c.major, 0, frame + F23("TPE1", kLatin1 + "X"))).title, c.title);
}

// UTF-16 with no BOM is read as little-endian. Encoding byte 4 drops the frame, leaving the title
// empty. Zero bytes split values, which are joined with ", ". A trailing terminator adds no value,
// and empty values are skipped.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Id3v2TextFrameTest,
    testing::Values(
        TextCase{"Latin1", 3, kLatin1 + "Title", "Title"},
        TextCase{"TrailingTerminator", 3, kLatin1 + "Title\0"s, "Title"},
        TextCase{"Latin1Accent", 3, kLatin1 + "Bj\xf6rk", "Björk"},
        TextCase{"GbkUnderLatin1Byte", 3, kLatin1 + "\xc0\xee\xb0\xd7", "李白"},
        TextCase{"Utf16LittleBom", 3, kUtf16 + "\xff\xfe" "A\0B\0"s, "AB"},
        TextCase{"Utf16BigBom", 3, kUtf16 + "\xfe\xff\0A\0B"s, "AB"},
        TextCase{"Utf16NoBomIsLittle", 3, kUtf16 + "A\0B\0"s, "AB"},
        TextCase{"Utf16Chinese", 3, kUtf16 + "\xff\xfe\x4e\x67\x7d\x76\0\0"s, "李白"},
        TextCase{"Utf16EmptyIsBomAndTerminator", 3, kUtf16 + "\xff\xfe\0\0"s, ""},
        TextCase{"Utf16Be", 4, kUtf16Be + "\0A\0B"s, "AB"},
        TextCase{"Utf8", 4, kUtf8 + "晴天", "晴天"},
        TextCase{"UnknownEncodingDropsFrame", 3, "\x04Title"s, ""},
        // A zero byte ends a string; it is not a character to squeeze out. What follows is
        // another value, in v2.3 as in v2.4, as TagLib and mutagen read it.
        TextCase{"ZeroEndsTheString", 3, kLatin1 + "Jo\0hn"s, "Jo, hn"},
        TextCase{"V23JoinsValuesLikeV24", 3, kLatin1 + "A\0B"s, "A, B"},
        TextCase{"V23TrailingTerminatorIsNoValue", 3, kLatin1 + "A\0"s, "A"},
        TextCase{"V24JoinsValues", 4, kLatin1 + "A\0B\0"s, "A, B"},
        TextCase{"V24JoinsUtf16Values", 4, kUtf16 + "\xff\xfe" "A\0\0\0\xff\xfe" "B\0"s, "A, B"},
        // A second string without its own BOM keeps the first one's byte order.
        TextCase{"V24SecondValueInheritsOrder", 4, kUtf16 + "\xfe\xff\0A\0\0\0B"s, "A, B"},
        TextCase{"V24SkipsEmptyValues", 4, kUtf8 + "A\0\0B"s, "A, B"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- COMM and WXXX ----------------------------------------------------------------------

TEST(Id3v2DescribedFrames, CommentAndUrl)
{
    // A comment body is an encoding byte, three language bytes, a description ended by a zero (two
    // zeros in UTF-16), then the text. Only a comment with an empty description counts, in any
    // language, and the first such one wins. A WXXX URL prefers an empty description but falls
    // back to the first frame. Without a terminator the whole text is the description, so there is
    // no comment.
    const struct {
        const char* name;
        std::string frames;
        std::string comment;
        std::string url;
    } cases[] = {
        {"comment", F23("COMM", kLatin1 + "eng" + "\0Nice"s), "Nice", ""},
        {"commentNoLanguage", F23("COMM", kLatin1 + "\0\0\0\0Nice"s), "Nice", ""},
        {"commentUtf16EmptyDescription",
         F23("COMM", kUtf16 + "eng" + "\xff\xfe\0\0\xff\xfe" "N\0i\0"s), "Ni", ""},
        // described "d": not the comment
        {"commentUtf16SkipsDescription",
         F23("COMM", kUtf16 + "eng" + "\xff\xfe" "d\0\0\0\xff\xfe" "x\0"s), "", ""},
        {"commentGbk", F23("COMM", kLatin1 + "chi" + "\0\xb4\xb2"s), "床", ""},
        {"commentWithoutTerminatorIsAllDescription", F23("COMM", kLatin1 + "engNice"), "", ""},
        {"commentPrefersEmptyDescription",
         F23("COMM", kLatin1 + "eng" + "iTunNORM\0 0000"s) + F23("COMM", kLatin1 + "eng" + "\0Mine"s),
         "Mine", ""},
        // A described comment (iTunes' machine data, a named note) is never the comment.
        {"describedCommentIsNotTheComment",
         F23("COMM", kLatin1 + "eng" + "iTunNORM\0 0000"s) + F23("COMM", kLatin1 + "eng" + "x\0Two"s),
         "", ""},
        {"undescribedCommentInAnyLanguage",
         F23("COMM", kLatin1 + "eng" + "x\0Two"s) + F23("COMM", kLatin1 + "\0\0\0\0Three"s) +
             F23("COMM", kLatin1 + "eng" + "\0Four"s),
         "Three", ""},
        {"commentOnlyITunesData",
         F23("COMM", kLatin1 + "eng" + "iTunNORM\0 0000"s) + F23("COMM", kLatin1 + "eng" + "iTunes_CDDB_1\0ab"s),
         "", ""},
        {"urlPrefersEmptyDescription",
         F23("WXXX", kLatin1 + "homepage\0http://h/"s) + F23("WXXX", kLatin1 + "\0http://u/"s), "", "http://u/"},
        {"urlFallsBackToFirst", F23("WXXX", kLatin1 + "homepage\0http://h/"s), "", "http://h/"},
        {"url", F23("WXXX", kLatin1 + "\0http://a.example/"s), "", "http://a.example/"},
        {"urlAfterUtf16Description",
         F23("WXXX", kUtf16 + "\xff\xfe" "d\0\0\0" "http://b.example/"s), "", "http://b.example/"},
        {"urlAfterUtf16BeDescription", F23("WXXX", kUtf16Be + "\0d\0\0http://c"s), "", "http://c"},
    };
    for (const auto& c : cases) {
        // All cases are v2.3 tags.
        const TagRecord r = Read(Tag(3, 0, c.frames));
        EXPECT_EQ(r.comment, c.comment) << c.name;
        EXPECT_EQ(r.url, c.url) << c.name;
    }
}

// ---- The frame walk ---------------------------------------------------------------------

struct WalkCase {
    const char* name;
    std::string tag;
    std::string title;
    std::string artist;
};

class Id3v2FrameWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(Id3v2FrameWalkTest, FindsFrames)
{
    const TagRecord r = Read(GetParam().tag);
    EXPECT_EQ(r.title, GetParam().title);
    EXPECT_EQ(r.artist, GetParam().artist);
}

// An artist of "X" in a result shows the walk went on past the frame before it; an empty artist
// means the walk stopped.
const std::string kArtistX = F23("TPE1", kLatin1 + "X");
const std::string kArtistX24 = F24("TPE1", kLatin1 + "X");
// With the encoding byte the body is 255 bytes, so the last size byte is FF and Unsync puts a zero
// after it; the title only reads back if the size is taken after restoring the bytes.
const std::string k255 = std::string(254, 'a');  // with the encoding byte, a body of 255

// Per-frame v2.4 flags used below: 0x02 unsynchronised, 0x01 a 4-byte synchsafe data length first,
// 0x40 a group byte first, 0x04 encrypted. In v2.3, 0x80 marks compression with a 4-byte length
// first. In the header, 0x80 marks tag-wide unsync and 0x40 an extended header. Be32(256) reads as
// synchsafe 128.
INSTANTIATE_TEST_SUITE_P(
    Structures, Id3v2FrameWalkTest,
    testing::Values(
        // The whole v2.3 body is unsynchronised: the size byte FF and the text's FF E9
        // both got a zero after them, and the frame sizes count the restored bytes.
        WalkCase{"TagUnsyncV23", Tag(3, 0x80, Unsync(F23("TIT2", kLatin1 + "A\xff\xe9") + kArtistX)),
                 "Aÿé", "X"},
        WalkCase{"TagUnsyncSizeByteFF",
                 Tag(3, 0x80, Unsync(F23("TIT2", kLatin1 + k255) + kArtistX)), k255, "X"},
        // The flag is set but the body was written raw: the UTF-16 "ÿ" (FF 00) must stay.
        WalkCase{"UnsyncFlagWithoutUnsync",
                 Tag(3, 0x80, F23("TIT2", kUtf16 + "\xff\xfe\xff\0"s) + kArtistX), "ÿ", "X"},
        WalkCase{"FrameUnsyncV24",
                 Tag(4, 0, "TIT2"s + Synchsafe(7) + "\0\x02"s + Unsync(kUtf16 + "\xff\xfe\xff\0"s) + kArtistX24),
                 "ÿ", "X"},
        // Header flag and frame flag both set: undone once, not twice.
        WalkCase{"FrameAndTagUnsyncV24",
                 Tag(4, 0x80, "TIT2"s + Synchsafe(7) + "\0\x02"s + Unsync(kUtf16 + "\xff\xfe\xff\0"s) + kArtistX24),
                 "ÿ", "X"},
        WalkCase{"DataLengthIndicator",
                 Tag(4, 0, "TIT2"s + Synchsafe(10) + "\0\x01"s + Synchsafe(6) + kLatin1 + "Title" + kArtistX24),
                 "Title", "X"},
        WalkCase{"DataLengthAndUnsync",
                 Tag(4, 0, "TIT2"s + Synchsafe(9) + "\0\x03"s + Synchsafe(4) + Unsync(kLatin1 + "A\xff\xe9") + kArtistX24),
                 "Aÿé", "X"},
        WalkCase{"DataLengthTooShort", Tag(4, 0, "TIT2"s + Synchsafe(3) + "\0\x01"s + "\0\0\0"s + kArtistX24), "", "X"},
        WalkCase{"GroupingByteV24", Tag(4, 0, F24("TIT2", "\x07"s + kLatin1 + "Grouped", 0x40) + kArtistX24),
                 "Grouped", "X"},
        WalkCase{"ExtendedHeaderV23",
                 Tag(3, 0x40, Be32(6) + "\0\0\0\0\0\0"s + F23("TIT2", kLatin1 + "T") + kArtistX), "T", "X"},
        WalkCase{"ExtendedHeaderV23WithCrc",
                 Tag(3, 0x40, Be32(10) + "\x80\0\0\0\0\0\x12\x34\x56\x78"s + F23("TIT2", kLatin1 + "T")), "T", ""},
        WalkCase{"ExtendedHeaderV24",
                 Tag(4, 0x40, Synchsafe(6) + "\x01\0"s + F24("TIT2", kLatin1 + "T") + kArtistX24), "T", "X"},
        WalkCase{"ExtendedFlagWithoutHeader", Tag(3, 0x40, F23("TIT2", kLatin1 + "T") + kArtistX), "T", "X"},
        // iTunes wrote v2.4 frame sizes as plain numbers: 256 reads as 128 synchsafe,
        // which lands inside the text; the plain reading lands on TPE1.
        WalkCase{"ITunesPlainSizeV24",
                 Tag(4, 0, "TIT2"s + Be32(256) + "\0\0"s + kLatin1 + std::string(255, 'a') + kArtistX24),
                 std::string(255, 'a'), "X"},
        WalkCase{"ProperSynchsafeSizeV24", Tag(4, 0, F24("TIT2", kLatin1 + std::string(255, 'a')) + kArtistX24),
                 std::string(255, 'a'), "X"},
        WalkCase{"GarbageFrameSkippedBySize",
                 Tag(3, 0, "t!t2"s + Be32(3) + "\0\0jun"s + F23("TIT2", kLatin1 + "T") + kArtistX), "T", "X"},
        WalkCase{"GarbageWithHugeSizeEndsWalk",
                 Tag(3, 0, F23("TIT2", kLatin1 + "T") + "t!t2"s + Be32(0xFFFFFFFF) + "\0\0"s + kArtistX), "T", ""},
        WalkCase{"ZeroSizeFrameSkipped", Tag(3, 0, "TIT2"s + Be32(0) + "\0\0"s + kArtistX), "", "X"},
        // Frames are not looked up by searching the bytes: "TPE1" inside padding is no frame.
        WalkCase{"PaddingEndsWalk", Tag(3, 0, F23("TIT2", kLatin1 + "T") + std::string(20, '\0') + kArtistX), "T", ""},
        WalkCase{"FrameRunningPastTagIsCut", Tag(3, 0, kArtistX + "TIT2"s + Be32(100) + "\0\0"s + kLatin1 + "Cut"), "Cut", "X"},
        WalkCase{"DuplicateFramesTakeFirst",
                 Tag(3, 0, F23("TPE1", kLatin1 + "First") + F23("TPE1", kLatin1 + "Second")), "", "First"},
        WalkCase{"DroppedFrameDoesNotCount",
                 Tag(3, 0, F23("TPE1", "\x09" "Bad"s) + F23("TPE1", kLatin1 + "Good")), "", "Good"},
        WalkCase{"CompressedV23Skipped",
                 Tag(3, 0, F23("TIT2", Be32(6) + "x\x9c..."s, 0, 0x80) + F23("TIT2", kLatin1 + "Plain")), "Plain", ""},
        WalkCase{"EncryptedV24Skipped", Tag(4, 0, F24("TIT2", "\x80secret"s, 0x04) + kArtistX24), "", "X"},
        WalkCase{"ITunesV22IdInV23", Tag(3, 0, F23("TT2\0"s, kLatin1 + "Old") + F23("TP1 ", kLatin1 + "Name")),
                 "Old", "Name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v2FrameWalk, CommentHoldingAFrameNameDoesNotHideTheFrame)
{
    // The comment's text holds bytes shaped like a TALB frame header; the walk steps by frame
    // size, so the real TALB frame after it still sets the album.
    const TagRecord r = Read(Tag(3, 0, F23("COMM", kLatin1 + "eng\0see TALB\x00\x00\x00\x05\x00\x00\x00Wrong"s) +
                                           F23("TALB", kLatin1 + "Right")));
    EXPECT_EQ(r.album, "Right");
    // Only the text up to the first zero byte becomes the comment.
    EXPECT_EQ(r.comment, "see TALB");
}

TEST(Id3v2FrameWalk, V22TagFillsAllTwelveFields)
{
    // The three-letter IDs fill all twelve fields; TCO "(17)" resolves to "Rock" and TYE stays
    // "1999".
    const std::string body = F22("TT2", kLatin1 + "Title") + F22("TP1", kLatin1 + "Artist") +
                             F22("TAL", kLatin1 + "Album") + F22("TYE", kLatin1 + "1999") +
                             F22("TRK", kLatin1 + "3/9") + F22("TCO", kLatin1 + "(17)") +
                             F22("COM", kLatin1 + "eng\0Comment"s) + F22("TOA", kLatin1 + "Orig") +
                             F22("TCR", kLatin1 + "Copy") + F22("TCM", kLatin1 + "Comp") +
                             F22("WXX", kLatin1 + "\0http://u"s) + F22("TEN", kLatin1 + "Enc");
    TagRecord expected;
    expected.title = "Title";
    expected.artist = "Artist";
    expected.album = "Album";
    expected.year = "1999";
    expected.track = "3/9";
    expected.genre = "Rock";
    expected.comment = "Comment";
    expected.originalArtist = "Orig";
    expected.copyright = "Copy";
    expected.composer = "Comp";
    expected.url = "http://u";
    expected.encodedBy = "Enc";
    EXPECT_EQ(Read(Tag(2, 0, body)), expected);
}

TEST(Id3v2FrameWalk, FramesForTheWriter)
{
    // A v2.2 picture maps to APIC; a v2.4 compressed frame is kept byte for byte; the
    // data-length indicator and unsynchronisation are gone from readable frames.
    const std::string v22Tag = Tag(2, 0, F22("PIC", "\0PNG\x03\0data"s) + F22("XYZ", "q"));
    // ParseId3v2Frames takes the parsed header and the bytes after the 10-byte header. The v2.2
    // PIC frame keeps its ID, gets "APIC" as id23 and keeps its data unchanged, while the unknown
    // XYZ gets an empty id23.
    const auto v22 = ParseId3v2Frames(*ParseId3v2Header(v22Tag), std::string_view(v22Tag).substr(10));
    ASSERT_EQ(v22.size(), 2u);
    EXPECT_EQ(v22[0].id, "PIC");
    EXPECT_EQ(v22[0].id23, "APIC");
    EXPECT_EQ(v22[0].data, "\0PNG\x03\0data"s);
    EXPECT_EQ(v22[1].id23, "");

    // Format 0x09 sets 0x08 and the data-length bit 0x01; this frame must come back opaque, with
    // its length prefix and its FF 00 bytes exactly as stored, and with its status byte 0x40.
    const std::string packed = Synchsafe(50) + "x\x9c\xff\x00\xe0"s;
    // Size 9 is the 4-byte data length plus 5 unsynchronised bytes (00 41 FF 00 E9); with format
    // 0x03 the parsed data must lose both the length and the inserted zero.
    const std::string body = "TXXX"s + Synchsafe(static_cast<std::uint32_t>(packed.size())) + "\x40\x09"s + packed +
                             "TIT2"s + Synchsafe(9) + "\x20\x03"s + Synchsafe(4) + Unsync(kLatin1 + "A\xff\xe9");
    const auto v24 = ParseId3v2Frames(*ParseId3v2Header(Tag(4, 0, body)), body);
    ASSERT_EQ(v24.size(), 2u);
    EXPECT_TRUE(v24[0].opaque);
    EXPECT_EQ(v24[0].data, packed);
    EXPECT_EQ(v24[0].statusFlags, 0x40u);
    EXPECT_EQ(v24[0].formatFlags, 0x09u);
    EXPECT_FALSE(v24[1].opaque);
    EXPECT_EQ(v24[1].data, kLatin1 + "A\xff\xe9");
    EXPECT_EQ(v24[1].statusFlags, 0x20u);
}

// ---- Year and genre ---------------------------------------------------------------------

TEST(Id3v2Year, FromTyerOrTheDateOfTdrc)
{
    // TYER wins over TDRC wherever it appears and is kept as written. From TDRC and from the v2.2
    // TYE only the year before the first dash is kept, so "2004-05-06T12:30" gives "2004".
    const struct {
        const char* name;
        std::string tag;
        std::string year;
    } cases[] = {
        {"tyer", Tag(3, 0, F23("TYER", kLatin1 + "1999")), "1999"},
        {"tdrcYear", Tag(4, 0, F24("TDRC", kUtf8 + "2003")), "2003"},
        {"tdrcDate", Tag(4, 0, F24("TDRC", kUtf8 + "2004-05-06")), "2004"},
        {"tdrcTimestamp", Tag(4, 0, F24("TDRC", kLatin1 + "2004-05-06T12:30")), "2004"},
        {"tyerWins", Tag(4, 0, F24("TDRC", kUtf8 + "2004-05-06") + F24("TYER", kUtf8 + "1990")), "1990"},
        {"tyerKeptAsWritten", Tag(3, 0, F23("TYER", kLatin1 + "1999-12")), "1999-12"},
        {"tyeDate", Tag(2, 0, F22("TYE", kLatin1 + "1998-03")), "1998"},
        {"none", Tag(4, 0, F24("TIT2", kUtf8 + "x")), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.tag).year, c.year) << c.name;
}

TEST(ResolveGenreText, References)
{
    // Numbers in parentheses become genre names joined by spaces, and refinement text equal to the
    // last name is not repeated: "(17)(17)Rock" gives "Rock". RX and CR give Remix and Cover, "(("
    // stands for a literal "(", and 255, 192 and "(ab)" are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"(17)", "Rock"},
        {"(17)Rock", "Rock"},
        {"(9)Heavy", "Metal Heavy"},
        {"(4)Eurodisco", "Disco Eurodisco"},
        {"(31)(17)Hard Trance", "Trance Rock Hard Trance"},
        {"(17)(17)Rock", "Rock"},
        {"(RX)(17)", "Remix Rock"},
        {"(CR)Acoustic", "Cover Acoustic"},
        {"(255)Rock", "Rock"},
        {"Rock", "Rock"},
        {"17", "17"},
        {"(RX)", "Remix"},
        {"(CR)", "Cover"},
        {"(Remix)", ""},
        {"Pop (live)", ""},
        {"Jazz(", ""},
        {"(255)", ""},
        {"(126)", "Goa"},
        {"(191)", "Psybient"},
        {"(192)", ""},
        {"(125)", "Dance Hall"},
        {"(0)", "Blues"},
        {"((Live)", "(Live)"},
        {"(55)((I think...)", "Dream (I think...)"},
        {"(ab)Rock", "Rock"},
        {"", ""},
    };
    for (const auto& [text, genre] : cases)
        EXPECT_EQ(ResolveGenreText(text), genre) << text;

    // With the second argument true, bare numbers and bare RX or CR resolve too, while an
    // out-of-range "192" stays as text; false leaves "RX" untouched.
    EXPECT_EQ(ResolveGenreText("17", true), "Rock");
    EXPECT_EQ(ResolveGenreText("0", true), "Blues");
    EXPECT_EQ(ResolveGenreText("137", true), "Heavy Metal");
    EXPECT_EQ(ResolveGenreText("192", true), "192");
    EXPECT_EQ(ResolveGenreText("RX", true), "Remix");
    EXPECT_EQ(ResolveGenreText("CR", true), "Cover");
    EXPECT_EQ(ResolveGenreText("RX", false), "RX");
    EXPECT_EQ(ResolveGenreText("Rock", true), "Rock");
    // v2.4 free text has no brackets; v2.3 habits in it still count.
    EXPECT_EQ(ResolveGenreText("(Live)", true), "(Live)");
    EXPECT_EQ(ResolveGenreText("Rock (Live)", true), "Rock (Live)");
    EXPECT_EQ(ResolveGenreText("((Live)", true), "(Live)");
    EXPECT_EQ(ResolveGenreText("(17)Rock", true), "Rock");
    EXPECT_EQ(ResolveGenreText("(RX)", true), "Remix");
}

TEST(ResolveGenreText, InTags)
{
    // A bare "17" stays as text in v2.3 but resolves in v2.4, where each zero-separated value
    // resolves on its own and the results are joined with ", ".
    EXPECT_EQ(Read(Tag(3, 0, F23("TCON", kLatin1 + "17"))).genre, "17");
    EXPECT_EQ(Read(Tag(4, 0, F24("TCON", kUtf8 + "17"))).genre, "Rock");
    EXPECT_EQ(Read(Tag(4, 0, F24("TCON", kUtf8 + "17\0Pop\0(RX)"s))).genre, "Rock, Pop, Remix");
    EXPECT_EQ(Read(Tag(4, 0, F24("TCON", kUtf8 + "RX\0CR\0"s "137"))).genre, "Remix, Cover, Heavy Metal");
    EXPECT_EQ(Read(Tag(3, 0, F23("TCON", kLatin1 + "(4)Eurodisco"))).genre, "Disco Eurodisco");
    EXPECT_EQ(Read(Tag(3, 0, F23("TCON", kUtf16 + "\xff\xfe(\0" "9\0)\0"s))).genre, "Metal");
}

// ---- Files ------------------------------------------------------------------------------

TEST(Id3v2File, TagLargerThanTheFileReadsWhatIsThere)
{
    testutil::TempDir dir;
    const std::string path = dir.file("short.mp3");
    // The header declares 1 MiB but the file ends after two frames; both must still be read.
    testutil::WriteFile(path, Tag(3, 0, F23("TIT2", kLatin1 + "T") + F23("TPE1", kLatin1 + "Cut off"), 1 << 20));
    InputFile file;
    ASSERT_TRUE(file.open(path));
    TagRecord r;
    ASSERT_TRUE(ReadId3v2(file, r));
    EXPECT_EQ(r.title, "T");
    EXPECT_EQ(r.artist, "Cut off");
}

TEST(Id3v2File, NoTagLeavesTheRecordAlone)
{
    testutil::TempDir dir;
    const struct {
        const char* name;
        std::string content;
    } cases[] = {{"empty", ""}, {"short", "ID3\x03"}, {"audio", std::string(500, '\xff')},
                 {"badSize", "ID3\x03\x00\x00\x00\x00\x80\x00TIT2"s}};
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        testutil::WriteFile(path, c.content);
        InputFile file;
        ASSERT_TRUE(file.open(path));
        TagRecord r;
        r.title = "kept";
        EXPECT_FALSE(ReadId3v2(file, r)) << c.name;
        EXPECT_EQ(r.title, "kept") << c.name;
    }
}

// ---- Malformed input must neither crash nor hang ---------------------------------------

TEST(Id3v2Malformed, SurvivesBrokenTags)
{
    // Ten thousand 14-byte frames come before the title, so the walk has to get through all of
    // them to reach "Last".
    std::string manyFrames;
    for (int i = 0; i < 10000; ++i)
        manyFrames += F23("TXXX", kLatin1 + "d\0v"s);
    manyFrames += F23("TIT2", kLatin1 + "Last");

    std::string noise;
    // A fixed seed makes the noise the same on every run; each byte is bits 16 to 23 of the
    // generator's state.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245 + 12345;
        noise += char(seed >> 16);
    }

    // Sizes that claim more than the tag holds (the synchsafe maximum, FFFFFFFF, a 24-bit FFFFFF)
    // must still give the "T" that is present. An extended header longer than the tag or too short
    // gives no title. An odd UTF-16 byte becomes U+FFFD.
    const struct {
        const char* name;
        std::string tag;
        std::string title;
    } cases[] = {
        {"headerOnly", Tag(3, 0, ""), ""},
        {"declared2pow28", Tag(4, 0, F24("TIT2", kLatin1 + "T"), (1 << 28) - 1), "T"},
        {"frameSize2pow28", Tag(4, 0, F24("TPE1", "x") + "TIT2"s + "\x7f\x7f\x7f\x7f\0\0"s + kLatin1 + "T"), "T"},
        {"frameSize2pow32", Tag(3, 0, "TIT2"s + Be32(0xFFFFFFFF) + "\0\0"s + kLatin1 + "T"), "T"},
        {"v22Size2pow24", Tag(2, 0, "TT2\xff\xff\xff"s + kLatin1 + "T"), "T"},
        {"zeroLengthFrames", Tag(3, 0, std::string(2000, '\0').replace(0, 10, "TIT2\0\0\0\0\0\0"s)), ""},
        {"manyZeroFrames", Tag(3, 0, [] { std::string s; for (int i = 0; i < 10000; ++i) s += "TXXX\0\0\0\0\0\0"s; return s; }() + F23("TIT2", kLatin1 + "Z")), "Z"},
        {"tenThousandFrames", Tag(3, 0, manyFrames), "Last"},
        {"extendedHeaderTooLong", Tag(3, 0x40, Be32(0x7FFFFFFF) + F23("TIT2", kLatin1 + "T")), ""},
        {"extendedHeaderV24Short", Tag(4, 0x40, Synchsafe(2) + F24("TIT2", kLatin1 + "T")), ""},
        {"noiseV23", Tag(3, 0, noise), ""},
        {"noiseV24", Tag(4, 0xF0, noise), ""},
        {"noiseV22", Tag(2, 0x80, noise), ""},
        {"dataLengthOnEmpty", Tag(4, 0, "TIT2"s + Synchsafe(1) + "\0\x01"s + "\0"s), ""},
        {"utf16OddBytes", Tag(3, 0, F23("TIT2", kUtf16 + "\xff"s)), "\uFFFD"},
        {"commentOnlyEncoding", Tag(3, 0, F23("COMM", kUtf16)), ""},
    };
    for (const auto& c : cases) {
        TagRecord r;
        EXPECT_TRUE(ReadId3v2Bytes(c.tag, r)) << c.name;
        // Noise has no known title, so those cases only have to return true.
        const bool noise = std::string(c.name).starts_with("noise");
        if (!noise) {
            EXPECT_EQ(r.title, c.title) << c.name;
        }
    }
    // Every cut of a valid tag, byte by byte.
    const std::string whole = Tag(4, 0, F24("TIT2", kUtf16 + "\xff\xfe" "A\0"s, 0x01 | 0x02) + kArtistX24);
    // Every prefix from empty to the full tag is tried; a read must succeed exactly when the
    // 10-byte header is present, whatever follows.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        TagRecord r;
        EXPECT_EQ(ReadId3v2Bytes(whole.substr(0, n), r), n >= 10) << n;
    }
}

}  // namespace
