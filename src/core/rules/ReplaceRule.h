#pragma once
// The find, replace and delete rule: every occurrence of a find text in the base names
// and/or the extensions is replaced (deleted when the replacement is empty).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "list/FileList.h"
#include "rules/RegexReplace.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

// The replace tab's controls, already read. The defaults are the tab's initial state.
struct ReplaceOptions {
    std::string find;
    std::string replacement;
    bool caseSensitive = false;
    bool searchNames = true;        // scope "仅文件名" or "全部"
    bool searchExtensions = false;  // scope "仅扩展名" or "全部"
    // The find text is a regular expression and the replacement may name its groups
    // (rules/RegexReplace.h); caseSensitive still decides case, by Unicode folding.
    bool regex = false;

    bool operator==(const ReplaceOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// Replaces every occurrence of find in text at or after byte offset fromOffset (0-based)
// and returns how many it replaced. Matches do not overlap, the scan continues behind
// each match and never rescans an inserted replacement. A match covers whole characters
// only: it starts and ends on UTF-8 character boundaries. Without caseSensitive, A-Z and
// a-z match their other case; every other byte must be equal. An empty find text
// matches nothing.
std::size_t ReplaceAll(std::string& text, std::string_view find, std::string_view replacement,
                       std::size_t fromOffset, bool caseSensitive);

// Why the options' regular expression or its replacement cannot be used; nothing for a
// plain find text or a usable expression.
std::optional<RegexError> ReplaceRuleError(const ReplaceOptions& options);

// Writes the new names of rows 0..n-1 (n clamped to the row count) into files.newNames.
// When extensions are searched, an extension left as its bare dot is dropped, so the
// new name loses its trailing dot. An empty find text leaves every name as it is, and so
// does a regular expression that does not compile (ReplaceRuleError). A regular expression
// is matched in the base name and in the extension without its dot, each on its own, so
// "^" and "$" anchor there; a name on which it hits its limits keeps its current name.
void ApplyReplaceRule(const ReplaceOptions& options, FileList& files, int n);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1. Rows on which a
// regular expression hit its limits are added to context.rowIssues.
void ApplyRuleOptions(const ReplaceOptions& options, FileList& files, RuleContext& context);
