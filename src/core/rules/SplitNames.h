#pragma once
// The split that the four generic rules share: a name is cut at its last "." into a base
// name and an extension that keeps its leading dot ("a.b.txt" -> "a.b" + ".txt",
// "README" -> "README" + "", ".bashrc" -> "" + ".bashrc", "name." -> "name" + ".").
//
// Every rule writes the new names of rows 0..n-1 only: rows at or above n keep whatever
// an earlier run left in newNames, and names is never changed.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "list/FileList.h"

// The row count a rule works on: n clamped to [0, files.count()].
int RuleRowCount(const FileList& files, int n);

// The two parts of one name, as views into it.
struct NameParts {
    std::string_view base;
    std::string_view ext;  // empty, or starting with "."
};
NameParts SplitView(std::string_view name);

// Splits one name into base and ext, overwriting both (their capacity is reused).
void SplitName(std::string_view name, std::string& base, std::string& ext);

// Appends every piece to out with a single growth of out; no piece may view out.
void AppendPieces(std::string& out, std::initializer_list<std::string_view> pieces);

// For rows 0..n-1: newNames[row] becomes the base name of names[row] and exts[row] its
// extension. exts is resized to the clamped row count.
void SplitNames(FileList& files, int n, std::vector<std::string>& exts);

// For rows 0..n-1: newNames[row] gets exts[row] appended (no separator is added: a
// non-empty extension carries its own dot unless a rule removed it).
void JoinNames(FileList& files, int n, const std::vector<std::string>& exts);
