#pragma once
// Writing and removing the ID3v1 block, the 128 bytes at the end of an MP3 file.
#include <cstddef>
#include <string>
#include <string_view>

#include <vector>

#include "platform/AtomicFile.h"
#include "tags/LegacyText.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

// The longest start of `utf8` (whole characters only) whose ID3v1 bytes in `page`
// (EncodeLegacy; for Auto Latin-1 or GBK as EncodeLatin1OrGbk chooses for that start)
// take at most maxBytes. The tag editor's copy into the ID3v1 fields cuts with this too,
// so what it shows is what gets written.
std::string CutLegacy(std::string_view utf8, std::size_t maxBytes, CodePage page = CodePage::Auto);

// How the slots are written: in `page`, except that a field found in `originals` with the
// text it was read as gets its stored bytes back. With `base` (the 128-byte block the
// record was read from), only the fields in `changed` are written: every other slot keeps
// its bytes from `base` as they are (trailing spaces, bytes after a terminator, a lead byte
// cut at the slot's end, a genre byte the table lacks).
struct LegacyWrite {
    CodePage page = CodePage::Auto;
    const std::vector<LegacyField>* originals = nullptr;
    std::string_view base;
    TagFieldSet changed = TagFieldSet().set();
};

// The 128-byte block for `record`. Uses title, artist, album, year, comment, track and
// genre. Texts are cut with CutLegacy to their slots (30 bytes; year 4) and encoded as
// `legacy` says; stored bytes that no longer fit their slot are not used. A track of 1 to
// 255 gives the ID3v1.1 form: comment cut to 28 bytes, byte 125 zero, byte 126 the
// track; any other track (empty, 0, not a number, out of range) leaves the comment its
// 30 bytes. `genre` holds the genre number in decimal; empty, non-numeric or out of
// 0..255 writes 255, the value for "no genre". With a base block, an unchanged comment
// keeps its bytes unless a changed track takes its last two; an unchanged track keeps its
// byte (or its absence).
std::string BuildId3v1Block(const TagRecord& record, const LegacyWrite& legacy = {});

// Gives the file `record`'s ID3v1 block in place of its old one, or appended. The file is
// replaced by a new copy (AtomicReplacement), so a file with other hard links, or whose
// owner, group or attributes the copy cannot keep, is refused as for an ID3v2 write. On
// failure the file is unchanged and the cause noted (WriteFailure).
bool WriteId3v1Tag(const std::string& path, const TagRecord& record,
                   const FileOps& ops = SystemFileOps());
bool WriteId3v1Tag(const std::string& path, const TagRecord& record, const LegacyWrite& legacy,
                   const FileOps& ops = SystemFileOps());

// Cuts the ID3v1 block off the end of the file. A file without one is left alone and
// counts as success. A Lyrics3 block before the ID3v1 block (TagSurroundings.h) goes with
// it when `lyrics3` is Yes; else such a file is refused, as is a container file that is
// not an MPEG stream. On failure the file is unchanged.
enum class WithLyrics3 : bool { No, Yes };
bool RemoveId3v1Tag(const std::string& path, const FileOps& ops = SystemFileOps());
bool RemoveId3v1Tag(const std::string& path, WithLyrics3 lyrics3, const FileOps& ops = SystemFileOps());
