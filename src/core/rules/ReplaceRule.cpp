/*
 * Plain find and replace over names, plus the rule's use of RegexReplacer when the expression
 * option is set. ReplaceAll and the row path share AppendReplaced, which finds whole-character
 * hits with FindFrom and copies the text between them with the replacement. Rows run in parallel
 * ranges, each writing its own entry of files.newNames; base name and extension are processed
 * apart, so a hit never spans the dot. ReplaceRuleError and the apply path each compile the
 * expression, and a failed compile leaves every name unchanged.
 */
#include "platform/RowRanges.h"
#include "rules/ReplaceRule.h"

#include <algorithm>
#include <vector>

#include "rules/SplitNames.h"
#include "text/Utf8.h"

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The caller must ensure pos + find.size() fits in text; only A-Z fold, so every other byte must
// match exactly.
bool EqualsFolded(std::string_view text, std::size_t pos, std::string_view find)
{
    for (std::size_t k = 0; k < find.size(); ++k)
        if (FoldAscii(text[pos + k]) != FoldAscii(find[k]))
            return false;
    return true;
}

// The first whole-character match of find (not empty) at or after pos, or npos.
std::size_t FindFrom(std::string_view text, std::string_view find, std::size_t pos,
                     bool caseSensitive)
{
    // The case-sensitive search jumps with string_view::find, the other tests every byte position.
    // A hit that starts or ends inside a multi-byte character is skipped by moving one byte on.
    while (pos + find.size() <= text.size()) {
        if (caseSensitive) {
            pos = text.find(find, pos);
            if (pos == std::string_view::npos)
                return pos;
        } else if (!EqualsFolded(text, pos, find)) {
            ++pos;
            continue;
        }
        if (IsCharBoundary(text, pos) && IsCharBoundary(text, pos + find.size()))
            return pos;
        ++pos;
    }
    return std::string_view::npos;
}

// Appends text to out with every match at or after fromOffset replaced; out must not
// be the text. Returns the number of matches.
std::size_t AppendReplaced(std::string& out, std::string_view text, std::string_view find,
                           std::string_view replacement, std::size_t fromOffset, bool caseSensitive)
{
    // An offset at or past the end leaves text whole; with fromOffset 1 this covers an extension
    // that is just its dot.
    if (find.empty() || fromOffset >= text.size()) {
        out.append(text);
        return 0;
    }
    // Without regard to case, the search runs over copies with ASCII letters made lower
    // case: folding keeps every byte where it is, so the places found are the text's own.
    std::string_view haystack = text, needle = find;
    // Names up to 256 bytes and find texts up to 64 fold into stack buffers; longer ones use
    // thread-local strings that keep their size between calls.
    char textBuffer[256], findBuffer[64];
    if (!caseSensitive) {
        thread_local std::string longText, longFind;
        char* t = textBuffer;
        char* f = findBuffer;
        if (text.size() > sizeof textBuffer) {
            longText.resize(text.size());
            t = longText.data();
        }
        if (find.size() > sizeof findBuffer) {
            longFind.resize(find.size());
            f = longFind.data();
        }
        for (std::size_t i = 0; i < text.size(); ++i)
            t[i] = FoldAscii(text[i]);
        for (std::size_t i = 0; i < find.size(); ++i)
            f[i] = FoldAscii(find[i]);
        haystack = std::string_view(t, text.size());
        needle = std::string_view(f, find.size());
    }
    std::size_t copied = 0;
    std::size_t count = 0;
    // Both sides are already folded, so FindFrom compares exactly. Example, without case: "aXa"
    // with find "x" and replacement "_" hits at 1 and gives "a_a" with a count of 1.
    for (std::size_t hit = FindFrom(haystack, needle, fromOffset, true);
         hit != std::string_view::npos; hit = FindFrom(haystack, needle, copied, true)) {
        AppendPieces(out, {text.substr(copied, hit - copied), replacement});
        // Searching on from the end of the hit keeps matches apart and never looks inside an
        // inserted replacement.
        copied = hit + find.size();
        ++count;
    }
    out.append(text.substr(copied));
    return count;
}

}  // namespace

std::size_t ReplaceAll(std::string& text, std::string_view find, std::string_view replacement,
                       std::size_t fromOffset, bool caseSensitive)
{
    // Checking for a first hit before anything else leaves text untouched, and the buffer unused,
    // when nothing matches; the offset is clamped to the size.
    if (find.empty() || FindFrom(text, find, std::min(fromOffset, text.size()), caseSensitive) ==
                            std::string_view::npos)
        return 0;
    // Built in a buffer kept for the thread and swapped in, so that later calls cost no
    // allocation once the buffer is wide enough.
    thread_local std::string out;
    out.clear();
    const std::size_t count = AppendReplaced(out, text, find, replacement, fromOffset, caseSensitive);
    // After the swap out holds the old text, which the next call clears.
    text.swap(out);
    return count;
}

