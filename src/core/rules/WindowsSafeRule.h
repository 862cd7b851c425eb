#pragma once
// The rule that makes names safe for Windows and vfat (USB sticks, phones): the characters
// those file systems refuse (< > : " / \ | ? * and the control characters 0x01-0x1F), the
// dots and spaces at the end of a name, and the reserved device names (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, in any case and with any extension) are replaced.
#include <string>
#include <string_view>

#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

struct WindowsSafeOptions {
    // What each refused character, and each trailing dot or space, becomes (empty: removed);
    // also appended to a reserved device name ("CON.txt" -> "CON_.txt").
    std::string replacement = "_";

    bool operator==(const WindowsSafeOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// Whether Windows refuses c in a file name.
bool IsWindowsForbidden(char c);

// name made safe.
std::string WindowsSafeName(std::string_view name, std::string_view replacement);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1.
void ApplyRuleOptions(const WindowsSafeOptions& options, FileList& files, RuleContext& context);
