#include "tags/Id3v2Reader.h"

#include "platform/InputFile.h"
#include "tags/GenreTable.h"
#include "text/CodePage.h"
#include "text/Numbers.h"
#include "text/Utf8.h"

#include <algorithm>
#include <optional>

namespace {

enum Encoding { kLatin1 = 0, kUtf16Bom = 1, kUtf16Be = 2, kUtf8 = 3 };

std::size_t TerminatorWidth(int encoding)
{
    return encoding == kUtf16Bom || encoding == kUtf16Be ? 2 : 1;
}


bool HasHighByte(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Decodes one string of the given encoding. UTF-16 strings carry their own BOM; one
// without inherits the byte order of the frame's previous string, little-endian at first.
// Encoding 0 goes through `legacy` when given.
std::string DecodeString(int encoding, std::string_view bytes, bool& bigEndian,
                         Id3v2LegacyDecoding* legacy = nullptr)
{
    switch (encoding) {
    case kUtf16Bom:
    case kUtf16Be:
        if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
            bigEndian = false;
        else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
            bigEndian = true;
        return DecodeUtf16(bytes, bigEndian);
    case kUtf8:
        // Text that is not UTF-8 after all is read as legacy text, which survives writers
        // that mislabel GBK; valid UTF-8 is taken as the frame says.
        return IsValidUtf8(bytes) ? std::string(bytes) : DecodeLegacy(bytes);
    default:
        // Encoding 0 is a local code page in practice.
        if (!legacy)
            return DecodeLegacy(bytes);
        if (HasHighByte(bytes))
            legacy->sawLegacy = true;
        DecodeStats stats;
        std::string text = DecodeLegacy(bytes, legacy->page, &stats);
        legacy->undecodable += stats.undecodable;
        return text;
    }
}

// The strings of a text field, split at terminators; a trailing terminator ends the last
// string and does not start another one.
std::vector<std::string> DecodeStrings(int encoding, std::string_view bytes,
                                       Id3v2LegacyDecoding* legacy = nullptr)
{
    std::vector<std::string> values;
    const std::size_t width = TerminatorWidth(encoding);
    bool bigEndian = encoding == kUtf16Be;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = FindTerminator(bytes, pos, width);
        std::string_view piece = bytes.substr(pos, end == std::string_view::npos ? end : end - pos);
        // An odd zero byte left at the end of UTF-16 text is a short terminator.
        if (width == 2 && end == std::string_view::npos && piece.size() % 2 == 1 && piece.back() == 0)
            piece.remove_suffix(1);
        values.push_back(DecodeString(encoding, piece, bigEndian, legacy));
        if (end == std::string_view::npos)
            break;
        pos = end + width;
    }
    return values;
}

// The frame's content after the grouping byte, if it has one.
std::string_view Content(const Id3v2Frame& frame, int major)
{
    std::string_view data = frame.data;
    const unsigned grouped = major == 3 ? 0x20 : major == 4 ? 0x40 : 0;
    if ((frame.formatFlags & grouped) && !data.empty())
        data.remove_prefix(1);
    return data;
}

struct Comment {
    std::string description;
    std::string text;
};

// COMM: encoding, language (3 bytes), description and terminator, then the text.
// WXXX: encoding, description and terminator, then the address in ISO-8859-1.
bool SplitDescribed(std::string_view content, bool hasLanguage, bool urlIsLatin1, Comment& out,
                    Id3v2LegacyDecoding* legacy = nullptr)
{
    if (content.empty())
        return false;
    const int encoding = static_cast<unsigned char>(content[0]);
    if (encoding > kUtf8)
        return false;
    const std::size_t start = hasLanguage ? 4 : 1;
    if (content.size() < start) {
        out = {};
        return true;
    }
    const std::size_t width = TerminatorWidth(encoding);
    const std::size_t end = FindTerminator(content, start, width);
    bool bigEndian = encoding == kUtf16Be;
    out.description = DecodeString(encoding, content.substr(start, end == std::string_view::npos
                                                                       ? std::string_view::npos
                                                                       : end - start),
                                   bigEndian);
    out.text.clear();
    if (end == std::string_view::npos)
        return true;  // no terminator: all of it was the description
    std::string_view rest = content.substr(end + width);
    if (urlIsLatin1) {
        rest = rest.substr(0, rest.find('\0'));
        for (unsigned char c : rest) {
            if (c < 0x80) {
                out.text += static_cast<char>(c);
            } else {
                out.text += static_cast<char>(0xC0 | (c >> 6));
                out.text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return true;
    }
    const std::size_t textEnd = FindTerminator(rest, 0, width);
    const std::string_view textBytes = rest.substr(0, textEnd);
    out.text = DecodeString(encoding, textBytes, bigEndian, legacy);
    if (legacy && encoding == kLatin1)
        legacy->bytes = std::string(textBytes);
    return true;
}

// The code page applies to a comment's text; a URL is Latin-1 by definition.
bool DecodeDescribed(const Id3v2Frame& frame, int major, Comment& c,
                     Id3v2LegacyDecoding* legacy = nullptr)
{
    if (frame.opaque)
        return false;
    return SplitDescribed(Content(frame, major), frame.id23 == "COMM", frame.id23 == "WXXX", c,
                          frame.id23 == "COMM" ? legacy : nullptr);
}

// The year part of a timestamp such as "2004-05-06T12:00".
std::string YearOf(std::string_view timestamp)
{
    return std::string(timestamp.substr(0, timestamp.find_first_of("-T")));
}

bool IsWanted(std::string_view id23)
{
    static constexpr std::string_view kWanted[] = {"TIT2", "TPE1", "TALB", "TYER", "TRCK",
                                                   "TCON", "COMM", "TOPE", "TCOP", "TCOM",
                                                   "WXXX", "TENC", "TDRC"};
    return std::find(std::begin(kWanted), std::end(kWanted), id23) != std::end(kWanted);
}

}  // namespace

std::optional<std::vector<std::string>> FrameTextValues(const Id3v2Frame& frame, int major,
                                                        Id3v2LegacyDecoding* legacy)
{
    if (frame.opaque)
        return std::nullopt;
    const std::string_view content = Content(frame, major);
    if (content.empty() || static_cast<unsigned char>(content[0]) > kUtf8)
        return std::nullopt;
    std::vector<std::string> values = DecodeStrings(content[0], content.substr(1), legacy);
    // One value can be stored again as it is; several would not read back the same.
    if (legacy && content[0] == kLatin1 && values.size() == 1) {
        std::string_view stored = content.substr(1);
        legacy->bytes = std::string(stored.substr(0, stored.find('\0')));
    }
    return values;
}

std::string_view V23ValueSeparator(std::string_view id23)
{
    static constexpr std::string_view kPeople[] = {"TPE1", "TCOM", "TOPE", "TEXT", "TOLY"};
    return std::find(std::begin(kPeople), std::end(kPeople), id23) != std::end(kPeople)
               ? std::string_view("/")
               : std::string_view("\0", 1);
}

std::string JoinFrameValues(const std::vector<std::string>& values, std::string_view id23)
{
    // People frames join as their single-value form does in v2.3 ("A/B"), so that what
    // is shown reads back the same after a rewrite; other frames with ", ".
    const std::string_view separator = V23ValueSeparator(id23) == "/" ? "/" : ", ";
    std::string out;
    for (const std::string& v : values) {
        if (v.empty())
            continue;
        if (!out.empty())
            out += separator;
        out += v;
    }
    return out;
}

const Id3v2Frame* ShownFrame(const std::vector<Id3v2Frame>& frames, std::string_view id23, int major)
{
    const bool described = id23 == "COMM" || id23 == "WXXX";
    const Id3v2Frame* fallback = nullptr;
    for (const Id3v2Frame& frame : frames) {
        if (frame.id23 != id23)
            continue;
        if (!described) {
            if (FrameTextValues(frame, major))
                return &frame;
            continue;
        }
        Comment c;
        if (!DecodeDescribed(frame, major, c))
            continue;
        if (c.description.empty())
            return &frame;
        // A described comment (iTunes' gapless data, a note under its own name) is never
        // the comment; a URL with a description is still the file's only URL.
        if (!fallback && id23 == "WXXX")
            fallback = &frame;
    }
    return fallback;
}

std::string_view YearFrameId(const std::vector<Id3v2Frame>& frames)
{
    bool timestamp = false;
    for (const Id3v2Frame& frame : frames) {
        if (frame.id23 == "TYER")
            return "TYER";
        timestamp = timestamp || frame.id23 == "TDRC";
    }
    return timestamp ? "TDRC" : "";
}

std::string ShownFrameText(const Id3v2Frame& frame, int major, Id3v2LegacyDecoding* legacy)
{
    if (frame.id23 == "COMM" || frame.id23 == "WXXX") {
        Comment c;
        return DecodeDescribed(frame, major, c, legacy) ? c.text : std::string();
    }
    const auto values = FrameTextValues(frame, major, legacy);
    if (!values)
        return {};
    if (frame.id23 != "TCON")
        return JoinFrameValues(*values, frame.id23);
    // Each value is resolved on its own: "17\0Pop" is two genres.
    std::vector<std::string> genres = *values;
    for (std::string& v : genres)
        v = ResolveGenreText(v, major >= 4);
    return JoinFrameValues(genres, "TCON");
}

std::string FindFrameText(const std::vector<Id3v2Frame>& frames, std::string_view id23, int major,
                          Id3v2LegacyDecoding* legacy)
{
    const Id3v2Frame* frame = ShownFrame(frames, id23, major);
    return frame ? ShownFrameText(*frame, major, legacy) : std::string();
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "((" stands for a literal "(".
std::string UnescapeBrackets(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '(' && i + 1 < s.size() && s[i + 1] == '(')
            ++i;
    }
    return out;
}

// The genre a reference names: "RX" Remix, "CR" Cover, a number of the table its name, a
// number beyond it "" (a reference to nothing); nullopt when `inner` is no reference.
std::optional<std::string> ReferencedGenre(std::string_view inner)
{
    if (inner.empty() || inner.size() > 3)
        return std::nullopt;
    if (inner == "RX")
        return "Remix";
    if (inner == "CR")
        return "Cover";
    const std::size_t digit = inner.find_first_not_of(" +");
    if (digit == std::string_view::npos || !IsDigit(inner[digit]))
        return std::nullopt;
    const int n = ParseDecimal(inner);
    return std::string(n < kGenreCount ? GenreName(n) : "");
}

// Text without leading references: the text after its last "(" that opens a bracket,
// with "((" unescaped; a bracketed text of more than three characters is dropped with
// whatever stood before it.
std::string ResolveUnreferencedGenre(std::string_view text)
{
    std::size_t open = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '(')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '(')
            ++i;
        else
            open = i;
    }
    if (open == std::string_view::npos)
        return UnescapeBrackets(text);
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos)
        return UnescapeBrackets(text.substr(open + 1));
    const std::string_view inner = text.substr(open + 1, close - open - 1);
    if (inner.size() <= 3) {
        if (const std::optional<std::string> genre = ReferencedGenre(inner))
            return *genre;
    }
    return UnescapeBrackets(text.substr(close + 1));
}

}  // namespace

