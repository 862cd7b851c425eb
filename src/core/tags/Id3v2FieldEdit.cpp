#include "tags/Id3v2FieldEdit.h"

#include <algorithm>
#include <array>
#include <optional>

#include "tags/GenreTable.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2FrameWrite.h"
#include "text/CodePage.h"

namespace {

enum Encoding { kLatin1 = 0, kUtf16Bom = 1, kUtf16Be = 2, kUtf8 = 3 };

// The frame of each field; the year's depends on the tag (FieldFrameId).
constexpr std::array<std::string_view, kTagFieldCount> kFieldIds = {
    "TIT2", "TPE1", "TALB", "TRCK", "", "TCON", "COMM", "TCOM", "TOPE", "TCOP", "WXXX", "TENC"};

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t Width(int encoding)
{
    return encoding == kUtf16Bom || encoding == kUtf16Be ? 2 : 1;
}

// The grouping byte leads a frame's data when its flag is set.
std::size_t GroupBytes(const Id3v2Frame& frame, int major)
{
    const unsigned grouped = major == 4 ? 0x40 : 0x20;
    return (frame.formatFlags & grouped) && !frame.data.empty() ? 1 : 0;
}

std::string EncodeText(int encoding, std::string_view utf8)
{
    if (encoding == kUtf16Bom)
        return EncodeUtf16WithBom(utf8);
    if (encoding == kUtf16Be) {
        std::string be = EncodeUtf16WithBom(utf8).substr(2);
        for (std::size_t i = 0; i + 1 < be.size(); i += 2)
            std::swap(be[i], be[i + 1]);
        return be;
    }
    return std::string(utf8);  // ASCII under encoding 0, or UTF-8
}

// The encoding a new text goes out in: the frame's own when it holds the text. Encoding 0
// takes only ASCII, since other players read it as Latin-1 whatever code page it was
// written in; v2.3 knows no UTF-16BE or UTF-8.
int EncodingFor(int old, bool ascii, int major)
{
    if (ascii && (old == kLatin1 || (major == 3 && old != kUtf16Bom)))
        return kLatin1;
    if (old == kLatin1 || (major == 3 && old != kUtf16Bom))
        return kUtf16Bom;
    return old;
}

// Whether the bytes end in a terminator of the encoding's width after `from`.
bool EndsTerminated(std::string_view bytes, std::size_t from, int encoding)
{
    const std::size_t width = Width(encoding);
    if (bytes.size() < from + width)
        return false;
    if (width == 2 && (bytes.size() - from) % 2 != 0)
        return false;
    return bytes.substr(bytes.size() - width).find_first_not_of('\0') == std::string_view::npos;
}

std::string TextData(int encoding, const std::vector<std::string>& values, bool terminated)
{
    const std::string terminator(Width(encoding), '\0');
    std::string out(1, static_cast<char>(encoding));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += terminator;
        out += EncodeText(encoding, values[i]);
    }
    if (terminated)
        out += terminator;
    return out;
}

// Where a COMM's or WXXX's description ends (its terminator included) in the content after
// a grouping byte; npos when the frame has no terminator after it.
std::size_t DescriptionEnd(std::string_view content, bool hasLanguage)
{
    if (content.empty())
        return std::string_view::npos;
    const std::size_t start = hasLanguage ? 4 : 1;
    const std::size_t width = Width(static_cast<unsigned char>(content[0]));
    if (content.size() < start)
        return std::string_view::npos;
    const std::size_t end = FindTerminator(content, start, width);
    return end == std::string_view::npos ? end : end + width;
}

// A COMM or WXXX whose description is empty (a lone BOM counts as empty).
bool Undescribed(const Id3v2Frame& frame, int major)
{
    if (frame.opaque || frame.data.size() <= GroupBytes(frame, major))
        return false;
    const std::string_view content = std::string_view(frame.data).substr(GroupBytes(frame, major));
    const int encoding = static_cast<unsigned char>(content[0]);
    if (encoding > kUtf8)
        return false;
    const bool comment = frame.id23 == "COMM";
    const std::size_t start = comment ? 4 : 1;
    if (content.size() <= start)
        return true;
    const std::size_t end = DescriptionEnd(content, comment);
    const std::string_view description =
        content.substr(start, (end == std::string_view::npos ? content.size() : end - Width(encoding)) - start);
    return description.empty() || description == "\xFF\xFE" || description == "\xFE\xFF";
}

std::string_view LanguageOf(const Id3v2Frame& frame, int major)
{
    return std::string_view(frame.data).substr(GroupBytes(frame, major) + 1, 3);
}

