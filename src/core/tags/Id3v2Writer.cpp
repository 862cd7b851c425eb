#include "tags/Id3v2Writer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/InputFile.h"
#include "tags/GenreTable.h"
#include "tags/Id3v22Upgrade.h"
#include "tags/Id3v2FieldEdit.h"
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

// Header flags a write keeps: v2.4's unsynchronisation (its frames are copied as stored)
// and the experimental flag.
constexpr unsigned kTagUnsync = 0x80, kTagExperimental = 0x20;
// v2.3 frame status flag: file-alter preservation.
constexpr unsigned kV3FileAlter = 0x40;
// v2.4 frame format flags.
constexpr unsigned kV4Grouped = 0x40, kV4Unsynced = 0x02, kV4LengthIndicator = 0x01;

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


// ---- Writing an edited tag -----------------------------------------------------------

// Puts a 00 after every FF that is followed by 00 or a byte of 111xxxxx, and after a final
// FF, so that no byte pair of the data looks like an MPEG sync to an old player.
std::string ApplyUnsync(std::string_view data)
{
    std::string out;
    out.reserve(data.size() + data.size() / 64);
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        if (static_cast<unsigned char>(data[i]) == 0xFF &&
            (i + 1 == data.size() || data[i + 1] == 0 || (static_cast<unsigned char>(data[i + 1]) & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

// A frame as it is stored in a tag of version `major` (3 or 4): the parser's work undone.
// In v2.4 the data-length indicator goes back after the grouping byte and the frame is
// unsynchronised when its flag or the tag's says so; the size is synchsafe there. A
// three-letter ID that iTunes put into a v2.3 tag is padded as it was read.
void AppendStoredForm(std::string& out, int major, unsigned headerFlags, const Id3v2Frame& frame)
{
    // A frame cut to nothing at the end of a damaged tag holds nothing to keep (stored
    // with size 0 it would read as no frame at all).
    if (frame.data.empty())
        return;
    std::string id = frame.id;
    id.resize(4, '\0');
    std::string data;
    if (major == 4 && !frame.opaque) {
        const std::size_t group = (frame.formatFlags & kV4Grouped) && !frame.data.empty() ? 1 : 0;
        data = frame.data.substr(0, group);
        if (frame.formatFlags & kV4LengthIndicator) {
            const auto length = EncodeSynchsafe(static_cast<std::uint32_t>(frame.data.size() - group));
            data.append(length.begin(), length.end());
        }
        data.append(frame.data, group);
        if ((frame.formatFlags & kV4Unsynced) || (headerFlags & kTagUnsync))
            data = ApplyUnsync(data);
    } else {
        data = frame.data;
    }
    out += id;
    if (major == 4) {
        const auto size = EncodeSynchsafe(static_cast<std::uint32_t>(data.size()));
        out.append(size.begin(), size.end());
    } else {
        AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    }
    out.push_back(static_cast<char>(frame.statusFlags));
    out.push_back(static_cast<char>(frame.formatFlags));
    out += data;
}

struct OldTag {
    std::optional<Id3v2Header> header;
    std::uint64_t length = 0;  // bytes to cut from the start, never beyond the file's end
    std::string body;          // the bytes after the header, as far as they are tag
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
    std::string& body = old.body;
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

// Writes the size of the tag's body into its header (synchsafe); nullopt when the body is
// larger than the size field can count.
std::optional<std::string> WithBodySize(std::string tag)
{
    const std::uint64_t bodySize = tag.size() - kHeaderSize;
    if (bodySize > kMaxTagBody)
        return std::nullopt;
    const auto size = EncodeSynchsafe(static_cast<std::uint32_t>(bodySize));
    std::copy(size.begin(), size.end(), tag.begin() + 6);
    return tag;
}

// A v2.4 genre value in the form a v2.3 reader gives the same meaning: a bare number of
// the table in brackets ("17" as "(17)"), free text with its "(" doubled; a value in v2.3

// The old tag with the changed fields put in: the same version (v2.2 becomes v2.3), every
// frame that neither `edit` nor the fields touch copied as it was stored, the frames in
// their old order and new ones behind them. The tag keeps the length it had when the
// frames fit and `keepLength` allows it, so that a write that changes little moves
// nothing; else it gets the usual padding. The extended header (its CRC would no longer
// hold) and a v2.4 footer go.
std::optional<std::string> EditedTag(const OldTag& old, const TagRecord& record,
                                     const TagFieldSet& changed, const Id3v2FrameEdit& edit,
                                     bool keepLength)
{
    int major = old.header->major;
    unsigned flags = old.header->flags;
    std::vector<Id3v2Frame> frames;
    if (major == 2) {
        frames = UpgradeV22Frames(old.frames);
        major = 3;
        flags = 0;
    } else {
        frames = old.frames;
    }
    // v2.3 frames come with the tag's unsynchronisation undone; v2.4 keeps it per frame.
    flags &= major == 4 ? (kTagUnsync | kTagExperimental) : kTagExperimental;
    if (edit)
        for (Id3v2Frame& frame : frames)
            if (edit(frame, major))
                frame.storedSize = 0;
    EditId3v2Fields(frames, major, record, changed);

    std::string tag = "ID3"s + static_cast<char>(major) +
                      static_cast<char>(old.header->major == 2 ? 0 : old.header->revision) +
                      static_cast<char>(flags) + std::string(4, '\0');
    for (const Id3v2Frame& frame : frames) {
        if (frame.storedSize > 0)
            tag.append(old.body, frame.storedAt, frame.storedSize);
        else
            AppendStoredForm(tag, major, flags, frame);
        if (tag.size() - kHeaderSize > kMaxTagBody)
            return std::nullopt;
    }
    const bool fits = keepLength && tag.size() <= old.length;
    tag.resize(fits ? static_cast<std::size_t>(old.length) : tag.size() + kPadding, '\0');
    return WithBodySize(std::move(tag));
}

// The fields whose text differs from what the tag shows now; a genre counts as the same
// when it reads back as shown (the editor writes a genre of its list as "(17)Rock").
TagFieldSet FieldsDifferingFrom(const std::string& path, const TagRecord& record)
{
    InputFile file;
    TagRecord shown;
    if (!file.open(path) || !ReadId3v2(file, shown))
        return TagFieldSet().set();
    TagFieldSet changed = ChangedFields(shown, record);
    if (ResolveGenreText(record.genre) == shown.genre)
        changed.reset(static_cast<std::size_t>(TagField::Genre));
    return changed;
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

    return WithBodySize(std::move(tag));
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


std::string Id3v2UrlBytes(std::string_view url)
{
    return UrlBytes(url);
}

bool WriteId3v2Tag(const std::string& path, const TagRecord& record, const FileOps& ops)
{
    return WriteId3v2Tag(path, record, FieldsDifferingFrom(path, record), nullptr, ops);
}

bool WriteId3v2Tag(const std::string& path, const TagRecord& record, const TagFieldSet& changed,
                   const FileOps& ops)
{
    return WriteId3v2Tag(path, record, changed, nullptr, ops);
}

bool WriteId3v2Tag(const std::string& path, const TagRecord& record, const TagFieldSet& changed,
                   const Id3v2FrameEdit& edit, const FileOps& ops)
{
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    std::uint64_t size = 0;
    OldTag old;
    if (!OpenRegular(fd, size))
        return false;
    // An ID3 tag in front of a container file hides it from its own readers.
    if (FileContainerFormat(fd.get(), size)) {
        NoteWriteFailure(WriteFailure::NotMp3);
        return false;
    }
    if (!ReadOldTag(fd.get(), size, old) || RefuseInnerTag(old))
        return false;
    // Readers look for an ID3v1 block in the last 128 bytes: in a file that short behind
    // its tag, those bytes would move into the tag's frames, so the tag grows by its
    // padding instead.
    const bool keepLength = size - old.length >= 128;
    const std::optional<std::string> tag = old.header ? EditedTag(old, record, changed, edit, keepLength)
                                                      : BuildId3v2Tag(record);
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

