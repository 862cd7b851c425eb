#pragma once
// The insertion rule: one text inserted into every base name and another into every
// extension, each at a byte position or at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

enum class InsertMode { Position, End, None };

// The insertion tab's controls, already read; positions as ParseDecimal gives them.
// The defaults are the tab's initial state.
struct InsertOptions {
    std::string nameText;
    InsertMode nameMode = InsertMode::Position;
    std::int32_t namePosition = 1;  // 1 puts the text in front of the first character

    std::string extText;
    InsertMode extMode = InsertMode::Position;
    // As shown in its box, counting after the extension's dot: 1 puts the text right
    // behind the dot, 0 (an emptied box) in front of it.
    std::int32_t extPosition = 1;

    bool operator==(const InsertOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The byte offset (0-based) at which text inserted at 1-based character position lands in
// text: below 1 is the front, past the end is the end. Positions count characters, a byte
// that is not valid UTF-8 as one, so an insertion never splits a character.
std::size_t InsertOffset(std::string_view text, std::int64_t position);

// Writes the new names of rows 0..n-1 (n clamped to the row count) into files.newNames.
void ApplyInsertRule(const InsertOptions& options, FileList& files, int n);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1.
void ApplyRuleOptions(const InsertOptions& options, FileList& files, RuleContext& context);
