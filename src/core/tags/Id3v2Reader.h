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

// The bytes of the tag from its header on, as far as ReadId3v2 reads them; false when
// the file does not begin with a valid header.
bool ReadId3v2TagBytes(const InputFile& file, std::string& tag);

// The same as ReadId3v2 on the tag's bytes from its header on; the bytes may stop short
// of the declared size.
bool ReadId3v2Bytes(std::string_view tag, TagRecord& record, CodePage page = CodePage::Auto,
                    LegacyReport* report = nullptr);

// How strings under encoding byte 0 are decoded, and what was found there.
struct Id3v2LegacyDecoding {
    CodePage page = CodePage::Auto;
    bool sawLegacy = false;            // a legacy string held bytes beyond ASCII
    std::size_t undecodable = 0;       // bytes the code page could not decode
    std::optional<std::string> bytes;  // the text's stored bytes, when it is one legacy value
};

// The frame whose text the record shows for `id23` (a v2.3 name; v2.2 frames match by
// their equivalent): the first one that can be decoded. COMM: the first with an empty
// description, whatever its language; a described comment ("iTunNORM", "iTunSMPB", a
// named note) is never the comment. WXXX: the first with an empty description, else the
// first one. nullptr when there is none.
const Id3v2Frame* ShownFrame(const std::vector<Id3v2Frame>& frames, std::string_view id23, int major);

// The frame that holds the year: "TYER" when the tag has one (v2.2's TYE included, and
// v2.4 tags that carry one), else "TDRC" when it has that timestamp, else "".
std::string_view YearFrameId(const std::vector<Id3v2Frame>& frames);

// The text a frame shows, as UTF-8: a text frame's values joined by JoinFrameValues (TCON
// with each value resolved by ResolveGenreText), a comment's text, a WXXX's address.
// `legacy` chooses the code page of encoding 0 and is told what it decoded.
std::string ShownFrameText(const Id3v2Frame& frame, int major,
                           Id3v2LegacyDecoding* legacy = nullptr);

// ShownFrameText of ShownFrame; empty when there is none.
std::string FindFrameText(const std::vector<Id3v2Frame>& frames, std::string_view id23, int major,
                          Id3v2LegacyDecoding* legacy = nullptr);

// The strings of a text frame (encoding byte, then strings split at terminators), as
// UTF-8; nullopt for a frame that cannot be decoded (compressed, encrypted, no or an
// unknown encoding byte).
std::optional<std::vector<std::string>> FrameTextValues(const Id3v2Frame& frame, int major,
                                                        Id3v2LegacyDecoding* legacy = nullptr);

// Several values of one text frame as shown: "/" between the values of TPE1, TCOM,
// TOPE, TEXT and TOLY (their ID3v2.3 convention), ", " for any other frame; empty values
// are left out.
std::string JoinFrameValues(const std::vector<std::string>& values, std::string_view id23);

// What separates several values of the frame in an ID3v2.3 tag: "/" for the frames
// above, a NUL (a list, as both TagLib and mutagen read it) for the others.
std::string_view V23ValueSeparator(std::string_view id23);

// The genre text with its references replaced by their names: "(17)" and "(17)Rock" give
// "Rock", "(RX)" "Remix", "(CR)" "Cover"; a refinement after the references follows their
// names ("(4)Eurodisco" gives "Disco Eurodisco", "(31)(17)Hard Trance" "Trance Rock Hard
// Trance"); a reference beyond the table names nothing. Without a leading reference, other
// texts in brackets are dropped with the brackets, "((" stands for a literal "(", and text
// without brackets stays. With bareNumberIsReference (v2.4), "17", "RX" and "CR" are
// references too, and text that does not start with a reference of at most three
// characters in brackets or with "((" stays as it is ("(Live)", "Rock (Live)").
std::string ResolveGenreText(std::string_view text, bool bareNumberIsReference = false);
