#pragma once
// Reading the ID3v2 tag at the start of an MP3 file into the twelve texts of a TagRecord.
#include "tags/Id3v2Frames.h"
#include "tags/TagRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class InputFile;

// The header when the file begins with a valid ID3v2 header.
std::optional<Id3v2Header> DetectId3v2(const InputFile& file);

// Reads the tag (as much of it as the file holds) and sets all twelve fields; false
// (record untouched) when there is no valid header. A tag without any of the frames read
// is still a tag: the fields come out empty.
bool ReadId3v2(const InputFile& file, TagRecord& record);

// The same on the tag's bytes from its header on; the bytes may stop short of the
// declared size.
bool ReadId3v2Bytes(std::string_view tag, TagRecord& record);

// The text of the first frame named `id23` (a v2.3 name; v2.2 frames match by their
// equivalent) that can be decoded, as UTF-8. Text frames: in v2.4 several values are
// joined with ", ", earlier versions give the first value. COMM: the first comment with an
// empty description, else the first comment. WXXX: the address. Empty when none.
std::string FindFrameText(const std::vector<Id3v2Frame>& frames, std::string_view id23, int major);

// The genre text with a genre reference replaced by its name: "(17)" and "(17)Rock" give
// "Rock", "(RX)" "Remix", "(CR)" "Cover"; other texts in brackets are dropped with the
// brackets, a reference beyond 125 gives "", "((" stands for a literal "(", and text
// without brackets stays. With bareNumberIsReference (v2.4), "17" gives "Rock" too.
std::string ResolveGenreText(std::string_view text, bool bareNumberIsReference = false);
