#pragma once
// The pinyin rule: the Chinese characters of base names and/or extensions written as Hanyu
// Pinyin (text/Pinyin.h); every other character stays.
#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"
#include "text/Pinyin.h"

struct PinyinOptions {
    PinyinStyle style;
    bool changeName = true;
    bool changeExtension = false;

    bool operator==(const PinyinOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1. Without ICU's
// transliteration data every row keeps its name and is reported (RowProblem::ConverterMissing).
void ApplyRuleOptions(const PinyinOptions& options, FileList& files, RuleContext& context);
