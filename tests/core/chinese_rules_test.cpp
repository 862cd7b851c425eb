// The Chinese text rules over small lists: simplified/traditional conversion, pinyin,
// full/half width and the repair of names written in a local code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/FileList.h"
#include "rules/Rule.h"
#include "text/Utf8.h"

namespace {

using Names = std::vector<std::string>;

struct RuleRun {
    Names newNames;
    std::vector<std::pair<int, RowIssue>> issues;
};

// Like Applied, this checks that old names stay unchanged. It also returns the per-row issues the
// rule reported.
RuleRun ApplyTo(const Rule& rule, const Names& old)
{
    FileList files;
    for (const std::string& name : old)
        files.AppendRow(name, "/srv/music/");
    RuleContext context;
    context.rows = files.count();
    ApplyRule(rule, files, context);
    EXPECT_EQ(files.names, old) << "a rule must never change the old names";
    return {files.newNames, context.rowIssues};
}

struct Case {
    const char* title;
    Rule rule;
    std::string old;
    std::string expected;
};

// Every case runs on a single name and also requires no row issue. So a name that is not UTF-8
// must be passed through silently and not reported.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const RuleRun run = ApplyTo(c.rule, {c.old});
        EXPECT_EQ(run.newNames.front(), c.expected);
        EXPECT_TRUE(run.issues.empty());
    }
}

// By default only the base name is converted and the extension keeps its text.
ChineseScriptOptions Script(ChineseConversion conversion, bool name = true, bool ext = false)
{
    return {conversion, name, ext};
}

PinyinOptions Pinyin(PinyinTones tones, std::string separator = " ", PinyinCapitals capitals = PinyinCapitals::None)
{
    PinyinOptions o;
    o.style = {tones, std::move(separator), capitals};
    return o;
}

// By default the ideographic space is converted but Chinese punctuation is not.
WidthOptions Width(WidthDirection direction, bool spaces = true, bool cjkPunctuation = false)
{
    WidthOptions o;
    o.style = {direction, spaces, cjkPunctuation};
    return o;
}

// GBK and Big5 bytes of "你好" and a GBK "周杰伦", as a Windows zip leaves them on disk.
const std::string kGbkNiHao = "\xC4\xE3\xBA\xC3";
const std::string kBig5NiHao = "\xA7\x41\xA6\x6E";
const std::string kGbkZhouJieLun = "\xD6\xDC\xBD\xDC\xC2\xD7";

// Conversion works on phrases and not on single characters, so the same simplified character can
// map to different traditional ones depending on the word, as the first case shows.
TEST(ChineseScriptRule, ConvertsPhraseByPhrase)
{
    using C = ChineseConversion;
    RunCases({
        {"s2t picks each word's character", Script(C::S2T), "头发和发展.mp3", "頭髮和發展.mp3"},
        {"t2s", Script(C::T2S), "頭髮和發展.mp3", "头发和发展.mp3"},
        {"s2t keeps mainland words", Script(C::S2T), "软件 鼠标.txt", "軟件 鼠標.txt"},
        {"s2twp takes Taiwan's words", Script(C::S2TWP), "软件 鼠标 内存.txt", "軟體 滑鼠 記憶體.txt"},
        {"s2tw takes Taiwan's characters only", Script(C::S2TW), "软件 里面.txt", "軟件 裡面.txt"},
        {"s2hk takes Hong Kong's characters", Script(C::S2HK), "里面.txt", "裏面.txt"},
        {"tw2sp takes mainland words", Script(C::TW2SP), "軟體 滑鼠 記憶體.txt", "软件 鼠标 内存.txt"},
        {"Latin text and digits stay", Script(C::S2T), "Live 01 - 发展 (2004).flac", "Live 01 - 發展 (2004).flac"},
        {"the extension keeps its text by default", Script(C::S2T), "头发.头发", "頭髮.头发"},
        {"extension only", Script(C::S2T, false, true), "头发.头发", "头发.頭髮"},
        {"both", Script(C::S2T, true, true), "头发.头发", "頭髮.頭髮"},
        {"a name that is not UTF-8 keeps its bytes", Script(C::S2T), kGbkNiHao + ".mp3", kGbkNiHao + ".mp3"},
    });
}