// The comment's data: the old frame's encoding, language and description kept where the
// text fits the encoding; a new comment in the language "CHS" with an empty description.
std::string CommentData(const Id3v2Frame* old, int major, std::string_view text)
{
    if (old) {
        const std::string_view content = std::string_view(old->data).substr(GroupBytes(*old, major));
        const int encoding = static_cast<unsigned char>(content[0]);
        const std::size_t end = DescriptionEnd(content, true);
        if (content.size() >= 4 && EncodingFor(encoding, IsAscii(text), major) == encoding) {
            std::string out(content.substr(0, std::min(end, content.size())));
            if (end == std::string_view::npos)
                out.append(Width(encoding), '\0');
            const bool terminated = end != std::string_view::npos && EndsTerminated(content, end, encoding);
            out += EncodeText(encoding, text);
            if (terminated)
                out.append(Width(encoding), '\0');
            return out;
        }
        if (content.size() >= 4) {
            const int now = EncodingFor(encoding, IsAscii(text), major);
            return static_cast<char>(now) + std::string(content.substr(1, 3)) +
                   (now == kUtf16Bom ? std::string("\xFF\xFE\0\0", 4) : std::string(Width(now), '\0')) +
                   EncodeText(now, text);
        }
    }
    if (IsAscii(text))
        return std::string("\0CHS\0", 5) + std::string(text);
    // The empty description carries its own BOM, as every UTF-16 string of the frame does.
    return std::string("\1CHS\xFF\xFE\0\0", 8) + EncodeUtf16WithBom(text);
}

std::string UrlData(const Id3v2Frame* old, int major, std::string_view url)
{
    if (old) {
        const std::string_view content = std::string_view(old->data).substr(GroupBytes(*old, major));
        const std::size_t end = DescriptionEnd(content, false);
        std::string out(content.substr(0, std::min(end, content.size())));
        if (end == std::string_view::npos)
            out.append(Width(static_cast<unsigned char>(content[0])), '\0');
        return out + Id3v2UrlBytes(url);
    }
    return std::string("\0\0", 2) + Id3v2UrlBytes(url);
}

// A genre in a v2.4 tag: a genre of the table as its bare number, the way v2.4 refers to
// one; other text as it stands unless a reader would take it for a reference.
std::string GenreValue(const std::string& text, int major)
{
    if (major < 4)
        return text;
    const std::string shown = ResolveGenreText(text);
    for (int number = 0; number < kGenreCount; ++number)
        if (shown == GenreName(number))
            return std::to_string(number);
    return ResolveGenreText(shown, true) == shown ? shown : text;
}

// A year put into a v2.4 timestamp: the date and time after the old year stay.
std::string YearValue(const std::string& year, const std::string& old)
{
    auto digits = [](std::string_view s) {
        return s.size() == 4 && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (digits(year) && old.size() > 4 && digits(std::string_view(old).substr(0, 4)) &&
        (old[4] == '-' || old[4] == 'T'))
        return year + old.substr(4);
    return year;
}

// The values of a text frame after the edit, for a frame that shows `shown`.
std::vector<std::string> NewValues(const Id3v2Frame& frame, int major, std::string_view id,
                                   const std::string& text)
{
    const std::vector<std::string> values = FrameTextValues(frame, major).value_or(std::vector<std::string>{});
    if (id == "TCON")
        return {GenreValue(text, major)};
    if (id == "TDRC")
        return {YearValue(text, values.empty() ? std::string() : values.front())};
    std::vector<std::string> kept;
    for (const std::string& v : values)
        if (!v.empty())
            kept.push_back(v);
    const std::string_view separator = V23ValueSeparator(id) == "/" ? "/" : ", ";
    return EditedValues(kept, text, separator);
}

std::string EditedTextData(const Id3v2Frame& frame, int major, std::string_view id, const std::string& text)
{
    const std::size_t group = GroupBytes(frame, major);
    const std::string_view content = std::string_view(frame.data).substr(group);
    const int old = static_cast<unsigned char>(content[0]);
    const std::vector<std::string> values = NewValues(frame, major, id, text);
    bool ascii = true;
    for (const std::string& v : values)
        ascii = ascii && IsAscii(v);
    const int encoding = EncodingFor(old, ascii, major);
    return frame.data.substr(0, group) +
           TextData(encoding, values, encoding == old && EndsTerminated(content, 1, old));
}

Id3v2Frame NewFrame(std::string_view id, int major, std::string data)
{
    Id3v2Frame frame;
    frame.id = std::string(id);
    frame.id23 = frame.id;
    // The encoder's name no longer holds once the audio changes: file-alter preservation.
    if (id == "TENC")
        frame.statusFlags = major == 4 ? 0x20 : 0x40;
    frame.data = std::move(data);
    return frame;
}

// The frame the field's text lives in, and whether `frame` is another one that peers
// would read as the same field.
struct FieldFrames {
    std::string_view id;
    const Id3v2Frame* shown = nullptr;
    bool SameField(const Id3v2Frame& frame, int major) const
    {
        if (&frame == shown || frame.id23 != id)
            return false;
        if (id != "COMM" && id != "WXXX")
            return true;
        if (!Undescribed(frame, major))
            return false;
        return id == "WXXX" || !shown || LanguageOf(frame, major) == LanguageOf(*shown, major);
    }
};

FieldFrames FindFieldFrames(const std::vector<Id3v2Frame>& frames, std::string_view id, int major)
{
    FieldFrames found{id, nullptr};
    if (id == "COMM" || id == "WXXX") {
        for (const Id3v2Frame& frame : frames)
            if (frame.id23 == id && Undescribed(frame, major)) {
                found.shown = &frame;
                break;
            }
    } else {
        found.shown = ShownFrame(frames, id, major);
    }
    return found;
}

}  // namespace

