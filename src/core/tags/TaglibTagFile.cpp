#include "tags/TaglibTagFile.h"

#include <array>
#include <cstring>
#include <functional>
#include <string_view>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "platform/AtomicFile.h"
#include "platform/InputFile.h"
#include "platform/RegularFile.h"
#include "platform/WriteFailure.h"
#include "tags/FlacComments.h"
#include "tags/GenreTable.h"
#include "tags/IsoBoxes.h"
#include "tags/TaglibStream.h"

namespace {

enum class Container { Flac, OggFlac, Vorbis, Opus, Speex, Mp4, Ape, WavPack, Mpc, Asf, Wav, Aiff, TrueAudio };

// The fields the formats' tags share, and TagLib's name for each in its property map.
struct FieldKey {
    TagField field;
    const char* key;
};
constexpr std::array<FieldKey, 7> kFieldKeys = {{
    {TagField::Title, "TITLE"},
    {TagField::Artist, "ARTIST"},
    {TagField::Album, "ALBUM"},
    {TagField::Year, "DATE"},
    {TagField::Track, "TRACKNUMBER"},
    {TagField::Genre, "GENRE"},
    {TagField::Comment, "COMMENT"},
}};

TagFieldSet NativeFields()
{
    TagFieldSet fields;
    for (const FieldKey& key : kFieldKeys)
        fields.set(static_cast<std::size_t>(key.field));
    return fields;
}

std::unique_ptr<TagLib::File> OpenContainer(Container container, TagLib::IOStream* stream, bool properties)
{
    using namespace TagLib;
    auto* frames = ID3v2::FrameFactory::instance();
    switch (container) {
    case Container::Flac: return std::make_unique<FLAC::File>(stream, frames, properties);
    case Container::OggFlac: return std::make_unique<Ogg::FLAC::File>(stream, properties);
    case Container::Vorbis: return std::make_unique<Ogg::Vorbis::File>(stream, properties);
    case Container::Opus: return std::make_unique<Ogg::Opus::File>(stream, properties);
    case Container::Speex: return std::make_unique<Ogg::Speex::File>(stream, properties);
    case Container::Mp4: return std::make_unique<MP4::File>(stream, properties);
    case Container::Ape: return std::make_unique<APE::File>(stream, properties);
    case Container::WavPack: return std::make_unique<WavPack::File>(stream, properties);
    case Container::Mpc: return std::make_unique<MPC::File>(stream, properties);
    case Container::Asf: return std::make_unique<ASF::File>(stream, properties);
    case Container::Wav: return std::make_unique<RIFF::WAV::File>(stream, properties);
    case Container::Aiff: return std::make_unique<RIFF::AIFF::File>(stream, properties);
    case Container::TrueAudio: return std::make_unique<TrueAudio::File>(stream, frames, properties);
    }
    return nullptr;
}

// The tag the program reads and writes in a file of the container: the Vorbis comments of
// FLAC (not an ID3 tag some tools put in front of it), the APE tag of APE, WavPack and
// Musepack files, the ID3 chunk of WAV and AIFF. nullptr when the file has none and
// `create` is false.
TagLib::Tag* TagOf(Container container, TagLib::File& file, bool create)
{
    using namespace TagLib;
    switch (container) {
    case Container::Flac: {
        auto& f = static_cast<FLAC::File&>(file);
        return create || f.hasXiphComment() ? f.xiphComment(create) : nullptr;
    }
    case Container::OggFlac:
    case Container::Vorbis:
    case Container::Opus:
    case Container::Speex:
    case Container::Asf:
        return file.tag();
    case Container::Mp4: {
        auto& f = static_cast<MP4::File&>(file);
        return create || f.hasMP4Tag() ? f.tag() : nullptr;
    }
    case Container::Ape: {
        auto& f = static_cast<APE::File&>(file);
        return create || f.hasAPETag() ? f.APETag(create) : nullptr;
    }
    case Container::WavPack: {
        auto& f = static_cast<WavPack::File&>(file);
        return create || f.hasAPETag() ? f.APETag(create) : nullptr;
    }
    case Container::Mpc: {
        auto& f = static_cast<MPC::File&>(file);
        return create || f.hasAPETag() ? f.APETag(create) : nullptr;
    }
    case Container::Wav: {
        auto& f = static_cast<RIFF::WAV::File&>(file);
        return create || f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr;
    }
    case Container::Aiff: {
        auto& f = static_cast<RIFF::AIFF::File&>(file);
        return create || f.hasID3v2Tag() ? f.tag() : nullptr;
    }
    case Container::TrueAudio: {
        auto& f = static_cast<TrueAudio::File&>(file);
        return create || f.hasID3v2Tag() ? f.ID3v2Tag(create) : nullptr;
    }
    }
    return nullptr;
}

// TagLib 1 keeps properties() and setProperties() of each tag class out of the virtual
// table: the base class's versions know only its seven plain fields (with the values of a
// field joined by spaces). These call the class's own.
template <typename Action>
auto WithConcreteTag(Container container, TagLib::Tag& tag, Action action)
{
    using namespace TagLib;
    switch (container) {
    case Container::Flac:
    case Container::OggFlac:
    case Container::Vorbis:
    case Container::Opus:
    case Container::Speex:
        return action(static_cast<Ogg::XiphComment&>(tag));
    case Container::Mp4: return action(static_cast<MP4::Tag&>(tag));
    case Container::Ape:
    case Container::WavPack:
    case Container::Mpc:
        return action(static_cast<APE::Tag&>(tag));
    case Container::Asf: return action(static_cast<ASF::Tag&>(tag));
    case Container::Wav:
    case Container::Aiff:
    case Container::TrueAudio:
        return action(static_cast<ID3v2::Tag&>(tag));
    }
    return action(tag);
}

TagLib::PropertyMap PropertiesOf(Container container, TagLib::Tag& tag)
{
    return WithConcreteTag(container, tag, [](auto& concrete) { return concrete.properties(); });
}

void SetProperties(Container container, TagLib::Tag& tag, const TagLib::PropertyMap& properties)
{
    WithConcreteTag(container, tag, [&](auto& concrete) { concrete.setProperties(properties); });
}

// Saves the file. An ID3 chunk keeps its version (TagLib would make every one v2.4), and
// the other chunks of a WAV file stay.
bool Save(Container container, TagLib::File& file)
{
    using namespace TagLib;
    auto versionOf = [](ID3v2::Tag* tag) {
        return tag && tag->header()->majorVersion() == 3 ? ID3v2::v3 : ID3v2::v4;
    };
    switch (container) {
    case Container::Wav: {
        auto& f = static_cast<RIFF::WAV::File&>(file);
        return f.save(RIFF::WAV::File::AllTags, File::StripNone, versionOf(f.ID3v2Tag()));
    }
    case Container::Aiff: {
        auto& f = static_cast<RIFF::AIFF::File&>(file);
        return f.save(versionOf(f.tag()));
    }
    default:
        return file.save();
    }
}

std::string Joined(const TagLib::StringList& values)
{
    std::string text;
    for (const TagLib::String& value : values) {
        if (!text.empty())
            text.append(kValueSeparator);
        text.append(value.to8Bit(true));
    }
    return text;
}

TagLib::StringList Split(const std::string& text)
{
    TagLib::StringList values;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(kValueSeparator, from);
        values.append(TagLib::String(text.substr(from, at - from), TagLib::String::UTF8));
        if (at == std::string::npos)
            break;
        from = at + kValueSeparator.size();
    }
    return values;
}

