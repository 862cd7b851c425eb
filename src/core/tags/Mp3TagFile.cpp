#include "tags/Mp3TagFile.h"

#include <array>

#include "platform/InputFile.h"
#include "tags/GenreTable.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/LegacyConvert.h"
#include "tags/MpegFrame.h"
#include "tags/TagSurroundings.h"

namespace {

constexpr std::size_t kHeaderSize = 10;
// Bytes at the start of an untagged file in which its first MPEG frame is looked for.
constexpr std::size_t kAudioProbe = 4096;

// A file whose tags are ID3: an MP3, or an ADTS AAC stream, which carries its tags the same
// way (an ID3v2 tag in front of the audio, an ID3v1 block behind it).
class Mp3File final : public TagFile {
public:
    Mp3File(std::string path, std::unique_ptr<InputFile> file, std::string_view formatName)
        : TagFile(std::move(path)), file_(std::move(file)), formatName_(formatName)
    {
    }

    std::string_view FormatName() const override { return formatName_; }

    const std::vector<TagKind>& Kinds() const override
    {
        static const std::vector<TagKind> kinds = {TagKind::Id3v1, TagKind::Id3v2};
        return kinds;
    }

    bool Has(TagKind kind) override { return Stored(kind) != nullptr; }

    TagFieldSet Fields(TagKind kind) const override
    {
        if (kind == TagKind::Id3v2)
            return TagFieldSet().set();
        TagFieldSet v1;
        for (TagField field : {TagField::Title, TagField::Artist, TagField::Album, TagField::Year,
                               TagField::Track, TagField::Comment, TagField::Genre})
            v1.set(static_cast<std::size_t>(field));
        return v1;
    }

    std::string DisplayName(TagKind kind) override
    {
        // The version read is the version a write keeps.
        if (kind == TagKind::Id3v2)
            if (const std::string* tag = Stored(kind))
                if (const auto header = ParseId3v2Header(*tag))
                    return "ID3v2." + std::to_string(header->major);
        return std::string(TagKindName(kind));
    }

    std::optional<TagRead> Read(TagKind kind, CodePage page) override
    {
        const std::string* stored = Stored(kind);
        if (!stored)
            return std::nullopt;
        TagRead read;
        const bool found = kind == TagKind::Id3v1
                               ? ReadId3v1Block(*stored, read.record, page, &read.legacy)
                               : ReadId3v2Bytes(*stored, read.record, page, &read.legacy);
        if (!found)
            return std::nullopt;
        return read;
    }

    bool Write(TagKind kind, const TagRecord& record, const TagWrite& write) override
    {
        if (kind != TagKind::Id3v1 && kind != TagKind::Id3v2) {
            NoteWriteFailure(WriteFailure::Unsupported);
            return false;
        }
        bool written = false;
        if (kind == TagKind::Id3v1) {
            // A slot the user did not change keeps its stored bytes; one whose text is what
            // its bytes were read as in this code page gets them back.
            LegacyWrite legacy{write.page};
            LegacyReport report;
            TagRecord read;
            if (const std::string* block = Stored(kind)) {
                ReadId3v1Block(*block, read, write.page, &report);
                legacy.originals = &report.fields;
                legacy.base = *block;
                legacy.changed = write.changed;
            }
            written = WriteId3v1Tag(path(), record, legacy);
        } else {
            // Only the frames of the changed fields are written; every other frame stays.
            written = WriteId3v2Tag(path(), record, write.changed);
        }
        Reread();
        return written;
    }

    bool HasAttachedBlock(TagKind kind) override
    {
        return kind == TagKind::Id3v1 && Lyrics3BlockSize(path()) != 0;
    }

    bool Remove(TagKind kind, bool withAttached) override
    {
        if (kind != TagKind::Id3v1 && kind != TagKind::Id3v2)
            return true;
        const bool removed = kind == TagKind::Id3v1
                                 ? RemoveId3v1Tag(path(), withAttached ? WithLyrics3::Yes : WithLyrics3::No)
                                 : RemoveId3v2Tag(path());
        Reread();
        return removed;
    }

    std::optional<std::string> ForeignContainer() override { return FileContainerFormat(path()); }

    ConvertOutcome ConvertLegacyText(CodePage page) override
    {
        const ConvertOutcome outcome = ConvertLegacyTextToUnicode(path(), page);
        Reread();
        return outcome;
    }

private:
    struct Slot {
        bool known = false;
        std::optional<std::string> bytes;  // the tag as stored, when the file has one
    };

