#include "tags/Id3v22Upgrade.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/Id3v2Reader.h"
#include "text/CodePage.h"

namespace {

// v2.2 PIC names its image format in three letters where APIC holds a MIME type.
std::string MimeOfImageFormat(std::string_view format)
{
    std::string lower;
    for (char c : format)
        if (c != '\0' && c != ' ')
            lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (lower == "-->")
        return lower;  // the picture is a link, the same marker in both versions
    if (lower == "jpg")
        return "image/jpeg";
    return "image/" + lower;
}

std::optional<Id3v2Frame> Upgrade(const Id3v2Frame& frame)
{
    const std::string_view id = frame.id23;
    if (id.size() != 4)
        return std::nullopt;  // no v2.3 name (CRM, unknown frames): v2.3 cannot store it
    Id3v2Frame out;
    out.id = std::string(id);
    out.id23 = out.id;
    if (frame.id == "PIC") {
        // PIC: encoding, 3-letter format, picture type, description, data.
        if (frame.data.size() < 5)
            return std::nullopt;
        out.data.push_back(frame.data[0]);
        out.data += MimeOfImageFormat(std::string_view(frame.data).substr(1, 3));
        out.data.push_back('\0');
        out.data.append(frame.data, 4);
        return out;
    }
    if (frame.id == "LNK") {
        // LNK names the linked frame in three letters, LINK in four.
        const std::string_view linked = V23FrameName(std::string_view(frame.data).substr(0, 3));
        if (frame.data.size() < 3 || linked.empty())
            return std::nullopt;
        out.data = std::string(linked) + frame.data.substr(3);
        return out;
    }
    if (frame.id == "TYE") {
        // The reader shows a v2.2 year up to its first "-" or "T"; TYER would show all.
        const std::string shown = ShownFrameText(frame, 2);
        const std::string year = shown.substr(0, shown.find_first_of("-T"));
        if (year != shown) {
            const bool ascii = std::all_of(year.begin(), year.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            out.data = ascii ? '\0' + year : '\1' + EncodeUtf16WithBom(year);
            return out;
        }
    }
    // Every other v2.2 frame reads the same under its v2.3 name (RVA as RVAD included).
    out.data = frame.data;
    return out;
}

}  // namespace

std::vector<Id3v2Frame> UpgradeV22Frames(const std::vector<Id3v2Frame>& frames)
{
    std::vector<Id3v2Frame> out;
    out.reserve(frames.size());
    for (const Id3v2Frame& frame : frames)
        if (std::optional<Id3v2Frame> upgraded = Upgrade(frame); upgraded && !upgraded->data.empty())
            out.push_back(std::move(*upgraded));
    return out;
}
