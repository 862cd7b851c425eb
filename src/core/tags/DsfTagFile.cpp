#include "tags/DsfTagFile.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/InputFile.h"
#include "platform/RegularFile.h"
#include "platform/WriteFailure.h"
#include "tags/GenreTable.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"

namespace {

constexpr std::size_t kDsdChunkSize = 28;
constexpr std::size_t kFileSizeAt = 12;
constexpr std::size_t kMetadataAt = 20;
// A tag larger than this is no tag of a music file: it is not read into memory.
constexpr std::uint64_t kLargestTag = 64u << 20;

std::uint64_t LittleEndian64(std::string_view bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void PutLittleEndian64(std::string& bytes, std::size_t at, std::uint64_t value)
{
    for (std::size_t i = 0; i < 8; ++i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xFF);
}

// Where a DSF file's audio ends and its tag begins, from its "DSD " chunk.
struct Layout {
    std::string header;        // the chunk's 28 bytes
    std::uint64_t tagAt = 0;   // the tag's offset; the file's size when it has none
    std::uint64_t size = 0;    // the file's size
    bool hasTag = false;       // the header points at a tag
    bool sound = true;         // the pointer is 0 or points inside the file, past the header
};

// Reads the layout of a file of `size` bytes through `read` (offset, count, out); false
// for a file that is no DSF file or whose metadata pointer points outside it.
template <typename Read>
bool ReadLayout(std::uint64_t size, Read read, Layout& layout)
{
    if (size < kDsdChunkSize || read(0, kDsdChunkSize, layout.header) != kDsdChunkSize)
        return false;
    if (layout.header.compare(0, 4, "DSD ") != 0 || LittleEndian64(layout.header, 4) != kDsdChunkSize)
        return false;
    const std::uint64_t pointer = LittleEndian64(layout.header, kMetadataAt);
    layout.size = size;
    layout.hasTag = pointer != 0;
    layout.tagAt = pointer != 0 ? pointer : size;
    // A pointer inside the header or past the end points at no tag of this file.
    layout.sound = pointer == 0 || (pointer >= kDsdChunkSize && pointer + 10 <= size);
    return true;
}

bool HasDsdChunk(const InputFile& file)
{
    Layout layout;
    return file.isOpen() && ReadLayout(file.size(), [&](std::uint64_t at, std::size_t n, std::string& out) {
               return file.readAt(at, n, out);
           }, layout);
}

// The stored tag of an open file: its bytes from the pointer to the end (a tag may be
// followed by nothing else); empty when it has none.
bool StoredTag(const InputFile& file, std::string& tag)
{
    tag.clear();
    Layout layout;
    const auto read = [&](std::uint64_t at, std::size_t n, std::string& out) { return file.readAt(at, n, out); };
    if (!file.isOpen() || !ReadLayout(file.size(), read, layout))
        return false;
    if (!layout.hasTag || !layout.sound || layout.size - layout.tagAt > kLargestTag)
        return true;
    file.readAt(layout.tagAt, static_cast<std::size_t>(layout.size - layout.tagAt), tag);
    if (!ParseId3v2Header(std::string_view(tag).substr(0, 10)))
        tag.clear();  // the pointer names bytes that are no ID3v2 tag
    return true;
}

class DsfFile final : public TagFile {
public:
    DsfFile(std::string path, std::unique_ptr<InputFile> file) : TagFile(std::move(path)), file_(std::move(file)) {}

    std::string_view FormatName() const override { return "DSF"; }

    const std::vector<TagKind>& Kinds() const override
    {
        static const std::vector<TagKind> kinds = {TagKind::Id3v2};
        return kinds;
    }

    bool Has(TagKind kind) override { return Stored(kind) != nullptr; }
    TagFieldSet Fields(TagKind) const override { return TagFieldSet().set(); }

    std::string DisplayName(TagKind kind) override
    {
        if (const std::string* tag = Stored(kind))
            if (const auto header = ParseId3v2Header(*tag))
                return "ID3v2." + std::to_string(header->major);
        return std::string(TagKindName(kind));
    }

    std::optional<TagRead> Read(TagKind kind, CodePage page) override
    {
        const std::string* stored = Stored(kind);
        TagRead read;
        if (!stored || !ReadId3v2Bytes(*stored, read.record, page, &read.legacy))
            return std::nullopt;
        return read;
    }

    bool Write(TagKind kind, const TagRecord& record, const TagWrite& write) override
    {
        if (kind != TagKind::Id3v2) {
            NoteWriteFailure(WriteFailure::Unsupported);
            return false;
        }
        const std::string* stored = Stored(kind);
        const std::optional<std::string> tag =
            EditedId3v2TagBytes(stored ? std::string_view(*stored) : std::string_view(), record, write.changed);
        if (!tag) {
            NoteWriteFailure(WriteFailure::Unsupported);
            return false;
        }
        return Replace(*tag);
    }

    bool HasAttachedBlock(TagKind) override { return false; }

    bool Remove(TagKind kind, bool) override
    {
        if (kind != TagKind::Id3v2 || !Has(kind))
            return true;
        return Replace({});
    }

    std::optional<std::string> ForeignContainer() override { return std::nullopt; }

    // Text stored in a legacy code page is written anew as Unicode: every field of the
    // tag as read in `page`, the other frames kept.
    ConvertOutcome ConvertLegacyText(CodePage page) override
    {
        const std::optional<TagRead> read = Read(TagKind::Id3v2, page);
        if (!read || read->legacy.fields.empty())
            return ConvertOutcome::Unchanged;
        return Write(TagKind::Id3v2, read->record, TagWrite{}) ? ConvertOutcome::Converted : ConvertOutcome::Failed;
    }

private:
    const std::string* Stored(TagKind kind)
    {
        if (kind != TagKind::Id3v2)
            return nullptr;
        if (!known_) {
            known_ = true;
            if (!file_->isOpen() && !file_->open(path()))
                return nullptr;
            std::string tag;
            if (StoredTag(*file_, tag) && !tag.empty())
                tag_ = std::move(tag);
        }
        return tag_ ? &*tag_ : nullptr;
    }

    // The file with its audio as it is and `tag` (none when empty) at its end, the header's
    // file size and tag offset set to match, replacing the file atomically.
    bool Replace(const std::string& tag)
    {
        file_->close();
        known_ = false;
        tag_.reset();
        std::uint64_t size = 0;
        const UniqueFd fd(OpenRegularForEdit(path(), size));
        if (fd.get() < 0)
            return false;
        Layout layout;
        const auto read = [&](std::uint64_t at, std::size_t n, std::string& out) {
            return ReadAt(fd.get(), at, n, out) ? out.size() : std::size_t{0};
        };
        // The bytes from the pointer on are replaced: only when they are an ID3v2 tag. A
        // pointer elsewhere may point into the audio, which is never cut.
        std::string first;
        if (!ReadLayout(size, read, layout) || !layout.sound ||
            (layout.hasTag && !(read(layout.tagAt, 10, first) == 10 && ParseId3v2Header(first)))) {
            NoteWriteFailure(WriteFailure::Unsupported);
            return false;
        }
        std::string header = layout.header;
        PutLittleEndian64(header, kFileSizeAt, layout.tagAt + tag.size());
        PutLittleEndian64(header, kMetadataAt, tag.empty() ? 0 : layout.tagAt);
        AtomicReplacement out(path());
        return out.Write(header) && out.CopyRange(fd.get(), kDsdChunkSize, layout.tagAt - kDsdChunkSize) &&
               out.Write(tag) && out.Commit();
    }

    std::unique_ptr<InputFile> file_;
    bool known_ = false;
    std::optional<std::string> tag_;
};

class DsfFormatImpl final : public TagFormat {
public:
    std::string_view Name() const override { return "DSF"; }
    bool SupportsName(std::string_view name) const override { return HasExtension(name, "DSF"); }
    bool SupportsContent(const InputFile& file) const override { return HasDsdChunk(file); }

    const std::vector<TagKind>& ReadOrder(bool) const override
    {
        static const std::vector<TagKind> order = {TagKind::Id3v2};
        return order;
    }

    bool ReadKind(const InputFile& file, TagKind kind, CodePage page, TagRecord& record,
                  LegacyReport* report) const override
    {
        std::string tag;
        return kind == TagKind::Id3v2 && StoredTag(file, tag) && !tag.empty() &&
               ReadId3v2Bytes(tag, record, page, report);
    }

    std::unique_ptr<TagFile> Open(std::string path, std::unique_ptr<InputFile> file) const override
    {
        return std::make_unique<DsfFile>(std::move(path), std::move(file));
    }
};

}  // namespace

const TagFormat& DsfFormat()
{
    static const DsfFormatImpl format;
    return format;
}