std::string ResolveGenreText(std::string_view text, bool bareNumberIsReference)
{
    if (bareNumberIsReference) {
        // v2.4 writes references without brackets: "17", and the keywords "RX" and "CR".
        if (!text.empty() && text.size() <= 3 && std::all_of(text.begin(), text.end(), IsDigit)) {
            const int n = ParseDecimal(text);
            if (n < kGenreCount)
                return GenreName(n);
        }
        if (text == "RX" || text == "CR")
            return *ReferencedGenre(text);
        // Other v2.4 text is taken as it stands, except where a v2.3 habit shows (a
        // leading reference such as "(17)", or "((").
        const bool v23Habit = text.size() >= 2 && text[0] == '(' &&
                              (text[1] == '(' || text.find(')') <= 4);
        if (!v23Habit)
            return std::string(text);
    }

    // Leading references, each naming a genre, then the refinement: "(4)Eurodisco" is
    // Disco refined as Eurodisco, "(31)(17)Hard Trance" Trance and Rock refined as Hard
    // Trance. The names and the refinement are shown one after the other; a refinement
    // that only repeats a name ("(17)Rock") is shown once.
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos + 1 < text.size() && text[pos] == '(' && text[pos + 1] != '(') {
        const std::size_t close = text.find(')', pos);
        if (close == std::string_view::npos)
            break;
        const std::optional<std::string> genre = ReferencedGenre(text.substr(pos + 1, close - pos - 1));
        if (!genre)
            break;
        if (!genre->empty() && std::find(parts.begin(), parts.end(), *genre) == parts.end())
            parts.push_back(*genre);
        pos = close + 1;
    }
    if (pos == 0)
        return ResolveUnreferencedGenre(text);
    const std::string refinement = UnescapeBrackets(text.substr(pos));
    if (!refinement.empty() && std::find(parts.begin(), parts.end(), refinement) == parts.end())
        parts.push_back(refinement);
    std::string shown;
    for (const std::string& part : parts)
        shown += (shown.empty() ? "" : " ") + part;
    return shown;
}

