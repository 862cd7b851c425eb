#pragma once
// A file's tags behind one interface, whatever the file's format: which kinds of tag it
// has, each kind's fields as a TagRecord, a write of the fields a user changed, the
// removal of a kind. The naming rule's cache, the tag editor, the code-page conversion
// and the command line's tags commands all go through it; TagFileRegistry.h picks the
// implementation for a file.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/LegacyText.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

class InputFile;

// The kinds of tag the formats hold. A format lists the kinds it can hold; a file holds
// some of them.
enum class TagKind : unsigned char {
    Id3v1,  // the 128-byte block at the end of an MP3 file
    Id3v2,  // the tag at the start of an MP3 file
    Native, // the one tag of another audio format (Vorbis comments, MP4 items, APE, ...)
};
constexpr std::size_t kTagKindCount = 3;

// The kind's name as the program shows it: "ID3v1", "ID3v2", "标签".
std::string_view TagKindName(TagKind kind);

// One kind's fields as read, with what the reader found in its legacy texts.
struct TagRead {
    TagRecord record;
    LegacyReport legacy;
};

// What a write of one kind takes besides the record: the fields the user changed (only
// their stored form is rewritten; every other field keeps its bytes) and the code page
// that legacy text is written in, where the kind stores any (ID3v1).
struct TagWrite {
    TagFieldSet changed = TagFieldSet().set();
    CodePage page = CodePage::Auto;
};

// What the ConvertLegacyText of a file did.
enum class ConvertOutcome { Converted, Unchanged, Failed };

// One open file of one format. Reads are served from what was read when the file was
// opened or first asked, so that a code page can be tried again without the disk; a write
// or a removal replaces the file atomically and then reads it anew.
class TagFile {
public:
    virtual ~TagFile() = default;

    // The format's name ("MP3").
    virtual std::string_view FormatName() const = 0;
    const std::string& path() const { return path_; }

    // Every kind the format can hold, in the order the editor shows them side by side.
    virtual const std::vector<TagKind>& Kinds() const = 0;
    virtual bool Has(TagKind kind) = 0;
    // The fields the kind holds (ID3v1 has seven of the twelve).
    virtual TagFieldSet Fields(TagKind kind) const = 0;
    // The name of the kind as this file holds it: "ID3v2.4" for a v2.4 tag.
    virtual std::string DisplayName(TagKind kind) = 0;

    // The kind's fields with legacy text read in `page`; nullopt when the file has none.
    virtual std::optional<TagRead> Read(TagKind kind, CodePage page = CodePage::Auto) = 0;

    // Writes the fields of `write.changed` of `record` into the kind's tag; a file without
    // one gets a new tag of the whole record. False, the file unchanged and the cause
    // noted (WriteFailure), on failure.
    virtual bool Write(TagKind kind, const TagRecord& record, const TagWrite& write) = 0;

    // True when removing the kind would leave behind a block that only the kind leads
    // readers to (a Lyrics3 block before an ID3v1 block): Remove takes it along only with
    // withAttached, else it refuses.
    virtual bool HasAttachedBlock(TagKind kind) = 0;
    // Removes the kind's tag; a file without one counts as success.
    virtual bool Remove(TagKind kind, bool withAttached = false) = 0;

    // The format of another kind of file that this one really is (an MP3 name on a WAVE
    // file: "RIFF/WAVE"), whose own readers a tag of ours would blind: such a file is
    // read, but never written. nullopt for a file of this format.
    virtual std::optional<std::string> ForeignContainer() = 0;

    // Stores every legacy text (a local code page under a Latin-1 label) as Unicode, read
    // in `page`: what every player reads the same.
    virtual ConvertOutcome ConvertLegacyText(CodePage page) = 0;

protected:
    explicit TagFile(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

// One format in the registry: how a file of it is told by its name and by its first
// bytes, and how its tags are read from a file opened for reading.
class TagFormat {
public:
    virtual ~TagFormat() = default;

    virtual std::string_view Name() const = 0;
    // By the name's extension alone, without touching the disk.
    virtual bool SupportsName(std::string_view name) const = 0;
    // By the bytes at the file's start.
    virtual bool SupportsContent(const InputFile& file) const = 0;

    // The kinds in the order a reader that wants one tag looks at them: the legacy kind
    // first when `legacyFirst` (the MP3 tab's "V1 优先"), else last.
    virtual const std::vector<TagKind>& ReadOrder(bool legacyFirst) const = 0;
    // Reads one kind from the open file: false when the file has no tag of that kind.
    virtual bool ReadKind(const InputFile& file, TagKind kind, CodePage page, TagRecord& record,
                          LegacyReport* report) const = 0;

    // The file at `path`, open for reading as `file`, as a TagFile of this format; the
    // TagFile takes the file over.
    virtual std::unique_ptr<TagFile> Open(std::string path, std::unique_ptr<InputFile> file) const = 0;
};