std::string_view FieldFrameId(TagField field, int major, const std::vector<Id3v2Frame>& frames)
{
    if (field != TagField::Year)
        return kFieldIds[static_cast<std::size_t>(field)];
    const std::string_view id = YearFrameId(frames);
    return !id.empty() ? id : major == 4 ? "TDRC" : "TYER";
}

void EditId3v2Fields(std::vector<Id3v2Frame>& frames, int major, const TagRecord& record,
                     const TagFieldSet& changed)
{
    for (std::size_t i = 0; i < kTagFieldCount; ++i) {
        if (!changed[i])
            continue;
        const auto field = static_cast<TagField>(i);
        const std::string& text = FieldText(record, field);
        const FieldFrames found = FindFieldFrames(frames, FieldFrameId(field, major, frames), major);
        const std::string_view id = found.id;

        std::optional<std::size_t> at;
        if (found.shown)
            at = static_cast<std::size_t>(found.shown - frames.data());
        if (!text.empty()) {
            if (!at) {
                const std::string data = id == "COMM"   ? CommentData(nullptr, major, text)
                                         : id == "WXXX" ? UrlData(nullptr, major, text)
                                         : TextData(IsAscii(text) ? kLatin1 : kUtf16Bom,
                                                    {id == "TCON" ? GenreValue(text, major) : text}, false);
                frames.push_back(NewFrame(id, major, data));
                at = frames.size() - 1;
            } else {
                Id3v2Frame& frame = frames[*at];
                const std::size_t group = GroupBytes(frame, major);
                frame.data = id == "COMM"   ? frame.data.substr(0, group) + CommentData(&frame, major, text)
                             : id == "WXXX" ? frame.data.substr(0, group) + UrlData(&frame, major, text)
                                            : EditedTextData(frame, major, id, text);
                frame.storedSize = 0;
            }
        }
        // The other frames of the field go, and the shown one too when the text is empty.
        const Id3v2Frame* keep = text.empty() || !at ? nullptr : &frames[*at];
        FieldFrames same{id, keep ? keep : found.shown};
        std::vector<Id3v2Frame> out;
        out.reserve(frames.size());
        for (Id3v2Frame& frame : frames) {
            const bool drop = &frame == found.shown ? text.empty() : same.SameField(frame, major);
            if (!drop)
                out.push_back(std::move(frame));
        }
        frames = std::move(out);
    }
}

std::vector<std::string> EditedValues(const std::vector<std::string>& values, std::string_view text,
                                      std::string_view separator)
{
    if (values.size() < 2 || separator.empty())
        return {std::string(text)};
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + separator.size();
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < pieces.size();) {
        // The longest run of pieces that spells an old value holding the separator.
        std::size_t take = 1;
        for (const std::string& v : values) {
            if (v.find(separator) == std::string::npos)
                continue;
            std::string joined(pieces[i]);
            for (std::size_t n = 2; i + n <= pieces.size(); ++n) {
                joined += separator;
                joined += pieces[i + n - 1];
                if (joined.size() > v.size())
                    break;
                if (joined == v && n > take)
                    take = n;
            }
        }
        std::string value(pieces[i]);
        for (std::size_t n = 1; n < take; ++n)
            value += std::string(separator) + std::string(pieces[i + n]);
        if (!value.empty())
            out.push_back(std::move(value));
        i += take;
    }
    if (out.empty())
        out.emplace_back();
    return out;
}
