#pragma once
// Chinese characters as Hanyu Pinyin, through ICU's "Han-Latin" transliterator. Where a
// character has several readings, ICU chooses (mostly the most frequent reading; a few
// words such as "重庆" have their own rule): "银行" reads "yín xíng".
//
// Each thread opens the transliterator once and keeps every character's syllable it has
// looked up, so that a list of names asks ICU for each distinct character once; a run of
// characters that one of ICU's word rules starts is given to ICU whole.
#include <optional>
#include <string>
#include <string_view>

enum class PinyinTones : unsigned char {
    Marks,     // zhōu jié lún
    Plain,     // zhou jie lun; "ü" is written "v" (lv, nv), as keyboards and players do
    Initials,  // zjl: the first letter of each syllable
};

enum class PinyinCapitals : unsigned char {
    None,      // zhou jie lun
    Syllable,  // Zhou Jie Lun
    Word,      // Zhoujielun: the first syllable of each run of Chinese characters
};

struct PinyinStyle {
    PinyinTones tones = PinyinTones::Plain;
    std::string separator = " ";  // between syllables, and between a syllable and a letter or digit
    PinyinCapitals capitals = PinyinCapitals::None;

    bool operator==(const PinyinStyle&) const = default;
};

// Appends valid UTF-8 `text` to out with every Han character that ICU can read replaced
// by its syllable; every other character stays as it is. False, out as it was on entry,
// when the transliterator cannot be opened (PinyinProblem says why).
bool AppendPinyin(const PinyinStyle& style, std::string_view text, std::string& out);

// Why pinyin cannot be given on this system (ICU's transliteration data is missing),
// naming the package; nothing when it works.
std::optional<std::string> PinyinProblem();

// The message for a transliterator that ICU cannot open, for `id` ("Han-Latin").
std::string TransliteratorProblem(std::string_view id, std::string_view icuError);
