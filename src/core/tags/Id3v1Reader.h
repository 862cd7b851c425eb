#pragma once
// Reading the ID3v1 block, the last 128 bytes of an MP3 file.
#include "tags/LegacyText.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

#include <string>
#include <string_view>

class InputFile;

constexpr std::size_t kId3v1Size = 128;

// True when the file is at least 128 bytes long and its last 128 bytes begin with "TAG".
// With `block`, those bytes are left in it (for ReadId3v1Block).
bool DetectId3v1(const InputFile& file, std::string* block = nullptr);

// Fills title, artist, album, year, comment, track and genre of `record` from a 128-byte
// block that begins with "TAG"; false (record untouched) for anything else. The other
// five fields are left as they were. The text slots are read in `page` (DecodeLegacy);
// with `report`, it gets the slots that hold bytes beyond ASCII and the count of bytes
// the code page could not decode.
bool ReadId3v1Block(std::string_view block, TagRecord& record, CodePage page = CodePage::Auto,
                    LegacyReport* report = nullptr);

bool ReadId3v1(const InputFile& file, TagRecord& record, CodePage page = CodePage::Auto,
               LegacyReport* report = nullptr);
