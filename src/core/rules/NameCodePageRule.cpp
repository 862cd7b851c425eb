/*
 * Repairs file names whose bytes are not valid UTF-8 by decoding them in a chosen code page, and
 * registers the rule's command-line option and kind. DecodeNameBytes rejects any decode that left
 * an undecodable byte or stopped on a cut sequence at the end. ApplyRuleOptions copies valid UTF-8
 * names unchanged, writes decoded names, and for the rest keeps the bytes and reports the row.
 */
#include "rules/NameCodePageRule.h"

#include <algorithm>
#include <mutex>

#include "platform/RowRanges.h"
#include "rules/SplitNames.h"
#include "text/Utf8.h"

std::optional<std::string> DecodeNameBytes(std::string_view name, CodePage page)
{
    DecodeStats stats;
    std::string decoded = DecodeLegacy(name, page, &stats);
    if (stats.undecodable > 0 || stats.cutAtEnd)
        return std::nullopt;
    return decoded;
}

namespace {
constexpr RuleOption kNameCodePageOptions[] = {
    {"--name-codepage", "auto|gbk|big5|shift_jis|euc-kr|windows-1251|windows-1252",
     "文件名编码修复：文件名的字节不是 UTF-8 时，按所选编码解读并改为 UTF-8 文件名；auto 按字节自动判断"
     "（GBK、Big5，否则 Latin-1）；已是 UTF-8 的文件名不变",
     true},
};
constexpr RuleKindInfo kNameCodePageKind{"文件名编码修复", "中文转换", false, kNameCodePageOptions};
}  // namespace

const RuleKindInfo& NameCodePageOptions::Kind()
{
    return kNameCodePageKind;
}

void ApplyRuleOptions(const NameCodePageOptions& options, FileList& files, RuleContext& context)
{
    const int rows = RuleRowCount(files, context.rows);
    std::mutex issuesMutex;
    std::vector<int> undecodable;
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const std::string& name = files.names[r];
            std::string& out = files.newNames[r];
            if (IsValidUtf8(name)) {
                out = name;
                continue;
            }
            if (std::optional<std::string> decoded = DecodeNameBytes(name, options.page)) {
                out = std::move(*decoded);
                continue;
            }
            out = name;
            // Only the failing path takes the lock, because each row writes only its own newNames
            // entry while parallel ranges share the issue list.
            const std::lock_guard lock(issuesMutex);
            undecodable.push_back(static_cast<int>(r));
        }
    });
    // Ranges finish in any order, so sorting makes the issues follow row order however
    // ForEachRowRange split the rows.
    std::sort(undecodable.begin(), undecodable.end());
    for (const int r : undecodable)
        context.rowIssues.emplace_back(r, RowIssue{RowProblem::UndecodableName});
}
