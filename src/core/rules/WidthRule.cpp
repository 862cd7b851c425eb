/*
 * Converts between full and half width in the chosen parts of the rows' names. It works through
 * ConvertNameText, with AppendWidthConverted doing the conversion for each piece of text. The rest
 * of the file is the kind's description for the command line and the window.
 */
#include "rules/WidthRule.h"

#include "rules/NameTextConvert.h"

namespace {
// The rule's own option, --width, must come first, because commandLineName reads options.front().
constexpr RuleOption kWidthOptions[] = {
    {"--width", "half|full",
     "全角半角转换：half 把全角字母、数字和标点（ＡＢＣ１２３！）及全角空格转为半角，full 反之", true},
    {"--cjk-punct", "", "half 时把中文标点 ，。：；？、（）“”‘’【】《》 也转为英文标点（注意 :?\"<> 在 Windows 文件名中不允许）"},
    {"--keep-spaces", "", "不转换空格（全角空格 U+3000 与半角空格）"},
    {"--scope", "name|ext|all", "转换文件名、扩展名或全部（默认 name）"},
};
constexpr RuleKindInfo kWidthKind{"全角半角", "中文转换", false, kWidthOptions};
}  // namespace

const RuleKindInfo& WidthOptions::Kind()
{
    return kWidthKind;
}

void ApplyRuleOptions(const WidthOptions& options, FileList& files, RuleContext& context)
{
    ConvertNameText(files, context, options.changeName, options.changeExtension, nullptr,
                    [&](std::string_view text, std::string& out) { AppendWidthConverted(options.style, text, out); });
}
