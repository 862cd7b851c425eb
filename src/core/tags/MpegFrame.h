#pragma once
// Recognising MPEG audio frames, so that a damaged ID3v2 size field is not trusted over
// the audio it would swallow.
#include <cstddef>
#include <string_view>

// The length in bytes of the MPEG audio frame whose 4-byte header starts at bytes[pos]:
// a frame sync (11 bits set), a defined version, layer, bitrate (not free format) and
// sample rate. 0 when there is no such header there.
std::size_t MpegFrameLength(std::string_view bytes, std::size_t pos);

// The first position at or after `from` (and before `to`) where an MPEG audio frame
// starts that is followed by a second frame header, by the end of `bytes`, or by an
// ID3v1 block: the start of the audio. npos when there is none.
std::size_t FindMpegAudio(std::string_view bytes, std::size_t from, std::size_t to);
