#pragma once
// Conversions between UTF-8 and the code pages that tag text arrives in. Every result is
// UTF-8 (for the decoders) or the target code page's bytes (for the encoders).
#include <string>
#include <string_view>

// Legacy tag text (ID3v1 slots, ID3v2 encoding byte 0): UTF-8 when it is valid UTF-8;
// else GBK when it is valid GBK and every double-byte character has both bytes in A1..FE
// (the GB2312 range); else Latin-1.
std::string DecodeLegacy(std::string_view bytes);

// Latin-1 when Latin-1 can hold the whole text, else GBK with "?" for every character
// that GBK cannot hold.
std::string EncodeLatin1OrGbk(std::string_view utf8);

// UTF-16 text; a BOM (FF FE or FE FF) decides the byte order and is dropped, without one
// bigEndianDefault does. An odd last byte and unpaired surrogates become U+FFFD.
std::string DecodeUtf16(std::string_view bytes, bool bigEndianDefault);

// Little-endian UTF-16 led by the FF FE BOM.
std::string EncodeUtf16WithBom(std::string_view utf8);
