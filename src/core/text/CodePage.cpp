#include "text/CodePage.h"

#include "text/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <optional>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at text[pos] and its length; an invalid sequence reads as U+FFFD of
// length 1, so every input byte is consumed exactly once.
char32_t NextCodePoint(std::string_view text, std::size_t pos, std::size_t& length)
{
    length = CharLength(text, pos);
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (length == 1)
        return b0 < 0x80 ? b0 : kReplacement;
    char32_t c = b0 & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return c;
}

std::string DecodeLatin1(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes)
        AppendUtf8(out, b);
    return out;
}

// Every byte from 80 hex up starts a two-byte character with both bytes in A1..FE.
// This is the shape of GB2312 text; GBK's wider lead and trail ranges are refused on
// purpose because Latin-1 names fall into them too often.
bool HasGb2312Shape(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
            continue;
        if (b < 0xA1 || b > 0xFE || i + 1 >= bytes.size())
            return false;
        const auto t = static_cast<unsigned char>(bytes[++i]);
        if (t < 0xA1 || t > 0xFE)
            return false;
    }
    return true;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`, appending to `out`. On input the target cannot hold or the source
    // does not allow, calls onInvalid(consumedSoFar, cutAtEnd) which returns the number of
    // input bytes to skip (0 stops the conversion with false); cutAtEnd tells that the
    // input ends inside a multi-byte character.
    template <typename OnInvalid>
    bool Convert(std::string_view in, std::string& out, OnInvalid onInvalid)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[512];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r != static_cast<std::size_t>(-1))
                continue;
            if (error == E2BIG)
                continue;
            const std::size_t skip = onInvalid(in.size() - srcLeft, error == EINVAL);
            if (skip == 0 || skip > srcLeft)
                return false;
            src += skip;
            srcLeft -= skip;
        }
        return true;
    }

private:
    iconv_t cd_;
};

// The iconv names. The Windows code pages are taken where they extend the standard ones,
// because Windows tools wrote the tags: CP932 keeps 5C a backslash where Shift_JIS makes
// it a yen sign, CP949 and CP950 hold the characters Windows added to EUC-KR and Big5.
const char* IconvName(CodePage page)
{
    switch (page) {
    case CodePage::Gbk:
        return "GBK";
    case CodePage::Big5:
        return "CP950";
    case CodePage::ShiftJis:
        return "CP932";
    case CodePage::EucKr:
        return "CP949";
    case CodePage::Windows1251:
        return "CP1251";
    case CodePage::Windows1252:
        return "CP1252";
    case CodePage::Auto:
        break;
    }
    return "GBK";
}

constexpr std::size_t kPageCount = std::size(kCodePages);

Iconv& Decoder(CodePage page)
{
    thread_local std::unique_ptr<Iconv> decoders[kPageCount];
    auto& d = decoders[static_cast<std::size_t>(page)];
    if (!d)
        d = std::make_unique<Iconv>("UTF-8", IconvName(page));
    return *d;
}

Iconv& Encoder(CodePage page)
{
    thread_local std::unique_ptr<Iconv> encoders[kPageCount];
    auto& e = encoders[static_cast<std::size_t>(page)];
    if (!e)
        e = std::make_unique<Iconv>(IconvName(page), "UTF-8");
    return *e;
}

// Decodes with a chosen code page; each byte it cannot decode becomes U+FFFD.
std::string DecodeWith(CodePage page, std::string_view bytes, DecodeStats& stats)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    Iconv& decoder = Decoder(page);
    if (!decoder.ok()) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            AppendUtf8(out, b < 0x80 ? b : kReplacement);
            stats.undecodable += b < 0x80 ? 0 : 1;
        }
        return out;
    }
    decoder.Convert(bytes, out, [&](std::size_t, bool cutAtEnd) {
        AppendUtf8(out, kReplacement);
        ++stats.undecodable;
        if (cutAtEnd)
            stats.cutAtEnd = true;
        return std::size_t{1};
    });
    return out;
}

// The whole text in the code page, or nullopt when any byte does not decode.
std::optional<std::string> DecodeStrict(CodePage page, std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    Iconv& decoder = Decoder(page);
    if (decoder.ok() && decoder.Convert(bytes, out, [](std::size_t, bool) { return 0; }))
        return out;
    return std::nullopt;
}

enum class Script : unsigned char { None, Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Syriac, Thaana, Nko };

// The script of a letter that UTF-8 writes in two bytes (U+0080..U+07FF). Symbols,
// spacing modifiers and combining marks have none.
Script ScriptOf(char32_t c)
{
    if (c < 0xC0 || c == 0xD7 || c == 0xF7 || c > 0x7FF)
        return Script::None;
    if (c <= 0x2AF)
        return Script::Latin;  // Latin-1 letters, Latin Extended-A/B, IPA
    if (c <= 0x36F)
        return Script::None;
    if (c <= 0x3FF)
        return Script::Greek;
    if (c <= 0x52F)
        return Script::Cyrillic;
    if (c <= 0x58F)
        return Script::Armenian;
    if (c <= 0x5FF)
        return Script::Hebrew;
    if (c <= 0x6FF || (c >= 0x750 && c <= 0x77F))
        return Script::Arabic;
    if (c <= 0x74F)
        return Script::Syriac;
    if (c <= 0x7BF)
        return Script::Thaana;
    return Script::Nko;
}

bool IsCombiningMark(char32_t c)
{
    return c >= 0x300 && c <= 0x36F;
}

// What a combining mark may follow: a letter or digit of any script, not a space, an
// ASCII sign or a Latin-1 symbol.
bool IsBase(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2B0 && c <= 0x36F);
}

// Valid UTF-8 that no one would have written: a combining mark without a letter before
// it, or letters of two of the scripts that UTF-8 writes in two bytes. GBK characters
// whose bytes happen to form UTF-8 decode to just such text ("同学", CD AC D1 A7, gives
// U+036C U+0467, a stray combining mark and a Cyrillic letter).
bool IsImplausibleUtf8(std::string_view utf8)
{
    Script seen = Script::None;
    bool afterBase = false;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 0;
        const char32_t c = NextCodePoint(utf8, pos, length);
        pos += length;
        if (IsCombiningMark(c)) {
            if (!afterBase)
                return true;
            continue;
        }
        afterBase = IsBase(c);
        const Script script = ScriptOf(c);
        if (script == Script::None)
            continue;
        if (seen != Script::None && seen != script)
            return true;
        seen = script;
    }
    return false;
}

bool IsAsciiLetter(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The shape of Big5 text among the bytes DecodeLegacy would otherwise take as Latin-1:
// at least two double-byte characters, each led by A4..F9 (the common characters) with a
// trail in 40..7E or A1..FE, none of them next to an ASCII letter, and at least one led
// by A4..BF. Latin-1 words fail these tests: in "Señor" the F1 6F pair that Big5 would
// take has letters on both sides, and Latin-1 text whose pairs stand alone ("éxéx")
// has its accented letters from C0 up, where A4..BF are signs (©, °, ½) and the leads
// of most of Big5's frequent characters.
bool HasBig5Shape(std::string_view bytes)
{
    int doubles = 0;
    bool sawSignLead = false;
    bool afterLetter = false;  // the last unit was an ASCII letter on its own
    bool afterDouble = false;  // the last unit was a double-byte character
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            afterLetter = IsAsciiLetter(b);
            if (afterLetter && afterDouble)
                return false;
            afterDouble = false;
            ++i;
            continue;
        }
        if (b < 0xA4 || b > 0xF9 || i + 1 >= bytes.size() || afterLetter)
            return false;
        const auto t = static_cast<unsigned char>(bytes[i + 1]);
        if (!((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)))
            return false;
        ++doubles;
        sawSignLead = sawSignLead || b <= 0xBF;
        afterDouble = true;
        afterLetter = false;
        i += 2;
    }
    return doubles >= 2 && sawSignLead;
}

bool IsLatin1Upper(unsigned char b)
{
    return b >= 0xC0 && b <= 0xDE && b != 0xD7;
}

bool IsLatin1Lower(unsigned char b)
{
    return b >= 0xDF && b != 0xF7;
}

// GB2312-shaped bytes that read as Chinese rather than as accented Latin-1 letters:
// - no run of double-byte characters sits inside a Latin word, with an ASCII letter right
//   before and right after it ("Cora\xe7\xf5es" is "Corações", not "Cora珲es");
// - the common characters (GB2312 level 1, leads B0..D7) are at least as many as the
//   rarer ones (level 2, leads D8..F7): "ñ" repeated is F1 F1..., a rare character
//   repeated;
// - a text whose only double-byte character reads as a capital Latin-1 letter followed by
//   a small one ("\xc7\xe0", "Çà") is the start of a Latin word: one character is too
//   little to tell Chinese by, and a capitalised pair is how accented Latin words begin.
// Symbols and full-width forms (rows A1..A9) count for neither side.
bool IsPlausibleGbk(std::string_view bytes)
{
    int common = 0, rare = 0, pairs = 0;
    bool capitalisedPair = false;
    bool letterBefore = false;  // an ASCII letter right before the current run of pairs
    bool inRun = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            if (inRun && letterBefore && IsAsciiLetter(b))
                return false;
            inRun = false;
            letterBefore = IsAsciiLetter(b);
            ++i;
            continue;
        }
        const auto t = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        inRun = true;
        ++pairs;
        if (b >= 0xB0 && b <= 0xD7)
            ++common;
        else if (b >= 0xD8 && b <= 0xF7)
            ++rare;
        capitalisedPair = IsLatin1Upper(b) && IsLatin1Lower(t);
        i += 2;
    }
    if (rare > common)
        return false;
    return !(pairs == 1 && capitalisedPair);
}

bool HasHighByte(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

std::string DecodeAuto(std::string_view bytes)
{
    if (!HasHighByte(bytes))
        return std::string(bytes);
    if (IsValidUtf8(bytes)) {
        if (IsImplausibleUtf8(bytes) && HasGb2312Shape(bytes))
            if (auto gbk = DecodeStrict(CodePage::Gbk, bytes))
                return std::move(*gbk);
        return std::string(bytes);
    }
    if (HasGb2312Shape(bytes)) {
        // The shape is necessary but not sufficient: rows AA..AF and F8..FE are unassigned
        // in GBK, and such text is taken as Latin-1 like any other non-GBK text; so is
        // text that reads as accented Latin words rather than as Chinese.
        if (IsPlausibleGbk(bytes))
            if (auto gbk = DecodeStrict(CodePage::Gbk, bytes))
                return std::move(*gbk);
    } else if (HasBig5Shape(bytes)) {
        if (auto big5 = DecodeStrict(CodePage::Big5, bytes))
            return std::move(*big5);
    }
    return DecodeLatin1(bytes);
}

}  // namespace

std::string_view CodePageName(CodePage page)
{
    switch (page) {
    case CodePage::Auto:
        return "自动";
    case CodePage::Gbk:
        return "GBK";
    case CodePage::Big5:
        return "Big5";
    case CodePage::ShiftJis:
        return "Shift_JIS";
    case CodePage::EucKr:
        return "EUC-KR";
    case CodePage::Windows1251:
        return "Windows-1251";
    case CodePage::Windows1252:
        return "Windows-1252";
    }
    return "自动";
}

CodePage CodePageFromName(std::string_view name)
{
    for (CodePage page : kCodePages)
        if (CodePageName(page) == name)
            return page;
    return CodePage::Auto;
}

std::string DecodeLegacy(std::string_view bytes, CodePage page, DecodeStats* stats)
{
    if (page == CodePage::Auto)
        return DecodeAuto(bytes);
    DecodeStats local;
    return DecodeWith(page, bytes, stats ? *stats : local);
}

std::string EncodeLegacy(std::string_view utf8, CodePage page)
{
    if (page == CodePage::Auto)
        return EncodeLatin1OrGbk(utf8);
    std::string out;
    out.reserve(utf8.size());
    Iconv& encoder = Encoder(page);
    if (!encoder.ok())
        return out;
    // A character the code page cannot hold, or a byte that is not UTF-8, becomes one "?".
    encoder.Convert(utf8, out, [&](std::size_t consumed, bool) {
        out += '?';
        return CharLength(utf8, consumed);
    });
    return out;
}

std::string EncodeLatin1OrGbk(std::string_view utf8)
{
    std::string latin1;
    latin1.reserve(utf8.size());
    bool fitsLatin1 = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 0;
        const char32_t c = NextCodePoint(utf8, pos, length);
        if (c > 0xFF) {
            fitsLatin1 = false;
            break;
        }
        latin1 += static_cast<char>(c);
        pos += length;
    }
    if (fitsLatin1)
        return latin1;

    thread_local Iconv utf8ToGbk("GBK", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    if (!utf8ToGbk.ok())
        return out;
    // A character GBK cannot hold, or a byte that is not UTF-8, becomes one "?".
    utf8ToGbk.Convert(utf8, out, [&](std::size_t consumed, bool) {
        out += '?';
        return CharLength(utf8, consumed);
    });
    return out;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndianDefault)
{
    bool bigEndian = bigEndianDefault;
    std::size_t pos = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            bigEndian = false;
            pos = 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            bigEndian = true;
            pos = 2;
        }
    }
    auto unitAt = [&](std::size_t p) -> char32_t {
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? p : p + 1]);
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? p + 1 : p]);
        return static_cast<char32_t>((hi << 8) | lo);
    };

    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    for (; pos + 1 < bytes.size(); pos += 2) {
        const char32_t unit = unitAt(pos);
        if (unit >= 0xD800 && unit <= 0xDBFF && pos + 3 < bytes.size()) {
            const char32_t low = unitAt(pos + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                pos += 2;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    if (pos < bytes.size())
        AppendUtf8(out, kReplacement);
    return out;
}

std::string EncodeUtf16WithBom(std::string_view utf8)
{
    std::string out;
    out.reserve(2 + utf8.size() * 2);
    out += '\xFF';
    out += '\xFE';
    auto putUnit = [&](char32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 0;
        const char32_t c = NextCodePoint(utf8, pos, length);
        pos += length;
        if (c >= 0x10000) {
            putUnit(0xD800 + ((c - 0x10000) >> 10));
            putUnit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            putUnit(c);
        }
    }
    return out;
}
