#include "tags/LegacyConvert.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/InputFile.h"
#include "platform/WriteFailure.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"

namespace {

bool HasHighByte(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Strings separated by NUL, each decoded in `page` and stored as UTF-16 with its own BOM,
// separated by the two-byte terminator.
std::string Utf16Strings(std::string_view bytes, CodePage page)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos && start == bytes.size() && start > 0)
            break;  // a trailing terminator ends the last string
        out += EncodeUtf16WithBom(DecodeLegacy(bytes.substr(start, end - start), page));
        if (end == std::string_view::npos)
            break;
        out.append(2, '\0');
        start = end + 1;
    }
    return out;
}

bool IsTextFrame(std::string_view id)
{
    return id.size() == 4 && id[0] == 'T';
}

bool HoldsLegacyText(std::string_view id, std::string_view content)
{
    if (content.empty() || content[0] != '\0')
        return false;
    if (IsTextFrame(id))
        return HasHighByte(content);
    // COMM and USLT: encoding, language, then description and text.
    return (id == "COMM" || id == "USLT") && content.size() > 4 && HasHighByte(content.substr(4));
}

// A group byte would lead the data; such frames stay as they are, as do compressed and
// encrypted ones.
bool HoldsConvertibleText(const Id3v2Frame& frame, int major)
{
    const unsigned grouped = major == 4 ? 0x40 : 0x20;
    return !frame.opaque && !(frame.formatFlags & grouped) && HoldsLegacyText(frame.id23, frame.data);
}

}  // namespace

bool ConvertLegacyFrame(Id3v2Frame& frame, CodePage page, int major)
{
    if (!HoldsConvertibleText(frame, major))
        return false;
    const std::string_view data = frame.data;
    std::string converted("\x01", 1);
    if (IsTextFrame(frame.id23)) {
        converted += Utf16Strings(data.substr(1), page);
    } else {
        converted += data.substr(1, 3);
        std::string_view rest = data.substr(4);
        const std::size_t end = rest.find('\0');
        converted += EncodeUtf16WithBom(DecodeLegacy(rest.substr(0, end), page));
        converted.append(2, '\0');
        if (end != std::string_view::npos) {
            rest = rest.substr(end + 1);
            converted += EncodeUtf16WithBom(DecodeLegacy(rest.substr(0, rest.find('\0')), page));
        }
    }
    frame.data = std::move(converted);
    return true;
}

ConvertOutcome ConvertLegacyTextToUnicode(const std::string& path, CodePage page, const FileOps& ops)
{
    {
        InputFile file;
        if (!file.open(path)) {
            NoteWriteErrno(errno);
            return ConvertOutcome::Failed;
        }
        std::string tag;
        if (!ReadId3v2TagBytes(file, tag))
            return ConvertOutcome::Unchanged;
        const std::optional<Id3v2Header> header = ParseId3v2Header(tag);
        const std::vector<Id3v2Frame> frames = ParseId3v2Frames(*header, std::string_view(tag).substr(10));
        const bool legacy = std::any_of(frames.begin(), frames.end(), [&](const Id3v2Frame& f) {
            return HoldsConvertibleText(f, header->major);
        });
        if (!legacy)
            return ConvertOutcome::Unchanged;
    }
    // No field is typed: every frame that holds legacy text is converted, the rest stay.
    const bool written = WriteId3v2Tag(path, TagRecord{}, TagFieldSet{},
                                       [page](Id3v2Frame& frame, int major) {
                                           return ConvertLegacyFrame(frame, page, major);
                                       },
                                       ops);
    return written ? ConvertOutcome::Converted : ConvertOutcome::Failed;
}