namespace {

// The regular expression's rows: base name and extension (without its dot) each on its own.
void ApplyRegexRows(const ReplaceOptions& options, const RegexReplacer& replacer, FileList& files, int rows,
                    std::vector<int>* tooComplex)
{
    const unsigned pieces = RowRangePieces(static_cast<std::size_t>(rows));
    // One list of failed rows per piece, filled only by the range with that piece number, so
    // threads never push to the same vector; the lists are joined in piece order afterwards.
    std::vector<std::vector<int>> failed(pieces);
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned piece) {
        for (std::size_t r = begin; r < end; ++r) {
            const NameParts old = SplitView(files.names[r]);
            std::string& out = files.newNames[r];
            out.clear();
            bool ok = true;
            if (options.searchNames)
                ok = replacer.AppendReplaced(out, old.base) != RegexReplacer::Outcome::TooComplex;
            else
                out.append(old.base);
            if (ok && options.searchExtensions && !old.ext.empty()) {
                // The dot is pushed before the extension without it is replaced; if nothing
                // followed it, the dot is taken back off.
                const std::size_t extStart = out.size();
                out.push_back('.');
                ok = replacer.AppendReplaced(out, old.ext.substr(1)) != RegexReplacer::Outcome::TooComplex;
                if (out.size() == extStart + 1)
                    out.resize(extStart);
            } else {
                out.append(old.ext);
            }
            // A row where either part hit the limits gets its current name back whole.
            if (!ok) {
                out.assign(files.names[r]);
                failed[piece].push_back(static_cast<int>(r));
            }
        }
    });
    if (tooComplex)
        for (const auto& rowsOfPiece : failed)
            tooComplex->insert(tooComplex->end(), rowsOfPiece.begin(), rowsOfPiece.end());
}

void ApplyReplaceRows(const ReplaceOptions& options, FileList& files, int n, std::vector<int>* tooComplex)
{
    const int rows = RuleRowCount(files, n);
    if (options.regex) {
        const auto compiled = RegexReplacer::Compile(options.find, options.replacement, options.caseSensitive);
        const auto* replacer = std::get_if<RegexReplacer>(&compiled);
        // An empty find or a compile error makes every row keep its name; the error itself is
        // available from ReplaceRuleError.
        if (options.find.empty() || !replacer) {
            for (int r = 0; r < rows; ++r)
                files.newNames[static_cast<std::size_t>(r)] = files.names[static_cast<std::size_t>(r)];
            return;
        }
        ApplyRegexRows(options, *replacer, files, rows, tooComplex);
        return;
    }
    // Nothing to find: every name stays as it is, a trailing dot included.
    const bool searchNames = options.searchNames && !options.find.empty();
    const bool searchExtensions = options.searchExtensions && !options.find.empty();
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const NameParts old = SplitView(files.names[r]);
            std::string& out = files.newNames[r];
            out.clear();
            if (searchNames)
                AppendReplaced(out, old.base, options.find, options.replacement, 0, options.caseSensitive);
            else
                out.append(old.base);
            if (searchExtensions) {
                // Byte 0 of an extension is the dot that separated it from the base name; it
                // is never searched, and an extension left as that dot alone is dropped.
                const std::size_t extStart = out.size();
                AppendReplaced(out, old.ext, options.find, options.replacement, 1, options.caseSensitive);
                // Example: "report.txt" with find "txt" and an empty replacement gives "report."
                // and then "report".
                if (out.size() == extStart + 1)
                    out.resize(extStart);
            } else {
                out.append(old.ext);
            }
        }
    });
}

}  // namespace

// Compiles only to report a failure; the compiled replacer is dropped.
std::optional<RegexError> ReplaceRuleError(const ReplaceOptions& options)
{
    if (!options.regex)
        return std::nullopt;
    auto compiled = RegexReplacer::Compile(options.find, options.replacement, options.caseSensitive);
    if (auto* error = std::get_if<RegexError>(&compiled))
        return std::move(*error);
    return std::nullopt;
}

void ApplyReplaceRule(const ReplaceOptions& options, FileList& files, int n)
{
    // No list is passed, so rows that hit the regular expression's limits are not reported here.
    ApplyReplaceRows(options, files, n, nullptr);
}

namespace {
constexpr RuleOption kReplaceOptions[] = {
    {"--replace", "查找内容", "", true},
    {"--with", "替换为", "替换成的文字；--with \"\" 删除找到的内容"},
    {"--case-sensitive", "", "区分大小写"},
    {"--scope", "name|ext|all", "在文件名、扩展名或全部中查找（默认 name）"},
    {"--regex", "", "查找内容是正则表达式（PCRE2）；--with 中 $0、$1…$99、${名称} 代表匹配的内容，$$ 代表 $"},
};
constexpr RuleKindInfo kReplaceKind{"查找、替换和删除", "批量/替换/删除", false, kReplaceOptions};
}  // namespace

const RuleKindInfo& ReplaceOptions::Kind()
{
    return kReplaceKind;
}

void ApplyRuleOptions(const ReplaceOptions& options, FileList& files, RuleContext& context)
{
    std::vector<int> tooComplex;
    ApplyReplaceRows(options, files, context.rows, &tooComplex);
    // Each such row gets a RegexTooComplex issue, in the order the pieces' lists were joined.
    for (const int r : tooComplex)
        context.rowIssues.emplace_back(r, RowIssue{RowProblem::RegexTooComplex});
}
