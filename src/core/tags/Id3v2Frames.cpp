#include "tags/Id3v2Frames.h"

#include "tags/MpegFrame.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Header flags.
constexpr unsigned kTagUnsync = 0x80;
constexpr unsigned kTagExtended = 0x40;  // v2.2: compression, which has no defined scheme
constexpr unsigned kTagFooter = 0x10;

// Frame format flags, v2.3.
constexpr unsigned k23Compressed = 0x80;
constexpr unsigned k23Encrypted = 0x40;
// Frame format flags, v2.4.
constexpr unsigned k24Grouped = 0x40;
constexpr unsigned k24Compressed = 0x08;
constexpr unsigned k24Encrypted = 0x04;
constexpr unsigned k24Unsync = 0x02;
constexpr unsigned k24DataLength = 0x01;

unsigned char At(std::string_view s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

std::uint32_t BigEndian(std::string_view s, std::size_t pos, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | At(s, pos + static_cast<std::size_t>(i));
    return v;
}

std::uint32_t Synchsafe(std::string_view s, std::size_t pos)
{
    return pos < s.size() ? DecodeSynchsafe(s.substr(pos)) : 0;
}

bool IsIdChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsFrameId(std::string_view s, std::size_t pos, std::size_t length)
{
    if (pos + length > s.size())
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!IsIdChar(At(s, pos + i)))
            return false;
    return true;
}

