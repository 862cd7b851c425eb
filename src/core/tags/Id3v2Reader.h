#pragma once
// Reading the ID3v2 tag at the start of an MP3 file into the twelve texts of a TagRecord.
#include "tags/Id3v2Frames.h"
#include "tags/LegacyText.h"
#include "tags/TagRecord.h"
#include "text/CodePage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class InputFile;

// The header when the file begins with a valid ID3v2 header.
std::optional<Id3v2Header> DetectId3v2(const InputFile& file);

// Reads the tag (as much of it as the file holds) and sets all twelve fields; false
// (record untouched) when there is no valid header. A tag without any of the frames read
// is still a tag: the fields come out empty. Strings under encoding byte 0 are read in
// `page` (DecodeLegacy); with `report`, it gets the fields whose single legacy value
// holds bytes beyond ASCII and the count of bytes the code page could not decode.
bool ReadId3v2(const InputFile& file, TagRecord& record, CodePage page = CodePage::Auto,
               LegacyReport* report = nullptr);

// The bytes of the tag from its header on, as many of them as the file holds; false when
// the file does not begin with a valid header.
bool ReadId3v2TagBytes(const InputFile& file, std::string& tag);

// The same as ReadId3v2 on the tag's bytes from its header on; the bytes may stop short
// of the declared size.
bool ReadId3v2Bytes(std::string_view tag, TagRecord& record, CodePage page = CodePage::Auto,
                    LegacyReport* report = nullptr);

// How FindFrameText decodes strings under encoding byte 0, and what it found there.
struct Id3v2LegacyDecoding {
    CodePage page = CodePage::Auto;
    bool sawLegacy = false;          // a legacy string held bytes beyond ASCII
    std::size_t undecodable = 0;     // bytes the code page could not decode
    std::optional<std::string> bytes;  // the text's stored bytes, when it is one legacy value
};

// The text of the first frame named `id23` (a v2.3 name; v2.2 frames match by their
// equivalent) that can be decoded, as UTF-8. Text frames: in v2.4 several values are
// joined with ", ", earlier versions give the first value. COMM: the first comment with an
// empty description, else the first comment. WXXX: the address. Empty when none.
// `legacy` chooses the code page of encoding 0 and is told about the frame shown.
std::string FindFrameText(const std::vector<Id3v2Frame>& frames, std::string_view id23, int major,
                          Id3v2LegacyDecoding* legacy = nullptr);

// The genre text with a genre reference replaced by its name: "(17)" and "(17)Rock" give
// "Rock", "(RX)" "Remix", "(CR)" "Cover"; other texts in brackets are dropped with the
// brackets, a reference beyond 125 gives "", "((" stands for a literal "(", and text
// without brackets stays. With bareNumberIsReference (v2.4), "17" gives "Rock" too.
std::string ResolveGenreText(std::string_view text, bool bareNumberIsReference = false);
