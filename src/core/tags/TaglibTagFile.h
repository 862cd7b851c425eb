#pragma once
// The audio formats whose tags TagLib reads and writes: FLAC, Ogg Vorbis, Opus, Speex,
// MP4/M4A, APE, WavPack, Musepack, WMA, WAV and AIFF (their ID3 chunk), TrueAudio. Each
// file has one tag, of kind TagKind::Native, with the fields title, artist, album, year,
// track, genre and comment; a field with several values reads as the values joined with
// "; ", and a written text holding "; " is stored as that many values. A write edits only
// the changed fields of a copy of the file, which then replaces it (AtomicReplacement):
// every other field, the pictures and the audio stay as they were.
#include <span>

#include "tags/TagFile.h"

// Every TagLib format of the registry, in the order they are asked.
std::span<const TagFormat* const> TaglibFormats();

// The separator of the values of one field in a text.
inline constexpr std::string_view kValueSeparator = "; ";

// The fields of the FLAC file open as `fd` as TagLib reads them, whatever its form: what
// the plain reader of FlacComments.h must agree with wherever it answers.
bool ReadFlacThroughTaglib(int fd, TagRecord& record);