// The v2.2 frame names and their v2.3 equivalents, with the names iTunes gave its own
// v2.2 frames (compilation, sort orders, grouping, movement, podcast frames).
constexpr std::array<std::pair<std::string_view, std::string_view>, 76> kV22Names = {{
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"},
    {"MLL", "MLLT"}, {"PIC", "APIC"}, {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"},
    {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"},
    {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"},
    {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"},
    {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"},
    {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"},
    {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"},
    {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"},
    {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"},
    {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"},
    {"WPB", "WPUB"}, {"WXX", "WXXX"}, {"CRM", ""},
    {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSA", "TSOA"}, {"TSP", "TSOP"}, {"TS2", "TSO2"},
    {"TSC", "TSOC"}, {"GP1", "GRP1"}, {"MVN", "MVNM"}, {"MVI", "MVIN"}, {"PCS", "PCST"},
    {"TID", "TGID"}, {"TDS", "TDES"}, {"WFD", "WFED"},
}};

}  // namespace

std::string_view V23FrameName(std::string_view v22)
{
    for (const auto& [from, to] : kV22Names)
        if (from == v22)
            return to;
    return {};
}

namespace {

struct Walk {
    std::vector<Id3v2Frame> frames;
    bool clean = true;  // no impossible frame ID, no frame running past the end
    std::size_t end = 0;  // where the last frame with a valid ID ends
};

class FrameWalker {
public:
    // `storedFrom`: where `body` starts in the caller's body, when its bytes are the stored
    // ones (nullopt after tag-wide unsynchronisation was undone).
    FrameWalker(const Id3v2Header& header, Id3v2FrameFilter keep) : h_(header), keep_(keep) {}

    Walk Run(std::string_view body, std::optional<std::size_t> storedFrom = std::nullopt) const
    {
        Walk walk;
        const std::size_t headerLength = h_.major == 2 ? 6 : 10;
        std::size_t pos = 0;
        while (pos + headerLength <= body.size()) {
            if (body[pos] == 0)
                break;  // padding
            const std::uint64_t size = FrameSize(body, pos, headerLength);
            const std::size_t start = pos + headerLength;
            const std::uint64_t declaredEnd = start + size;
            const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(declaredEnd, body.size()));

            std::string id;
            std::string id23;
            if (!FrameNames(body, pos, id, id23)) {
                // Skip a frame we cannot name by its size; a size running past the tag
                // means we have lost the frame structure.
                walk.clean = false;
                if (declaredEnd > body.size() || size == 0)
                    break;
                pos = end;
                continue;
            }
            if (declaredEnd > body.size())
                walk.clean = false;
            pos = end;
            walk.end = end;
            if (size == 0 || (keep_ && !keep_(id23)))
                continue;

            Id3v2Frame frame;
            frame.id = std::move(id);
            frame.id23 = std::move(id23);
            if (h_.major >= 3) {
                frame.statusFlags = At(body, start - 2);
                frame.formatFlags = At(body, start - 1);
                if (storedFrom && declaredEnd <= body.size()) {
                    frame.storedAt = *storedFrom + (start - headerLength);
                    frame.storedSize = end - (start - headerLength);
                }
            }
            if (TakeData(body.substr(start, end - start), frame))
                walk.frames.push_back(std::move(frame));
        }
        return walk;
    }

private:
    // A position where a frame may follow: the end, padding, or a valid frame ID.
    bool Lands(std::string_view body, std::uint64_t pos) const
    {
        if (pos == body.size())
            return true;
        if (pos > body.size())
            return false;
        return body[pos] == 0 || IsFrameId(body, static_cast<std::size_t>(pos), 4);
    }

    std::uint64_t FrameSize(std::string_view body, std::size_t pos, std::size_t headerLength) const
    {
        if (h_.major == 2)
            return BigEndian(body, pos + 3, 3);
        const std::uint32_t plain = BigEndian(body, pos + 4, 4);
        if (h_.major == 3)
            return plain;
        // v2.4 sizes are synchsafe, but iTunes wrote plain ones. A size byte with its top
        // bit set cannot be synchsafe; otherwise take the reading after which the next
        // frame starts, preferring the synchsafe one when both or neither do.
        if (plain & 0x80808080u)
            return plain;
        const std::uint32_t synchsafe = Synchsafe(body, pos + 4);
        if (synchsafe == plain)
            return plain;
        const std::uint64_t start = pos + headerLength;
        if (!Lands(body, start + synchsafe) && Lands(body, start + plain))
            return plain;
        return synchsafe;
    }

    bool FrameNames(std::string_view body, std::size_t pos, std::string& id, std::string& id23) const
    {
        if (h_.major == 2) {
            if (!IsFrameId(body, pos, 3))
                return false;
            id.assign(body.substr(pos, 3));
            id23.assign(V23FrameName(id));
            return true;
        }
        if (IsFrameId(body, pos, 4)) {
            id.assign(body.substr(pos, 4));
            id23 = id;
            return true;
        }
        // iTunes put v2.2 names, padded with a NUL or a space, into v2.3 tags.
        const unsigned char last = At(body, pos + 3);
        if (!IsFrameId(body, pos, 3) || (last != 0 && last != ' '))
            return false;
        const std::string_view v23 = V23FrameName(body.substr(pos, 3));
        if (v23.empty())
            return false;
        id.assign(body.substr(pos, 3));
        id23.assign(v23);
        return true;
    }

    // Fills frame.data from the stored bytes; false drops a broken frame.
    bool TakeData(std::string_view stored, Id3v2Frame& frame) const
    {
        if (h_.major == 2) {
            frame.data.assign(stored);
            return true;
        }
        if (h_.major == 3) {
            frame.opaque = frame.formatFlags & (k23Compressed | k23Encrypted);
            frame.data.assign(stored);
            return true;
        }
        if (frame.formatFlags & (k24Compressed | k24Encrypted)) {
            frame.opaque = true;
            frame.data.assign(stored);
            return true;
        }
        // Frame-level unsynchronisation covers everything after the frame header; the
        // header flag means "every frame", and either one means undo it once.
        std::string data = ((frame.formatFlags & k24Unsync) || (h_.flags & kTagUnsync))
                               ? UndoUnsync(stored)
                               : std::string(stored);
        if (frame.formatFlags & k24DataLength) {
            // The four synchsafe bytes follow the grouping byte when there is one.
            const std::size_t at = (frame.formatFlags & k24Grouped) ? 1 : 0;
            if (data.size() < at + 4)
                return false;
            data.erase(at, 4);
        }
        frame.data = std::move(data);
        return true;
    }

    const Id3v2Header& h_;
    Id3v2FrameFilter keep_;
};

// Where the first frame starts, or nullopt when the extended header does not fit.
std::optional<std::size_t> SkipExtendedHeader(const Id3v2Header& h, std::string_view body)
{
    if (!(h.flags & kTagExtended))
        return 0;
    // Some writers set the flag without writing the header: a frame ID right away means
    // there is none.
    if (IsFrameId(body, 0, 4) || body.size() < 4)
        return 0;
    std::uint64_t length = 0;
    if (h.major == 3)
        length = 4ull + BigEndian(body, 0, 4);  // the size field excludes itself
    else
        length = Synchsafe(body, 0);  // v2.4: includes itself
    if (length < 6 || length > body.size())
        return std::nullopt;
    return static_cast<std::size_t>(length);
}

}  // namespace

std::optional<Id3v2Header> ParseId3v2Header(std::string_view first10)
{
    if (first10.size() < 10 || first10.substr(0, 3) != "ID3")
        return std::nullopt;
    Id3v2Header h;
    h.major = At(first10, 3);
    h.revision = At(first10, 4);
    h.flags = At(first10, 5);
    if (h.major < 2 || h.major > 4 || h.revision == 0xFF || h.flags == 0xFF)
        return std::nullopt;
    for (std::size_t i = 6; i < 10; ++i)
        if (At(first10, i) >= 0x80)
            return std::nullopt;
    h.size = Synchsafe(first10, 6);
    return h;
}

std::uint64_t Id3v2TagLength(const Id3v2Header& header)
{
    const bool footer = header.major == 4 && (header.flags & kTagFooter);
    return 10ull + header.size + (footer ? 10 : 0);
}

namespace {

// The offset in the stored bytes `raw` of the byte that undoing unsynchronisation put at
// `restored`.
std::size_t RawOffset(std::string_view raw, std::size_t restored)
{
    std::size_t i = 0;
    for (std::size_t n = 0; i < raw.size() && n < restored; ++n)
        i += (static_cast<unsigned char>(raw[i]) == 0xFF && i + 1 < raw.size() && raw[i + 1] == 0) ? 2 : 1;
    return i;
}

// The frames and where they end in `body` (stored bytes, counted from the first byte
// after the header).
Walk WalkTag(const Id3v2Header& header, std::string_view body, Id3v2FrameFilter keep)
{
    if (body.size() > header.size)
        body = body.substr(0, header.size);
    if (header.major == 2 && (header.flags & kTagExtended))
        return {};  // v2.2 compression was never defined; such a tag cannot be read

    const FrameWalker walker(header, keep);
    if (header.major <= 3 && (header.flags & kTagUnsync)) {
        // Tag-wide unsynchronisation is undone before the walk, since frame sizes count
        // the restored bytes. Some writers set the flag without unsynchronising: when
        // the restored body does not walk cleanly and the raw one does, take the raw one.
        const std::string restored = UndoUnsync(body);
        std::string_view view = restored;
        if (const auto skip = SkipExtendedHeader(header, view)) {
            Walk walk = walker.Run(view.substr(*skip));
            if (!walk.clean) {
                if (const auto rawSkip = SkipExtendedHeader(header, body)) {
                    Walk raw = walker.Run(body.substr(*rawSkip), *rawSkip);
                    if (raw.clean) {
                        raw.end += *rawSkip;
                        return raw;
                    }
                }
            }
            walk.end = RawOffset(body, walk.end + *skip);
            return walk;
        }
        return {};
    }
    const auto skip = SkipExtendedHeader(header, body);
    if (!skip)
        return {};
    Walk walk = walker.Run(body.substr(*skip), *skip);
    walk.end += *skip;
    return walk;
}

}  // namespace

std::vector<Id3v2Frame> ParseId3v2Frames(const Id3v2Header& header, std::string_view body,
                                         Id3v2FrameFilter keep)
{
    return WalkTag(header, body, keep).frames;
}

std::size_t Id3v2FramesEnd(const Id3v2Header& header, std::string_view body)
{
    // Only the positions matter: a filter that keeps nothing copies no data.
    return WalkTag(header, body, [](std::string_view) { return false; }).end;
}

std::uint64_t Id3v2TrustedLength(const Id3v2Header& header, std::string_view body, std::uint64_t audioEnd)
{
    const std::uint64_t declared = Id3v2TagLength(header);
    const std::size_t framesEnd = Id3v2FramesEnd(header, body);
    const std::size_t declaredBody = static_cast<std::size_t>(std::min<std::uint64_t>(header.size, body.size()));
    const bool overAudio = FindMpegAudio(body, framesEnd, declaredBody) != std::string_view::npos;
    if (declared <= audioEnd && !overAudio)
        return declared;
    // The tag ends after its last frame and the zero bytes of padding that follow, before
    // the audio and never beyond audioEnd.
    const std::size_t limit = static_cast<std::size_t>(
        std::min<std::uint64_t>(declaredBody, audioEnd - std::min<std::uint64_t>(audioEnd, 10)));
    std::size_t end = std::min(framesEnd, limit);
    while (end < limit && body[end] == '\0')
        ++end;
    return 10 + end;
}

std::uint32_t DecodeSynchsafe(std::string_view four)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < four.size(); ++i)
        v = (v << 7) | (static_cast<unsigned char>(four[i]) & 0x7F);
    return v;
}

// Unsynchronisation put a 00 after every FF; taking those zeros out restores the data.
std::string UndoUnsync(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        if (static_cast<unsigned char>(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

std::size_t FindTerminator(std::string_view s, std::size_t from, std::size_t width)
{
    if (width == 1)
        return s.find('\0', from);
    for (std::size_t i = from; i + 1 < s.size(); i += 2)
        if (s[i] == 0 && s[i + 1] == 0)
            return i;
    return std::string_view::npos;
}
