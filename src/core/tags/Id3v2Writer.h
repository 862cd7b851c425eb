#pragma once
// Writing and removing the ID3v2 tag at the start of an MP3 file. A write always produces
// an ID3v2.3 tag: the twelve frames of a TagRecord, then the frames of the old tag that
// those twelve do not replace, then padding. Both operations move the audio, so they
// write a new file beside the old one and rename it over (AtomicReplacement).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "tags/Id3v2Frames.h"
#include "tags/LegacyText.h"
#include "tags/TagRecord.h"

// n (below 2^28) as four bytes of seven bits each, most significant first.
std::array<std::uint8_t, 4> EncodeSynchsafe(std::uint32_t n);

// The tag for `record`: header (v2.3, no flags), the frames TRCK TENC WXXX TCOP TOPE TCOM
// COMM TCON TYER TALB TPE1 TIT2 in that order (each present even when its text is empty),
// the `carried` frames (v2.3 form, as CarriedFrames gives them), then 877 zero bytes.
// An ASCII text is stored under encoding byte 0, any other text as UTF-16 with a BOM; a
// WXXX address is always stored as its bytes. A field found in `originals` with the text
// it was read as is stored as its bytes under encoding byte 0 again. nullopt when the tag
// would not fit the 2^28 - 1 bytes its size field can count.
std::optional<std::string> BuildId3v2Tag(const TagRecord& record,
                                         const std::vector<Id3v2Frame>& carried = {},
                                         const std::vector<LegacyField>* originals = nullptr);

// The TCON text for a genre as the editor shows it: a name of the genre list as its
// number and name ("(17)Rock"), any other text with every "(" doubled, since the reader
// takes a "(" as the start of a genre reference and "((" as a literal "(" (so
// "Rock (Live)" goes out as "Rock ((Live)" and reads back as typed).
std::string Id3v2GenreText(std::string_view shown);

// The frames of an old tag that a rewrite keeps, converted to v2.3 form (`id` a v2.3
// frame ID, flags in v2.3 bit positions, data ready to store): every frame but the one of
// each of the twelve IDs that the editor edits (the one the reader shows; for COMM and
// WXXX only one without a description) and the year's TDRC (the year is written as TYER;
// with `record` still holding TDRC's year, its date and time go on as TDAT and TIME).
// Converted: v2.2 names (PIC to APIC with a MIME type, RVA to RVAD, iTunes' own frames),
// v2.4 flags and sizes (embedded frames of CHAP and CTOC included), UTF-8 and UTF-16BE
// text to UTF-16 with BOM, TDOR to TORY. Left out: frames without data, v2.2 frames that
// have no v2.3 name, v2.4 compressed frames without their size, and a described frame
// (COMM, USLT, WXXX, TXXX) that TagLib and mutagen would take for one already written.
std::vector<Id3v2Frame> CarriedFrames(const Id3v2Header& header,
                                      const std::vector<Id3v2Frame>& frames,
                                      const TagRecord* record = nullptr);

// Replaces the file's ID3v2 tag (or adds one) with BuildId3v2Tag of `record` plus the old
// tag's carried frames; a v2.4 footer goes with the old tag. A field that holds what the
// reader shows for a frame of several values writes those values back (ID3v2.3 form). The
// bytes behind the old tag are kept as they are; an old tag whose size field runs past
// the file's end or over the audio ends where its frames and padding end. A file whose
// tag follows leading junk (no tag at its start, one before the audio) is refused, as it
// would end up with two tags. On failure the file is unchanged.
bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const FileOps& ops = SystemFileOps());
bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const std::vector<LegacyField>* originals, const FileOps& ops = SystemFileOps());
// The same, with each carried frame (v2.3 form) passed through `edit` before it is stored.
using CarriedFrameEdit = std::function<void(Id3v2Frame&)>;
bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const std::vector<LegacyField>* originals, const CarriedFrameEdit& edit,
                   const FileOps& ops = SystemFileOps());

// Cuts the ID3v2 tags (with their footers) off the start of the file: every tag that
// follows the one before it, and the zero bytes behind a tag's declared size. A file
// without one is left alone and counts as success; a container file (TagSurroundings.h)
// is refused. On failure the file is unchanged.
bool RemoveId3v2Tag(const std::string& path, const FileOps& ops = SystemFileOps());
