#include "text/CodePage.h"

#include "text/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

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

    // Converts `in`, appending to `out`. On a character the target cannot hold, calls
    // onInvalid(consumedSoFar) which returns the number of input bytes to skip (0 stops
    // the conversion with false).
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
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            const std::size_t skip = onInvalid(in.size() - srcLeft);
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

}  // namespace

std::string DecodeLegacy(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    if (HasGb2312Shape(bytes)) {
        // The shape is necessary but not sufficient: rows AA..AF and F8..FE are unassigned
        // in GBK, and such text is taken as Latin-1 like any other non-GBK text.
        thread_local Iconv gbkToUtf8("UTF-8", "GBK");
        std::string out;
        out.reserve(bytes.size() * 3 / 2);
        if (gbkToUtf8.ok() && gbkToUtf8.Convert(bytes, out, [](std::size_t) { return 0; }))
            return out;
    }
    return DecodeLatin1(bytes);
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
    utf8ToGbk.Convert(utf8, out, [&](std::size_t consumed) {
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
