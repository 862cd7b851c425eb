#include "platform/RowRanges.h"
#include "rules/CaseRule.h"

#include <string_view>

#include "rules/SplitNames.h"
#include "text/Utf8.h"

namespace {

// Bytes of multi-byte characters are all >= 0x80 and never in A-Z or a-z, so the whole
// loops leave them alone; written branch-free so that the compiler can vectorise them.
void ToUpper(char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 32 : 0));
    }
}

void ToLower(char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

void ChangeCase(CaseMode mode, char* text, std::size_t size)
{
    switch (mode) {
    case CaseMode::AllUpper:
        ToUpper(text, size);
        return;
    case CaseMode::AllLower:
        ToLower(text, size);
        return;
    case CaseMode::FirstUpper:
    case CaseMode::FirstLower: {
        const std::string_view view(text, size);
        for (std::size_t i = 0; i < size; i += CharLength(view, i)) {
            if (IsAsciiLetter(text[i])) {
                (mode == CaseMode::FirstUpper ? ToUpper : ToLower)(text + i, 1);
                return;
            }
        }
        return;
    }
    }
}

}  // namespace

void ApplyCaseMode(CaseMode mode, std::string& text)
{
    ChangeCase(mode, text.data(), text.size());
}

void ApplyCaseRule(const CaseOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            std::string& out = files.newNames[r];
            out.assign(files.names[r]);
            const std::size_t baseSize = SplitView(out).base.size();
            if (options.changeName)
                ChangeCase(options.nameMode, out.data(), baseSize);
            if (options.changeExtension)
                ChangeCase(options.extMode, out.data() + baseSize, out.size() - baseSize);
        }
    });
}

namespace {
constexpr RuleOption kCaseOptions[] = {
    {"--case", "upper|lower|first-upper|first-lower", "", true},
    {"--scope", "name|ext|all", "改变文件名、扩展名或全部（默认 all）"},
};
constexpr RuleKindInfo kCaseKind{"大小写", "文件名大小写设置", false, kCaseOptions};
}  // namespace

const RuleKindInfo& CaseOptions::Kind()
{
    return kCaseKind;
}

void ApplyRuleOptions(const CaseOptions& options, FileList& files, RuleContext& context)
{
    ApplyCaseRule(options, files, context.rows);
}
