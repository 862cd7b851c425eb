#pragma once
// The Vorbis comments of a FLAC file, read straight from its metadata blocks when the file
// is plainly formed: "fLaC" at the start, a STREAMINFO block first, every block inside the
// file, one comment block whose every entry is a KEY=value pair of a valid key and UTF-8
// text. Anything else (an ID3 tag in front, a damaged block, a second comment block, an
// entry TagLib might read its own way) is left to TagLib, which then reads the file as it
// always did. Opening a FLAC file through TagLib copies every block and every text several
// times over; a first preview of a folder of them spent most of its time there.
#include <cstdint>

#include "tags/TagRecord.h"

enum class PlainFlacRead {
    Tag,     // the file has a comment block holding some of the fields
    NoTag,   // it has none, or one holding none of the fields
    Unsure,  // not plainly formed: ask TagLib
};

// Reads the fields of the comment block of the FLAC file open as `fd` into `record`
// (title, artist, album, year from DATE, track from TRACKNUMBER, genre, comment; several
// values of a field joined with "; "). The other fields of `record` are left alone.
PlainFlacRead ReadPlainFlacComments(int fd, TagRecord& record);
