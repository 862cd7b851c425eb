#pragma once
// The full-width/half-width rule: letters, digits and ASCII punctuation of base names and/or
// extensions in the chosen width, optionally the spaces and Chinese punctuation too
// (text/Width.h).
#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"
#include "text/Width.h"

struct WidthOptions {
    WidthStyle style;
    bool changeName = true;
    bool changeExtension = false;

    bool operator==(const WidthOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1.
void ApplyRuleOptions(const WidthOptions& options, FileList& files, RuleContext& context);
