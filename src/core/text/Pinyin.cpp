#include "text/Pinyin.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace {

constexpr const char* kTransliterator = "Han-Latin";

// A character's syllable as ICU gives it and without its tone; empty when ICU has no
// reading for the character.
struct Syllable {
    std::string marks;
    std::string plain;
};

// One thread's transliterator, the syllables it has given so far (with tone marks) and
// the characters that begin one of its word rules ("{重}' '?庆 > chóng").
struct Reader {
    std::unique_ptr<icu::Transliterator> han;
    std::string problem;
    std::unordered_map<UChar32, Syllable> syllables;
    std::unordered_set<UChar32> wordStarts;
};

// The characters inside "{...}" at the start of the rules' lines: the rules that read a
// character by what follows it.
void FindWordStarts(const icu::Transliterator& han, std::unordered_set<UChar32>& starts)
{
    icu::UnicodeString rules;
    han.toRules(rules, false);
    std::string text;
    rules.toUTF8String(text);
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        if (text[line] == '{') {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
            auto i = static_cast<std::int32_t>(line + 1);
            const auto stop = static_cast<std::int32_t>(end);
            while (i < stop && text[static_cast<std::size_t>(i)] != '}') {
                UChar32 c = 0;
                U8_NEXT(bytes, i, stop, c);
                if (c >= 0)
                    starts.insert(c);
            }
        }
        line = end + 1;
    }
}

Reader& ThreadReader()
{
    thread_local Reader reader;
    thread_local bool opened = false;
    if (opened)
        return reader;
    opened = true;
    UErrorCode status = U_ZERO_ERROR;
    reader.han.reset(icu::Transliterator::createInstance(kTransliterator, UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !reader.han) {
        reader.han.reset();
        reader.problem = TransliteratorProblem(kTransliterator, u_errorName(status));
        return reader;
    }
    FindWordStarts(*reader.han, reader.wordStarts);
    return reader;
}

bool IsHan(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status) && u_isalpha(c);
}

std::string Transliterate(icu::Transliterator& han, const icu::UnicodeString& text)
{
    icu::UnicodeString copy = text;
    han.transliterate(copy);
    std::string out;
    copy.toUTF8String(out);
    return out;
}

std::string WithoutTone(std::string_view syllable);

// The syllable of one character, looked up once per thread; empty when ICU has no reading
// for it (the character then stays as it is).
const Syllable& SyllableOf(Reader& reader, UChar32 c)
{
    auto found = reader.syllables.find(c);
    if (found != reader.syllables.end())
        return found->second;
    std::string syllable = Transliterate(*reader.han, icu::UnicodeString(c));
    while (!syllable.empty() && syllable.back() == ' ')
        syllable.pop_back();
    // A character ICU leaves as it was has no reading.
    std::string self;
    icu::UnicodeString(c).toUTF8String(self);
    if (syllable == self)
        syllable.clear();
    std::string plain = WithoutTone(syllable);
    return reader.syllables.emplace(c, Syllable{std::move(syllable), std::move(plain)}).first->second;
}

// The syllable without its tone: the marks go (NFD, then no combining marks), ü becomes v.
std::string WithoutTone(std::string_view syllable)
{
    std::string out;
    for (std::size_t i = 0; i < syllable.size(); ++i) {
        const auto b = static_cast<unsigned char>(syllable[i]);
        if (b < 0x80) {
            out.push_back(syllable[i]);
            continue;
        }
        UChar32 c = 0;
        auto at = static_cast<std::int32_t>(i);
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(syllable.data()), at, static_cast<std::int32_t>(syllable.size()), c);
        i = static_cast<std::size_t>(at) - 1;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        icu::UnicodeString parts;
        if (U_SUCCESS(status))
            nfd->normalize(icu::UnicodeString(c), parts, status);
        if (U_FAILURE(status) || parts.isEmpty())
            continue;
        const UChar32 base = parts.char32At(0);
        if (base == 'u' && parts.indexOf(static_cast<UChar>(0x308)) >= 0)
            out.push_back('v');
        else if (base == 'U' && parts.indexOf(static_cast<UChar>(0x308)) >= 0)
            out.push_back('V');
        else if (base < 0x80)
            out.push_back(static_cast<char>(base));
    }
    return out;
}

