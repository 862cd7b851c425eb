/*
 * Removes a run of characters from each base name by counting UTF-8 characters, turning the
 * options into a character range and that into byte offsets. Every row is rebuilt as the shortened
 * base plus its untouched extension, in parallel ranges where each row writes only its own new
 * name.
 */
#include "rules/RemoveCharsRule.h"

#include <algorithm>
#include <vector>

#include "platform/RowRanges.h"
#include "rules/SplitNames.h"
#include "text/Utf8.h"

void AppendWithoutChars(const RemoveCharsOptions& options, std::string_view text, std::string& out)
{
    // A zero or negative from or count removes nothing.
    if (options.count <= 0 || options.from <= 0) {
        out.append(text);
        return;
    }
    // The byte offset where each character starts, and the end.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        ++characters;
    // The characters [first, last) by index (0-based) go.
    std::int64_t first = 0, last = 0;
    const auto total = static_cast<std::int64_t>(characters);
    // Example with "abcdef": from 2, count 3 gives [1,4) and leaves "aef"; with fromEnd, from 1,
    // count 2 gives [4,6) and leaves "abcd".
    if (options.fromEnd) {
        last = total - (options.from - 1);
        first = last - options.count;
    } else {
        first = options.from - 1;
        last = first + options.count;
    }
    // Clamping keeps 0 <= first <= last <= total, so a range past either end removes fewer
    // characters or none.
    first = std::max<std::int64_t>(0, std::min(first, total));
    last = std::max<std::int64_t>(first, std::min(last, total));
    std::int64_t index = 0;
    std::size_t cutFrom = text.size(), cutTo = text.size();
    // The walk also reaches index == total at the text's end, so last equal to total sets cutTo to
    // the text's size.
    for (std::size_t i = 0;; i += CharLength(text, i), ++index) {
        if (index == first)
            cutFrom = i;
        if (index == last) {
            cutTo = i;
            break;
        }
        if (i >= text.size())
            break;
    }
    out.append(text.substr(0, cutFrom));
    out.append(text.substr(cutTo));
}

namespace {
constexpr RuleOption kRemoveCharsOptions[] = {
    {"--remove-chars", "起点,个数[,end]",
     "从文件名第“起点”个字符起删除“个数”个字符（按字符计，不按字节）；加 ,end 时从末尾数起", true},
};
constexpr RuleKindInfo kRemoveCharsKind{"删除字符", "组合规则", false, kRemoveCharsOptions, true};
}  // namespace

const RuleKindInfo& RemoveCharsOptions::Kind()
{
    return kRemoveCharsKind;
}

void ApplyRuleOptions(const RemoveCharsOptions& options, FileList& files, RuleContext& context)
{
    const int rows = RuleRowCount(files, context.rows);
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const NameParts old = SplitView(files.names[r]);
            std::string& out = files.newNames[r];
            out.clear();
            AppendWithoutChars(options, old.base, out);
            out.append(old.ext);
        }
    });
}
