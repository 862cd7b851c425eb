/*
 * Rewrites names so Windows and vfat accept them. WindowsSafeName replaces each refused byte, and
 * each trailing dot or space, with the replacement, then puts the replacement after a reserved
 * device stem. ApplyRuleOptions writes the result into newNames for the rule's rows, reading from
 * names.
 */
#include "rules/WindowsSafeRule.h"

#include <algorithm>
#include <array>

#include "platform/RowRanges.h"
#include "rules/SplitNames.h"

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether base, in any case, is a device name Windows reserves.
bool IsReservedDeviceName(std::string_view base)
{
    static constexpr std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
    // Only three-letter names (CON, PRN, AUX, NUL) and four-letter ones (COM1 to COM9, LPT1 to
    // LPT9) can be reserved, so COM0 and LPT10 are not.
    if (base.size() != 3 && base.size() != 4)
        return false;
    std::string upper;
    for (const char c : base)
        upper.push_back(Upper(c));
    if (upper.size() == 3)
        return std::find(kPlain.begin(), kPlain.end(), upper) != kPlain.end();
    return (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
           upper[3] <= '9';
}

}  // namespace

bool IsWindowsForbidden(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 names keep their non-ASCII characters.
    return byte < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' ||
           c == '?' || c == '*';
}

std::string WindowsSafeName(std::string_view name, std::string_view replacement)
{
    std::string out;
    out.reserve(name.size());
    // The dots and spaces at the end, which Windows would silently drop.
    std::size_t keep = name.size();
    // Finds where the run of trailing dots and spaces starts. For "a?b. " keep is 3, so with "_"
    // the result is "a_b__".
    while (keep > 0 && (name[keep - 1] == '.' || name[keep - 1] == ' '))
        --keep;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i >= keep || IsWindowsForbidden(name[i]))
            out.append(replacement);
        else
            out.push_back(name[i]);
    }
    // The device name is the part before the first dot ("con.tar.gz" is reserved too).
    const std::size_t dot = out.find('.');
    // The stem is taken from the replaced text, so "aux.txt" becomes "aux_.txt". An empty
    // replacement still inserts "_", so the stem stops matching.
    const std::string_view stem = std::string_view(out).substr(0, dot);
    if (IsReservedDeviceName(stem))
        out.insert(stem.size(), replacement.empty() ? std::string_view("_") : replacement);
    return out;
}

namespace {
constexpr RuleOption kWindowsSafeOptions[] = {
    {"--windows-safe", "",
     "替换 Windows 和 U 盘（vfat）不允许的字符 <>:\"/\\|?*、控制字符、末尾的点和空格，以及保留名称"
     "（CON、PRN、AUX、NUL、COM1…、LPT1…）；默认换成“_”，--windows-safe=字符 另选",
     true, true},
};
constexpr RuleKindInfo kWindowsSafeKind{"非法字符", "组合规则", false, kWindowsSafeOptions, true};
}  // namespace

const RuleKindInfo& WindowsSafeOptions::Kind()
{
    return kWindowsSafeKind;
}

void ApplyRuleOptions(const WindowsSafeOptions& options, FileList& files, RuleContext& context)
{
    const int rows = RuleRowCount(files, context.rows);
    // Each row r is written only from names[r], so the ranges share nothing but the options.
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r)
            files.newNames[r] = WindowsSafeName(files.names[r], options.replacement);
    });
}
