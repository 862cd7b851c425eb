/*
 * Describes the simplified/traditional rule's command-line options and applies the rule through
 * ConvertNameText, which hands each chosen part of a name to a callback that converts it with
 * OpenCC or, when the conversion fails, copies the part unchanged.
 */
#include "rules/ChineseScriptRule.h"

#include "rules/NameTextConvert.h"

namespace {
constexpr RuleOption kChineseScriptOptions[] = {
    {"--chinese", "s2t|t2s|s2tw|s2twp|s2hk|tw2sp",
     "简繁转换（OpenCC，按词转换）：s2t 简体→繁体，t2s 繁体→简体，s2tw 简体→台湾正体，s2twp 同时换用台湾用词，"
     "s2hk 简体→香港繁体，tw2sp 台湾正体→简体并换用大陆用词",
     true},
    {"--scope", "name|ext|all", "转换文件名、扩展名或全部（默认 name）"},
};
constexpr RuleKindInfo kChineseScriptKind{"简繁转换", "中文转换", false, kChineseScriptOptions};
}  // namespace

const RuleKindInfo& ChineseScriptOptions::Kind()
{
    return kChineseScriptKind;
}

void ApplyRuleOptions(const ChineseScriptOptions& options, FileList& files, RuleContext& context)
{
    const RowIssue missing{RowProblem::ConverterMissing, static_cast<int>(ConverterLibrary::OpenCc)};
    // A conversion that reports a problem makes ConvertNameText receive the ConverterMissing issue
    // naming OpenCC, instead of null.
    const bool available = !ChineseConversionProblem(options.conversion);
    ConvertNameText(files, context, options.changeName, options.changeExtension, available ? nullptr : &missing,
                    [&](std::string_view text, std::string& out) {
                        // One buffer per thread, reused for every part that thread converts.
                        thread_local std::string converted;
                        if (ConvertChinese(options.conversion, text, converted))
                            out.append(converted);
                        else
                            out.append(text);
                    });
}
