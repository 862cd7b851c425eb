#pragma once
// The simplified/traditional Chinese rule: the base names and/or extensions converted by
// one of OpenCC's conversions (text/ChineseScript.h), phrase by phrase.
#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"
#include "text/ChineseScript.h"

struct ChineseScriptOptions {
    ChineseConversion conversion = ChineseConversion::S2T;
    bool changeName = true;
    bool changeExtension = false;

    bool operator==(const ChineseScriptOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1. Without OpenCC's
// data every row keeps its name and is reported (RowProblem::ConverterMissing).
void ApplyRuleOptions(const ChineseScriptOptions& options, FileList& files, RuleContext& context);
