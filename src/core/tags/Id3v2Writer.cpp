#include "tags/Id3v2Writer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "tags/GenreTable.h"
#include "tags/Id3v2Reader.h"
#include "tags/MpegFrame.h"
#include "tags/TagSurroundings.h"
#include "text/CodePage.h"
#include "text/Utf8.h"

using namespace std::string_literals;

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kPadding = 877;
constexpr std::uint64_t kMaxTagBody = (1u << 28) - 1;

// v2.3 frame flag bits: status byte, then format byte.
constexpr unsigned kV3TagAlter = 0x80, kV3FileAlter = 0x40, kV3ReadOnly = 0x20;
constexpr unsigned kV3Compressed = 0x80, kV3Encrypted = 0x40, kV3Grouped = 0x20;
// v2.4 frame flag bits.
constexpr unsigned kV4TagAlter = 0x40, kV4FileAlter = 0x20, kV4ReadOnly = 0x10;
constexpr unsigned kV4Grouped = 0x40, kV4Compressed = 0x08, kV4Encrypted = 0x04;
constexpr unsigned kV4Unsynced = 0x02, kV4LengthIndicator = 0x01;
constexpr unsigned kV4HeaderUnsync = 0x80;

// The twelve frames a write produces; CarriedFrames drops the old frame each replaces.
constexpr std::string_view kWrittenIds[] = {"TRCK", "TENC", "WXXX", "TCOP", "TOPE", "TCOM",
                                            "COMM", "TCON", "TYER", "TALB", "TPE1", "TIT2"};

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AppendBigEndian32(std::string& out, std::uint32_t n)
{
    out.push_back(static_cast<char>(n >> 24));
    out.push_back(static_cast<char>(n >> 16));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n));
}

void AppendFrame(std::string& out, std::string_view id, unsigned status, unsigned format,
                 std::string_view data)
{
    out.append(id);
    AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.push_back(static_cast<char>(status));
    out.push_back(static_cast<char>(format));
    out.append(data);
}

// Encoding byte 0 and the bytes for ASCII; encoding 1 and BOM-led UTF-16 for the rest,
// which other players would misread as Latin-1 under encoding 0. A NUL separates values
// (a list in an ID3v2.3 frame); in UTF-16 each value gets its own BOM. A text still
// holding what its stored legacy bytes were read as goes back as those bytes under
// encoding 0, so that a save does not turn text of an unknown code page into Unicode
// mojibake.
std::string TextBody(const std::string& text, const std::string* stored = nullptr)
{
    if (stored)
        return '\0' + *stored;
    if (IsAscii(text))
        return '\0' + text;
    std::string body("\1", 1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\0', start);
        body += EncodeUtf16WithBom(std::string_view(text).substr(start, end - start));
        if (end == std::string::npos)
            break;
        body.append(2, '\0');
        start = end + 1;
    }
    return body;
}

std::string CommentBody(const std::string& text, const std::string* stored = nullptr)
{
    if (stored)
        return std::string("\0CHS\0", 5) + *stored;
    if (IsAscii(text))
        return std::string("\0CHS\0", 5) + text;
    // The empty description carries its own BOM, as every UTF-16 string of the frame does.
    return std::string("\1CHS\xFF\xFE\0\0", 8) + EncodeUtf16WithBom(text);
}

