/*
 * Registers the pinyin rule's command-line options and kind, and applies the rule through
 * ConvertNameText. When PinyinProblem reports a problem, every row keeps its name and is flagged
 * ConverterMissing with ICU as the library. Otherwise the base name, the extension or both of each
 * valid UTF-8 name go to AppendPinyin.
 */
#include "rules/PinyinRule.h"

#include "rules/NameTextConvert.h"

namespace {
constexpr RuleOption kPinyinOptions[] = {
    {"--pinyin", "tone|plain|initials",
     "汉字转为汉语拼音（ICU 的 Han-Latin）：tone 带声调（zhōu jié lún），plain 不带声调（zhou jie lun，ü 写作 v），"
     "initials 只取首字母（zjl）；多音字按 ICU 的读法；其他字符不变",
     true},
    {"--separator", "文本", "音节之间（以及音节与字母、数字之间）的分隔符，默认一个空格；可为空"},
    {"--capitalize", "syllable|word|none", "syllable：每个音节首字母大写；word：每串汉字的首字母大写（默认 none）"},
    {"--scope", "name|ext|all", "转换文件名、扩展名或全部（默认 name）"},
};
constexpr RuleKindInfo kPinyinKind{"汉字转拼音", "中文转换", false, kPinyinOptions};
}  // namespace

const RuleKindInfo& PinyinOptions::Kind()
{
    return kPinyinKind;
}

void ApplyRuleOptions(const PinyinOptions& options, FileList& files, RuleContext& context)
{
    const RowIssue missing{RowProblem::ConverterMissing, static_cast<int>(ConverterLibrary::Icu)};
    // The check runs once per application, not once per row, so a missing converter costs one
    // issue per row and no conversion attempts.
    const bool available = !PinyinProblem();
    ConvertNameText(files, context, options.changeName, options.changeExtension, available ? nullptr : &missing,
                    [&](std::string_view text, std::string& out) {
                        // A failed conversion falls back to appending that part's original text.
                        if (!AppendPinyin(options.style, text, out))
                            out.append(text);
                    });
}
