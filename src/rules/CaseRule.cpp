/*
 * Changes ASCII letter case in the base name and in the extension of each of the first n rows,
 * with a separate mode for each part. Every other byte, including every byte of a multi-byte UTF-8
 * character, is left untouched.
 */
#include "rules/CaseRule.h"

#include "rules/SplitNames.h"
#include "text/Utf8.h"

namespace {

char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void ApplyCaseMode(CaseMode mode, std::string& text)
{
    switch (mode) {
    case CaseMode::AllUpper:
        // Bytes of multi-byte characters are all >= 0x80 and never in a-z.
        for (char& c : text)
            c = ToUpper(c);
        return;
    case CaseMode::AllLower:
        for (char& c : text)
            c = ToLower(c);
        return;
    case CaseMode::FirstUpper:
    case CaseMode::FirstLower:
        // The loop walks whole characters and changes only the first ASCII letter it finds: "3abc"
        // under FirstUpper becomes "3Abc". In an extension the dot is not a letter, so ".txt"
        // becomes ".Txt".
        for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
            if (IsAsciiLetter(text[i])) {
                text[i] = mode == CaseMode::FirstUpper ? ToUpper(text[i]) : ToLower(text[i]);
                return;
            }
        }
        return;
    }
}

void ApplyCaseRule(const CaseOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);
    std::string ext;
    for (int r = 0; r < rows; ++r) {
        std::string& name = files.newNames[r];
        // SplitName writes the base straight into newNames[r], so each row is rebuilt in place.
        SplitName(files.names[r], name, ext);
        ApplyCaseMode(options.nameMode, name);
        ApplyCaseMode(options.extMode, ext);
        name += ext;
    }
}
