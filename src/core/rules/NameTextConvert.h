#pragma once
// What the Chinese text rules share: a conversion of UTF-8 text applied to the base name,
// the extension or both of rows 0..n-1. A name that is not valid UTF-8 never reaches the
// conversion (the libraries behind it take Unicode only): it keeps its bytes, and the
// code-page repair rule is the one that gives it a name.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/FileList.h"
#include "platform/RowRanges.h"
#include "rules/RuleContext.h"
#include "rules/SplitNames.h"
#include "text/Utf8.h"

// Writes newNames[r] for rows 0..context.rows-1: convert(text, out) appends the converted
// text to out. When `problem` is set the conversion cannot run at all: every row keeps
// its name and is reported with the issue.
template <typename Convert>
void ConvertNameText(FileList& files, RuleContext& context, bool names, bool extensions,
                     const RowIssue* problem, Convert convert)
{
    const int rows = RuleRowCount(files, context.rows);
    if (problem) {
        for (int r = 0; r < rows; ++r) {
            files.newNames[static_cast<std::size_t>(r)] = files.names[static_cast<std::size_t>(r)];
            context.rowIssues.emplace_back(r, *problem);
        }
        return;
    }
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const std::string& name = files.names[r];
            std::string& out = files.newNames[r];
            if (!IsValidUtf8(name)) {
                out = name;
                continue;
            }
            const NameParts old = SplitView(name);
            out.clear();
            if (names)
                convert(old.base, out);
            else
                out.append(old.base);
            if (extensions && !old.ext.empty()) {
                out.push_back('.');
                convert(old.ext.substr(1), out);
            } else {
                out.append(old.ext);
            }
        }
    });
}
