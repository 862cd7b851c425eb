#pragma once
// Reading the ID3v1 block, the last 128 bytes of an MP3 file.
#include "tags/TagRecord.h"

#include <string>
#include <string_view>

class InputFile;

constexpr std::size_t kId3v1Size = 128;

// True when the file is at least 128 bytes long and its last 128 bytes begin with "TAG".
// With `block`, those bytes are left in it (for ReadId3v1Block).
bool DetectId3v1(const InputFile& file, std::string* block = nullptr);

// Fills title, artist, album, year, comment, track and genre of `record` from a 128-byte
// block that begins with "TAG"; false (record untouched) for anything else. The other
// five fields are left as they were.
bool ReadId3v1Block(std::string_view block, TagRecord& record);

bool ReadId3v1(const InputFile& file, TagRecord& record);