// The separator goes between syllables and around each run of non-Han letters and digits, so
// "abc123" stays one unit. Word capitalisation capitalises only the first syllable of each
// space-delimited word and joins the syllables.
TEST(PinyinRule, FollowsTheChosenStyle)
{
    using T = PinyinTones;
    using K = PinyinCapitals;
    RunCases({
        {"tone marks", Pinyin(T::Marks), "周杰伦.mp3", "zhōu jié lún.mp3"},
        {"plain", Pinyin(T::Plain), "周杰伦.mp3", "zhou jie lun.mp3"},
        {"initials", Pinyin(T::Initials, ""), "周杰伦.mp3", "zjl.mp3"},
        {"each syllable capitalised, no separator", Pinyin(T::Plain, "", K::Syllable), "周杰伦.mp3", "ZhouJieLun.mp3"},
        {"each word capitalised", Pinyin(T::Plain, "", K::Word), "周杰伦 - 七里香.mp3", "Zhoujielun - Qilixiang.mp3"},
        {"initials capitalised", Pinyin(T::Initials, "", K::Syllable), "周杰伦.mp3", "ZJL.mp3"},
        {"letters and digits next to syllables are separated", Pinyin(T::Plain, "_"), "周杰伦abc123张学友.mp3",
         "zhou_jie_lun_abc123_zhang_xue_you.mp3"},
        {"digits inside", Pinyin(T::Plain, "-"), "第1集.mp4", "di-1-ji.mp4"},
        {"punctuation and spaces stay as they are", Pinyin(T::Plain, ""), "《七里香》 (Live).mp3",
         "《qilixiang》 (Live).mp3"},
        {"ü without tone is v", Pinyin(T::Plain), "绿色女儿.txt", "lv se nv er.txt"},
        {"ü with its tone", Pinyin(T::Marks), "绿色.txt", "lǜ sè.txt"},
        // Polyphones as ICU reads them: its word rule for 重庆, its one reading elsewhere.
        {"ICU's word rule", Pinyin(T::Plain), "重庆.txt", "chong qing.txt"},
        {"ICU's single reading", Pinyin(T::Plain), "银行 音乐.txt", "yin xing yin le.txt"},
        {"kana and hangul stay", Pinyin(T::Plain), "ドラマ 드라마.txt", "ドラマ 드라마.txt"},
        {"extension only", [] { auto o = Pinyin(T::Plain); o.changeName = false; o.changeExtension = true; return o; }(),
         "周.中文", "周.zhong wen"},
        {"a name that is not UTF-8 keeps its bytes", Pinyin(T::Plain), kGbkNiHao + ".mp3", kGbkNiHao + ".mp3"},
    });
}

TEST(WidthRule, ConvertsEachChoiceOnItsOwn)
{
    using D = WidthDirection;
    RunCases({
        {"letters, digits and ASCII punctuation", Width(D::ToHalf), "ＡＢＣ１２３！＃.txt", "ABC123!#.txt"},
        {"the ideographic space", Width(D::ToHalf), "歌　名.txt", "歌 名.txt"},
        {"the ideographic space kept", Width(D::ToHalf, false), "歌　名.txt", "歌　名.txt"},
        {"Chinese punctuation kept by default", Width(D::ToHalf), "现场（Ｌｉｖｅ）：好，。.txt",
         "现场（Live）：好，。.txt"},
        {"Chinese punctuation to ASCII", Width(D::ToHalf, true, true), "现场（Ｌｉｖｅ）：好，。？“引”《书》【注】、.txt",
         "现场(Live):好,.?\"引\"<书>[注],.txt"},
        {"to full width", Width(D::ToFull), "ABC 123!.txt", "ＡＢＣ　１２３！.txt"},
        {"to full width, spaces kept", Width(D::ToFull, false), "A B.txt", "Ａ Ｂ.txt"},
        {"characters beyond the basic plane stay", Width(D::ToHalf), "𠀀Ａ.txt", "𠀀A.txt"},
        {"a name that is not UTF-8 keeps its bytes", Width(D::ToHalf), kGbkNiHao + "Ａ.txt", kGbkNiHao + "Ａ.txt"},
    });
}

// Auto picks the code page from the bytes themselves. A name that is already valid UTF-8 is never
// reinterpreted, whatever page is chosen.
TEST(NameCodePageRule, DecodesNamesThatAreNotUtf8)
{
    RunCases({
        {"GBK by itself", NameCodePageOptions{CodePage::Auto}, kGbkNiHao + ".mp3", "你好.mp3"},
        {"Big5 by itself", NameCodePageOptions{CodePage::Auto}, kBig5NiHao + ".mp3", "你好.mp3"},
        {"GBK with Latin text", NameCodePageOptions{CodePage::Auto}, "01 " + kGbkZhouJieLun + ".mp3", "01 周杰伦.mp3"},
        {"Big5 chosen", NameCodePageOptions{CodePage::Big5}, kBig5NiHao + ".mp3", "你好.mp3"},
        {"Shift_JIS chosen", NameCodePageOptions{CodePage::ShiftJis}, "\x83\x65\x83\x58\x83\x67.txt", "テスト.txt"},
        {"Windows-1252 chosen", NameCodePageOptions{CodePage::Windows1252}, "caf\xE9.txt", "café.txt"},
        {"UTF-8 is left alone even with a code page chosen", NameCodePageOptions{CodePage::Gbk}, "你好.mp3",
         "你好.mp3"},
    });
}

