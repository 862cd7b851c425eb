/*
 * Tidies the spaces of rows 0..context.rows-1, the rows handed out in ranges by ForEachRowRange.
 * Each name is split at its last dot, and AppendTidiedBase rebuilds the base straight into the
 * row's new name. The extension follows with only its trailing spaces cut. The kind has no tab of
 * its own and is a step of the chain only.
 */
#include "rules/SpacesRule.h"

#include "platform/RowRanges.h"
#include "rules/SplitNames.h"

void AppendTidiedBase(const SpacesOptions& options, std::string_view base, std::string& out)
{
    const std::size_t start = out.size();
    bool pendingSpace = false;  // a run of spaces seen after a kept character
    for (const char original : base) {
        char c = original;
        if (options.separatorsToSpaces && (c == '_' || c == '.'))
            c = ' ';
        if (c == ' ') {
            // A space counts only when something has already been written for this base, so
            // leading spaces are dropped. A run at the end is never written, since only a
            // following kept character flushes it: "  a  b " gives "a b".
            pendingSpace = out.size() > start;
            continue;
        }
        if (pendingSpace)
            out.push_back(options.spacesToUnderscores ? '_' : ' ');
        pendingSpace = false;
        out.push_back(c);
    }
    // When nothing was kept, as for "   ", the original base is appended unchanged.
    if (out.size() == start)
        out.append(base);
}

namespace {
constexpr RuleOption kSpacesOptions[] = {
    {"--spaces", "", "去掉文件名首尾的空格，连续的空格合并为一个", true},
    {"--separators-to-spaces", "", "先把文件名中的“_”和“.”变为空格"},
    {"--spaces-to-underscores", "", "整理后的空格变为“_”"},
};
constexpr RuleKindInfo kSpacesKind{"整理空格", "组合规则", false, kSpacesOptions, true};
}  // namespace

const RuleKindInfo& SpacesOptions::Kind()
{
    return kSpacesKind;
}

void ApplyRuleOptions(const SpacesOptions& options, FileList& files, RuleContext& context)
{
    const int rows = RuleRowCount(files, context.rows);
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const NameParts old = SplitView(files.names[r]);
            std::string& out = files.newNames[r];
            out.clear();
            AppendTidiedBase(options, old.base, out);
            std::string_view ext = old.ext;
            // Only trailing spaces go: "x. " splits into "x" and ". ", which is trimmed to "." and
            // then dropped, giving "x".
            while (!ext.empty() && ext.back() == ' ')
                ext.remove_suffix(1);
            out.append(ext.size() == 1 ? std::string_view() : ext);  // a dot left alone goes
        }
    });
}
