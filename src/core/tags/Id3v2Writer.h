#pragma once
// Writing and removing the ID3v2 tag at the start of an MP3 file. A write always produces
// an ID3v2.3 tag: the twelve frames of a TagRecord, then the frames of the old tag that
// those twelve do not replace, then padding. Both operations move the audio, so they
// write a new file beside the old one and rename it over (AtomicReplacement).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

// The frames of an old tag that a rewrite keeps, converted to v2.3 form (`id` a v2.3
// frame ID, flags in v2.3 bit positions, data ready to store). Dropped: the frame of each
// of the twelve IDs that the reader shows (the first; for COMM the first with an empty
// description, else the first), every TDRC (the year is written as TYER), and the v2.2
// frames that have no v2.3 form. A v2.2 PIC becomes an APIC.
std::vector<Id3v2Frame> CarriedFrames(const Id3v2Header& header,
                                      const std::vector<Id3v2Frame>& frames);

// Replaces the file's ID3v2 tag (or adds one) with BuildId3v2Tag of `record` plus the old
// tag's carried frames; a v2.4 footer goes with the old tag. The bytes behind the old
// tag are kept as they are. On failure the file is unchanged.
bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const FileOps& ops = SystemFileOps());
bool WriteId3v2Tag(const std::string& path, const TagRecord& record,
                   const std::vector<LegacyField>* originals, const FileOps& ops = SystemFileOps());

// Cuts the ID3v2 tag (and its footer) off the start of the file. A file without one is
// left alone and counts as success. On failure the file is unchanged.
bool RemoveId3v2Tag(const std::string& path, const FileOps& ops = SystemFileOps());
