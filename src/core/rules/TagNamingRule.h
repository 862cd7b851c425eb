#pragma once
// The MP3 rule: new names built from each file's ID3 tags.
#include <cstddef>
#include <string>

#include "rules/RuleContext.h"
#include "rules/RuleKind.h"
#include "text/CodePage.h"

struct FileList;
class TagCache;

struct TagNamingOptions {
    std::string pattern;      // the naming pattern, "#1-#2" and the like
    bool preferV1 = false;    // read ID3v1 first; otherwise ID3v2 first
    CodePage codePage = CodePage::Auto;  // of legacy tag text (ID3v1, ID3v2 encoding 0)

    bool operator==(const TagNamingOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// Writes newNames of every row from its tags. A row whose name does not end in ".mp3"
// (any case) gets no name and the tag state "非MP3文件"; an MP3 file without either tag gets
// no name and "无标签". A file that cannot be opened keeps its new name and state. Tag
// states are only ever set here, never cleared. An empty pattern empties every new name
// and touches no state. Returns the bytes of legacy tag text, over the tags the names were
// built from, that the code page could not decode.
std::size_t ApplyTagNamingRule(const TagNamingOptions& options, FileList& files, TagCache& cache);

// The rule as a step of ApplyRule (rules/Rule.h): every row, whatever context.rows says;
// the tags come from context.tagCache, and the undecodable bytes are added to the context's.
void ApplyRuleOptions(const TagNamingOptions& options, FileList& files, RuleContext& context);