// The syllables of one run of Han characters, in order: each character's own syllable,
// or ICU's reading of the whole run when one of its word rules may apply to it.
void RunSyllables(Reader& reader, const std::vector<UChar32>& run, std::vector<Syllable>& syllables)
{
    syllables.clear();
    bool wordRule = false;
    for (UChar32 c : run)
        wordRule = wordRule || reader.wordStarts.count(c) > 0;
    if (wordRule) {
        icu::UnicodeString text;
        for (UChar32 c : run)
            text.append(c);
        const std::string whole = Transliterate(*reader.han, text);
        std::size_t start = 0;
        while (start < whole.size()) {
            std::size_t space = whole.find(' ', start);
            if (space == std::string::npos)
                space = whole.size();
            if (space > start) {
                std::string marks = whole.substr(start, space - start);
                std::string plain = WithoutTone(marks);
                syllables.push_back({std::move(marks), std::move(plain)});
            }
            start = space + 1;
        }
        if (syllables.size() == run.size())
            return;
        syllables.clear();  // a rule that joined or split syllables: read them one by one
    }
    for (UChar32 c : run)
        syllables.push_back(SyllableOf(reader, c));
}

void AppendStyled(const PinyinStyle& style, const Syllable& syllable, bool capital, std::string& out)
{
    const std::string& text = style.tones == PinyinTones::Marks ? syllable.marks : syllable.plain;
    const std::size_t from = out.size();
    // Syllables start with an ASCII letter, with or without a tone.
    out.append(text, 0, style.tones == PinyinTones::Initials ? 1 : std::string::npos);
    if (capital && from < out.size() && out[from] >= 'a' && out[from] <= 'z')
        out[from] = static_cast<char>(out[from] - 'a' + 'A');
}

bool IsLetterOrDigit(UChar32 c)
{
    return c >= 0 && u_isalnum(c);
}

}  // namespace

std::string TransliteratorProblem(std::string_view id, std::string_view icuError)
{
    return "ICU 无法打开转写规则 " + std::string(id) + "（" + std::string(icuError) +
           "）。请安装 libicu72 软件包（ICU 的数据）。";
}

std::optional<std::string> PinyinProblem()
{
    Reader& reader = ThreadReader();
    if (reader.han)
        return std::nullopt;
    return reader.problem;
}

bool AppendPinyin(const PinyinStyle& style, std::string_view text, std::string& out)
{
    Reader& reader = ThreadReader();
    if (!reader.han)
        return false;
    thread_local std::vector<UChar32> run;
    thread_local std::vector<Syllable> syllables;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    UChar32 before = -1;  // the character before the current run of Han characters
    auto flush = [&](UChar32 after) {
        if (run.empty())
            return;
        RunSyllables(reader, run, syllables);
        bool first = true;
        bool previousSyllable = IsLetterOrDigit(before);  // a letter right before: separate
        for (std::size_t k = 0; k < run.size(); ++k) {
            const Syllable& syllable = syllables[k];
            if (syllable.marks.empty()) {
                icu::UnicodeString(run[k]).toUTF8String(out);
                previousSyllable = false;
                continue;
            }
            if (previousSyllable)
                out.append(style.separator);
            const bool capital = style.capitals == PinyinCapitals::Syllable ||
                                 (style.capitals == PinyinCapitals::Word && first);
            AppendStyled(style, syllable, capital, out);
            first = false;
            previousSyllable = true;
        }
        if (previousSyllable && IsLetterOrDigit(after))
            out.append(style.separator);
        run.clear();
    };
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && IsHan(c)) {
            run.push_back(c);
            continue;
        }
        flush(c);
        out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        before = c;
    }
    flush(-1);
    return true;
}
