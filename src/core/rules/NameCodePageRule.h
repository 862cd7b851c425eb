#pragma once
// The name repair rule: a name whose bytes on disk are not valid UTF-8 (written by a system
// that used a local code page, as zip archives made on Windows leave them) is read in a
// code page and proposed in UTF-8. Names that are valid UTF-8 keep their bytes.
#include <optional>
#include <string>
#include <string_view>

#include "list/FileList.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"
#include "text/CodePage.h"

struct NameCodePageOptions {
    // Auto decides by the bytes, as for legacy tag text (text/CodePage.h DecodeLegacy):
    // GBK, then Big5, else Latin-1.
    CodePage page = CodePage::Auto;

    bool operator==(const NameCodePageOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The name's bytes read in `page` as UTF-8; nullopt when some byte does not decode in the
// chosen page (Auto always decodes).
std::optional<std::string> DecodeNameBytes(std::string_view name, CodePage page);

// The rule as a step of ApplyRule (rules/Rule.h): rows 0..context.rows-1. A name whose
// bytes the chosen code page cannot read whole keeps its bytes and is reported
// (RowProblem::UndecodableName).
void ApplyRuleOptions(const NameCodePageOptions& options, FileList& files, RuleContext& context);
