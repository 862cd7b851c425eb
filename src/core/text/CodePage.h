#pragma once
// Conversions between UTF-8 and the code pages that tag text arrives in. Every result is
// UTF-8 (for the decoders) or the target code page's bytes (for the encoders).
#include <cstddef>
#include <string>
#include <string_view>

// The code pages legacy tag text can be read in. Auto is the automatic choice of
// DecodeLegacy; the others are what old Windows tools wrote (Windows-1252 stands for
// Latin-1 text).
enum class CodePage : unsigned char { Auto, Gbk, Big5, ShiftJis, EucKr, Windows1251, Windows1252 };

// Every code page in the order the selectors list them.
inline constexpr CodePage kCodePages[] = {CodePage::Auto,        CodePage::Gbk,
                                          CodePage::Big5,        CodePage::ShiftJis,
                                          CodePage::EucKr,       CodePage::Windows1251,
                                          CodePage::Windows1252};

// The item text of a code page in the selectors and in config.ini: "自动", "GBK", "Big5",
// "Shift_JIS", "EUC-KR", "Windows-1251", "Windows-1252".
std::string_view CodePageName(CodePage page);
// The code page of an item text; any other text gives Auto.
CodePage CodePageFromName(std::string_view name);

// What a decoding could not do.
struct DecodeStats {
    std::size_t undecodable = 0;  // bytes the code page cannot decode (each became U+FFFD)
    bool cutAtEnd = false;        // the text ends inside a multi-byte character
};

// Legacy tag text (ID3v1 slots, ID3v2 encoding byte 0) as UTF-8. A chosen code page
// decodes with iconv and never fails: each byte it cannot decode becomes U+FFFD and is
// counted in `stats`. Auto decides by the bytes:
// - valid UTF-8 stays UTF-8, unless it is implausible as UTF-8 (a combining mark with no
//   letter before it, or letters of two scripts that no language writes together, such
//   as the Greek and Cyrillic of GBK bytes that happen to form UTF-8) while every byte
//   from 80 hex up pairs into GB2312 shape and the text decodes as GBK: then GBK;
// - else GBK when it is valid GBK, every double-byte character has both bytes in A1..FE
//   (the GB2312 range) and the text is plausible Chinese: no run of those characters
//   between two ASCII letters inside a word, common characters (GB2312 level 1) at least
//   as many as rare ones (level 2), and not a lone character that reads as a capital and
//   a small accented Latin-1 letter ("Çà");
// - else Big5 when it decodes as Big5 whole, holds at least two double-byte characters,
//   every one with its lead in A4..F9 (the common characters) and at least one in
//   A4..BF (Latin-1 signs rather than letters), and none touches an ASCII letter on
//   either side (an accented Latin-1 letter inside a word would);
// - else Latin-1.
// Auto never counts undecodable bytes.
std::string DecodeLegacy(std::string_view bytes, CodePage page = CodePage::Auto,
                         DecodeStats* stats = nullptr);

// Legacy tag text for `page`: Auto gives EncodeLatin1OrGbk, a chosen code page its own
// bytes with "?" for every character it cannot hold.
std::string EncodeLegacy(std::string_view utf8, CodePage page);

// Latin-1 when Latin-1 can hold the whole text, else GBK with "?" for every character
// that GBK cannot hold.
std::string EncodeLatin1OrGbk(std::string_view utf8);

// UTF-16 text; a BOM (FF FE or FE FF) decides the byte order and is dropped, without one
// bigEndianDefault does. An odd last byte and unpaired surrogates become U+FFFD.
std::string DecodeUtf16(std::string_view bytes, bool bigEndianDefault);

// Little-endian UTF-16 led by the FF FE BOM.
std::string EncodeUtf16WithBom(std::string_view utf8);