// The address as the reader reads it back: a WXXX address is Latin-1 by definition, so
// text that Latin-1 can hold goes out as Latin-1; anything else keeps its ASCII bytes and
// has every other byte of its UTF-8 percent-encoded, as a browser writes an address.
std::string UrlBytes(std::string_view url)
{
    std::string latin1;
    bool fits = IsValidUtf8(url);
    for (std::size_t i = 0; fits && i < url.size();) {
        const auto b0 = static_cast<unsigned char>(url[i]);
        const std::size_t length = CharLength(url, i);
        if (length == 1) {
            latin1 += static_cast<char>(b0);
        } else if (length == 2 && b0 <= 0xC3) {
            latin1 += static_cast<char>(((b0 & 0x1F) << 6) | (static_cast<unsigned char>(url[i + 1]) & 0x3F));
        } else {
            fits = false;
        }
        i += length;
    }
    if (fits)
        return latin1;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : url) {
        if (c < 0x80) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string UrlBody(const std::string& url)
{
    return std::string("\0\0", 2) + UrlBytes(url);
}

// ---- Converting carried frames to ID3v2.3 -------------------------------------------

enum Encoding { kLatin1 = 0, kUtf16Bom = 1, kUtf16Be = 2, kUtf8 = 3 };

// v2.2 PIC names its image format in three letters where APIC holds a MIME type.
std::string MimeOfImageFormat(std::string_view format)
{
    std::string lower;
    for (char c : format)
        if (c != '\0' && c != ' ')
            lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (lower == "-->")
        return lower;  // the picture is a link, the same marker in both versions
    if (lower == "jpg")
        return "image/jpeg";
    return "image/" + lower;
}


std::string ToUtf16(int encoding, std::string_view bytes)
{
    // UTF-8 that is not valid UTF-8 is read the way the reader reads it.
    const std::string utf8 = encoding == kUtf16Be ? DecodeUtf16(bytes, true) : DecodeLegacy(bytes);
    return EncodeUtf16WithBom(utf8);
}

// Re-encodes `count` terminated strings from `pos` of a UTF-8 (3) or UTF-16BE (2) body as
// BOM-led UTF-16 (1), which is all ID3v2.3 has beyond Latin-1; count 0 means every string
// to the end of the body. The bytes after those strings are copied. False when the body
// does not hold them.
bool ReencodeStrings(std::string_view body, std::size_t pos, std::size_t count, std::string& out)
{
    const int encoding = static_cast<unsigned char>(body[0]);
    const std::size_t width = encoding == kUtf16Be ? 2 : 1;
    for (std::size_t n = 0; count == 0 ? pos < body.size() : n < count; ++n) {
        if (pos > body.size())
            return false;
        const std::size_t end = FindTerminator(body, pos, width);
        out += ToUtf16(encoding, body.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos) {
            if (count != 0 && n + 1 < count)
                return false;
            pos = body.size();
            break;
        }
        out.append(2, '\0');
        pos = end + width;
    }
    out.append(body.substr(std::min(pos, body.size())));
    return true;
}

// A frame body in UTF-8 or UTF-16BE converted to UTF-16 with BOM, for the frames whose
// layout we know; the same body when its encoding byte needs nothing; nullopt when the
// frame's layout is unknown or does not parse (the caller then keeps it as it was).
std::optional<std::string> ConvertEncoding(std::string_view id, std::string_view body)
{
    if (body.empty())
        return std::string(body);
    const int encoding = static_cast<unsigned char>(body[0]);
    const bool textual = id[0] == 'T' || id == "IPLS" || id == "COMM" || id == "USLT" ||
                         id == "USER" || id == "WXXX" || id == "APIC" || id == "GEOB";
    if (!textual || (encoding != kUtf8 && encoding != kUtf16Be))
        return std::string(body);
    std::string out(1, static_cast<char>(kUtf16Bom));
    if (id[0] == 'T' || id == "IPLS") {
        if (ReencodeStrings(body, 1, 0, out))
            return out;
    } else if (id == "COMM" || id == "USLT") {
        // language, description, text
        if (body.size() >= 4 && (out.append(body.substr(1, 3)), ReencodeStrings(body, 4, 2, out)))
            return out;
    } else if (id == "USER") {
        if (body.size() >= 4 && (out.append(body.substr(1, 3)), ReencodeStrings(body, 4, 0, out)))
            return out;
    } else if (id == "WXXX") {
        // The description only; the address is Latin-1 whatever the encoding byte says.
        if (ReencodeStrings(body, 1, 1, out))
            return out;
    } else if (id == "APIC" || id == "GEOB") {
        // MIME type in Latin-1, then (APIC) the picture type byte or (GEOB) the file name,
        // then the description, then the data.
        const std::size_t mimeEnd = body.find('\0', 1);
        if (mimeEnd == std::string_view::npos)
            return std::nullopt;
        out.append(body.substr(1, mimeEnd));
        if (id == "APIC") {
            if (mimeEnd + 1 >= body.size())
                return std::nullopt;
            out += body[mimeEnd + 1];
            if (ReencodeStrings(body, mimeEnd + 2, 1, out))
                return out;
        } else if (ReencodeStrings(body, mimeEnd + 1, 2, out)) {
            return out;
        }
    }
    return std::nullopt;
}

std::optional<Id3v2Frame> ConvertFrame(int major, unsigned headerFlags, const Id3v2Frame& frame);

// The frames embedded in a chapter (CHAP) or table of contents (CTOC), each converted
// to v2.3 and stored with plain sizes. nullopt when the embedded frames do not parse
// cleanly: the frame is then kept as it was.
std::optional<std::string> ConvertChapter(int major, unsigned headerFlags, const Id3v2Frame& frame,
                                          std::size_t contentStart)
{
    std::string_view data = frame.data;
    std::size_t pos = contentStart;
    const std::size_t idEnd = data.find('\0', pos);
    if (idEnd == std::string_view::npos)
        return std::nullopt;
    pos = idEnd + 1;
    if (frame.id == "CHAP") {
        pos += 16;  // start and end time, start and end offset
    } else {
        if (pos + 2 > data.size())
            return std::nullopt;
        const unsigned entries = static_cast<unsigned char>(data[pos + 1]);
        pos += 2;
        for (unsigned i = 0; i < entries; ++i) {
            const std::size_t end = data.find('\0', pos);
            if (end == std::string_view::npos)
                return std::nullopt;
            pos = end + 1;
        }
    }
    if (pos > data.size())
        return std::nullopt;
    const std::string_view embedded = data.substr(pos);
    Id3v2Header inner;
    inner.major = major;
    inner.size = static_cast<std::uint32_t>(embedded.size());
    // v2.4 unsynchronisation is per frame; a v2.3 tag's was undone with the whole tag.
    inner.flags = major == 4 ? (headerFlags & kV4HeaderUnsync) : 0;
    const std::size_t end = Id3v2FramesEnd(inner, embedded);
    if (embedded.substr(end).find_first_not_of('\0') != std::string_view::npos)
        return std::nullopt;
    std::string out(data.substr(0, pos));
    for (const Id3v2Frame& sub : ParseId3v2Frames(inner, embedded)) {
        std::optional<Id3v2Frame> converted = ConvertFrame(major, inner.flags, sub);
        if (!converted)
            return std::nullopt;
        AppendFrame(out, converted->id, converted->statusFlags, converted->formatFlags, converted->data);
    }
    return out;
}

std::optional<Id3v2Frame> FromV22(const Id3v2Frame& frame)
{
    const std::string_view id = frame.id23;
    if (id.size() != 4)
        return std::nullopt;  // no v2.3 name (CRM, unknown frames): v2.3 cannot store it
    Id3v2Frame out{std::string(id), std::string(id), 0, 0, {}, false};
    if (frame.id == "PIC") {
        // PIC: encoding, 3-letter format, picture type, description, data.
        if (frame.data.size() < 5)
            return std::nullopt;
        out.data.push_back(frame.data[0]);
        out.data += MimeOfImageFormat(std::string_view(frame.data).substr(1, 3));
        out.data.push_back('\0');
        out.data.append(frame.data, 4);
        return out;
    }
    if (frame.id == "LNK") {
        // LNK names the linked frame in three letters, LINK in four.
        const std::string_view linked = V23FrameName(std::string_view(frame.data).substr(0, 3));
        if (frame.data.size() < 3 || linked.empty())
            return std::nullopt;
        out.data = std::string(linked) + frame.data.substr(3);
        return out;
    }
    // Every other v2.2 frame reads the same under its v2.3 name (RVA as RVAD included).
    out.data = frame.data;
    return out;
}

std::optional<Id3v2Frame> FromV24(const Id3v2Frame& frame, unsigned headerFlags)
{
    const unsigned s = frame.statusFlags, f = frame.formatFlags;
    Id3v2Frame out{frame.id, frame.id23, 0, 0, {}, false};
    out.statusFlags = (s & kV4TagAlter ? kV3TagAlter : 0) | (s & kV4FileAlter ? kV3FileAlter : 0) |
                      (s & kV4ReadOnly ? kV3ReadOnly : 0);
    out.formatFlags = (f & kV4Compressed ? kV3Compressed : 0) |
                      (f & kV4Encrypted ? kV3Encrypted : 0) | (f & kV4Grouped ? kV3Grouped : 0);
    if (!frame.opaque) {
        // The reader has undone unsynchronisation and dropped the length indicator; a
        // group byte still leads the data, where v2.3 expects it too.
        out.data = frame.data;
        return out;
    }
    // A compressed or encrypted frame comes as stored. The bytes after the header are in
    // flag order: v2.4 group, encryption method, length indicator; v2.3 wants the
    // decompressed size (plain, not synchsafe), encryption method, group.
    const std::string data = (f & kV4Unsynced) || (headerFlags & kV4HeaderUnsync)
                                 ? UndoUnsync(frame.data)
                                 : frame.data;
    std::size_t pos = 0;
    const std::size_t need = (f & kV4Grouped ? 1 : 0) + (f & kV4Encrypted ? 1 : 0) +
                             (f & kV4LengthIndicator ? 4 : 0);
    // v2.3 cannot store a compressed frame without its decompressed size.
    if (data.size() < need || ((f & kV4Compressed) && !(f & kV4LengthIndicator)))
        return std::nullopt;
    char group = 0, method = 0;
    if (f & kV4Grouped)
        group = data[pos++];
    if (f & kV4Encrypted)
        method = data[pos++];
    std::uint32_t length = 0;
    if (f & kV4LengthIndicator) {
        length = DecodeSynchsafe(std::string_view(data).substr(pos, 4));
        pos += 4;
    }
    if (f & kV4Compressed)
        AppendBigEndian32(out.data, length);
    if (f & kV4Encrypted)
        out.data.push_back(method);
    if (f & kV4Grouped)
        out.data.push_back(group);
    out.data.append(data, pos);
    return out;
}

// One frame of a tag of the given version in v2.3 form: renamed (v2.2), flags and sizes
// moved to v2.3 (v2.4), text re-encoded where v2.3 lacks the encoding, chapters' frames
// converted. Frames that cannot be converted come back as they were, and nullopt only
// for what v2.3 cannot store at all (v2.2 frames without a v2.3 name, v2.4 compressed
// frames without their decompressed size).
std::optional<Id3v2Frame> ConvertFrame(int major, unsigned headerFlags, const Id3v2Frame& frame)
{
    std::optional<Id3v2Frame> out;
    if (major == 2)
        out = FromV22(frame);
    else if (major == 4)
        out = FromV24(frame, headerFlags);
    else
        out = frame;
    if (!out)
        return out;
    if (out->id.size() != 4) {
        // iTunes put v2.2 names (padded to four bytes) into v2.3 tags; a frame can only
        // be written under a four-letter name.
        if (out->id23.size() != 4)
            return std::nullopt;
        out->id = out->id23;
    }
    if (out->formatFlags & (kV3Compressed | kV3Encrypted))
        return out;
    const std::size_t group = (out->formatFlags & kV3Grouped) ? 1 : 0;
    if (out->data.size() < group)
        return out;
    const std::string_view content = std::string_view(out->data).substr(group);
    if (out->id == "CHAP" || out->id == "CTOC") {
        Id3v2Frame source = frame;
        source.data = out->data;
        if (auto chapter = ConvertChapter(major == 2 ? 3 : major, headerFlags, source, group))
            out->data = std::move(*chapter);
        return out;
    }
    if (auto converted = ConvertEncoding(out->id, content))
        out->data = out->data.substr(0, group) + *converted;
    return out;
}

// ---- Which old frames a rewrite keeps --------------------------------------------------

// The key under which TagLib and mutagen take two frames for the same one: COMM and
// USLT by language and description, WXXX and TXXX by description. Empty for frames that
// may repeat.
std::string DescribedKey(const Id3v2Frame& frame)
{
    const std::string_view id = frame.id;
    const bool lang = id == "COMM" || id == "USLT";
    if (!lang && id != "WXXX" && id != "TXXX")
        return {};
    if (frame.formatFlags & (kV3Compressed | kV3Encrypted | kV3Grouped) || frame.data.empty())
        return {};
    const std::string_view d = frame.data;
    const std::size_t start = lang ? 4 : 1;
    if (d.size() < start)
        return {};
    const int encoding = static_cast<unsigned char>(d[0]);
    const std::size_t width = encoding == kUtf16Bom || encoding == kUtf16Be ? 2 : 1;
    std::size_t end = FindTerminator(d, start, width);
    if (end == std::string_view::npos)
        end = d.size();
    std::string description(d.substr(start, end - start));
    if (width == 2 && description.size() >= 2 &&
        (description.compare(0, 2, "\xFF\xFE") == 0 || description.compare(0, 2, "\xFE\xFF") == 0))
        description = DecodeUtf16(description, false);
    else if (width == 2)
        description = DecodeUtf16(description, false);
    else
        description = DecodeLegacy(description);
    return std::string(id) + '\0' + std::string(lang ? d.substr(1, 3) : "") + '\0' + description;
}

// The date of a v2.4 timestamp ("2003-05-12T20:15") as v2.3's TDAT ("1205") and TIME
// ("2015"); each empty when the timestamp does not hold it.
void SplitTimestamp(std::string_view t, std::string& tdat, std::string& time)
{
    auto digits = [&](std::size_t pos, std::size_t n) {
        if (pos + n > t.size())
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (t[pos + i] < '0' || t[pos + i] > '9')
                return false;
        return true;
    };
    if (digits(0, 4) && t.size() >= 10 && t[4] == '-' && digits(5, 2) && t[7] == '-' && digits(8, 2))
        tdat = std::string(t.substr(8, 2)) + std::string(t.substr(5, 2));
    if (!tdat.empty() && t.size() >= 16 && t[10] == 'T' && digits(11, 2) && t[13] == ':' && digits(14, 2))
        time = std::string(t.substr(11, 2)) + std::string(t.substr(14, 2));
}

std::string YearPart(std::string_view timestamp)
{
    return std::string(timestamp.substr(0, timestamp.find_first_of("-T")));
}

Id3v2Frame LatinTextFrame(std::string_view id, std::string_view text)
{
    return Id3v2Frame{std::string(id), std::string(id), 0, 0, '\0' + std::string(text), false};
}

// TDRC and TDOR, the v2.4 timestamps, in the frames v2.3 has: TDRC's date and time as
// TDAT and TIME while the year written is still TDRC's year (TYER comes from the record),
// TDOR's year as TORY. A timestamp without a year of four digits stays as it is.
bool ConvertTimestamp(int major, const Id3v2Frame& frame, const std::vector<Id3v2Frame>& frames,
                      const TagRecord* record, std::vector<Id3v2Frame>& out)
{
    if (frame.id23 != "TDRC" && frame.id23 != "TDOR")
        return false;
    const auto values = FrameTextValues(frame, major);
    if (!values || values->empty())
        return false;
    const std::string& stamp = values->front();
    const std::string year = YearPart(stamp);
    if (year.size() != 4 || year.find_first_not_of("0123456789") != std::string::npos)
        return false;
    auto has = [&](std::string_view id) {
        return std::any_of(frames.begin(), frames.end(), [&](const Id3v2Frame& f) { return f.id23 == id; });
    };
    if (frame.id23 == "TDOR") {
        if (!has("TORY"))
            out.push_back(LatinTextFrame("TORY", year));
        return true;
    }
    // The first TDRC gives the year the reader shows; other ones add nothing.
    const auto first = std::find_if(frames.begin(), frames.end(),
                                    [](const Id3v2Frame& f) { return f.id23 == "TDRC"; });
    if (&*first != &frame || !record || record->year != year)
        return true;
    std::string tdat, time;
    SplitTimestamp(stamp, tdat, time);
    if (!tdat.empty() && !has("TDAT"))
        out.push_back(LatinTextFrame("TDAT", tdat));
    if (!time.empty() && !has("TIME"))
        out.push_back(LatinTextFrame("TIME", time));
    return true;
}

// The old frame each of the twelve written frames replaces: the one the reader shows,
// except that the comment and URL boxes edit only the COMM and WXXX without a
// description (a new one is written when there is none).
std::vector<const Id3v2Frame*> ReplacedFrames(int major, const std::vector<Id3v2Frame>& frames)
{
    std::vector<const Id3v2Frame*> replaced;
    for (std::string_view id : kWrittenIds) {
        const Id3v2Frame* shown = ShownFrame(frames, id, major);
        if (!shown)
            continue;
        if (id == "COMM" || id == "WXXX") {
            // The key ends in the description, after the last NUL.
            const std::optional<Id3v2Frame> v3 = ConvertFrame(major, 0, *shown);
            const std::string key = v3 ? DescribedKey(*v3) : std::string();
            if (key.empty() || key.back() != '\0')
                continue;
        }
        replaced.push_back(shown);
    }
    return replaced;
}

struct OldTag {
    std::optional<Id3v2Header> header;
    std::uint64_t length = 0;  // bytes to cut from the start, never beyond the file's end
    std::vector<Id3v2Frame> frames;
    bool innerTag = false;     // an ID3v2 tag after leading bytes that are not audio
};

// An ID3v2 header after leading bytes in which no audio starts: TagLib reads such a tag,
// so a new tag in front of it would give the file two tags that disagree.
bool HasInnerTag(int fd, std::uint64_t fileSize)
{
    std::string head;
    if (!ReadAt(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 1 << 20)), head))
        return false;
    const std::size_t audio = FindMpegAudio(head, 0, head.size());
    for (std::size_t at = head.find("ID3", 1); at != std::string::npos && at < audio;
         at = head.find("ID3", at + 1))
        if (ParseId3v2Header(std::string_view(head).substr(at, kHeaderSize)))
            return true;
    return false;
}

