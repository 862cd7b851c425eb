#include "tags/Id3v1Writer.h"

#include <algorithm>
#include <cerrno>

#include "platform/RegularFile.h"
#include "tags/TagSurroundings.h"
#include "text/CodePage.h"
#include "text/Numbers.h"
#include "text/Utf8.h"

namespace {

constexpr std::size_t kBlockSize = 128;
constexpr unsigned char kNoGenre = 255;

// Block offsets.
constexpr std::size_t kTitle = 3, kArtist = 33, kAlbum = 63, kYear = 93, kComment = 97;
constexpr std::size_t kTrackMarker = 125, kTrack = 126, kGenre = 127;

struct SlotWriter {
    std::string& block;
    const TagRecord& record;
    const LegacyWrite& legacy;

    // A field still holding the text its stored bytes were read as gets those bytes back,
    // whatever code page they are in: its whole slot when that fits, else its text up to
    // the terminator when that does (a comment slot shortened by a track number); any
    // other text is encoded anew.
    void Put(std::string TagRecord::* field, std::size_t offset, std::size_t slotSize)
    {
        const std::string& text = record.*field;
        std::string_view stored;
        if (const std::string* bytes = UnchangedLegacyBytes(legacy.originals, field, text)) {
            stored = *bytes;
            if (stored.size() > slotSize)
                stored = stored.substr(0, stored.find('\0'));
        }
        const std::string bytes = !stored.empty() && stored.size() <= slotSize
                                      ? std::string(stored)
                                      : EncodeLegacy(CutLegacy(text, slotSize, legacy.page), legacy.page);
        block.replace(offset, bytes.size(), bytes);
    }
};

unsigned char TrackByte(const std::string& track)
{
    const std::int32_t n = ParseDecimal(track);
    // The byte holds 1..255; a bigger number would come out as an unrelated track.
    return n >= 1 && n <= 255 ? static_cast<unsigned char>(n) : 0;
}

unsigned char GenreByte(const std::string& genre)
{
    if (genre.empty() || genre.size() > 3)
        return kNoGenre;
    for (char c : genre)
        if (c < '0' || c > '9')
            return kNoGenre;
    const std::int32_t n = ParseDecimal(genre);
    return n <= 255 ? static_cast<unsigned char>(n) : kNoGenre;
}

struct OpenTarget {
    std::uint64_t size = 0;
    std::string lastBlock;  // the old ID3v1 block, empty when the file has none
};

// Looks for an ID3v1 block at the end of the file opened for an edit (OpenRegularForEdit).
bool Inspect(const UniqueFd& fd, OpenTarget& target)
{
    if (fd.get() < 0)
        return false;
    if (target.size < kBlockSize)
        return true;
    std::string last;
    if (!ReadAt(fd.get(), target.size - kBlockSize, kBlockSize, last)) {
        NoteWriteErrno(errno);
        return false;
    }
    if (last.size() != kBlockSize) {
        NoteWriteFailure(WriteFailure::Changed);
        return false;
    }
    if (last.compare(0, 3, "TAG") == 0)
        target.lastBlock = std::move(last);
    return true;
}

}  // namespace

std::string CutLegacy(std::string_view utf8, std::size_t maxBytes, CodePage page)
{
    if (EncodeLegacy(utf8, page).size() <= maxBytes)
        return std::string(utf8);
    // Every character takes at least one byte, so at most maxBytes + 1 starts are tried.
    // The encoding is chosen per start: a start without the one character Latin-1
    // cannot hold may fit as Latin-1 where the whole text needed GBK.
    std::size_t fits = 0;
    for (std::size_t end = 0; end < utf8.size();) {
        end += CharLength(utf8, end);
        if (EncodeLegacy(utf8.substr(0, end), page).size() > maxBytes)
            break;
        fits = end;
    }
    return std::string(utf8.substr(0, fits));
}

