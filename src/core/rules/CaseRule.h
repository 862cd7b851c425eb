#pragma once
// The letter-case rule: the case of the base name and, independently, of the extension.
// A text of valid UTF-8 changes case by Unicode's rules (ICU: "éclair" -> "ÉCLAIR", full-width
// letters too); a text that is not valid UTF-8 changes its ASCII letters only and keeps
// every other byte.
#include <string>

#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

// Title: the first letter of every word upper case and its other letters lower case; a word
// is a run of letters, digits and apostrophes.
enum class CaseMode { AllUpper, AllLower, FirstUpper, FirstLower, Title };

// The case tab's two radio groups; the defaults are its initial state.
struct CaseOptions {
    CaseMode nameMode = CaseMode::AllUpper;
    CaseMode extMode = CaseMode::AllUpper;
    // Which parts change at all: the tab always changes both, the command line's --scope
    // may keep one part's bytes as they are.
    bool changeName = true;
    bool changeExtension = true;

    bool operator==(const CaseOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// True exactly for A-Z and a-z.
constexpr bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Applies mode to text in place. The first-letter modes change the first letter that has a
// case only (a Chinese character has none and is stepped over); the other letters keep
// their case.
void ApplyCaseMode(CaseMode mode, std::string& text);

// Writes the new names of rows 0..n-1 (n clamped to the row count) into files.newNames.
void ApplyCaseRule(const CaseOptions& options, FileList& files, int n);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1.
void ApplyRuleOptions(const CaseOptions& options, FileList& files, RuleContext& context);
