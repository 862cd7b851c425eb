#pragma once
// The rule that tidies spaces in every base name: spaces at either end go, a run of spaces
// inside becomes one. Optionally "_" and "." inside the base name become spaces first, or
// the tidied spaces become "_". The extension loses the spaces at its end only.
#include <string>
#include <string_view>

#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

struct SpacesOptions {
    bool separatorsToSpaces = false;   // "_" and "." in the base name become spaces first
    bool spacesToUnderscores = false;  // the tidied spaces become "_"

    bool operator==(const SpacesOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The base name tidied, appended to out. A base name that would be left empty (only
// spaces) is appended as it was, so that no name loses its whole base.
void AppendTidiedBase(const SpacesOptions& options, std::string_view base, std::string& out);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1.
void ApplyRuleOptions(const SpacesOptions& options, FileList& files, RuleContext& context);