// Whether the container keeps one value of the field: the title, artist and comment of a
// WMA file sit in its content description, whose one text TagLib makes of several values
// by joining them with spaces. There the text is written as it is.
bool SingleValued(Container container, TagField field)
{
    return container == Container::Asf &&
           (field == TagField::Title || field == TagField::Artist || field == TagField::Comment);
}

// Reads the tag of the file open as `fd`: true with `record` filled when it has one that
// holds any of the fields. A damaged file reads as one without a tag: nothing TagLib
// throws (it allocates from sizes it read) leaves here.
bool ReadThroughTaglib(Container container, int fd, const std::string& name, TagRecord& record)
{
    try {
        TaglibStream stream(fd, name, false);
        const std::unique_ptr<TagLib::File> file = OpenContainer(container, &stream, false);
        if (!file || !file->isValid())
            return false;
        TagLib::Tag* tag = TagOf(container, *file, false);
        if (!tag)
            return false;
        const TagLib::PropertyMap properties = PropertiesOf(container, *tag);
        bool any = false;
        for (const FieldKey& key : kFieldKeys) {
            const auto found = properties.find(key.key);
            std::string& text = FieldText(record, key.field);
            text = found == properties.end() ? std::string() : Joined(found->second);
            any = any || !text.empty();
        }
        return any;
    } catch (...) {
        record = {};
        return false;
    }
}