bool ReadOldTag(int fd, std::uint64_t fileSize, OldTag& old)
{
    std::string first;
    if (!ReadAt(fd, 0, kHeaderSize, first))
        return false;
    old.header = ParseId3v2Header(first);
    if (!old.header) {
        old.innerTag = HasInnerTag(fd, fileSize);
        return true;
    }
    const std::uint64_t available = fileSize - std::min<std::uint64_t>(fileSize, kHeaderSize);
    // A little beyond the declared size, to confirm audio found near its end.
    std::string body;
    if (!ReadAt(fd, kHeaderSize, std::min<std::uint64_t>(old.header->size + kId3v2LookBeyond, available), body))
        return false;
    std::string last3;
    const bool hasV1 = fileSize >= 128 && ReadAt(fd, fileSize - 128, 3, last3) && last3 == "TAG";
    old.length = Id3v2TrustedLength(*old.header, body, fileSize - (hasV1 ? 128 : 0));
    body.resize(static_cast<std::size_t>(std::min<std::uint64_t>(body.size(), old.length - std::min<std::uint64_t>(old.length, kHeaderSize))));
    old.frames = ParseId3v2Frames(*old.header, body);
    return true;
}

// Opens the file for reading and writing, though only reading is done through this
// descriptor: a file the user may not write is refused rather than replaced.
bool OpenRegular(const UniqueFd& fd, std::uint64_t& size)
{
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        NoteWriteErrno(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        NoteWriteFailure(WriteFailure::NotRegular);
        return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// A tag after leading junk is refused: a new tag in front would give the file two.
bool RefuseInnerTag(const OldTag& old)
{
    if (old.innerTag)
        NoteWriteFailure(WriteFailure::Unsupported);
    return old.innerTag;
}

bool Rewrite(const std::string& path, const FileOps& ops, int fd, std::string_view tag,
             std::uint64_t audioStart, std::uint64_t fileSize)
{
    AtomicReplacement out(path, ops);
    return out.Write(tag) && out.CopyRange(fd, audioStart, fileSize - audioStart) && out.Commit();
}

// A v2.4 genre value in the form a v2.3 reader gives the same meaning: a bare number of
// the table in brackets ("17" as "(17)"), free text with its "(" doubled; a value in v2.3
// form already ("(17)Rock", "((Live)") as it is.
std::string V23GenreValue(const std::string& v)
{
    const bool number = !v.empty() && v.size() <= 3 && v.find_first_not_of("0123456789") == std::string::npos;
    if (number && std::stoi(v) < kGenreCount)
        return "(" + v + ")";
    if (ResolveGenreText(v, true) == ResolveGenreText(v, false))
        return v;
    return Id3v2GenreText(ResolveGenreText(v, true));
}

// The record as it is to be written: a field the user left as shown, whose frame holds
// several values, keeps those values in the v2.3 convention of the frame ("A/B" for
// people, a NUL-separated list otherwise; TCON's v2.4 bare numbers as "(17)").
TagRecord WithKeptValues(const TagRecord& record, int major, const std::vector<Id3v2Frame>& frames)
{
    TagRecord out = record;
    const std::pair<std::string TagRecord::*, std::string_view> fields[] = {
        {&TagRecord::title, "TIT2"},    {&TagRecord::artist, "TPE1"},
        {&TagRecord::album, "TALB"},    {&TagRecord::track, "TRCK"},
        {&TagRecord::composer, "TCOM"}, {&TagRecord::originalArtist, "TOPE"},
        {&TagRecord::copyright, "TCOP"}, {&TagRecord::encodedBy, "TENC"},
        {&TagRecord::genre, "TCON"}};
    for (const auto& [field, id] : fields) {
        const Id3v2Frame* frame = ShownFrame(frames, id, major);
        if (!frame)
            continue;
        const auto values = FrameTextValues(*frame, major);
        std::vector<std::string> kept;
        for (const std::string& v : *values)
            if (!v.empty())
                kept.push_back(v);
        if (kept.size() < 2)
            continue;
        const std::string shown = ShownFrameText(*frame, major);
        // A genre counts as unchanged when it reads back as shown: the editor writes a
        // genre of its list as "(17)Rock".
        const bool unchanged = id == "TCON" ? ResolveGenreText(record.genre) == shown
                                            : record.*field == shown;
        if (!unchanged)
            continue;
        std::string joined;
        for (std::string& v : kept) {
            if (id == "TCON" && major >= 4)
                v = V23GenreValue(v);
            if (!joined.empty())
                joined += V23ValueSeparator(id);
            joined += v;
        }
        out.*field = std::move(joined);
    }
    return out;
}

}  // namespace

std::array<std::uint8_t, 4> EncodeSynchsafe(std::uint32_t n)
{
    return {static_cast<std::uint8_t>((n >> 21) & 0x7F), static_cast<std::uint8_t>((n >> 14) & 0x7F),
            static_cast<std::uint8_t>((n >> 7) & 0x7F), static_cast<std::uint8_t>(n & 0x7F)};
}

std::optional<std::string> BuildId3v2Tag(const TagRecord& record,
                                         const std::vector<Id3v2Frame>& carried,
                                         const std::vector<LegacyField>* originals)
{
    auto stored = [&](std::string TagRecord::* field) {
        return UnchangedLegacyBytes(originals, field, record.*field);
    };
    std::uint64_t carriedSize = 0;
    for (const Id3v2Frame& frame : carried)
        carriedSize += kHeaderSize + frame.data.size();
    if (carriedSize > kMaxTagBody)
        return std::nullopt;

    std::string tag("ID3\x03\x00\x00\x00\x00\x00\x00", kHeaderSize);
    AppendFrame(tag, "TRCK", 0, 0, TextBody(record.track, stored(&TagRecord::track)));
    // File-alter preservation: the encoder's name no longer holds once the audio changes.
    AppendFrame(tag, "TENC", kV3FileAlter, 0, TextBody(record.encodedBy, stored(&TagRecord::encodedBy)));
    AppendFrame(tag, "WXXX", 0, 0, UrlBody(record.url));
    AppendFrame(tag, "TCOP", 0, 0, TextBody(record.copyright, stored(&TagRecord::copyright)));
    AppendFrame(tag, "TOPE", 0, 0, TextBody(record.originalArtist, stored(&TagRecord::originalArtist)));
    AppendFrame(tag, "TCOM", 0, 0, TextBody(record.composer, stored(&TagRecord::composer)));
    AppendFrame(tag, "COMM", 0, 0, CommentBody(record.comment, stored(&TagRecord::comment)));
    AppendFrame(tag, "TCON", 0, 0, TextBody(record.genre));
    AppendFrame(tag, "TYER", 0, 0, TextBody(record.year, stored(&TagRecord::year)));
    AppendFrame(tag, "TALB", 0, 0, TextBody(record.album, stored(&TagRecord::album)));
    AppendFrame(tag, "TPE1", 0, 0, TextBody(record.artist, stored(&TagRecord::artist)));
    AppendFrame(tag, "TIT2", 0, 0, TextBody(record.title, stored(&TagRecord::title)));
    for (const Id3v2Frame& frame : carried)
        AppendFrame(tag, frame.id, frame.statusFlags, frame.formatFlags, frame.data);
    tag.append(kPadding, '\0');

    const std::uint64_t bodySize = tag.size() - kHeaderSize;
    if (bodySize > kMaxTagBody)
        return std::nullopt;
    const auto size = EncodeSynchsafe(static_cast<std::uint32_t>(bodySize));
    std::copy(size.begin(), size.end(), tag.begin() + 6);
    return tag;
}

std::string Id3v2GenreText(std::string_view shown)
{
    for (int number = 0; number < kGenreCount; ++number)
        if (shown == GenreName(number))
            return "(" + std::to_string(number) + ")" + GenreName(number);
    std::string out;
    for (char c : shown) {
        if (c == '(')
            out += '(';
        out += c;
    }
    return out;
}

std::vector<Id3v2Frame> CarriedFrames(const Id3v2Header& header,
                                      const std::vector<Id3v2Frame>& frames, const TagRecord* record)
{
    const std::vector<const Id3v2Frame*> replaced = ReplacedFrames(header.major, frames);
    // The described frames already in the tag: the edited comment and URL, which have
    // an empty description.
    std::vector<std::string> keys = {"COMM\0CHS\0"s, "WXXX\0\0"s};
    std::vector<Id3v2Frame> kept;
    for (const Id3v2Frame& frame : frames) {
        if (std::find(replaced.begin(), replaced.end(), &frame) != replaced.end())
            continue;
        if (!frame.opaque && ConvertTimestamp(header.major, frame, frames, record, kept))
            continue;
        std::optional<Id3v2Frame> converted = ConvertFrame(header.major, header.flags, frame);
        // A frame without data is not allowed; a second rewrite would differ.
        if (!converted || converted->data.empty())
            continue;
        // Two frames that TagLib and mutagen take for the same one: they keep one.
        const std::string key = DescribedKey(*converted);
        if (!key.empty()) {
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                continue;
            keys.push_back(key);
        }
        kept.push_back(std::move(*converted));
    }
    return kept;
}

bool WriteId3v2Tag(const std::string& path, const TagRecord& record, const FileOps& ops)
{
    return WriteId3v2Tag(path, record, nullptr, ops);
}

bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const std::vector<LegacyField>* originals, const FileOps& ops)
{
    return WriteId3v2Tag(path, record, originals, nullptr, ops);
}

bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const std::vector<LegacyField>* originals, const CarriedFrameEdit& edit,
                   const FileOps& ops)
{
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    std::uint64_t size = 0;
    OldTag old;
    if (!OpenRegular(fd, size) || !ReadOldTag(fd.get(), size, old) || RefuseInnerTag(old))
        return false;
    std::optional<std::string> tag;
    if (old.header) {
        std::vector<Id3v2Frame> carried = CarriedFrames(*old.header, old.frames, &record);
        if (edit)
            for (Id3v2Frame& frame : carried)
                edit(frame);
        tag = BuildId3v2Tag(WithKeptValues(record, old.header->major, old.frames), carried, originals);
    } else
        tag = BuildId3v2Tag(record, {}, originals);
    if (!tag)
        NoteWriteFailure(WriteFailure::Unsupported);
    return tag && Rewrite(path, ops, fd.get(), *tag, old.length, size);
}

bool RemoveId3v2Tag(const std::string& path, const FileOps& ops)
{
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    std::uint64_t size = 0;
    if (!OpenRegular(fd, size))
        return false;
    // A container file starts with its own header, never with a tag of ours to cut.
    std::string head;
    if (!ReadAt(fd.get(), 0, 12, head) || ContainerFormat(head))
        return false;
    // Every tag at the start goes, with the zero padding behind their declared sizes:
    // a second tag left behind would be read as the file's tag.
    const std::uint64_t tags = LeadingId3v2Length(fd.get(), size);
    if (tags == 0)
        return true;
    return Rewrite(path, ops, fd.get(), {}, tags, size);
}
