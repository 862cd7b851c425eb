/*
 * Rebuilds base names and extensions from a prefix, a fixed text, a zero-padded number and a
 * suffix. The number for row r is start + r × increment, computed in 64 bits so that int32 inputs
 * cannot overflow. ApplyNumberingRule decides once per batch what to do with extensions and then
 * composes each row through ComposeOne. ComposeNumbered applies the same composition to a plain
 * vector of parts.
 */
#include "rules/NumberingRule.h"

#include <algorithm>
#include <charconv>

#include "rules/SplitNames.h"

namespace {

// These are the pieces that every row shares; digits is the minimum width of the number, sign
// included.
struct NumberPieces {
    std::string_view prefix;
    std::string_view name;
    std::string_view suffix;
    std::int32_t digits;
};

// The minus sign counts toward the length: digits 3 gives two zeros for "7" but one for "-7". A
// width at or below the length, or a negative width, gives no zeros.
std::size_t ZeroCount(std::int32_t digits, std::size_t textLength)
{
    const std::int64_t z = std::int64_t{digits} - static_cast<std::int64_t>(textLength);
    return z > 0 ? static_cast<std::size_t>(z) : 0;
}

// Rewrites part in place; its buffer is reused, so a row costs no allocation once the
// buffer is wide enough.
void ComposeOne(std::string& part, const NumberPieces& pieces, std::int64_t number)
{
    // Any int64 fits in 24 bytes (at most 20 characters with the sign), so to_chars has room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t zeros = ZeroCount(pieces.digits, text.size());
    const std::size_t sign = number < 0 ? 1 : 0;

    // An extension part begins with its dot, which is kept in front of the rebuilt text. Any other
    // part is rebuilt from empty.
    const bool keepDot = !part.empty() && part.front() == '.';
    part.resize(keepDot ? 1 : 0);
    part.append(pieces.prefix);
    part.append(pieces.name);
    // The sign goes before the zeros: -5 with digits 3 becomes "-05".
    part.append(text.substr(0, sign));
    part.append(zeros, '0');
    part.append(text.substr(sign));
    part.append(pieces.suffix);
}

}  // namespace

// Returns only the padding that ComposeOne would add for this number and width.
std::string LeadingZeros(std::int32_t digits, std::int64_t number)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(ZeroCount(digits, static_cast<std::size_t>(end - buffer)), '0');
}

void ComposeNumbered(std::vector<std::string>& parts, int n, std::string_view prefix,
                     std::string_view name, std::string_view suffix, std::int32_t digits,
                     std::int32_t start, std::int32_t increment)
{
    const NumberPieces pieces{prefix, name, suffix, digits};
    // n is clamped to [0, parts.size()], so a negative n composes nothing.
    const int rows = std::clamp(n, 0, static_cast<int>(parts.size()));
    for (int k = 0; k < rows; ++k)
        ComposeOne(parts[k], pieces, std::int64_t{start} + std::int64_t{k} * increment);
}

void ApplyNumberingRule(const NumberingOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);

    enum class ExtAction { Keep, Remove, Number, Fixed } extAction = ExtAction::Keep;
    std::string fixedExt;
    if (options.rebuildExtension) {
        // When every extension piece is empty, the extension is removed from every row.
        if (options.extPrefix.empty() && options.newExtension.empty() &&
            options.extDigitsEmpty && options.extSuffix.empty()) {
            extAction = ExtAction::Remove;
        } else if (!options.extDigitsEmpty) {
            extAction = ExtAction::Number;
        } else {
            // Same text for every row, with the dot even where the old name had none.
            extAction = ExtAction::Fixed;
            fixedExt = "." + options.extPrefix + options.newExtension + options.extSuffix;
        }
    }
    const NumberPieces namePieces{options.namePrefix, options.mainName, options.nameSuffix,
                                  options.nameDigits};
    const NumberPieces extPieces{options.extPrefix, options.newExtension, options.extSuffix,
                                 options.extDigits};

    std::string ext;
    for (int r = 0; r < rows; ++r) {
        std::string& name = files.newNames[r];
        SplitName(files.names[r], name, ext);
        // For example, start 1 and increment 2 give row 3 the number 7.
        const std::int64_t number = std::int64_t{options.start} + std::int64_t{r} * options.increment;
        // Without rebuildName, the base stays as SplitName took it from the old name.
        if (options.rebuildName)
            ComposeOne(name, namePieces, number);
        switch (extAction) {
        case ExtAction::Keep:
            break;
        case ExtAction::Remove:
            ext.clear();
            break;
        case ExtAction::Number:
            // An old name without extension gets no dot here, so the number runs on
            // straight from the base name ("README" -> "READMEjpg02").
            ComposeOne(ext, extPieces, number);
            break;
        case ExtAction::Fixed:
            ext = fixedExt;
            break;
        }
        name += ext;
    }
}
