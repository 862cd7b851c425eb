#pragma once
// The frames of an ID3v2 tag as they are stored: new frames built from a record's fields
// (their text encodings), and an edited frame put back into the stored form of its tag's
// version. Building the tag around them (header, padding, size) is Id3v2Writer's job.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/Id3v2Frames.h"
#include "tags/LegacyText.h"
#include "tags/TagRecord.h"

// n (below 2^28) as four bytes of seven bits each, most significant first.
std::array<std::uint8_t, 4> EncodeSynchsafe(std::uint32_t n);

// Appends a frame in v2.3 form: ID, plain big-endian size, the two flag bytes, the data.
void AppendId3v2Frame(std::string& out, std::string_view id, unsigned status, unsigned format,
                      std::string_view data);

// Appends a frame as it is stored in a tag of version `major` (3 or 4), the parser's work
// undone: in v2.4 the data-length indicator goes back after the grouping byte and the
// frame is unsynchronised when its flag or the tag's (`headerFlags`) says so; the size is
// synchsafe there. A three-letter ID that iTunes put into a v2.3 tag is padded as it was
// read. A frame cut to nothing is left out.
void AppendStoredId3v2Frame(std::string& out, int major, unsigned headerFlags, const Id3v2Frame& frame);

// The frames of a new v2.3 tag for `record`: TRCK TENC WXXX TCOP TOPE TCOM COMM TCON TYER
// TALB TPE1 TIT2 in that order (each present even when its text is empty). An ASCII text
// is stored under encoding byte 0, any other text as UTF-16 with a BOM; a WXXX address is
// always stored as its bytes. A field found in `originals` with the text it was read as is
// stored as its bytes under encoding byte 0 again.
std::string NewId3v2Frames(const TagRecord& record, const std::vector<LegacyField>* originals = nullptr);

// The TCON text for a genre as the editor shows it: a name of the genre list as its
// number and name ("(17)Rock"), any other text with every "(" doubled, since the reader
// takes a "(" as the start of a genre reference and "((" as a literal "(" (so
// "Rock (Live)" goes out as "Rock ((Live)" and reads back as typed).
std::string Id3v2GenreText(std::string_view shown);

// A WXXX address as it is stored: Latin-1 where Latin-1 holds it, else its ASCII bytes
// with every other byte of its UTF-8 percent-encoded, as a browser writes an address.
std::string Id3v2UrlBytes(std::string_view url);
