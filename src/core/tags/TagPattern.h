#pragma once
// The MP3 naming pattern: "#1".."#6" stand for artist, title, album, track, year, genre.
#include "tags/TagRecord.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TagNameSegment {
    std::string separator;  // text before the code
    int code = 0;           // 1..6
};

struct TagNamePattern {
    std::vector<TagNameSegment> segments;
    std::string trailing;  // text after the last code
};

// Splits a pattern into (separator, code) segments and a trailing text. A "#" not
// followed by a digit 1..6 is plain text. After a code, a digit 1..6 that follows at
// once is another code: "#12" is artist then title.
TagNamePattern ParseTagPattern(std::string_view pattern);

// The new name: the separators, field texts and trailing text in order, followed by
// `extension` (".mp3", or the extension of another audio format's file, ".flac"); empty
// when all of those are empty. Field texts go in as read, less their control characters
// (U+0000..U+001F, U+007F, U+0080..U+009F).
std::string BuildTagName(const TagNamePattern& pattern, const TagRecord& record,
                         std::string_view extension = ".mp3");

// The pattern with each code replaced by the field's name, for the echo box. A plain
// replacement: "#12" shows as "艺术家2".
std::string TagPatternEcho(std::string_view pattern);

constexpr std::size_t kTagPatternMaxBytes = 50;

// Keeps a pattern to 50 bytes: a longer one keeps its head and its last character (so a
// character typed at the end of a full box replaces the one before it). The head is cut
// at a character boundary, so that head plus last character fits in 50 bytes. Texts of 50
// bytes or fewer come back unchanged.
std::string LimitTagPattern(std::string_view pattern);

// The ready-made patterns of the scheme list, index 0..4; "" for any other index.
std::string_view PredefinedTagPattern(int index);
