#pragma once
// The numbering rule: new names built from fixed texts and a serial number that runs in
// list order from a start value in steps of an increment.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

// The numbering tab's boxes, already read; numbers as ParseDecimal gives them.
// The defaults are the tab's initial state.
struct NumberingOptions {
    bool rebuildName = true;        // scope "文件名" or "全部"
    bool rebuildExtension = false;  // scope "扩展名" or "全部"
    std::int32_t start = 0;
    std::int32_t increment = 1;

    std::string namePrefix;
    std::string mainName;
    std::string nameSuffix;
    std::int32_t nameDigits = 1;

    std::string extPrefix;
    std::string newExtension;
    std::string extSuffix;
    // Whether the extension digit box is empty decides between a numbered extension and
    // a fixed one, so the number alone (0 for an empty box) is not enough.
    bool extDigitsEmpty = true;
    std::int32_t extDigits = 0;
    // The count starts again at `start` in each folder: a row's number counts the rows of
    // its own folder before it, in list order.
    bool restartPerFolder = false;

    bool operator==(const NumberingOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The zeros that widen the decimal text of number to digits characters. A minus sign
// counts as one of the characters; a number as wide or wider gets none.
std::string LeadingZeros(std::int32_t digits, std::int64_t number);

// Rebuilds parts[0..n-1] in order: part k becomes its leading "." if it had one, then
// prefix + name + the number start + k * increment widened to digits + suffix.
// Numbers are computed in 64 bits, so they never wrap; zeros go after a minus sign.
void ComposeNumbered(std::vector<std::string>& parts, int n, std::string_view prefix,
                     std::string_view name, std::string_view suffix, std::int32_t digits,
                     std::int32_t start, std::int32_t increment);

// Writes the new names of rows 0..n-1 (n clamped to the row count) into files.newNames.
void ApplyNumberingRule(const NumberingOptions& options, FileList& files, int n);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1.
void ApplyRuleOptions(const NumberingOptions& options, FileList& files, RuleContext& context);
