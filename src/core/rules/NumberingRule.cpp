#include "platform/RowRanges.h"
#include "rules/NumberingRule.h"

#include <algorithm>
#include <charconv>

#include "rules/SplitNames.h"

namespace {

struct NumberPieces {
    std::string_view prefix;
    std::string_view name;
    std::string_view suffix;
    std::int32_t digits;
};

// Decimal text of a 64-bit number in a buffer of its own.
struct Decimal {
    explicit Decimal(std::int64_t number)
        : size(static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, number).ptr - buffer))
    {
    }
    std::string_view text() const { return {buffer, size}; }
    char buffer[24];
    std::size_t size;
};

std::size_t ZeroCount(std::int32_t digits, std::size_t textLength)
{
    const std::int64_t z = std::int64_t{digits} - static_cast<std::int64_t>(textLength);
    return z > 0 ? static_cast<std::size_t>(z) : 0;
}

// Appends prefix + name + the widened number + suffix. The zeros go behind a minus sign,
// which counts toward the width.
void AppendNumbered(std::string& out, const NumberPieces& pieces, const Decimal& number)
{
    const std::string_view text = number.text();
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    AppendPieces(out, {pieces.prefix, pieces.name, text.substr(0, sign)});
    out.append(ZeroCount(pieces.digits, text.size()), '0');
    AppendPieces(out, {text.substr(sign), pieces.suffix});
}

std::int64_t NumberOfRow(std::int32_t start, std::int32_t increment, int row)
{
    return std::int64_t{start} + std::int64_t{row} * increment;
}

}  // namespace

std::string LeadingZeros(std::int32_t digits, std::int64_t number)
{
    return std::string(ZeroCount(digits, Decimal(number).size), '0');
}

void ComposeNumbered(std::vector<std::string>& parts, int n, std::string_view prefix,
                     std::string_view name, std::string_view suffix, std::int32_t digits,
                     std::int32_t start, std::int32_t increment)
{
    const NumberPieces pieces{prefix, name, suffix, digits};
    const int rows = std::clamp(n, 0, static_cast<int>(parts.size()));
    for (int k = 0; k < rows; ++k) {
        std::string& part = parts[k];
        // The old text goes, except a leading dot: an extension keeps its dot, and so does
        // a base name such as ".hidden" (from ".hidden.txt").
        part.resize(!part.empty() && part.front() == '.' ? 1 : 0);
        AppendNumbered(part, pieces, Decimal(NumberOfRow(start, increment, k)));
    }
}

void ApplyNumberingRule(const NumberingOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);

    enum class ExtAction { Keep, Remove, Number, Fixed } extAction = ExtAction::Keep;
    std::string fixedExt;
    if (options.rebuildExtension) {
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

    // Per folder: each row's place among the rows of its folder, counted in list order.
    std::vector<int> placeInFolder;
    if (options.restartPerFolder) {
        placeInFolder.resize(static_cast<std::size_t>(rows));
        std::vector<int> seen(files.folders.table().size(), 0);
        for (std::size_t r = 0; r < placeInFolder.size(); ++r)
            placeInFolder[r] = seen[files.folders.IdOf(r)]++;
    }

    // Each new name is written straight into its row from views of the old name, in
    // the order base name, extension.
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const NameParts old = SplitView(files.names[r]);
            const int place = placeInFolder.empty() ? static_cast<int>(r) : placeInFolder[r];
            const Decimal number(NumberOfRow(options.start, options.increment, place));
            std::string& out = files.newNames[r];
            out.clear();
            if (options.rebuildName) {
                if (!old.base.empty() && old.base.front() == '.')
                    out += '.';
                AppendNumbered(out, namePieces, number);
            } else {
                out.append(old.base);
            }
            switch (extAction) {
            case ExtAction::Keep:
                out.append(old.ext);
                break;
            case ExtAction::Remove:
                break;
            case ExtAction::Number:
                // Only an existing extension brings a dot: a name without one gets the
                // number straight behind its base name ("README" -> "READMEjpg02").
                if (!old.ext.empty())
                    out += '.';
                AppendNumbered(out, extPieces, number);
                break;
            case ExtAction::Fixed:
                out.append(fixedExt);
                break;
            }
        }
    });
}

namespace {
constexpr RuleOption kNumberingOptions[] = {
    {"--number", "", "", true},
    {"--prefix", "文本", "文件名前缀"},
    {"--name", "文本", "文件名（编号前的固定文字）"},
    {"--suffix", "文本", "文件名后缀"},
    {"--digits", "位数", "编号的位数，不足的在前面补 0"},
    {"--start", "起始量", "第一个编号（默认 0）"},
    {"--step", "增量", "编号的增量（默认 1）"},
    {"--ext-prefix", "文本", "扩展名前缀"},
    {"--ext", "新扩展名", "新扩展名"},
    {"--ext-suffix", "文本", "扩展名后缀"},
    {"--ext-digits", "位数", "给扩展名编号，编号的位数；不给时扩展名是固定文字"},
    {"--scope", "name|ext|all", "改写文件名、扩展名或全部（默认 name）"},
    {"--per-folder", "", "每个文件夹重新编号（从起始量数起）"},
};
constexpr RuleKindInfo kNumberingKind{"编号", "常规文件处理", false, kNumberingOptions};
}  // namespace

const RuleKindInfo& NumberingOptions::Kind()
{
    return kNumberingKind;
}

void ApplyRuleOptions(const NumberingOptions& options, FileList& files, RuleContext& context)
{
    ApplyNumberingRule(options, files, context.rows);
}