std::string BuildId3v1Block(const TagRecord& record, const LegacyWrite& legacy)
{
    const bool hasBase = legacy.base.size() == kBlockSize && legacy.base.starts_with("TAG");
    const auto kept = [&](TagField field) {
        return hasBase && !legacy.changed[static_cast<std::size_t>(field)];
    };
    std::string block(kBlockSize, '\0');
    block.replace(0, 3, "TAG");
    SlotWriter slots{block, record, legacy};
    const auto put = [&](TagField field, std::size_t offset, std::size_t size) {
        if (kept(field))
            block.replace(offset, size, legacy.base.substr(offset, size));
        else
            slots.Put(kTagFieldMembers[static_cast<std::size_t>(field)], offset, size);
    };
    put(TagField::Title, kTitle, 30);
    put(TagField::Artist, kArtist, 30);
    put(TagField::Album, kAlbum, 30);
    put(TagField::Year, kYear, 4);

    // The base's comment slot: 28 bytes when byte 125 is zero (ID3v1.1, 126 the track), else 30.
    const bool baseHasTrackByte = hasBase && legacy.base[kTrackMarker] == '\0';
    unsigned char track = TrackByte(record.track);
    if (kept(TagField::Track))
        track = baseHasTrackByte ? static_cast<unsigned char>(legacy.base[kTrack]) : 0;
    const std::size_t commentSize = track != 0 ? 28 : 30;
    if (kept(TagField::Comment)) {
        // The stored comment goes back as it is when it fits the slot the track leaves
        // it; one longer than 28 bytes that gives way to a new track is cut anew, never
        // in the middle of a character.
        const std::string_view stored = legacy.base.substr(kComment, baseHasTrackByte ? 28 : 30);
        const std::size_t used = std::min(stored.find('\0'), stored.size());
        if (used <= commentSize)
            block.replace(kComment, std::min(stored.size(), commentSize), stored.substr(0, commentSize));
        else
            slots.Put(&TagRecord::comment, kComment, commentSize);
    } else {
        slots.Put(&TagRecord::comment, kComment, commentSize);
    }
    if (track != 0) {
        // ID3v1.1: a zero at 125 tells readers that 126 is a track number, so the comment
        // gives up its last two bytes rather than having one overwritten by the track.
        block[kTrackMarker] = '\0';
        block[kTrack] = static_cast<char>(track);
    }
    block[kGenre] = kept(TagField::Genre) ? legacy.base[kGenre]
                                          : static_cast<char>(GenreByte(record.genre));
    return block;
}

bool WriteId3v1Tag(const std::string& path, const TagRecord& record, const FileOps& ops)
{
    return WriteId3v1Tag(path, record, LegacyWrite{}, ops);
}

bool WriteId3v1Tag(const std::string& path, const TagRecord& record, const LegacyWrite& legacy,
                   const FileOps& ops)
{
    const std::string block = BuildId3v1Block(record, legacy);
    // Opened for writing though only read: a file the user may not write is refused
    // rather than replaced.
    OpenTarget target;
    const UniqueFd fd(OpenRegularForEdit(path, target.size));
    if (!Inspect(fd, target))
        return false;
    // A container keeps its tags in its own chunks: a block at its end is none of ours.
    if (FileContainerFormat(fd.get(), target.size)) {
        NoteWriteFailure(WriteFailure::NotMp3);
        return false;
    }
    // The block goes into a copy of the file that then takes its place, as an ID3v2 write
    // does. Written in place, it would change every hard link of the file at once, and a
    // power cut could leave it half old, half new; the copy is refused for the same files
    // as an ID3v2 write (other hard links, an owner, group or attribute it cannot keep).
    const std::uint64_t keep = target.lastBlock.empty() ? target.size : target.size - kBlockSize;
    AtomicReplacement out(path, ops);
    return out.CopyRange(fd.get(), 0, keep) && out.Write(block) && out.Commit();
}

bool RemoveId3v1Tag(const std::string& path, const FileOps& ops)
{
    return RemoveId3v1Tag(path, WithLyrics3::No, ops);
}

bool RemoveId3v1Tag(const std::string& path, WithLyrics3 lyrics3, const FileOps& ops)
{
    OpenTarget target;
    const UniqueFd fd(OpenRegularForEdit(path, target.size));
    if (!Inspect(fd, target))
        return false;
    if (FileContainerFormat(fd.get(), target.size)) {
        NoteWriteFailure(WriteFailure::NotMp3);
        return false;
    }
    if (target.lastBlock.empty())
        return true;
    // A Lyrics3 block is found through the ID3v1 block behind it: left without one, it
    // would stay as junk in front of whatever tag readers look for at the end (APEv2).
    const std::uint64_t lyrics = Lyrics3BlockSize(fd.get(), target.size - kBlockSize);
    if (lyrics != 0 && lyrics3 == WithLyrics3::No)
        return false;
    // Cut off in a copy that takes the file's place, as a write is: a truncation in place
    // would change every hard link of the file at once.
    const std::uint64_t newSize = target.size - kBlockSize - lyrics;
    AtomicReplacement out(path, ops);
    return out.CopyRange(fd.get(), 0, newSize) && out.Commit();
}
