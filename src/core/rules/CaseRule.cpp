#include "platform/RowRanges.h"
#include "rules/CaseRule.h"

#include <cstdint>
#include <string_view>

#include <memory>
#include <unicode/locid.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "rules/SplitNames.h"
#include "text/Utf8.h"

namespace {

// Bytes of multi-byte characters are all >= 0x80 and never in A-Z or a-z, so the whole
// loops leave them alone; written branch-free so that the compiler can vectorise them.
void ToUpper(char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 32 : 0));
    }
}

void ToLower(char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

bool IsAscii(const char* text, std::size_t size)
{
    unsigned char any = 0;
    for (std::size_t i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(text[i]);
    return any < 0x80;
}

// A letter that has an upper and a lower case (Latin, Greek, Cyrillic, full-width Latin...).
bool IsCased(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_CASED);
}

// Letters, digits, combining marks and apostrophes make words.
bool InWord(UChar32 c)
{
    return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || c == '\'' || c == 0x2019;
}

void AppendCodePoint(std::string& out, UChar32 c)
{
    char buffer[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, c);
    out.append(buffer, length);
}

// The root locale's case mapping of UTF-8, one per thread (a UCaseMap is not shared
// between threads).
UCaseMap* RootCaseMap()
{
    struct Close {
        void operator()(UCaseMap* map) const { ucasemap_close(map); }
    };
    thread_local const std::unique_ptr<UCaseMap, Close> map([] {
        UErrorCode error = U_ZERO_ERROR;
        UCaseMap* opened = ucasemap_open("", U_FOLD_CASE_DEFAULT, &error);
        return U_SUCCESS(error) ? opened : nullptr;
    }());
    return map.get();
}

// All upper or all lower case of valid UTF-8 by Unicode's full mappings, straight from
// UTF-8 to UTF-8 (no UTF-16 copy on the way); into out.
void UnicodeAllCase(bool upper, std::string_view text, std::string& out)
{
    UCaseMap* map = RootCaseMap();
    if (!map) {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
        if (upper)
            s.toUpper(icu::Locale::getRoot());
        else
            s.toLower(icu::Locale::getRoot());
        s.toUTF8String(out);
        return;
    }
    const auto convert = upper ? ucasemap_utf8ToUpper : ucasemap_utf8ToLower;
    const auto size = static_cast<std::int32_t>(text.size());
    // A full mapping rarely grows a text by more than a few bytes; a larger one is asked again.
    out.resize(text.size() + 16);
    UErrorCode error = U_ZERO_ERROR;
    std::int32_t length = convert(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(), size, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<std::size_t>(length));
        error = U_ZERO_ERROR;
        length = convert(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(), size, &error);
    }
    out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
    if (U_FAILURE(error))
        out.assign(text);
}

// The case of valid UTF-8 by Unicode's rules; into out.
void UnicodeCase(CaseMode mode, std::string_view text, std::string& out)
{
    out.clear();
    if (mode == CaseMode::AllUpper || mode == CaseMode::AllLower) {
        UnicodeAllCase(mode == CaseMode::AllUpper, text, out);
        return;
    }
    bool done = false;      // the first-letter modes: the letter has been changed
    bool wordOpen = false;  // title: inside a word whose first cased letter has been seen
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        UChar32 changed = c;
        if (mode == CaseMode::Title) {
            const bool word = InWord(c);
            if (!word) {
                wordOpen = false;
            } else if (IsCased(c)) {
                changed = wordOpen ? u_tolower(c) : u_totitle(c);
                wordOpen = true;
            }
        } else if (!done && IsCased(c)) {
            changed = mode == CaseMode::FirstUpper ? u_toupper(c) : u_tolower(c);
            done = true;
        }
        if (changed == c)
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        else
            AppendCodePoint(out, changed);
    }
}

// Title case of ASCII letters only, for a text that is not valid UTF-8: a word is a run of
// bytes that are ASCII letters, digits, apostrophes or not ASCII at all.
void AsciiTitle(char* text, std::size_t size)
{
    bool wordOpen = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        const bool word = IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '\'' ||
                          static_cast<unsigned char>(c) >= 0x80;
        if (!word) {
            wordOpen = false;
            continue;
        }
        if (IsAsciiLetter(c)) {
            (wordOpen ? ToLower : ToUpper)(text + i, 1);
            wordOpen = true;
        }
    }
}

void ChangeAsciiCase(CaseMode mode, char* text, std::size_t size)
{
    switch (mode) {
    case CaseMode::AllUpper:
        ToUpper(text, size);
        return;
    case CaseMode::AllLower:
        ToLower(text, size);
        return;
    case CaseMode::Title:
        AsciiTitle(text, size);
        return;
    case CaseMode::FirstUpper:
    case CaseMode::FirstLower: {
        const std::string_view view(text, size);
        for (std::size_t i = 0; i < size; i += CharLength(view, i)) {
            if (IsAsciiLetter(text[i])) {
                (mode == CaseMode::FirstUpper ? ToUpper : ToLower)(text + i, 1);
                return;
            }
        }
        return;
    }
    }
}

// Changes the case of text[from, from + size) of out, in place; Unicode's case may change
// the length.
void ChangeCase(CaseMode mode, std::string& out, std::size_t from, std::size_t size)
{
    char* text = out.data() + from;
    if (IsAscii(text, size) || !IsValidUtf8(std::string_view(text, size))) {
        ChangeAsciiCase(mode, text, size);
        return;
    }
    thread_local std::string changed;
    UnicodeCase(mode, std::string_view(text, size), changed);
    out.replace(from, size, changed);
}

}  // namespace

void ApplyCaseMode(CaseMode mode, std::string& text)
{
    ChangeCase(mode, text, 0, text.size());
}

void ApplyCaseRule(const CaseOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            std::string& out = files.newNames[r];
            out.assign(files.names[r]);
            const std::size_t baseSize = SplitView(out).base.size();
            // The extension first, so that a change of the base name's length cannot move it.
            if (options.changeExtension)
                ChangeCase(options.extMode, out, baseSize, out.size() - baseSize);
            if (options.changeName)
                ChangeCase(options.nameMode, out, 0, baseSize);
        }
    });
}

namespace {
constexpr RuleOption kCaseOptions[] = {
    {"--case", "upper|lower|first-upper|first-lower|title", "title：每词首字母大写", true},
    {"--scope", "name|ext|all", "改变文件名、扩展名或全部（默认 all）"},
};
constexpr RuleKindInfo kCaseKind{"大小写", "文件名大小写设置", false, kCaseOptions};
}  // namespace

const RuleKindInfo& CaseOptions::Kind()
{
    return kCaseKind;
}

void ApplyRuleOptions(const CaseOptions& options, FileList& files, RuleContext& context)
{
    ApplyCaseRule(options, files, context.rows);
}