    // The kind's stored bytes, read on first use; nullptr when the file has none.
    const std::string* Stored(TagKind kind)
    {
        if (kind != TagKind::Id3v1 && kind != TagKind::Id3v2)
            return nullptr;
        Slot& slot = slots_[static_cast<std::size_t>(kind)];
        if (!slot.known) {
            slot.known = true;
            if (!file_->isOpen() && !file_->open(path()))
                return nullptr;
            std::string bytes;
            const bool found = kind == TagKind::Id3v1 ? DetectId3v1(*file_, &bytes)
                                                      : ReadId3v2TagBytes(*file_, bytes);
            if (found)
                slot.bytes = std::move(bytes);
        }
        return slot.bytes ? &*slot.bytes : nullptr;
    }

    // After a write the file is another file: what was read of it no longer counts.
    void Reread()
    {
        file_->close();
        slots_ = {};
    }

    std::unique_ptr<InputFile> file_;
    std::string_view formatName_;
    std::array<Slot, kTagKindCount> slots_;
};

// The formats whose tags are ID3, read and written by the program's own code.
class Id3Format : public TagFormat {
public:
    const std::vector<TagKind>& ReadOrder(bool legacyFirst) const override
    {
        static const std::vector<TagKind> v1First = {TagKind::Id3v1, TagKind::Id3v2};
        static const std::vector<TagKind> v2First = {TagKind::Id3v2, TagKind::Id3v1};
        return legacyFirst ? v1First : v2First;
    }

    bool ReadKind(const InputFile& file, TagKind kind, CodePage page, TagRecord& record,
                  LegacyReport* report) const override
    {
        if (kind == TagKind::Id3v1)
            return ReadId3v1(file, record, page, report);
        return kind == TagKind::Id3v2 && ReadId3v2(file, record, page, report);
    }

    std::unique_ptr<TagFile> Open(std::string path, std::unique_ptr<InputFile> file) const override
    {
        return std::make_unique<Mp3File>(std::move(path), std::move(file), Name());
    }
};

class Mp3FormatImpl final : public Id3Format {
public:
    std::string_view Name() const override { return "MP3"; }

    bool SupportsName(std::string_view name) const override { return HasExtension(name, "MP3"); }

    bool SupportsContent(const InputFile& file) const override
    {
        // What the writers refuse as another format's file (a container's mark at the
        // start or behind the leading ID3v2 tags) is no MP3.
        if (!file.isOpen() || FileContainerFormat(file.descriptor(), file.size()))
            return false;
        std::string head;
        file.readAt(0, kAudioProbe, head);
        if (ParseId3v2Header(std::string_view(head).substr(0, kHeaderSize)))
            return true;
        return MpegFrameLength(head, 0) != 0 && FindMpegAudio(head, 0, 1) == 0;
    }
};

// The length of the ID3v2 tag at the start of `head` (its header, body and footer), or 0.
std::size_t LeadingTagLength(std::string_view head)
{
    const auto header = ParseId3v2Header(head.substr(0, kHeaderSize));
    return header ? static_cast<std::size_t>(Id3v2TagLength(*header)) : 0;
}

// Whether an ADTS frame header starts at `at`: the 12-bit sync, layer 0, a sampling rate
// index in use and a frame at least as long as its header.
bool AdtsFrameAt(std::string_view bytes, std::size_t at)
{
    if (bytes.size() < at + 7)
        return false;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (b(0) != 0xFF || (b(1) & 0xF6) != 0xF0)
        return false;
    if (((b(2) >> 2) & 0x0F) > 12)
        return false;
    const unsigned length = ((b(3) & 0x03U) << 11) | (b(4) << 3) | (b(5) >> 5);
    return length >= 7;
}

class AdtsFormatImpl final : public Id3Format {
public:
    std::string_view Name() const override { return "AAC"; }

    bool SupportsName(std::string_view name) const override { return HasExtension(name, "AAC"); }

    bool SupportsContent(const InputFile& file) const override
    {
        // An MP4 file named ".aac" starts with its own box; an ADTS stream starts with a
        // frame, or with an ID3v2 tag and the frame right behind it.
        if (!file.isOpen() || FileContainerFormat(file.descriptor(), file.size()))
            return false;
        std::string head;
        file.readAt(0, kHeaderSize, head);
        const std::size_t at = LeadingTagLength(head);
        head.clear();
        file.readAt(at, 7, head);
        return AdtsFrameAt(head, 0);
    }
};

}  // namespace

const TagFormat& Mp3Format()
{
    static const Mp3FormatImpl format;
    return format;
}

const TagFormat& AdtsFormat()
{
    static const AdtsFormatImpl format;
    return format;
}
