// The date naming rule: its pattern, the clock correction, the readers of capture dates
// (photos through their EXIF and XMP, movies through their header) and the rule over real
// files made at test time by ImageMagick, exiftool and ffmpeg.
#include "list/FileList.h"
#include "media/CivilTime.h"
#include "media/DateCache.h"
#include "media/MediaInfo.h"
#include "media/MovieHeader.h"
#include "media/ExifBlock.h"
#include "media/PhotoMetadata.h"
#include "rules/DateRule.h"
#include "rules/RuleChain.h"
#include "session/AppState.h"
#include "session/FolderListing.h"
#include "session/Session.h"
#include "DatedMedia.h"
#include "TestUtil.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;
using testutil::TempDir;

namespace {

// Runs the test with the process's time zone set to `zone` (a POSIX TZ text), and puts
// the old one back afterwards.
class ZoneScope {
public:
    // Constructing a ZoneScope changes the zone for the whole process, not only for the calling
    // thread's code, until the object goes out of scope.
    explicit ZoneScope(const char* zone)
    {
        // An unset TZ leaves old_ empty, so the destructor can tell a variable that was unset from
        // one that was set, and unset it again instead of leaving a value behind.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it, calls that use the local zone could
        // keep the zone that was read before the change.
        tzset();
    }
    // Undoes the constructor in the same order: TZ first, then tzset, so later tests see the zone
    // the process had before.
    ~ZoneScope()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

// UTC+8 all year round, and UTC itself.
constexpr const char* kPlus8 = "XST-8";
// POSIX TZ texts give the offset west of UTC, so "XST-8" above is eight hours ahead of UTC, and
// "UTC0" has no offset and no daylight rule.
constexpr const char* kUtc = "UTC0";

// Shorthand so the case tables read as year, month, day, hour, minute, second.
CivilTime Time(int y, int mo, int d, int h, int mi, int s)
{
    return CivilTime{y, mo, d, h, mi, s};
}

// Formats a clock value through CivilOf with a fixed full pattern and an empty original name and
// camera, so every case compares one text such as "2023-05-01 10:20:30".
std::string Stamp(ClockSeconds seconds)
{
    return BuildDateName("#Y-#M-#D #h:#m:#s", CivilOf(seconds), "", "");
}

TEST(DatePattern, BuildsNamesFromTokens)
{
    const CivilTime t = Time(2023, 5, 1, 9, 7, 3);
    // Worked escapes: in "##Y" the pair "##" yields one literal "#", so the Y after it is plain
    // text; "###Y" is that escape followed by the #Y token, giving "#2023"; a lone trailing "#"
    // and the unknown "#x" stay as written.
    const std::pair<const char*, const char*> cases[] = {
        {"#Y#M#D_#h#m#s", "20230501_090703"},
        {"#Y-#M-#D #h.#m.#s", "2023-05-01 09.07.03"},
        {"#n_#Y", "IMG_0042_2023"},
        {"#c #D", "Canon EOS R5 01"},
        {"##Y", "#Y"},          // "##" is a "#", the Y after it is text
        {"###Y", "#2023"},
        {"#x#Y#", "#x2023#"},   // no token: the text stays
        {"photo", "photo"},
        {"#YY", "2023Y"},
        {"#y#d", "#y#d"},       // tokens are case-sensitive: #m is minutes, #M months
        {"#m#M", "0705"},
    };
    // Every pattern gets the same original name and camera, so #n expands to IMG_0042 and #c to
    // Canon EOS R5, with no extension added here.
    for (const auto& [pattern, name] : cases)
        EXPECT_EQ(BuildDateName(pattern, t, "IMG_0042", "Canon EOS R5"), name) << pattern;
    // Years are zero-padded to four digits: 987 becomes "0987".
    EXPECT_EQ(BuildDateName("#Y", Time(987, 1, 1, 0, 0, 0), "", ""), "0987");
}

TEST(DatePattern, EchoNamesEachToken)
{
    // Echo swaps each token for its label and keeps the literal text, so the escaped "##1" comes
    // out as "#1".
    EXPECT_EQ(DatePatternEcho("#Y-#M-#D_#h#m#s"), "年-月-日_时分秒");
    EXPECT_EQ(DatePatternEcho("#n (#c) ##1"), "原文件名 (相机型号) #1");
    EXPECT_TRUE(DatePatternUsesCamera("#Y_#c"));
    // "##c" is an escaped "#" followed by a plain c, so it does not count as a use of the camera
    // token.
    EXPECT_FALSE(DatePatternUsesCamera("#Y_##c"));
}

TEST(ClockShift, ReadsSignDaysHoursAndMinutes)
{
    // Accepted forms are [sign]H:MM and [sign]D:H:MM. A missing sign means positive and an empty
    // text means no shift. Minutes need two digits below 60, hours must stay below 24 only when a
    // day count comes before them, and the day count stops at 99999.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"", 0},
        {"+1:30", 90},
        {"-1:30", -90},
        {"1:30", 90},
        {"-0:05", -5},
        {"+2:3:00", 2 * 1440 + 180},
        {"-1:0:01", -1441},
        {"+36:00", 36 * 60},       // hours alone may pass a day
        {"+1:24:00", std::nullopt},  // but not after a day count
        {"+1:60", std::nullopt},
        {"+1:5", std::nullopt},    // minutes take two digits
        {"+1", std::nullopt},
        {"90", std::nullopt},
        {"+:30", std::nullopt},
        {"+1:2:3:04", std::nullopt},
        {"+1:30x", std::nullopt},
        {"++1:30", std::nullopt},
        {"+99999:0:00", 99999 * 1440},
        {"+100000:0:00", std::nullopt},
    };
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(ParseClockShift(text), minutes) << text;
    // Round trip: whatever ClockShiftText writes must parse back to the same minutes, including
    // exactly one day (1440) and the largest accepted day count.
    for (const std::int32_t minutes : {0, 5, -5, 90, -90, 1439, 1440, -1441, 3 * 1440 + 59, 99999 * 1440}) {
        const std::string text = ClockShiftText(minutes);
        EXPECT_EQ(ParseClockShift(text), minutes) << text;
    }
    // Shifts of a day or more are written with a day count: -1441 minutes is one day, zero hours
    // and one minute, "-1:0:01". Shorter shifts use hours and minutes only, so 90 gives "+1:30".
    EXPECT_EQ(ClockShiftText(-1441), "-1:0:01");
    EXPECT_EQ(ClockShiftText(90), "+1:30");
}

TEST(ClockShift, CorrectionCrossesMidnightMonthEndsAndYears)
{
    // camera is the clock the camera recorded, shift is the correction text, and named is the
    // stamp expected after applying it.
    struct Case {
        CivilTime camera;
        const char* shift;
        const char* named;
    };
    // Worked case: "+30:0:00" from 2023-01-31 12:00 adds 30 days. February 2023 has 28 days, so
    // Jan 31 plus 28 days is Feb 28, and two more give Mar 2. The 1969 case starts before the Unix
    // epoch, so SecondsOf gives a negative count.
    const Case cases[] = {
        {Time(2023, 5, 1, 23, 50, 0), "+0:15", "2023-05-02 00:05:00"},
        {Time(2023, 5, 1, 0, 5, 0), "-0:10", "2023-04-30 23:55:00"},
        {Time(2024, 2, 28, 22, 0, 0), "+3:00", "2024-02-29 01:00:00"},  // leap year
        {Time(2023, 2, 28, 22, 0, 0), "+3:00", "2023-03-01 01:00:00"},
        {Time(2024, 3, 1, 0, 30, 0), "-1:00", "2024-02-29 23:30:00"},
        {Time(2022, 12, 31, 23, 59, 59), "+0:01", "2023-01-01 00:00:59"},
        {Time(2023, 1, 1, 0, 0, 0), "-1:0:01", "2022-12-30 23:59:00"},
        {Time(2023, 1, 31, 12, 0, 0), "+30:0:00", "2023-03-02 12:00:00"},
        {Time(2000, 1, 1, 0, 0, 0), "-0:00", "2000-01-01 00:00:00"},
        {Time(1969, 12, 31, 23, 0, 0), "+2:00", "1970-01-01 01:00:00"},
    };
    // The correction is applied in seconds: the parsed minutes times 60 are added to SecondsOf,
    // and Stamp turns the sum back into a civil time. Day, month and year carries therefore all
    // come from CivilOf.
    for (const Case& c : cases)
        EXPECT_EQ(Stamp(SecondsOf(c.camera) + *ParseClockShift(c.shift) * 60), c.named) << c.shift;
}

TEST(ExifDateTime, ReadsOnlyRealDates)
{
    // Only a full date and time with valid fields is accepted. Fractional seconds and a trailing
    // offset are dropped, and a leap second 60 is clamped to 59. All-zero or blank texts,
    // impossible dates (Feb 29 2023, month 13, hour 24), a date alone and mixed separators give no
    // time.
    const std::pair<const char*, std::optional<CivilTime>> cases[] = {
        {"2023:05:01 10:20:30", Time(2023, 5, 1, 10, 20, 30)},
        {"2023-05-01T10:20:30+02:00", Time(2023, 5, 1, 10, 20, 30)},
        {"2023:05:01 10:20:30.123", Time(2023, 5, 1, 10, 20, 30)},
        {"2016:12:31 23:59:60", Time(2016, 12, 31, 23, 59, 59)},
        {"0000:00:00 00:00:00", std::nullopt},
        {"    :  :     :  :  ", std::nullopt},
        {"2023:02:29 10:00:00", std::nullopt},
        {"2023:13:01 10:00:00", std::nullopt},
        {"2023:05:01 24:00:00", std::nullopt},
        {"2023:05:01", std::nullopt},
        {"2023:05-01 10:20:30", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, time] : cases)
        EXPECT_EQ(ParseExifDateTime(text), time) << text;
}

TEST(UtcOffset, ReadsHoursAndMinutes)
{
    // An offset needs a sign and a two-digit hour, with or without a colon, and "Z" means zero.
    // Worked: "-0330" is -(3*60+30) = -210. "+15:00" is out of range, and 60 minutes is refused.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"+09:00", 540}, {"-05:00", -300}, {"+05:45", 345}, {"-0330", -210}, {"Z", 0},
        {"09:00", std::nullopt}, {"+9:00", std::nullopt},
        {"+15:00", std::nullopt}, {"+09:60", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, offset] : cases)
        EXPECT_EQ(ParseUtcOffset(text), offset) << text;
    // The string_view keeps the NUL as a seventh byte, and the parser must still accept it, since
    // offset texts stored with their terminator reach it that way.
    EXPECT_EQ(ParseUtcOffset(std::string_view("+09:00\0", 7)), 540);  // EXIF's closing NUL
}

