#include "tags/Id3v2FrameWrite.h"

#include <algorithm>

#include "tags/GenreTable.h"
#include "text/CodePage.h"
#include "text/Utf8.h"

namespace {

// Header flag: every frame of a v2.4 tag is unsynchronised.
constexpr unsigned kTagUnsync = 0x80;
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

}  // namespace

std::array<std::uint8_t, 4> EncodeSynchsafe(std::uint32_t n)
{
    return {static_cast<std::uint8_t>((n >> 21) & 0x7F), static_cast<std::uint8_t>((n >> 14) & 0x7F),
            static_cast<std::uint8_t>((n >> 7) & 0x7F), static_cast<std::uint8_t>(n & 0x7F)};
}

void AppendId3v2Frame(std::string& out, std::string_view id, unsigned status, unsigned format,
                 std::string_view data)
{
    out.append(id);
    AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.push_back(static_cast<char>(status));
    out.push_back(static_cast<char>(format));
    out.append(data);
}

void AppendStoredId3v2Frame(std::string& out, int major, unsigned headerFlags, const Id3v2Frame& frame)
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

std::string NewId3v2Frames(const TagRecord& record, const std::vector<LegacyField>* originals)
{
    auto stored = [&](std::string TagRecord::* field) {
        return UnchangedLegacyBytes(originals, field, record.*field);
    };
    std::string frames;
    AppendId3v2Frame(frames, "TRCK", 0, 0, TextBody(record.track, stored(&TagRecord::track)));
    // File-alter preservation: the encoder's name no longer holds once the audio changes.
    AppendId3v2Frame(frames, "TENC", kV3FileAlter, 0, TextBody(record.encodedBy, stored(&TagRecord::encodedBy)));
    AppendId3v2Frame(frames, "WXXX", 0, 0, UrlBody(record.url));
    AppendId3v2Frame(frames, "TCOP", 0, 0, TextBody(record.copyright, stored(&TagRecord::copyright)));
    AppendId3v2Frame(frames, "TOPE", 0, 0, TextBody(record.originalArtist, stored(&TagRecord::originalArtist)));
    AppendId3v2Frame(frames, "TCOM", 0, 0, TextBody(record.composer, stored(&TagRecord::composer)));
    AppendId3v2Frame(frames, "COMM", 0, 0, CommentBody(record.comment, stored(&TagRecord::comment)));
    AppendId3v2Frame(frames, "TCON", 0, 0, TextBody(record.genre));
    AppendId3v2Frame(frames, "TYER", 0, 0, TextBody(record.year, stored(&TagRecord::year)));
    AppendId3v2Frame(frames, "TALB", 0, 0, TextBody(record.album, stored(&TagRecord::album)));
    AppendId3v2Frame(frames, "TPE1", 0, 0, TextBody(record.artist, stored(&TagRecord::artist)));
    AppendId3v2Frame(frames, "TIT2", 0, 0, TextBody(record.title, stored(&TagRecord::title)));
    return frames;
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
