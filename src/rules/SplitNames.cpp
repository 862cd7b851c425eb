/*
 * Splits names at their last dot into a base and an extension (the dot included) and joins them
 * back, for the first n rows. The rules use these so that newNames holds the base while the
 * extension is kept apart.
 */
#include "rules/SplitNames.h"

#include <algorithm>
#include <cassert>

// n is clamped to [0, count]: -1 gives 0, and a value above the count gives the count.
int RuleRowCount(const FileList& files, int n)
{
    assert(files.newNames.size() == files.names.size());
    return std::clamp(n, 0, files.count());
}

void SplitName(std::string_view name, std::string& base, std::string& ext)
{
    // "a.tar.gz" splits into "a.tar" and ".gz", ".bashrc" into "" and ".bashrc", and a name with
    // no dot gets an empty extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        base.assign(name);
        ext.clear();
        return;
    }
    base.assign(name.substr(0, dot));
    ext.assign(name.substr(dot));
}

void SplitNames(FileList& files, int n, std::vector<std::string>& exts)
{
    const int rows = RuleRowCount(files, n);
    exts.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        SplitName(files.names[r], files.newNames[r], exts[r]);
}

void JoinNames(FileList& files, int n, const std::vector<std::string>& exts)
{
    // Only rows that have both a name and an extension in exts are joined.
    const int rows = std::min(RuleRowCount(files, n), static_cast<int>(exts.size()));
    for (int r = 0; r < rows; ++r)
        files.newNames[r] += exts[r];
}
