#pragma once
// What a file holds around its ID3 tags, as far as a write or a removal must know it: a
// container format that is not an MPEG audio stream (an ID3 tag in front of "RIFF" hides
// the file from its readers), the ID3v2 tags and padding at its start, and a Lyrics3 block
// that belongs to the ID3v1 block behind it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The container format that `head` (a file's first bytes, at least 12 for every format)
// announces: "RIFF/WAVE", "AIFF", "FLAC", "Ogg", "MP4", ...; nullopt for anything else
// (MPEG audio, an ID3v2 tag, unknown bytes).
std::optional<std::string> ContainerFormat(std::string_view head);

// The container format at the start of the open file, or right after the ID3v2 tags it
// starts with; nullopt when there is none or the file cannot be read.
std::optional<std::string> FileContainerFormat(int fd, std::uint64_t fileSize);
std::optional<std::string> FileContainerFormat(const std::string& path);

// Bytes taken by the ID3v2 tags at the start of the file, one after another, with the zero
// bytes that follow a tag beyond its declared size; never the ID3v1 block at its end. 0
// when the file does not start with an ID3v2 tag.
std::uint64_t LeadingId3v2Length(int fd, std::uint64_t fileSize);

// The Lyrics3 block (version 2: "LYRICSBEGIN" ... size "LYRICS200"; version 1:
// "LYRICSBEGIN" ... "LYRICSEND") that ends where the ID3v1 block begins at `v1Start`:
// its size, 0 when there is none. Readers find it through the ID3v1 block only.
std::uint64_t Lyrics3BlockSize(int fd, std::uint64_t v1Start);
// The same for the file at `path`; 0 also when it has no ID3v1 block.
std::uint64_t Lyrics3BlockSize(const std::string& path);
