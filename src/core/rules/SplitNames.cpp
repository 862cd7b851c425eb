/*
 * Shared helpers that cut names at their last dot and write newNames. RuleRowCount clamps the row
 * count. SplitNames fills newNames with the bases and exts with the extensions, and JoinNames
 * appends those extensions back after a rule has rewritten the bases.
 */
#include "rules/SplitNames.h"

#include <algorithm>
#include <cassert>
#include <cstring>

int RuleRowCount(const FileList& files, int n)
{
    // newNames must be sized like names, since every rule indexes both by row.
    assert(files.newNames.size() == files.names.size());
    // For example, a negative n gives 0, and any n above the list gives files.count().
    return std::clamp(n, 0, files.count());
}

NameParts SplitView(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

void SplitName(std::string_view name, std::string& base, std::string& ext)
{
    const NameParts parts = SplitView(name);
    base.assign(parts.base);
    ext.assign(parts.ext);
}

void AppendPieces(std::string& out, std::initializer_list<std::string_view> pieces)
{
    std::size_t total = 0;
    for (std::string_view piece : pieces)
        total += piece.size();
    std::size_t at = out.size();
    // Growing out once and then copying avoids repeated reallocation. The empty check keeps memcpy
    // away from an empty view, whose data pointer may be null.
    out.resize(at + total);
    for (std::string_view piece : pieces) {
        if (!piece.empty())
            std::memcpy(out.data() + at, piece.data(), piece.size());
        at += piece.size();
    }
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
    // Stops at the size of exts, so an exts filled for fewer rows than n is never read past its
    // end.
    const int rows = std::min(RuleRowCount(files, n), static_cast<int>(exts.size()));
    for (int r = 0; r < rows; ++r)
        files.newNames[r] += exts[r];
}
