#pragma once
// Several rules in one pass: an ordered list of steps, each taking the names the step
// before it produced. Numbering counts the rows in list order whatever came before it; the
// tag naming step reads each row's own file.
#include <cstddef>
#include <string>
#include <vector>

#include "list/FileList.h"
#include "rules/Rule.h"

struct ChainStep {
    Rule rule;
    bool enabled = true;

    bool operator==(const ChainStep&) const = default;
};

struct RuleChain {
    std::vector<ChainStep> steps;
    // Rows whose new name is already taken get " (1)", " (2)", ... before the extension.
    bool autoNumberConflicts = false;
};

// Applies every enabled step in order to rows 0..context.rows-1 (every row when an enabled
// step names every row), then numbers the collisions when the chain asks for it. A chain
// without steps applies `single` alone, as the current tab's rule. lastStep, when given,
// gets one entry per row: the index of the step that changed the row's name last, or -1.
// A row that a step could not name (context.rowIssues) keeps its current name.
void ApplyChain(const RuleChain& chain, const Rule& single, FileList& files, RuleContext& context,
                std::vector<int>* lastStep = nullptr);

// The first rule error of an enabled step (rules/Rule.h RuleError), with the step's index.
struct ChainError {
    std::size_t step = 0;
    RegexError error;
};
std::optional<ChainError> ChainRuleError(const RuleChain& chain);

// Gives every row of rows 0..rows-1 whose new name is already taken, in its folder, by an
// earlier row's new name or by a file that no row renames away, the first free name with
// " (k)" before its extension. Files on disk are looked up once per folder.
void NumberCollisions(FileList& files, int rows);

// One line that says what a step does, for the chain's list: "替换 “ ” → “_”（文件名）".
std::string StepSummary(const Rule& rule);
