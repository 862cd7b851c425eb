#pragma once
// Simplified/traditional conversion of a file's tag texts (text/ChineseScript.h): first the
// changes it would make, for a preview, then a write of exactly the changed fields through
// the file's TagFile, so that every other field keeps its stored bytes.
#include <string>
#include <vector>

#include "tags/TagFile.h"
#include "text/ChineseScript.h"

struct TagTextChange {
    TagKind kind = TagKind::Id3v2;
    TagField field = TagField::Title;
    std::string before;
    std::string after;
};

// The fields of every kind the file has whose text the conversion changes, kind by kind
// in the file's order, fields in TagField order. The numbers (track, year, the ID3v1 genre
// byte) and the URL are never converted. Empty when nothing would change or the conversion
// cannot be opened.
std::vector<TagTextChange> PlanTagScriptConversion(TagFile& file, ChineseConversion conversion);

// Writes the planned changes, one write per kind of the changed fields only. False, with
// the cause noted (platform/WriteFailure.h), when a write failed; kinds written before the
// failure stay written.
bool WriteTagTextChanges(TagFile& file, const std::vector<TagTextChange>& changes);