// The FLAC files of plain form are read without TagLib (FlacComments.h).
bool ReadNative(Container container, int fd, const std::string& name, TagRecord& record)
{
    if (container == Container::Flac) {
        const PlainFlacRead plain = ReadPlainFlacComments(fd, record);
        if (plain != PlainFlacRead::Unsure)
            return plain == PlainFlacRead::Tag;
    }
    return ReadThroughTaglib(container, fd, name, record);
}

// Whether every atom of an MP4 file, down through the atoms TagLib descends into, lies
// inside its parent. TagLib 1.13 takes a 'free' atom beside the tag for padding at the size
// it declares: a damaged file whose free atom claims 2 GB grew to 2 GB of zeros on a title
// edit (after half a minute and 4 GB of memory). Such a file is read, never written.
bool Mp4AtomsFit(const ReadBytesAt& read, std::uint64_t start, std::uint64_t end, int depth, int& budget)
{
    static constexpr std::array<std::string_view, 10> kContainers = {"moov", "udta", "meta", "ilst", "trak",
                                                                     "mdia", "minf", "stbl", "moof", "traf"};
    for (std::uint64_t at = start; at < end;) {
        const auto atom = IsoBoxAt(at, end, read);
        if (--budget < 0 || !atom)
            return false;
        for (const std::string_view container : kContainers) {
            if (!atom->Is(container))
                continue;
            // 'meta' is a full box: its children follow its version and flags.
            const std::uint64_t children = atom->payload + (container == "meta" ? 4 : 0);
            if (depth >= 16 || children > atom->end || !Mp4AtomsFit(read, children, atom->end, depth + 1, budget))
                return false;
        }
        at = atom->end;
    }
    return true;
}

bool WritableAsItStands(Container container, int fd, std::uint64_t size)
{
    int budget = 100000;
    return container != Container::Mp4 || Mp4AtomsFit(ReadBytesOfDescriptor(fd), 0, size, 0, budget);
}

class TaglibFormat;

class TaglibFile final : public TagFile {
public:
    TaglibFile(const TaglibFormat& format, std::string path, std::unique_ptr<InputFile> file);

    std::string_view FormatName() const override;
    const std::vector<TagKind>& Kinds() const override
    {
        static const std::vector<TagKind> kinds = {TagKind::Native};
        return kinds;
    }
    bool Has(TagKind kind) override { return Stored(kind) != nullptr; }
    TagFieldSet Fields(TagKind) const override { return NativeFields(); }
    std::string DisplayName(TagKind) override { return std::string(FormatName()); }

    std::optional<TagRead> Read(TagKind kind, CodePage) override
    {
        const TagRecord* stored = Stored(kind);
        if (!stored)
            return std::nullopt;
        return TagRead{*stored, {}};
    }

    bool Write(TagKind kind, const TagRecord& record, const TagWrite& write) override
    {
        if (kind != TagKind::Native) {
            NoteWriteFailure(WriteFailure::Unsupported);
            return false;
        }
        return Edit([&](Container container, TagLib::Tag& tag) {
            TagLib::PropertyMap properties = PropertiesOf(container, tag);
            for (const FieldKey& key : kFieldKeys) {
                if (!write.changed.test(static_cast<std::size_t>(key.field)))
                    continue;
                const std::string& text = FieldText(record, key.field);
                if (text.empty())
                    properties.erase(key.key);
                else if (SingleValued(container, key.field))
                    properties.replace(key.key, TagLib::StringList(TagLib::String(text, TagLib::String::UTF8)));
                else
                    properties.replace(key.key, Split(text));
            }
            SetProperties(container, tag, properties);
        });
    }

