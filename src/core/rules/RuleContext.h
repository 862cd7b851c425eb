#pragma once
// What a rule is given beside the names, and what it reports back.
#include <cstddef>
#include <utility>
#include <vector>

#include "list/RowIssue.h"

class DateCache;
class TagCache;

struct RuleContext {
    // Rows 0..rows-1 get new names (clamped to the list); rows at or above keep theirs. A
    // rule whose kind names every row (RuleKindInfo::namesEveryRow) ignores it.
    int rows = 0;
    // Where the tag naming rule looks each file's tags up, so that a repeated preview does
    // not read unchanged files again. Null: a cache of its own for the one call.
    TagCache* tagCache = nullptr;
    // The same for the capture dates of the date naming rule.
    DateCache* dateCache = nullptr;

    // Reported back, summed over every rule applied with this context:
    bool tagsRead = false;             // a rule read tags (the code page's report applies)
    std::size_t undecodableBytes = 0;  // bytes of legacy tag text the code page could not decode
    // Rows a rule could not name (a regular expression too complex for the name), in row
    // order: their new name is their current name, and the front ends mark them with the issue.
    std::vector<std::pair<int, RowIssue>> rowIssues;
};