std::optional<Id3v2Header> DetectId3v2(const InputFile& file)
{
    std::string first10;
    if (file.readAt(0, 10, first10) != 10)
        return std::nullopt;
    return ParseId3v2Header(first10);
}

bool ReadId3v2Bytes(std::string_view tag, TagRecord& record, CodePage page, LegacyReport* report)
{
    const std::optional<Id3v2Header> header = ParseId3v2Header(tag);
    if (!header)
        return false;
    if (report)
        *report = {};
    const std::vector<Id3v2Frame> frames = ParseId3v2Frames(*header, tag.substr(10), IsWanted);
    const int major = header->major;
    // Decodes the field's frame in `page`; `exact` says whether the field is the frame's
    // text as it stands, so that its stored bytes could be written back.
    auto field = [&](std::string TagRecord::* member, std::string_view id, bool exact) {
        Id3v2LegacyDecoding legacy{page};
        std::string text = FindFrameText(frames, id, major, &legacy);
        if (report && legacy.sawLegacy) {
            report->undecodable += legacy.undecodable;
            if (exact && legacy.bytes && HasHighByte(*legacy.bytes))
                report->fields.push_back({member, std::move(*legacy.bytes), text});
        }
        return text;
    };

    record.title = field(&TagRecord::title, "TIT2", true);
    record.artist = field(&TagRecord::artist, "TPE1", true);
    record.album = field(&TagRecord::album, "TALB", true);
    record.track = field(&TagRecord::track, "TRCK", true);
    // v2.4 replaced TYER by the timestamp TDRC, and v2.2's TYE sometimes holds a date:
    // either gives the year as its part before the first "-" or "T".
    const std::string_view yearId = YearFrameId(frames);
    const Id3v2Frame* yearFrame = yearId.empty() ? nullptr : ShownFrame(frames, yearId, major);
    if (yearFrame && yearFrame->id == "TYER")
        record.year = field(&TagRecord::year, "TYER", true);
    else if (!yearId.empty())
        record.year = YearOf(field(&TagRecord::year, yearId, false));
    // The genre is resolved from its text: its bytes do not read back as the field.
    record.genre = field(&TagRecord::genre, "TCON", false);
    record.comment = field(&TagRecord::comment, "COMM", true);
    record.originalArtist = field(&TagRecord::originalArtist, "TOPE", true);
    record.copyright = field(&TagRecord::copyright, "TCOP", true);
    record.composer = field(&TagRecord::composer, "TCOM", true);
    record.url = FindFrameText(frames, "WXXX", major);
    record.encodedBy = field(&TagRecord::encodedBy, "TENC", true);
    return true;
}

bool ReadId3v2TagBytes(const InputFile& file, std::string& tag)
{
    const std::optional<Id3v2Header> header = DetectId3v2(file);
    if (!header)
        return false;
    // A declared size beyond the end of the file is common enough: read what is there,
    // as far as the writer takes it for tag (never the audio or an ID3v1 block).
    const std::uint64_t length = std::min<std::uint64_t>(10ull + header->size + kId3v2LookBeyond, file.size());
    file.readAt(0, static_cast<std::size_t>(length), tag);
    std::string last;
    const bool hasV1 = file.size() >= 128 && file.readAt(file.size() - 128, 3, last) == 3 && last == "TAG";
    const std::uint64_t trusted =
        Id3v2TrustedLength(*header, std::string_view(tag).substr(10), file.size() - (hasV1 ? 128 : 0));
    tag.resize(static_cast<std::size_t>(std::min<std::uint64_t>(trusted, tag.size())));
    return true;
}

bool ReadId3v2(const InputFile& file, TagRecord& record, CodePage page, LegacyReport* report)
{
    std::string tag;
    return ReadId3v2TagBytes(file, tag) && ReadId3v2Bytes(tag, record, page, report);
}