TEST(NameCodePageRule, NameTheChosenPageCannotReadKeepsItsBytes)
{
    // The valid row goes first so the test can check that the issue is tied to row index 1 only.
    const std::string broken = "\x81\xFF.txt";  // no Shift_JIS character starts with 81 FF
    const RuleRun run = ApplyTo(NameCodePageOptions{CodePage::ShiftJis}, {"ok.txt", broken});
    EXPECT_EQ(run.newNames, (Names{"ok.txt", broken}));
    ASSERT_EQ(run.issues.size(), 1U);
    EXPECT_EQ(run.issues[0].first, 1);
    EXPECT_EQ(run.issues[0].second.problem, RowProblem::UndecodableName);
}

// A name that is not valid UTF-8 has every byte escaped as \xHH, including the bytes of valid
// characters in it, as the "中\xFF" case shows. A valid UTF-8 name is shown as it is, backslashes
// included.
TEST(ReadableName, EscapesOnlyNamesThatAreNotUtf8)
{
    const struct {
        std::string name, shown;
    } cases[] = {
        {"你好.mp3", "你好.mp3"},
        {"a\\b.txt", "a\\b.txt"},
        {kGbkNiHao + ".mp3", "\\xC4\\xE3\\xBA\\xC3.mp3"},
        {"中\xFF.txt", "\\xE4\\xB8\\xAD\\xFF.txt"},
        {"\xD6\xDC\xBD\xDC.mp3", "\\xD6\\xDC\\xBD\\xDC.mp3"},
        // The backslash of a byte name is doubled, so this cannot read like the name above.
        {"\\xFF\xFF", "\\\\xFF\\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadableName(c.name), c.shown);
        EXPECT_EQ(ReadableName(c.name).find("\xEF\xBF\xBD"), std::string::npos) << "never U+FFFD";
    }
    // Because the backslash is doubled in escaped names, a literal "\xFF" text cannot produce the
    // same display as a real 0xFF byte.
    EXPECT_NE(ReadableName("\\xFF" + std::string("\xFF")), ReadableName("\xFF\xFF"));
}

// More rows than one thread takes: each thread opens its own converters.
TEST(ChineseScriptRule, ConvertsOnEveryThreadOfALargeList)
{
    // 70000 alternating names with their index give every row a distinct expected result, so a row
    // converted by the wrong thread or left unconverted is caught.
    Names old;
    for (int i = 0; i < 70000; ++i)
        old.push_back((i % 2 ? "头发 " : "发展 ") + std::to_string(i) + ".mp3");
    const RuleRun run = ApplyTo(Script(ChineseConversion::S2T), old);
    for (int i = 0; i < 70000; ++i)
        ASSERT_EQ(run.newNames[static_cast<std::size_t>(i)], (i % 2 ? "頭髮 " : "發展 ") + std::to_string(i) + ".mp3");
}

// OpenCC's data missing: the rule names the package, every row keeps its name and says
// why, and the other rules go on working.
TEST(ChineseScriptRule, MissingDataIsReportedAndOtherRulesWork)
{
    // The data folder is restored before any assertion. An ASSERT that fails returns early and
    // would otherwise leave the broken folder set for later tests.
    SetOpenCcDataFolder("/nonexistent/opencc");
    const auto problem = ChineseConversionProblem(ChineseConversion::S2T);
    const RuleRun run = ApplyTo(Script(ChineseConversion::S2T), {"头发.mp3", "b.txt"});
    const RuleRun width = ApplyTo(Width(WidthDirection::ToHalf), {"ＡＢ.txt"});
    SetOpenCcDataFolder("");

    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("libopencc-data"), std::string::npos) << *problem;
    EXPECT_EQ(run.newNames, (Names{"头发.mp3", "b.txt"}));
    ASSERT_EQ(run.issues.size(), 2U);
    EXPECT_EQ(run.issues[0].second.problem, RowProblem::ConverterMissing);
    EXPECT_NE(ConflictText(run.issues[0].second).find("libopencc-data"), std::string::npos);
    // The width rule does not depend on the conversion data, so it still works while the data is
    // missing.
    EXPECT_EQ(width.newNames, Names{"AB.txt"});

    // Once the folder is reset, the problem clears and conversion works again, so the missing
    // state is not kept after it is fixed.
    EXPECT_FALSE(ChineseConversionProblem(ChineseConversion::S2T).has_value());
    EXPECT_EQ(ApplyTo(Script(ChineseConversion::S2T), {"头发.mp3"}).newNames, Names{"頭髮.mp3"});
}

TEST(PinyinRule, TransliteratorProblemNamesThePackage)
{
    EXPECT_FALSE(PinyinProblem().has_value());
    // The message built from a transliterator id and an error name must name both the package to
    // install and the transliterator that failed.
    const std::string text = TransliteratorProblem("Han-Latin", "U_MISSING_RESOURCE_ERROR");
    EXPECT_NE(text.find("libicu72"), std::string::npos);
    EXPECT_NE(text.find("Han-Latin"), std::string::npos);
}

}  // namespace
