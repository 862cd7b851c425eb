#include "tags/Id3v2Writer.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/InputFile.h"
#include "platform/RegularFile.h"
#include "tags/Id3v22Upgrade.h"
#include "tags/Id3v2FrameWrite.h"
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
            AppendStoredId3v2Frame(tag, major, flags, frame);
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

std::optional<std::string> BuildId3v2Tag(const TagRecord& record,
                                         const std::vector<Id3v2Frame>& carried,
                                         const std::vector<LegacyField>* originals)
{
    std::uint64_t carriedSize = 0;
    for (const Id3v2Frame& frame : carried)
        carriedSize += kHeaderSize + frame.data.size();
    if (carriedSize > kMaxTagBody)
        return std::nullopt;

    std::string tag("ID3\x03\x00\x00\x00\x00\x00\x00", kHeaderSize);
    tag += NewId3v2Frames(record, originals);
    for (const Id3v2Frame& frame : carried)
        AppendId3v2Frame(tag, frame.id, frame.statusFlags, frame.formatFlags, frame.data);
    tag.append(kPadding, '\0');

    return WithBodySize(std::move(tag));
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
    // Opened for reading and writing, though only reading is done through this
    // descriptor: a file the user may not write is refused rather than replaced.
    std::uint64_t size = 0;
    const UniqueFd fd(OpenRegularForEdit(path, size));
    OldTag old;
    if (fd.get() < 0)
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

std::optional<std::string> EditedId3v2TagBytes(std::string_view stored, const TagRecord& record,
                                               const TagFieldSet& changed)
{
    if (stored.empty())
        return BuildId3v2Tag(record);
    OldTag old;
    old.header = ParseId3v2Header(stored.substr(0, kHeaderSize));
    if (!old.header)
        return std::nullopt;
    const std::uint64_t declared = Id3v2TagLength(*old.header);
    old.length = std::min<std::uint64_t>(declared, stored.size());
    old.body = std::string(stored.substr(kHeaderSize, static_cast<std::size_t>(old.length) - kHeaderSize));
    old.frames = ParseId3v2Frames(*old.header, old.body);
    return EditedTag(old, record, changed, nullptr, false);
}

bool RemoveId3v2Tag(const std::string& path, const FileOps& ops)
{
    std::uint64_t size = 0;
    const UniqueFd fd(OpenRegularForEdit(path, size));
    if (fd.get() < 0)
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

