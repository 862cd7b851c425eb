#pragma once
// Putting the fields a user changed into the frames of an existing ID3v2.3 or ID3v2.4 tag.
// Only the frames of those fields change; every other frame stays as it was read.
#include <string>
#include <string_view>
#include <vector>

#include "tags/Id3v2Frames.h"
#include "tags/TagRecord.h"

// The frame ID that holds `field` in a tag of version `major` (3 or 4): TIT2 TPE1 TALB
// TRCK TCON COMM TCOM TOPE TCOP WXXX TENC, and for the year TYER (v2.3) or TDRC (v2.4),
// or TYER when the tag already has one.
std::string_view FieldFrameId(TagField field, int major, const std::vector<Id3v2Frame>& frames);

// Edits `frames` (of a v2.3 or v2.4 tag) so that each field in `changed` reads as its text
// in `record`. The frame the reader shows for the field is rewritten in place (its
// storedSize set to 0): flags, grouping byte, the comment's language and description, a
// URL's description and the text encoding stay when the new text fits that encoding (0
// holds ASCII; v2.3 gets UTF-16 with BOM for what its frame cannot hold); of several
// values, those the new text still shows stay as values. Other frames the peers would
// take for the same field (a second TIT2, a second undescribed COMM of that language) are
// removed. An empty text removes the field's frames; a field without a frame gets a new
// one at the end (a comment with an empty description and the language "CHS"). A genre
// comes in the form Id3v2GenreText gives; a v2.4 tag stores a genre of the table as its
// bare number. A year written into a v2.4 timestamp keeps the date and time after it.
void EditId3v2Fields(std::vector<Id3v2Frame>& frames, int major, const TagRecord& record,
                     const TagFieldSet& changed);

// The values the user means when a frame that held `values` (as shown, empty ones left
// out) now shows `text`: the text split at `separator`, where pieces that together spell
// one of the old values (one holding the separator itself, such as "AC/DC") stay one value.
// One value when the frame held fewer than two.
std::vector<std::string> EditedValues(const std::vector<std::string>& values, std::string_view text,
                                      std::string_view separator);