    bool HasAttachedBlock(TagKind) override { return false; }

    // Removes every field of the tag that the property map holds; pictures and items
    // TagLib has no name for stay.
    bool Remove(TagKind kind, bool) override
    {
        if (kind != TagKind::Native || !Has(kind))
            return true;
        return Edit([](Container container, TagLib::Tag& tag) { SetProperties(container, tag, {}); });
    }

    std::optional<std::string> ForeignContainer() override { return std::nullopt; }
    // These formats store Unicode text only.
    ConvertOutcome ConvertLegacyText(CodePage) override { return ConvertOutcome::Unchanged; }

private:
    const TagRecord* Stored(TagKind kind);
    // Copies the file into a temporary file beside it, lets TagLib change the copy's tag
    // with `change` and save it, and renames the copy over the file.
    bool Edit(const std::function<void(Container, TagLib::Tag&)>& change);

    const TaglibFormat& format_;
    std::unique_ptr<InputFile> file_;
    bool known_ = false;
    std::optional<TagRecord> record_;
};

class TaglibFormat final : public TagFormat {
public:
    TaglibFormat(Container container, std::string_view name, std::vector<std::string_view> extensions)
        : container_(container), name_(name), extensions_(std::move(extensions))
    {
    }

    Container container() const { return container_; }
    std::string_view Name() const override { return name_; }

    bool SupportsName(std::string_view name) const override
    {
        for (std::string_view extension : extensions_)
            if (HasExtension(name, extension))
                return true;
        return false;
    }

    bool SupportsContent(const InputFile& file) const override
    {
        if (!file.isOpen())
            return false;
        std::string head;
        file.readAt(0, 64, head);
        return HasMark(head);
    }

    const std::vector<TagKind>& ReadOrder(bool) const override
    {
        static const std::vector<TagKind> order = {TagKind::Native};
        return order;
    }

    bool ReadKind(const InputFile& file, TagKind kind, CodePage, TagRecord& record,
                  LegacyReport*) const override
    {
        return kind == TagKind::Native && file.isOpen() &&
               ReadNative(container_, file.descriptor(), {}, record);
    }

