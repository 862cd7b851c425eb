#include "tags/Id3v2Writer.h"

#include <algorithm>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "text/CodePage.h"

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
// which other players would misread as Latin-1 under encoding 0.
// A text still holding what its stored legacy bytes were read as goes back as those bytes
// under encoding 0, so that a save does not turn text of an unknown code page into
// Unicode mojibake.
std::string TextBody(const std::string& text, const std::string* stored = nullptr)
{
    if (stored)
        return '\0' + *stored;
    if (IsAscii(text))
        return '\0' + text;
    return '\1' + EncodeUtf16WithBom(text);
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

std::string UrlBody(const std::string& url)
{
    // The address is Latin-1 by definition whatever the encoding byte says, so there is
    // no better choice than the bytes as they are.
    return std::string("\0\0", 2) + url;
}

// The frame's v2.3 name as far as the reader is concerned.
std::string_view KeyOf(const Id3v2Frame& frame)
{
    return frame.id23.empty() ? std::string_view(frame.id) : std::string_view(frame.id23);
}

bool HasEmptyCommentDescription(const Id3v2Frame& frame)
{
    const std::string_view d = frame.data;
    if (d.size() < 5)
        return d.size() == 4;
    const unsigned char encoding = static_cast<unsigned char>(d[0]);
    std::string_view description = d.substr(4);
    if (encoding == 1 || encoding == 2) {
        if (description.size() >= 2 && ((description[0] == '\xFF' && description[1] == '\xFE') ||
                                        (description[0] == '\xFE' && description[1] == '\xFF')))
            description.remove_prefix(2);
        return description.size() < 2 || (description[0] == '\0' && description[1] == '\0');
    }
    return description[0] == '\0';
}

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

std::optional<Id3v2Frame> FromV22(const Id3v2Frame& frame)
{
    const std::string_view id = frame.id23;
    if (id == "APIC" && frame.id == "PIC") {
        // PIC: encoding, 3-letter format, picture type, description, data.
        if (frame.data.size() < 5)
            return std::nullopt;
        Id3v2Frame out{"APIC", "APIC", 0, 0, {}, false};
        out.data.push_back(frame.data[0]);
        out.data += MimeOfImageFormat(std::string_view(frame.data).substr(1, 3));
        out.data.push_back('\0');
        out.data.append(frame.data, 4);
        return out;
    }
    // Frames whose v2.3 body reads the same as the v2.2 one.
    const bool sameLayout = id.size() == 4 && (id[0] == 'T' || id[0] == 'W' || id == "COMM" ||
                                               id == "USLT" || id == "UFID" || id == "PCNT" ||
                                               id == "POPM" || id == "GEOB");
    if (!sameLayout)
        return std::nullopt;
    return Id3v2Frame{std::string(id), std::string(id), 0, 0, frame.data, false};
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

struct OldTag {
    std::optional<Id3v2Header> header;
    std::uint64_t length = 0;  // bytes to cut from the start, never beyond the file's end
    std::vector<Id3v2Frame> frames;
};

bool ReadOldTag(int fd, std::uint64_t fileSize, OldTag& old)
{
    std::string first;
    if (!ReadAt(fd, 0, kHeaderSize, first))
        return false;
    old.header = ParseId3v2Header(first);
    if (!old.header)
        return true;
    old.length = std::min<std::uint64_t>(Id3v2TagLength(*old.header), fileSize);
    const std::uint64_t available = fileSize - std::min<std::uint64_t>(fileSize, kHeaderSize);
    std::string body;
    if (!ReadAt(fd, kHeaderSize, std::min<std::uint64_t>(old.header->size, available), body))
        return false;
    old.frames = ParseId3v2Frames(*old.header, body);
    return true;
}

// Opens the file for reading and writing, though only reading is done through this
// descriptor: a file the user may not write is refused rather than replaced.
bool OpenRegular(const UniqueFd& fd, std::uint64_t& size)
{
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool Rewrite(const std::string& path, const FileOps& ops, int fd, std::string_view tag,
             std::uint64_t audioStart, std::uint64_t fileSize)
{
    AtomicReplacement out(path, ops);
    return out.Write(tag) && out.CopyRange(fd, audioStart, fileSize - audioStart) && out.Commit();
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

std::vector<Id3v2Frame> CarriedFrames(const Id3v2Header& header,
                                      const std::vector<Id3v2Frame>& frames)
{
    // Which old frame each written ID replaces: the one the reader shows.
    std::vector<const Id3v2Frame*> replaced;
    for (std::string_view id : kWrittenIds) {
        const Id3v2Frame* shown = nullptr;
        for (const Id3v2Frame& frame : frames) {
            // The reader cannot show a compressed or encrypted frame.
            if (KeyOf(frame) != id || frame.opaque)
                continue;
            if (!shown)
                shown = &frame;
            if (id != "COMM" || HasEmptyCommentDescription(frame)) {
                shown = &frame;
                break;
            }
        }
        if (shown)
            replaced.push_back(shown);
    }

    std::vector<Id3v2Frame> kept;
    for (const Id3v2Frame& frame : frames) {
        if (std::find(replaced.begin(), replaced.end(), &frame) != replaced.end())
            continue;
        if (frame.id == "TDRC" || frame.id23 == "TDRC")
            continue;
        std::optional<Id3v2Frame> converted;
        if (header.major == 2)
            converted = FromV22(frame);
        else if (header.major == 4)
            converted = FromV24(frame, header.flags);
        else
            converted = frame;  // v2.3: byte for byte
        if (!converted)
            continue;
        if (converted->id.size() != 4) {
            // iTunes put v2.2 names (padded to four bytes) into v2.3 tags; a frame can
            // only be written under a four-letter name.
            if (converted->id23.size() != 4)
                continue;
            converted->id = converted->id23;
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
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    std::uint64_t size = 0;
    OldTag old;
    if (!OpenRegular(fd, size) || !ReadOldTag(fd.get(), size, old))
        return false;
    const auto tag =
        BuildId3v2Tag(record, old.header ? CarriedFrames(*old.header, old.frames)
                                         : std::vector<Id3v2Frame>{},
                      originals);
    return tag && Rewrite(path, ops, fd.get(), *tag, old.length, size);
}

bool RemoveId3v2Tag(const std::string& path, const FileOps& ops)
{
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    std::uint64_t size = 0;
    OldTag old;
    if (!OpenRegular(fd, size) || !ReadOldTag(fd.get(), size, old))
        return false;
    if (!old.header)
        return true;
    return Rewrite(path, ops, fd.get(), {}, old.length, size);
}
