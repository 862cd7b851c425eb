// tags show / set / remove / convert: a file's tags through its tag format, one file at a time.
#include <algorithm>
#include <iostream>

#include "CliCommands.h"
#include "CliOutput.h"
#include "platform/FileSystem.h"
#include "platform/WriteFailure.h"
#include "tags/GenreTable.h"
#include "tags/Id3v2Writer.h"
#include "tags/TagFileRegistry.h"
#include "tags/TagScriptConvert.h"
#include "tags/TagSurroundings.h"
#include "text/Numbers.h"

namespace {

struct Field {
    const char* key;    // JSON key and option name
    const char* label;  // the field's name in the text output
    std::string TagRecord::*member;
};

// The fields of each tag in the order the tag editor shows them.
const std::vector<Field>& V1Fields()
{
    static const std::vector<Field> fields{
        {"title", "标题", &TagRecord::title},     {"artist", "艺术家", &TagRecord::artist},
        {"album", "专辑", &TagRecord::album},     {"year", "年代", &TagRecord::year},
        {"track", "音轨", &TagRecord::track},     {"comment", "注释", &TagRecord::comment},
        {"genre", "流派", &TagRecord::genre},
    };
    return fields;
}

const std::vector<Field>& V2Fields()
{
    static const std::vector<Field> fields = [] {
        auto f = V1Fields();
        f.push_back({"copyright", "版权", &TagRecord::copyright});
        f.push_back({"composer", "作曲家", &TagRecord::composer});
        f.push_back({"originalArtist", "原创者", &TagRecord::originalArtist});
        f.push_back({"url", "URL", &TagRecord::url});
        f.push_back({"encodedBy", "编码者", &TagRecord::encodedBy});
        return f;
    }();
    return fields;
}

// The ID3v1 genre as the editor's selector shows it: the name of its number, nothing for
// 255 ("no genre"), the number itself when the table lacks it.
std::string V1GenreName(const std::string& number)
{
    const int n = number.empty() ? 255 : ParseDecimal(number);
    if (n == 255)
        return {};
    const std::string name = GenreName(n);
    return name.empty() ? number : name;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The genre table's number for a name (ASCII case ignored), or -1.
int GenreNumberOfName(const std::string& name)
{
    for (int number = 0; number < kGenreCount; ++number)
        if (EqualIgnoringAsciiCase(GenreName(number), name))
            return number;
    return -1;
}

struct FileTags {
    TagFiles::OpenFailure failure = TagFiles::OpenFailure::None;
    std::unique_ptr<TagFile> file;
    bool hasV1 = false, hasV2 = false;
    TagRecord v1, v2;
    // A format of one tag (FLAC, MP4, ...): its tag, when the file has one.
    bool native = false;
    bool hasNative = false;
    TagRecord nativeTag;
    std::string v1GenreNumber;  // its genre byte in decimal (v1.genre holds the name)
};

// Whether the file's format keeps one tag of its own rather than ID3v1 and ID3v2.
bool IsNative(TagFile& file)
{
    const std::vector<TagKind>& kinds = file.Kinds();
    return kinds.size() == 1 && kinds.front() == TagKind::Native;
}

// Whether the file's format holds an ID3v1 block (MP3 and AAC do; DSF keeps ID3v2 only).
bool HoldsId3v1(TagFile& file)
{
    const std::vector<TagKind>& kinds = file.Kinds();
    return std::find(kinds.begin(), kinds.end(), TagKind::Id3v1) != kinds.end();
}

// The tag kinds an ID3 command touches in the file: those asked for (both by default)
// that its format holds; --v1 alone on a format without ID3v1 is a usage error.
std::pair<bool, bool> Id3KindsFor(const TagArgs& args, TagFile& file, const std::string& path)
{
    if (HoldsId3v1(file))
        return {args.v1, args.v2};
    if (args.kindChosen && !args.v2)
        throw UsageError{"--v1 只用于有 ID3v1 标签的文件；" + std::string(file.FormatName()) + " 文件只有 ID3v2 标签：" + path};
    return {false, true};
}

// The file through its tag format; the ID3v1 and ID3v2 tags of an MP3 file, the one tag
// of another format.
FileTags ReadTags(const std::string& path)
{
    FileTags tags;
    tags.file = TagFiles::Open(path, &tags.failure);
    if (!tags.file)
        return tags;
    if (std::optional<TagRead> read = tags.file->Read(TagKind::Id3v1)) {
        tags.hasV1 = true;
        tags.v1 = std::move(read->record);
        tags.v1GenreNumber = tags.v1.genre;
        tags.v1.genre = V1GenreName(tags.v1.genre);
    }
    if (std::optional<TagRead> read = tags.file->Read(TagKind::Id3v2)) {
        tags.hasV2 = true;
        tags.v2 = std::move(read->record);
    }
    tags.native = IsNative(*tags.file);
    if (std::optional<TagRead> read = tags.native ? tags.file->Read(TagKind::Native) : std::nullopt) {
        tags.hasNative = true;
        tags.nativeTag = std::move(read->record);
    }
    return tags;
}

void PrintTagJson(const TagRecord& tag, const std::vector<Field>& fields, std::ostream& out)
{
    out << "{";
    for (std::size_t i = 0; i < fields.size(); ++i)
        out << (i ? "," : "") << '"' << fields[i].key << "\":" << JsonString(tag.*fields[i].member);
    out << "}";
}

void PrintTagText(const char* name, bool present, const TagRecord& tag, const std::vector<Field>& fields,
                  std::ostream& out)
{
    if (!present) {
        out << name << "：无\n";
        return;
    }
    out << name << "：\n";
    for (const auto& field : fields)
        out << "  " << field.label << '\t' << TsvField(tag.*field.member) << '\n';
}

void RequireFile(const std::string& path)
{
    if (KindOfPath(path) != PathKind::File)
        throw UsageError{(KindOfPath(path) == PathKind::Folder ? "不是文件：" : "文件不存在：") + path};
}

// Says why a file that is to be written cannot be: it cannot be read, no tag format
// claims it, or it is a container file (WAVE, FLAC, MP4, ...), which is no MP3 stream: an
// ID3 tag in front of it hides it from its own readers, and its end is no place for an
// ID3v1 block. True when the file has been refused.
bool Refused(const std::string& path, const FileTags& tags, std::ostream& err)
{
    if (tags.failure == TagFiles::OpenFailure::Unreadable) {
        err << "tavrel-quillon-cli: 无法读取文件：" << path << '\n';
        return true;
    }
    const std::optional<std::string> format = tags.file ? tags.file->ForeignContainer() : FileContainerFormat(path);
    if (format) {
        err << "tavrel-quillon-cli: 这是 " << *format << " 文件，不是 MP3 音频流，不能写入或删除 ID3 标签，文件未改动："
            << path << '\n';
        return true;
    }
    if (!tags.file) {
        err << "tavrel-quillon-cli: 不是能写入标签的文件格式，文件未改动：" << path << '\n';
        return true;
    }
    return false;
}

int Show(const TagArgs& args, std::ostream& out, std::ostream& err)
{
    for (const auto& path : args.files)
        RequireFile(path);
    int status = 0;
    if (args.json)
        out << "[";
    bool first = true;
    for (const auto& path : args.files) {
        const FileTags tags = ReadTags(path);
        if (!tags.file) {
            if (tags.failure == TagFiles::OpenFailure::Unreadable)
                err << "tavrel-quillon-cli: 无法读取文件：" << path << '\n';
            else
                err << "tavrel-quillon-cli: 不是能读取标签的文件格式：" << path << '\n';
            status = 1;
            continue;
        }
        const std::string format(tags.file->FormatName());
        if (args.json) {
            out << (first ? "\n " : ",\n ") << "{" << JsonNameField("file", path)
                << ",\"format\":" << JsonString(format);
            if (tags.native) {
                out << ",\"tag\":";
                if (tags.hasNative) PrintTagJson(tags.nativeTag, V1Fields(), out); else out << "null";
            } else {
                out << ",\"v1\":";
                if (tags.hasV1) PrintTagJson(tags.v1, V1Fields(), out); else out << "null";
                out << ",\"v2\":";
                if (tags.hasV2) PrintTagJson(tags.v2, V2Fields(), out); else out << "null";
            }
            out << "}";
        } else {
            out << TsvField(path) << '\n';
            if (tags.native) {
                PrintTagText(format.c_str(), tags.hasNative, tags.nativeTag, V1Fields(), out);
            } else {
                PrintTagText("ID3v1", tags.hasV1, tags.v1, V1Fields(), out);
                PrintTagText("ID3v2", tags.hasV2, tags.v2, V2Fields(), out);
            }
        }
        first = false;
    }
    if (args.json)
        out << (first ? "]\n" : "\n]\n");
    return status;
}

// A format of one tag: the given fields are written as given, every other field stays.
int SetNative(const TagArgs& args, FileTags& tags, std::ostream& out, std::ostream& err)
{
    const std::string& path = tags.file->path();
    const std::string format(tags.file->FormatName());
    if (args.kindChosen)
        throw UsageError{"--v1 与 --v2 只用于 MP3 文件；" + format + " 文件只有一种标签：" + path};
    TagRecord record = tags.nativeTag;
    TagFieldSet given;
    for (const auto& [key, value] : args.fields)
        for (const auto& field : V1Fields())
            if (key == field.key) {
                record.*field.member = value;
                for (std::size_t i = 0; i < kTagFieldCount; ++i)
                    if (kTagFieldMembers[i] == field.member)
                        given.set(i);
            }
    ClearWriteFailure();
    if (!tags.file->Write(TagKind::Native, record, TagWrite{given})) {
        err << "tavrel-quillon-cli: 写入 " << format << " 标签失败（" << LastWriteFailureText() << "）：" << path << '\n';
        return 1;
    }
    out << "已写入 " << format << " 标签：" << path << '\n';
    return 0;
}

int Set(const TagArgs& args, std::ostream& out, std::ostream& err)
{
    const std::string& path = args.files.front();
    RequireFile(path);
    FileTags tags = ReadTags(path);
    if (Refused(path, tags, err))
        return 1;
    if (tags.native)
        return SetNative(args, tags, out, err);
    const auto [writeV1, writeV2] = Id3KindsFor(args, *tags.file, path);
    // Every value is checked before anything is written.
    TagRecord v1 = tags.v1;  // genre as a name here; turned back into its number below
    TagRecord v2 = tags.v2;
    // The fields given are the fields changed: an ID3v2 write touches only their frames.
    TagFieldSet given;
    for (const auto& [key, value] : args.fields) {
        for (const auto& field : V2Fields()) {
            if (key != field.key)
                continue;
            v1.*field.member = value;
            v2.*field.member = value;
            for (std::size_t i = 0; i < kTagFieldCount; ++i)
                if (kTagFieldMembers[i] == field.member)
                    given.set(i);
        }
        if (key == "track" && writeV1 && !value.empty()) {
            const auto n = value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 3
                               ? ParseDecimal(value) : -1;
            if (n < 0 || n > 255)
                throw UsageError{"--track 的值在 ID3v1 中只能是 0 到 255 的数字：“" + value + "”"};
        }
        if (key == "genre" && writeV1 && !value.empty() && GenreNumberOfName(value) < 0 &&
            !(value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 3 &&
              ParseDecimal(value) <= 255))
            throw UsageError{"--genre 不是 ID3v1 流派表中的名称或编号：“" + value + "”"};
    }
    // ID3v1 keeps a genre number: a name of the table, a number as given, 255 for none.
    if (!v1.genre.empty()) {
        const int number = GenreNumberOfName(v1.genre);
        v1.genre = number >= 0 ? DecimalText(number) : v1.genre;
    }
    // ID3v2 as the editor writes it: a genre of the table as "(17)Rock", other text as it
    // stands with a leading "(" doubled.
    for (const auto& [key, value] : args.fields) {
        if (key != "genre")
            continue;
        const int number = GenreNumberOfName(value);
        if (number >= 0)
            v2.genre = "(" + DecimalText(number) + ")" + GenreName(number);
        else if (!value.empty() && value.front() == '(')
            v2.genre = "(" + value;
    }
    ClearWriteFailure();
    TagFile& file = *tags.file;
    if (writeV2 && !file.Write(TagKind::Id3v2, v2, TagWrite{given})) {
        err << "tavrel-quillon-cli: 写入 ID3v2 标签失败（" << LastWriteFailureText() << "）：" << path << '\n';
        return 1;
    }
    // The ID3v1 slots of fields not given keep their stored bytes.
    TagWrite v1Write;
    if (tags.hasV1) {
        TagRecord stored = tags.v1;
        stored.genre = tags.v1GenreNumber;
        v1Write.changed = ChangedFields(stored, v1);
    }
    if (writeV1 && !file.Write(TagKind::Id3v1, v1, v1Write)) {
        const std::string reason = LastWriteFailureText();
        // No half-done update: the fields just written to the ID3v2 tag go back to what
        // they were.
        if (writeV2) {
            TagRecord before = tags.v2;
            before.genre = Id3v2GenreText(before.genre);
            tags.hasV2 ? file.Write(TagKind::Id3v2, before, TagWrite{given}) : file.Remove(TagKind::Id3v2);
        }
        err << "tavrel-quillon-cli: 写入 ID3v1 标签失败（" << reason << "）：" << path << '\n';
        return 1;
    }
    out << "已写入" << (writeV1 && writeV2 ? " ID3v1 和 ID3v2" : writeV1 ? " ID3v1" : " ID3v2") << " 标签：" << path << '\n';
    return 0;
}

int Remove(const TagArgs& args, std::ostream& out, std::ostream& err)
{
    const std::string& path = args.files.front();
    RequireFile(path);
    FileTags tags;
    tags.file = TagFiles::Open(path, &tags.failure);
    if (Refused(path, tags, err))
        return 1;
    TagFile& file = *tags.file;
    if (IsNative(file)) {
        const std::string format(file.FormatName());
        if (args.kindChosen)
            throw UsageError{"--v1 与 --v2 只用于 MP3 文件；" + format + " 文件只有一种标签：" + path};
        ClearWriteFailure();
        if (!file.Remove(TagKind::Native)) {
            err << "tavrel-quillon-cli: 删除 " << format << " 标签失败（" << LastWriteFailureText() << "）：" << path
                << '\n';
            return 1;
        }
        out << "已删除 " << format << " 标签：" << path << '\n';
        return 0;
    }
    if (!HoldsId3v1(file)) {
        // One kind of tag: nothing to choose (Id3KindsFor refuses --v1 alone).
        Id3KindsFor(args, file, path);
        ClearWriteFailure();
        if (!file.Remove(TagKind::Id3v2)) {
            err << "tavrel-quillon-cli: 删除 ID3v2 标签失败（" << LastWriteFailureText() << "）：" << path << '\n';
            return 1;
        }
        out << "已删除 ID3v2 标签：" << path << '\n';
        return 0;
    }
    if (!args.kindChosen)
        throw UsageError{"tags remove 需要 --v1 或 --v2"};
    // A Lyrics3 block is found through the ID3v1 block behind it: it goes with it, or the
    // ID3v1 block stays.
    const bool lyrics3 = args.v1 && file.HasAttachedBlock(TagKind::Id3v1);
    if (lyrics3 && !args.withLyrics3) {
        err << "tavrel-quillon-cli: ID3v1 标签前有 Lyrics3 歌词块，只删除 ID3v1 会留下读不到的歌词块；"
               "加上 --with-lyrics3 将两者一起删除。文件未改动："
            << path << '\n';
        return 1;
    }
    ClearWriteFailure();
    const bool ok = args.v1 ? file.Remove(TagKind::Id3v1, args.withLyrics3) : file.Remove(TagKind::Id3v2);
    if (!ok) {
        err << "tavrel-quillon-cli: 删除" << (args.v1 ? " ID3v1" : " ID3v2") << " 标签失败（" << LastWriteFailureText()
            << "）：" << path << '\n';
        return 1;
    }
    out << "已删除" << (args.v1 ? " ID3v1" : " ID3v2") << " 标签" << (lyrics3 ? "和 Lyrics3 歌词块" : "") << "：" << path
        << '\n';
    return 0;
}

// The label of a field in the text output, as show prints it.
const char* FieldLabel(TagField field)
{
    for (const auto& f : V2Fields())
        if (f.member == kTagFieldMembers[static_cast<std::size_t>(field)])
            return f.label;
    return "";
}

// Each file's tag texts converted, only the fields that change written; every change
// printed under its file.
int Convert(const TagArgs& args, std::ostream& out, std::ostream& err)
{
    for (const auto& path : args.files)
        RequireFile(path);
    int status = 0;
    for (const auto& path : args.files) {
        FileTags tags;
        tags.file = TagFiles::Open(path, &tags.failure);
        if (Refused(path, tags, err)) {
            status = 1;
            continue;
        }
        const std::vector<TagTextChange> changes = PlanTagScriptConversion(*tags.file, args.conversion);
        if (changes.empty()) {
            out << "无需转换：" << path << '\n';
            continue;
        }
        ClearWriteFailure();
        if (!WriteTagTextChanges(*tags.file, changes)) {
            err << "tavrel-quillon-cli: 写入标签失败（" << LastWriteFailureText() << "）：" << path << '\n';
            status = 1;
            continue;
        }
        out << "已转换 " << changes.size() << " 个字段：" << path << '\n';
        for (const TagTextChange& change : changes)
            out << "  " << TagKindName(change.kind) << ' ' << FieldLabel(change.field) << '\t'
                << TsvField(change.before) << " → " << TsvField(change.after) << '\n';
    }
    return status;
}

}  // namespace

int RunTagsCommand(const TagArgs& args, std::ostream& out, std::ostream& err)
{
    switch (args.action) {
    case TagArgs::Action::Show: return Show(args, out, err);
    case TagArgs::Action::Set: return Set(args, out, err);
    case TagArgs::Action::Remove: return Remove(args, out, err);
    case TagArgs::Action::Convert: return Convert(args, out, err);
    }
    return 2;
}
