#pragma once
// A rule of any kind as one value, and the one call that applies it. The window reads a
// Rule from the current tab, the command line parses its options into one; both apply it
// here. A kind of rule is one options record in its own file of rules/ (with its Kind() and
// its ApplyRuleOptions) and one alternative below.
#include <cstddef>
#include <optional>
#include <span>
#include <variant>

#include "list/FileList.h"
#include "rules/CaseRule.h"
#include "rules/ChineseScriptRule.h"
#include "rules/DateRule.h"
#include "rules/InsertRule.h"
#include "rules/NameCodePageRule.h"
#include "rules/NumberingRule.h"
#include "rules/PinyinRule.h"
#include "rules/RemoveCharsRule.h"
#include "rules/ReplaceRule.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"
#include "rules/SpacesRule.h"
#include "rules/TagNamingRule.h"
#include "rules/WidthRule.h"
#include "rules/WindowsSafeRule.h"

// In the order of the window's tabs; then the steps the chain tab edits (RuleKindInfo::chainOnly).
using Rule = std::variant<NumberingOptions, ReplaceOptions, InsertOptions, CaseOptions, TagNamingOptions,
                          DateNamingOptions, ChineseScriptOptions, PinyinOptions, WidthOptions,
                          NameCodePageOptions, RemoveCharsOptions, SpacesOptions, WindowsSafeOptions>;

// Writes the new names that the rule gives (rows 0..context.rows-1, or every row for a
// rule that names every row) and adds what it reports to the context.
void ApplyRule(const Rule& rule, FileList& files, RuleContext& context);

// Why the rule cannot be applied as it stands (a regular expression that does not compile),
// or nothing. Such a rule changes no name.
std::optional<RegexError> RuleError(const Rule& rule);

// The description of the rule's kind.
const RuleKindInfo& KindOf(const Rule& rule);

// Every kind, in the order of Rule's alternatives.
std::span<const RuleKindInfo* const> RuleKinds();

// The rule of the kind at `index` of RuleKinds, with the options its tab starts with.
Rule DefaultRule(std::size_t index);