    std::unique_ptr<TagFile> Open(std::string path, std::unique_ptr<InputFile> file) const override
    {
        return std::make_unique<TaglibFile>(*this, std::move(path), std::move(file));
    }

private:
    // Whether the first bytes of a file are those of the container.
    bool HasMark(std::string_view head) const
    {
        auto at = [&](std::size_t offset, std::string_view mark) {
            return head.size() >= offset + mark.size() && head.substr(offset, mark.size()) == mark;
        };
        // Ogg streams name their codec in the first packet, behind the 28-byte page header.
        switch (container_) {
        case Container::Flac: return at(0, "fLaC");
        case Container::OggFlac: return at(0, "OggS") && at(28, "\x7F" "FLAC");
        case Container::Vorbis: return at(0, "OggS") && at(28, "\x01vorbis");
        case Container::Opus: return at(0, "OggS") && at(28, "OpusHead");
        case Container::Speex: return at(0, "OggS") && at(28, "Speex   ");
        case Container::Mp4: return at(4, "ftyp");
        case Container::Ape: return at(0, "MAC ");
        case Container::WavPack: return at(0, "wvpk");
        case Container::Mpc: return at(0, "MPCK") || at(0, "MP+");
        case Container::Asf:
            return at(0, std::string_view("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16));
        case Container::Wav: return at(0, "RIFF") && at(8, "WAVE");
        case Container::Aiff: return at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"));
        case Container::TrueAudio: return at(0, "TTA1");
        }
        return false;
    }

    Container container_;
    std::string_view name_;
    std::vector<std::string_view> extensions_;
};

TaglibFile::TaglibFile(const TaglibFormat& format, std::string path, std::unique_ptr<InputFile> file)
    : TagFile(std::move(path)), format_(format), file_(std::move(file))
{
}

std::string_view TaglibFile::FormatName() const
{
    return format_.Name();
}

const TagRecord* TaglibFile::Stored(TagKind kind)
{
    if (kind != TagKind::Native)
        return nullptr;
    if (!known_) {
        known_ = true;
        if (!file_->isOpen() && !file_->open(path()))
            return nullptr;
        TagRecord record;
        if (ReadNative(format_.container(), file_->descriptor(), path(), record))
            record_ = std::move(record);
    }
    return record_ ? &*record_ : nullptr;
}

bool TaglibFile::Edit(const std::function<void(Container, TagLib::Tag&)>& change)
{
    // TagLib 1.13 writes the comment of FLAC in Ogg without the mark of the last metadata
    // block when it is the last: players then find no comment, nor does TagLib itself. Such
    // files are read, never written.
    if (format_.container() == Container::OggFlac) {
        NoteWriteFailure(WriteFailure::Unsupported);
        return false;
    }
    // What was read of the file no longer counts, whatever the outcome.
    file_->close();
    known_ = false;
    record_.reset();

    std::uint64_t size = 0;
    const UniqueFd source(OpenRegularForEdit(path(), size));
    if (source.get() < 0)
        return false;
    if (!WritableAsItStands(format_.container(), source.get(), size)) {
        NoteWriteFailure(WriteFailure::Unsupported);
        return false;
    }
    AtomicReplacement out(path());
    if (!out.CopyRange(source.get(), 0, size))
        return false;
    {
        TaglibStream stream(out.TemporaryDescriptor(), path(), true);
        try {
            const std::unique_ptr<TagLib::File> file = OpenContainer(format_.container(), &stream, true);
            TagLib::Tag* tag = file && file->isValid() ? TagOf(format_.container(), *file, true) : nullptr;
            if (!tag) {
                NoteWriteFailure(WriteFailure::Unsupported);
                return false;
            }
            change(format_.container(), *tag);
            if (!Save(format_.container(), *file)) {
                if (stream.failure())
                    NoteWriteErrno(stream.failure());
                else
                    NoteWriteFailure(WriteFailure::Unsupported);
                return false;
            }
        } catch (...) {
            NoteWriteFailure(WriteFailure::Unsupported);
            return false;
        }
        if (stream.failure()) {
            NoteWriteErrno(stream.failure());
            return false;
        }
    }
    return out.Commit();
}

}  // namespace

std::span<const TagFormat* const> TaglibFormats()
{
    static const TaglibFormat flac(Container::Flac, "FLAC", {"FLAC", "FLA"});
    // An Ogg file may carry any of its codecs under ".ogg" or ".oga": the registry lets
    // the first page decide among them.
    static const TaglibFormat vorbis(Container::Vorbis, "OGG", {"OGG", "OGA"});
    static const TaglibFormat oggFlac(Container::OggFlac, "OGG FLAC", {"OGA", "OGG"});
    static const TaglibFormat opus(Container::Opus, "OPUS", {"OPUS", "OGG", "OGA"});
    static const TaglibFormat speex(Container::Speex, "SPEEX", {"SPX", "OGG", "OGA"});
    static const TaglibFormat mp4(Container::Mp4, "MP4", {"M4A", "M4B", "M4P", "M4R", "MP4", "AAC"});
    static const TaglibFormat ape(Container::Ape, "APE", {"APE"});
    static const TaglibFormat wavpack(Container::WavPack, "WAVPACK", {"WV"});
    static const TaglibFormat mpc(Container::Mpc, "MPC", {"MPC", "MP+", "MPP"});
    static const TaglibFormat asf(Container::Asf, "WMA", {"WMA", "ASF"});
    static const TaglibFormat wav(Container::Wav, "WAV", {"WAV"});
    static const TaglibFormat aiff(Container::Aiff, "AIFF", {"AIF", "AIFF", "AIFC"});
    static const TaglibFormat tta(Container::TrueAudio, "TTA", {"TTA"});
    static const std::array<const TagFormat*, 13> formats = {&flac, &vorbis, &oggFlac, &opus, &speex, &mp4, &ape,
                                                             &wavpack, &mpc, &asf, &wav, &aiff, &tta};
    return formats;
}

bool ReadFlacThroughTaglib(int fd, TagRecord& record)
{
    return ReadThroughTaglib(Container::Flac, fd, {}, record);
}