// Box bytes: size (4), type (4), payload.
std::string Be32(std::uint32_t v)
{
    // Big-endian: the most significant byte comes first, the order box sizes and movie header
    // times use.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// The stated size counts the 8-byte header, so an empty payload gives a size of 8. type must be
// four characters for this layout to hold.
std::string BoxOf(const char* type, const std::string& payload)
{
    return Be32(static_cast<std::uint32_t>(8 + payload.size())) + type + payload;
}
// 2022-12-31 23:30:00 UTC in seconds since 1904.
constexpr std::uint32_t kCreated1904 = 1672529400u + 2082844800u;
// Version 0 movie header: version and flags, 32-bit creation and modification times, then 88
// zeros, making the 100-byte payload of that version.
const std::string kMvhd0 = BoxOf("mvhd", "\0\0\0\0"s + Be32(kCreated1904) + Be32(kCreated1904) + std::string(88, '\0'));

// Wraps the bytes in the read callback MovieCreationTime takes. The callback copies up to count
// bytes from offset and returns how many it copied. That is fewer than asked near the end of the
// data and zero past it.
std::optional<std::int64_t> CreationOf(const std::string& bytes)
{
    return MovieCreationTime(bytes.size(), [&](std::uint64_t offset, std::size_t count, unsigned char* out) {
        std::size_t n = 0;
        for (; n < count && offset + n < bytes.size(); ++n)
            out[n] = static_cast<unsigned char>(bytes[offset + n]);
        return n;
    });
}

// A TIFF block as a camera writes its EXIF: a first directory and, when it has entries, an
// EXIF directory it points to. Values longer than four bytes go after the directories.
struct TiffEntry {
    // TIFF field type as written to the entry; the cases use 2 (ASCII), 4 (LONG) and 7
    // (UNDEFINED).
    std::uint16_t tag;
    std::uint16_t type;
    std::string value;         // the bytes of the value (ASCII texts with their NUL)
    std::uint32_t count = 0;   // 0: the value's length
    bool photo = false;        // in the EXIF directory
};

// Layout: an 8-byte header, the first directory at offset 8, the EXIF directory right after it,
// then the long values in the order the entries are written. Example with the model first and the
// date and offset in the EXIF directory: photoAt = 8+2+2*12+4 = 38 and dataAt = 38+2+2*12+4 = 68.
// The 13-byte model lands at 68, the 20-byte date at 81 and the 7-byte offset at 101.
std::string TiffBlock(bool little, const std::vector<TiffEntry>& entries, std::optional<std::uint32_t> exifPointer = {})
{
    auto u16 = [&](std::uint16_t v) {
        return little ? std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}
                      : std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
    };
    // The 32-bit writer builds on u16, so both halves follow the chosen byte order.
    auto u32 = [&](std::uint32_t v) {
        return little ? u16(static_cast<std::uint16_t>(v & 0xFFFF)) + u16(static_cast<std::uint16_t>(v >> 16))
                      : u16(static_cast<std::uint16_t>(v >> 16)) + u16(static_cast<std::uint16_t>(v & 0xFFFF));
    };
    std::vector<TiffEntry> image, photo;
    for (const TiffEntry& e : entries)
        (e.photo ? photo : image).push_back(e);
    // A pointer entry is written when the EXIF directory has entries or a pointer value is given.
    // A given value lets cases aim it at the first directory (8) or past the block (5000) with no
    // EXIF directory present.
    const bool pointer = !photo.empty() || exifPointer;
    const std::size_t imageCount = image.size() + (pointer ? 1 : 0);
    const std::uint32_t imageAt = 8;
    // Each directory takes a 2-byte count, 12 bytes per entry and a 4-byte offset to the next
    // directory.
    const std::uint32_t photoAt = imageAt + 2 + static_cast<std::uint32_t>(imageCount) * 12 + 4;
    std::uint32_t dataAt = photoAt + (photo.empty() ? 0 : 2 + static_cast<std::uint32_t>(photo.size()) * 12 + 4);
    std::string data;
    auto directory = [&](const std::vector<TiffEntry>& list, bool withPointer) {
        // The count includes the pointer entry, which is added to the copy so it sorts together
        // with the others.
        std::string out = u16(static_cast<std::uint16_t>(list.size() + (withPointer ? 1 : 0)));
        std::vector<TiffEntry> sorted = list;
        if (withPointer)
            sorted.push_back({0x8769, 4, u32(exifPointer.value_or(photoAt)), 1});
        // Entries go out in ascending tag order, as TIFF directories are laid out. The
        // repeated-date case leaves two identical entries next to each other.
        std::sort(sorted.begin(), sorted.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
        for (const TiffEntry& e : sorted) {
            // A nonzero count overrides the value's length. This is how a 20-byte date is made to
            // claim 400 bytes.
            const auto count = e.count ? e.count : static_cast<std::uint32_t>(e.value.size());
            out += u16(e.tag) + u16(e.type) + u32(count);
            // Values of up to four bytes sit in the entry itself, padded with zeros. Longer ones
            // get an offset into the data area and are appended there, so the data grows in the
            // same order the entries are written.
            if (e.value.size() <= 4) {
                out += e.value + std::string(4 - e.value.size(), '\0');
            } else {
                out += u32(dataAt + static_cast<std::uint32_t>(data.size()));
                data += e.value;
            }
        }
        // A zero next-directory offset ends the chain.
        return out + u32(0);
    };
    // "II" marks little-endian and "MM" big-endian; each is followed by the TIFF magic number in
    // that byte order and then the offset of the first directory.
    std::string block = (little ? std::string("II*\0", 4) : std::string("MM\0*", 4)) + u32(imageAt);
    block += directory(image, pointer);
    // The EXIF directory is written only when it has entries. A given pointer with no entries
    // points at whatever lies at its offset.
    if (!photo.empty())
        block += directory(photo, false);
    return block + data;
}

// The plain EXIF reader: what it reads is what the metadata library reads, and a block it
// is not sure of is left to the library.
TEST(ExifBlock, PlainBlocksReadAsTheLibraryReadsThem)
{
    // Dates are stored as ASCII with their NUL, which makes 20 bytes, so they always go to the
    // data area.
    const std::string date = "2023:05:01 10:20:30"s + '\0';
    const TiffEntry original{0x9003, 2, date, 0, true};
    const TiffEntry model{0x0110, 2, "Canon EOS R5"s + '\0'};
    const TiffEntry offset{0x9011, 2, "+09:00"s + '\0', 0, true};
    struct Case {
        const char* what;
        std::string block;
        bool plain;  // whether the plain reader answers
        // The three expected texts, compared with entries 0, 6 and 4 of the plain reader's result.
        std::optional<std::string> original, model, offset;
    };
    // The declined cases are a date of the wrong field type, a repeated tag, a count running past
    // the block, a pointer back to the first directory, a pointer past the block, and a broken
    // header. Each must be left to the library.
    const Case cases[] = {
        {"little-endian", TiffBlock(true, {original, model, offset}), true, "2023:05:01 10:20:30", "Canon EOS R5",
         "+09:00"},
        {"big-endian", TiffBlock(false, {original, model, offset}), true, "2023:05:01 10:20:30", "Canon EOS R5",
         "+09:00"},
        {"a short model kept in its entry", TiffBlock(true, {original, {0x0110, 2, "X5\0"s}}), true,
         "2023:05:01 10:20:30", "X5", {}},
        {"text after a NUL", TiffBlock(true, {{0x0110, 2, "Pixel\0junk"s}}), true, {}, "Pixel", {}},
        {"no EXIF directory", TiffBlock(true, {model}), true, {}, "Canon EOS R5", {}},
        {"a date stored as bytes", TiffBlock(true, {{0x9003, 7, date, 0, true}}), false, {}, {}, {}},
        {"a date stored twice", TiffBlock(true, {original, original}), false, {}, {}, {}},
        {"a text running past the block", TiffBlock(true, {{0x9003, 2, date, 400, true}}), false, {}, {}, {}},
        {"an EXIF pointer to the first directory", TiffBlock(true, {model}, 8), false, {}, {}, {}},
        {"an EXIF pointer past the block", TiffBlock(true, {model}, 5000), false, {}, {}, {}},
        {"no TIFF header", "JUNK" + TiffBlock(true, {model}).substr(4), false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const auto plain = ReadPlainExifBlock(c.block);
        // ASSERT ends the test at the first mismatch, so an empty result is never dereferenced
        // below.
        ASSERT_EQ(plain.has_value(), c.plain) << c.what;
        if (!plain)
            continue;
        EXPECT_EQ((*plain)[0], c.original) << c.what;
        EXPECT_EQ((*plain)[6], c.model) << c.what;
        EXPECT_EQ((*plain)[4], c.offset) << c.what;
        // Whenever the plain reader answers, its whole result must equal the library's, not only
        // the three entries checked above.
        EXPECT_EQ(*plain, LibraryExifTexts(c.block)) << c.what;
    }
}

TEST(MovieHeader, FindsTheCreationTimeAndRejectsBrokenBoxes)
{
    // 1672529400 is the Unix time of kCreated1904, so the reader must convert from the 1904 epoch
    // to seconds since 1970.
    const std::int64_t created = 1672529400;
    const std::string ftyp = BoxOf("ftyp", "isom\0\0\2\0isommp41"s);
    const std::string mdat = BoxOf("mdat", std::string(100, '\x11'));
    // Version 1 header: version and flags, a 64-bit creation time (high half zero, low half
    // kCreated1904), a 64-bit modification time, then zeros.
    const std::string mvhd1 =
        BoxOf("mvhd", "\1\0\0\0"s + Be32(0) + Be32(kCreated1904) + std::string(8, '\0') + std::string(96, '\0'));
    // A 64-bit size: size field 1, then the real size after the type.
    const std::string largeMdat = Be32(1) + "mdat" + Be32(0) + Be32(16 + 10) + std::string(10, '\0');
    // A creation time of zero counts as unset and gives no time.
    const std::string zeroTime = BoxOf("mvhd", "\0\0\0\0"s + Be32(0) + Be32(0) + std::string(88, '\0'));
    const struct {
        const char* title;
        std::string bytes;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"movie header first in moov", ftyp + BoxOf("moov", kMvhd0 + BoxOf("trak", "")) + mdat, created},
        {"moov after the media data", ftyp + mdat + BoxOf("moov", BoxOf("udta", "x") + kMvhd0), created},
        {"version 1 header", ftyp + BoxOf("moov", mvhd1), created},
        {"64-bit box size before moov", ftyp + largeMdat + BoxOf("moov", kMvhd0), created},
        {"last box runs to the end (size 0)", ftyp + Be32(0) + "moov" + kMvhd0, created},
        {"no moov", ftyp + mdat, std::nullopt},
        {"moov without mvhd", ftyp + BoxOf("moov", BoxOf("trak", "")), std::nullopt},
        {"creation time not set", ftyp + BoxOf("moov", zeroTime), std::nullopt},
        {"mvhd cut short", ftyp + BoxOf("moov", kMvhd0.substr(0, 10)), std::nullopt},
        {"box larger than its file", ftyp + Be32(1000) + "moov" + kMvhd0, std::nullopt},
        {"child larger than moov", ftyp + Be32(8 + 12) + "moov" + kMvhd0, std::nullopt},
        {"box size below its header", ftyp + Be32(4) + "moov" + kMvhd0, std::nullopt},
        {"unknown mvhd version", ftyp + BoxOf("moov", BoxOf("mvhd", "\7\0\0\0"s + std::string(96, '\0'))),
         std::nullopt},
        {"empty file", "", std::nullopt},
        {"seven bytes", "\0\0\0\x08moo"s, std::nullopt},
    };
    // Size rules the cases rely on. A size of 0 runs the box to the end of the file. A size of 1
    // reads the real size after the type. A moov of 20 bytes cannot hold the 108-byte mvhd inside
    // it. A size of 4 is below the 8-byte header.
    for (const auto& c : cases)
        EXPECT_EQ(CreationOf(c.bytes), c.expected) << c.title;
}

// Writes only the low 16 bits, big-endian; the 32-bit parameter lets item IDs be passed without
// casts.
std::string Be16(std::uint32_t v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A HEIF file: 'ftyp', a 'meta' box whose item table names a picture (ID 1) and an EXIF
// item (ID 2) and whose location table places both, then the item data in 'mdat' (or the
// EXIF item in the 'meta' box's 'idat' when `inIdat`).
struct HeifShape {
    unsigned infeVersion = 2;  // 3: 32-bit item IDs
    unsigned ilocVersion = 1;  // 2: 32-bit item IDs
    bool inIdat = false;
    bool exifItem = true;      // the item table names an EXIF item
    bool exifLocated = true;   // the location table places it
    // How many identical extents the EXIF item lists; more than one must be rejected.
    unsigned extents = 1;
    std::uint32_t lengthExtra = 0;  // added to the EXIF item's stated length
    std::uint32_t tiffOffset = 6;   // the item's offset of its TIFF header ("Exif\0\0")
};
// The TIFF data the found range must cover exactly: 44 bytes starting with a little-endian header.
const std::string kHeifTiff = "II*\0"s + std::string(40, 'T');

std::pair<std::string, std::optional<FileRange>> Heif(const HeifShape& shape)
{
    // The EXIF item: a 4-byte big-endian offset to the TIFF header, the six-byte "Exif\0\0"
    // marker, then the TIFF data. With the default offset 6, the header follows the marker
    // directly.
    const std::string exifData = Be32(shape.tiffOffset) + "Exif\0\0"s + kHeifTiff;
    const std::string picture(20, 'P');
    // IDs are 16 bits wide in the older table versions and 32 bits in the wide ones.
    const auto id = [&](std::uint32_t n, unsigned version32) { return version32 ? Be32(n) : Be16(n); };
    // iinf is a version 0 full box. Its 16-bit entry count is 2 with the EXIF item and 1 without.
    std::string iinf = "\0\0\0\0"s + Be16(shape.exifItem ? 2 : 1);
    const auto infe = [&](std::uint32_t n, const char* type) {
        const bool wide = shape.infeVersion == 3;
        // Each infe holds a version byte, three flag bytes, the item ID, a zero protection index,
        // the four-character item type and an empty name.
        return BoxOf("infe", std::string(1, static_cast<char>(shape.infeVersion)) + "\0\0\0"s + id(n, wide) +
                                 Be16(0) + type + "\0"s);
    };
    iinf += infe(1, "hvc1");
    if (shape.exifItem)
        iinf += infe(2, "Exif");
    // build runs twice for the same shape. Every offset and length has a fixed width, so the
    // header size measured with zero offsets equals the final one.
    const auto build = [&](std::uint32_t pictureAt, std::uint32_t exifAt) {
        const bool wide = shape.ilocVersion == 2;
        std::string iloc = std::string(1, static_cast<char>(shape.ilocVersion)) + "\0\0\0"s + "\x44\x00"s;
        // Item count, written at the ID width; it drops to 1 when the EXIF item is left out of the
        // location table.
        iloc += id(shape.exifLocated ? 2 : 1, wide);
        const auto item = [&](std::uint32_t n, unsigned method, std::uint32_t at, std::uint32_t length,
                              unsigned extents) {
            // Item entry: ID, construction method only from version 1 on (0 for a file offset, 1
            // for an idat offset), a zero data reference index, the extent count, then a 32-bit
            // offset and length per extent.
            std::string out = id(n, wide) + (shape.ilocVersion > 0 ? Be16(method) : ""s) + Be16(0) + Be16(extents);
            for (unsigned e = 0; e < extents; ++e)
                out += Be32(at) + Be32(length);
            return out;
        };
        iloc += item(1, 0, pictureAt, static_cast<std::uint32_t>(picture.size()), 1);
        if (shape.exifLocated)
            iloc += item(2, shape.inIdat ? 1 : 0, exifAt,
                         static_cast<std::uint32_t>(exifData.size()) + shape.lengthExtra, shape.extents);
        // meta is a full box, so its payload starts with four zero bytes before hdlr, iinf and
        // iloc.
        std::string meta = "\0\0\0\0"s + BoxOf("hdlr", std::string(25, '\0')) + BoxOf("iinf", iinf) + BoxOf("iloc", iloc);
        if (shape.inIdat)
            meta += BoxOf("idat", exifData);
        return BoxOf("ftyp", "heic\0\0\0\0mif1heic"s) + BoxOf("meta", meta);
    };
    // head covers ftyp and meta. The picture starts 8 bytes later, after the mdat header, and the
    // EXIF item follows the 20-byte picture.
    const std::size_t head = build(0, 0).size();
    const auto pictureAt = static_cast<std::uint32_t>(head + 8);
    // With idat, the item's offset counts from the idat payload, where the EXIF item is the only
    // content, so it is 0.
    const auto exifAt = static_cast<std::uint32_t>(shape.inIdat ? 0 : head + 8 + picture.size());
    const std::string file = build(pictureAt, exifAt) + BoxOf("mdat", picture + (shape.inIdat ? ""s : exifData));
    // The TIFF header sits 10 bytes into the item: the 4-byte offset field plus the 6-byte marker.
    // For idat, the item's place is found by searching the finished file.
    const std::uint64_t tiffAt = shape.inIdat ? file.find(exifData) + 10 : exifAt + 10;
    return {file, FileRange{tiffAt, kHeifTiff.size()}};
}

// Same read callback as CreationOf, over the HEIF bytes.
std::optional<FileRange> HeifExifOf(const std::string& bytes)
{
    return HeifExifBlock(bytes.size(), [&](std::uint64_t offset, std::size_t count, unsigned char* out) {
        std::size_t n = 0;
        for (; n < count && offset + n < bytes.size(); ++n)
            out[n] = static_cast<unsigned char>(bytes[offset + n]);
        return n;
    });
}

TEST(MovieHeader, FindsTheExifItemOfHeifImages)
{
    const struct {
        const char* title;
        HeifShape shape;
        bool found;
    } cases[] = {
        {"in the media data", {}, true},
        {"in the meta box's data", {.inIdat = true}, true},
        {"32-bit item IDs", {.infeVersion = 3, .ilocVersion = 2}, true},
        {"a version 0 location table", {.ilocVersion = 0}, true},
        {"no EXIF item", {.exifItem = false}, false},
        {"an EXIF item not located", {.exifLocated = false}, false},
        {"in two pieces", {.extents = 2}, false},
        {"running past the file", {.lengthExtra = 1000}, false},
        {"running past the meta box's data", {.inIdat = true, .lengthExtra = 1}, false},
        {"a TIFF offset past the item", {.tiffOffset = 100}, false},
    };
    for (const auto& c : cases) {
        // expected is the range Heif computed for a well-formed item; it is used only when the
        // reader finds one.
        const auto [bytes, expected] = Heif(c.shape);
        const auto found = HeifExifOf(bytes);
        ASSERT_EQ(found.has_value(), c.found) << c.title;
        if (found) {
            EXPECT_EQ(*found, *expected) << c.title;
            // Checks the range by the bytes it covers as well as by its numbers.
            EXPECT_EQ(bytes.substr(found->offset, found->length), kHeifTiff) << c.title;
        }
    }
    EXPECT_FALSE(HeifExifOf("").has_value());
    // 60 bytes end inside the meta box, before its tables are complete, so nothing may be found.
    EXPECT_FALSE(HeifExifOf(Heif({}).first.substr(0, 60)).has_value());
}

// Photos and movies stamped by other programs, made once for every test below.
class DatedMedia : public ::testing::Test {
protected:
    // The media folder is built once for the suite and shared by every test of this fixture.
    static void SetUpTestSuite() { media_ = DatedMediaFolder(); }
    // A null folder means building the media failed; each test then stops here instead of reading
    // files that are not there.
    void SetUp() override { ASSERT_NE(media_, nullptr) << "tests/data/make_dated_media.sh failed"; }

    static std::string File(const std::string& name) { return media_->file(name); }
    // A folder of its own holding copies of the named media files.
    static void CopyInto(const TempDir& dir, const std::vector<std::string>& names)
    {
        // Copies let a test change times and contents without touching the shared files. copy_file
        // with default options throws if the target already exists.
        for (const std::string& name : names)
            std::filesystem::copy_file(File(name), dir.file(name));
    }
    static void SetModified(const std::string& path, const CivilTime& utc)
    {
        // Sets the access and modification times to the same moment, SecondsOf of the given civil
        // time, with zero nanoseconds.
        const timespec times[2] = {{SecondsOf(utc), 0}, {SecondsOf(utc), 0}};
        // Flag 0 makes utimensat follow a symbolic link rather than change the link itself.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    static const TempDir* media_;
};
// Null until SetUpTestSuite runs; SetUp checks it before every test.
const TempDir* DatedMedia::media_ = nullptr;

TEST_F(DatedMedia, ReadsCaptureTimesAndCamerasOfEachKind)
{
    // The stamps below are read at UTC+8. Photos with an offset and movies move with the zone,
    // while photo clocks without one do not, as the next test checks at UTC.
    const ZoneScope zone(kPlus8);
    struct Case {
        const char* file;
        std::optional<std::string> captured;  // on the clock the name uses
        const char* camera;
    };
    // No time for files without a usable date: no date tag, a zeroed date, truncated or garbage
    // bytes, a text file and a path that does not exist. The camera is read apart from the date,
    // so no_date.jpg still names one.
    const Case cases[] = {
        {"original.jpg", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.tif", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.png", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.webp", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.heic", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.avif", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.dng", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.nef", "2023-05-01 10:20:30", "NIKON Z 6"},
        {"original.arw", "2023-05-01 10:20:30", "ILCE-7M4"},
        {"original.orf", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.rw2", "2023-05-01 10:20:30", "Canon EOS R5"},
        {"original.cr2", "2023-05-01 10:20:30", "Canon EOS 5D Mark IV"},
        {"create_only.jpg", "2021-02-28 23:59:59", "NIKON Z 6"},
        {"both.jpg", "2020-01-01 00:00:00", ""},
        // Recorded with their offsets: 23:15 and 00:15 UTC, shown at UTC+8.
        {"offset_tokyo.jpg", "2024-03-10 07:15:00", "ILCE-7M4"},
        {"offset_newyork.jpg", "2024-03-10 08:15:00", ""},
        // 2022-12-31 23:30 UTC is already the new year at UTC+8.
        {"movie.mp4", "2023-01-01 07:30:00", ""},
        {"movie.mov", "2023-01-01 07:30:00", ""},
        {"movie.3gp", "2023-01-01 07:30:00", ""},
        {"undated.mp4", std::nullopt, ""},
        {"no_date.jpg", std::nullopt, "Canon EOS R5"},
        {"zero_date.jpg", std::nullopt, ""},
        {"truncated.jpg", std::nullopt, ""},
        {"garbage.jpg", std::nullopt, ""},
        {"notes.txt", std::nullopt, ""},
        {"missing.jpg", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // ReadMediaInfo is called for every path, including a missing one, and the result is
        // compared field by field.
        const MediaInfo info = ReadMediaInfo(File(c.file));
        // Compares optional texts, so a missing time and a wrong time show up as different
        // failures.
        EXPECT_EQ(info.captured ? std::optional<std::string>(Stamp(*info.captured)) : std::nullopt, c.captured)
            << c.file;
        EXPECT_EQ(info.camera, c.camera) << c.file;
    }
}

TEST_F(DatedMedia, MovieTimesFollowTheComputersZonePhotoClocksDoNot)
{
    const ZoneScope zone(kUtc);
    // At UTC the movie's UTC stamp shows as stored, eight hours before its UTC+8 name.
    // offset_tokyo shows its UTC moment, and original.jpg, which has no offset, keeps its camera
    // clock in both zones.
    EXPECT_EQ(Stamp(*ReadMediaInfo(File("movie.mp4")).captured), "2022-12-31 23:30:00");
    EXPECT_EQ(Stamp(*ReadMediaInfo(File("offset_tokyo.jpg")).captured), "2024-03-09 23:15:00");
    EXPECT_EQ(Stamp(*ReadMediaInfo(File("original.jpg")).captured), "2023-05-01 10:20:30");
}

// The rule over a folder of files, each source and correction giving each file its name.
TEST_F(DatedMedia, RuleNamesEachFileFromTheChosenDate)
{
    // UTC makes the modification times set below read back as the stamps expected.
    const ZoneScope zone(kUtc);
    TempDir dir;
    const std::vector<std::string> names{"original.jpg", "create_only.jpg", "no_date.jpg", "movie.mov", "notes.txt"};
    CopyInto(dir, names);
    // Every copy gets the same modification time, 2020-06-30 23:00:00, so any name built from it
    // shows the fallback was used.
    for (const std::string& name : names)
        SetModified(dir.file(name), Time(2020, 6, 30, 23, 0, 0));

    struct Case {
        const char* title;
        // Pattern, date source and correction in minutes.
        DateNamingOptions options;
        std::vector<std::string> newNames;
        std::vector<TagState> states;
    };
    using S = DateSource;
    constexpr TagState none = TagState::None, noDate = TagState::NoDate;
    // Worked correction: with +60 minutes, 2021-02-28 23:59:59 becomes 2021-03-01 00:59:59, and
    // the fallback 2020-06-30 23:00 becomes 2020-07-01 00:00. The movie has no camera, so
    // "#c_#n_#s" starts with "_". #n drops the extension, which every new name gets back.
    const std::vector<Case> cases{
        {"capture time, files without one keep their names",
         {"#Y#M#D_#h#m#s", S::Capture, 0},
         {"20230501_102030.jpg", "20210228_235959.jpg", "no_date.jpg", "20221231_233000.mov", "notes.txt"},
         {none, none, noDate, none, noDate}},
        {"capture time, else the modification time",
         {"#Y#M#D_#h#m#s", S::CaptureOrModified, 0},
         {"20230501_102030.jpg", "20210228_235959.jpg", "20200630_230000.jpg", "20221231_233000.mov",
          "20200630_230000.txt"},
         {none, none, none, none, none}},
        {"modification time only",
         {"#Y-#M-#D", S::Modified, 0},
         {"2020-06-30.jpg", "2020-06-30.jpg", "2020-06-30.jpg", "2020-06-30.mov", "2020-06-30.txt"},
         {none, none, none, none, none}},
        {"a correction of one hour crosses midnight and the month's end",
         {"#Y#M#D_#h#m#s", S::CaptureOrModified, 60},
         {"20230501_112030.jpg", "20210301_005959.jpg", "20200701_000000.jpg", "20230101_003000.mov",
          "20200701_000000.txt"},
         {none, none, none, none, none}},
        {"original name and camera model",
         {"#c_#n_#s", S::Capture, 0},
         {"Canon EOS R5_original_30.jpg", "NIKON Z 6_create_only_59.jpg", "no_date.jpg", "_movie_00.mov",
          "notes.txt"},
         {none, none, noDate, none, noDate}},
        {"an empty pattern keeps every name and reads nothing", {"", S::Capture, 0}, names,
         {none, none, none, none, none}},
    };
    for (const Case& c : cases) {
        FileList files;
        for (const std::string& name : names)
            files.AppendRow(name, dir.folder());
        // Filled with "stale" so the expectations prove the rule writes every row, including rows
        // that keep their original name.
        files.newNames.assign(names.size(), "stale");
        // A fresh cache per case, so each case reads the files itself.
        DateCache cache;
        std::vector<std::pair<int, RowIssue>> issues;
        // issues receives (row, issue) pairs for the rows the rule could not date.
        ApplyDateNamingRule(c.options, files, cache, &issues);
        EXPECT_EQ(files.newNames, c.newNames) << c.title;
        EXPECT_EQ(files.tagStates, c.states) << c.title;
        for (std::size_t r = 0; r < names.size(); ++r)
            if (c.states[r] == noDate) {
                // Each NoDate row shows the same status text that ConflictText gives for its issue
                // below.
                EXPECT_EQ(files.TagStateTexts()[r], "无拍摄时间") << c.title;
            }
        for (const auto& [row, issue] : issues) {
            // Every reported issue must belong to a row whose state is NoDate.
            EXPECT_EQ(c.states[static_cast<std::size_t>(row)], noDate) << c.title << " row " << row;
            EXPECT_EQ(ConflictText(issue), "无拍摄时间");
        }
    }
}

// A JPEG's metadata is read from its first 64 KB when it lies there; a photo whose EXIF
// comes after larger segments (a long comment, an ICC profile) is read whole all the same.
TEST_F(DatedMedia, ExifBehindLargeSegmentsIsStillFound)
{
    const ZoneScope zone(kUtc);
    TempDir dir;
    const std::string original = testutil::ReadFile(File("original.jpg"));
    ASSERT_GT(original.size(), 2u);
    std::string comments;
    // Two comment segments (marker FF FE) of 40000 bytes are built, then placed after the 2-byte
    // start-of-image marker. They push the original segments back by 2 * (2 + 40000) = 80004
    // bytes, past the first 64 KB (65536 bytes).
    for (int i = 0; i < 2; ++i) {
        const std::size_t length = 40000;  // the segment's length counts its two length bytes
        comments += "\xFF\xFE";
        // The high byte comes first, since JPEG segment lengths are big-endian.
        comments += static_cast<char>(length >> 8);
        comments += static_cast<char>(length & 0xFF);
        comments += std::string(length - 2, 'c');
    }
    testutil::WriteFile(dir.file("late.jpg"), original.substr(0, 2) + comments + original.substr(2));
    testutil::WriteFile(dir.file("early.jpg"), original);
    FileList files;
    files.AppendRow("early.jpg", dir.folder());
    files.AppendRow("late.jpg", dir.folder());
    DateCache cache;
    // Both files must give the same date and camera, which means the reader has to look past the
    // first 64 KB for late.jpg.
    ApplyDateNamingRule({"#Y#M#D_#h#m#s #c", DateSource::Capture, 0}, files, cache);
    EXPECT_EQ(files.newNames, (std::vector<std::string>{"20230501_102030 Canon EOS R5.jpg",
                                                         "20230501_102030 Canon EOS R5.jpg"}));
}

// The photos exiftool stamped, as a camera writes them: read by the plain reader, and read
// as the library reads them.
TEST_F(DatedMedia, StampedPhotosReadPlainlyAsTheLibraryReadsThem)
{
    // Only photos that have an EXIF block are listed, since each must give a nonempty block and a
    // plain answer.
    for (const char* name : {"original.jpg", "create_only.jpg", "both.jpg", "offset_tokyo.jpg", "offset_newyork.jpg",
                             "no_date.jpg", "zero_date.jpg"}) {
        const std::string bytes = testutil::ReadFile(File(name));
        const std::string_view block = ExifBlockOfJpeg(bytes);
        // An empty block means no EXIF was found in the JPEG; every listed photo must have one.
        ASSERT_FALSE(block.empty()) << name;
        const auto plain = ReadPlainExifBlock(block);
        ASSERT_TRUE(plain.has_value()) << name;
        EXPECT_EQ(*plain, LibraryExifTexts(block)) << name;
    }
}

// A file the cache has not seen is stamped from the read itself: each path is read once
// however many rows name it, and a path that is no regular file, or none at all, is
// unreadable and leaves nothing in the cache.
TEST_F(DatedMedia, NewFilesAreReadOnceAndWhatIsNoFileIsNotKept)
{
    const ZoneScope zone(kUtc);
    TempDir dir;
    CopyInto(dir, {"original.jpg", "no_date.jpg"});
    // A directory with a photo's name must be neither read nor kept in the cache.
    std::filesystem::create_directory(dir.file("folder.jpg"));
    // no_date.jpg is the one file here that falls back to its modification time, so only it gets a
    // fixed time.
    SetModified(dir.file("no_date.jpg"), Time(2019, 1, 2, 3, 4, 5));
    FileList files;
    // original.jpg is listed twice to show it is read once; gone.jpg never exists.
    for (const char* name : {"original.jpg", "folder.jpg", "original.jpg", "gone.jpg", "no_date.jpg"})
        files.AppendRow(name, dir.folder());
    DateCache cache;
    ApplyDateNamingRule({"#Y#M#D_#h#m#s", DateSource::CaptureOrModified, 0}, files, cache);
    EXPECT_EQ(files.newNames, (std::vector<std::string>{"20230501_102030.jpg", "folder.jpg", "20230501_102030.jpg",
                                                         "gone.jpg", "20190102_030405.jpg"}));
    // Two reads: original.jpg once for both its rows, and no_date.jpg. The directory and the
    // missing path count as no read and leave no entry.
    EXPECT_EQ(cache.filesRead(), 2u);
    EXPECT_EQ(cache.size(), 2u);

    // Once the folder's place holds a photo, it is read like any other.
    std::filesystem::remove(dir.file("folder.jpg"));
    // The same path now holds a regular file. With no cache entry for it, it is read as new,
    // raising the count to 3.
    std::filesystem::copy_file(File("create_only.jpg"), dir.file("folder.jpg"));
    ApplyDateNamingRule({"#Y#M#D_#h#m#s", DateSource::CaptureOrModified, 0}, files, cache);
    EXPECT_EQ(files.newNames[1], "20210228_235959.jpg");
    EXPECT_EQ(cache.filesRead(), 3u);
}

TEST_F(DatedMedia, ARowNamedFromADateLosesItsNoDateMark)
{
    const ZoneScope zone(kUtc);
    TempDir dir;
    CopyInto(dir, {"no_date.jpg"});
    FileList files;
    files.AppendRow("no_date.jpg", dir.folder());
    DateCache cache;
    // With Capture as the only source, the undated photo is marked NoDate.
    ApplyDateNamingRule({"#Y", DateSource::Capture, 0}, files, cache);
    EXPECT_EQ(files.tagStates[0], TagState::NoDate);
    SetModified(dir.file("no_date.jpg"), Time(2019, 1, 2, 3, 4, 5));
    // Same row and same cache: once the source allows the modification time, the row gets a name
    // and loses its mark.
    ApplyDateNamingRule({"#Y", DateSource::CaptureOrModified, 0}, files, cache);
    EXPECT_EQ(files.newNames[0], "2019.jpg");
    EXPECT_EQ(files.tagStates[0], TagState::None);
}

// Three photos of one second: the preview marks the second and third as taking the first
// one's name, unless the chain numbers its collisions.
TEST_F(DatedMedia, PhotosOfTheSameSecondConflictUnlessNumbered)
{
    const ZoneScope zone(kUtc);
    TempDir dir;
    // The three burst photos share one capture second, 2022-08-15 14:00:05; original.jpg has its
    // own time.
    CopyInto(dir, {"burst_1.jpg", "burst_2.jpg", "burst_3.jpg", "original.jpg"});
    for (const bool numbered : {false, true}) {
        AppState state;
        // Rows come from listing the folder, so results are keyed by original name below to stay
        // independent of the listing's order.
        AddFolderFiles(state, dir.folder());
        ASSERT_EQ(state.files.count(), 4);
        RuleChain chain;
        chain.steps.push_back({DateNamingOptions{"#Y#M#D_#h#m#s", DateSource::Capture, 0}, true});
        chain.autoNumberConflicts = numbered;
        RuleContext context;
        context.rows = state.files.count();
        // Applies the first step's rule over the number of rows the context gives;
        // autoNumberConflicts decides whether equal names get suffixes.
        ApplyChain(chain, chain.steps[0].rule, state.files, context);
        // Sets each row's conflict problem, which the loop below collects.
        MarkPreviewConflicts(state, state.files.count(), false);

        std::map<std::string, std::string> newNameOf;
        std::vector<RowProblem> problems;
        for (int r = 0; r < state.files.count(); ++r) {
            const auto i = static_cast<std::size_t>(r);
            newNameOf[state.files.names[i]] = state.files.newNames[i];
            problems.push_back(state.files.conflicts[i].problem);
        }
        if (numbered) {
            // Numbered: one photo keeps the plain name and the others get " (1)" and " (2)" before
            // the extension, leaving no problems.
            EXPECT_EQ(newNameOf, (std::map<std::string, std::string>{{"burst_1.jpg", "20220815_140005.jpg"},
                                                                     {"burst_2.jpg", "20220815_140005 (1).jpg"},
                                                                     {"burst_3.jpg", "20220815_140005 (2).jpg"},
                                                                     {"original.jpg", "20230501_102030.jpg"}}));
            EXPECT_EQ(std::count(problems.begin(), problems.end(), RowProblem::None), 4);
        } else {
            for (int k = 1; k <= 3; ++k)
                EXPECT_EQ(newNameOf["burst_" + std::to_string(k) + ".jpg"], "20220815_140005.jpg");
            // Unnumbered: all three share one name, and two rows, one fewer than the group, are
            // marked SameNewName.
            EXPECT_EQ(std::count(problems.begin(), problems.end(), RowProblem::SameNewName), 2);
        }
    }
}

// The cache answers for a file whose size, time and inode did not change, and reads a file
// again once any of them changed.
TEST_F(DatedMedia, CacheKeepsUnchangedFilesAndRereadsChangedOnes)
{
    const ZoneScope zone(kUtc);
    TempDir dir;
    CopyInto(dir, {"original.jpg"});
    const std::string path = dir.file("original.jpg");
    // Times taken before any change, restored later so that only the contents differ.
    struct stat before{};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const auto rewriteYear = [&](const char* from, const char* to) {
        std::string bytes = testutil::ReadFile(path);
        // find takes the first place the date text appears, and replace overwrites only its four
        // year digits, so the file keeps its size.
        const auto at = bytes.find(from);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 4, to);
        // Opening without O_TRUNC and writing with pwrite at offset 0 rewrites the bytes in place,
        // so the size and inode match the cached ones.
        const int fd = open(path.c_str(), O_WRONLY);  // in place: the inode stays
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        close(fd);
    };
    const DateNamingOptions options{"#Y", DateSource::Capture, 0};
    FileList files;
    files.AppendRow("original.jpg", dir.folder());
    DateCache cache;
    ApplyDateNamingRule(options, files, cache);
    EXPECT_EQ(files.newNames[0], "2023.jpg");

    // Same size, inode and modification time: the cache's answer stands.
    rewriteYear("2023:05:01", "2024");
    // Puts back the access and modification times that the write changed.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ApplyDateNamingRule(options, files, cache);
    // The name stays 2023 though the file now says 2024, so the cache answered without reading the
    // file.
    EXPECT_EQ(files.newNames[0], "2023.jpg");

    // A new modification time: read again.
    SetModified(path, Time(2025, 1, 1, 0, 0, 0));
    // Only the modification time changed, which is enough for the file to be read again and give
    // 2024.
    ApplyDateNamingRule(options, files, cache);
    EXPECT_EQ(files.newNames[0], "2024.jpg");

    // A fresh cache agrees with what the file holds.
    DateCache fresh;
    // A new cache has no entry, reads the file directly and agrees.
    ApplyDateNamingRule(options, files, fresh);
    EXPECT_EQ(files.newNames[0], "2024.jpg");
}

}  // namespace
