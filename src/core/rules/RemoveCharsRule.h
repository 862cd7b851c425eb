#pragma once
// The rule that removes characters by position from every base name: `count` characters
// from character `from` on, counted from the start or from the end. Positions count
// characters, never bytes (a byte that is not valid UTF-8 counts as one character); the
// extension is kept.
#include <cstdint>
#include <string>
#include <string_view>

#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

struct RemoveCharsOptions {
    std::int32_t from = 1;   // 1: the first character (from the end: the last one)
    std::int32_t count = 1;  // how many characters go; past the name's end, fewer
    bool fromEnd = false;    // count `from` backwards from the last character, and go towards the start

    bool operator==(const RemoveCharsOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// text without the characters the options name; appended to out.
void AppendWithoutChars(const RemoveCharsOptions& options, std::string_view text, std::string& out);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1.
void ApplyRuleOptions(const RemoveCharsOptions& options, FileList& files, RuleContext& context);
