#include "platform/RowRanges.h"
#include "rules/InsertRule.h"

#include "rules/SplitNames.h"
#include "text/Utf8.h"

std::size_t InsertOffset(std::string_view text, std::int64_t position)
{
    // Position p is behind the first p - 1 characters: a user counts "海南照片" as four.
    std::size_t offset = 0;
    for (std::int64_t p = 1; p < position && offset < text.size(); ++p)
        offset += CharLength(text, offset);
    return offset;
}

namespace {

// Where the text goes in part, or npos when nothing is inserted.
std::size_t InsertAt(std::string_view part, InsertMode mode, std::string_view insert,
                     std::int64_t position)
{
    if (insert.empty())
        return std::string_view::npos;
    switch (mode) {
    case InsertMode::Position:
        return InsertOffset(part, position);
    case InsertMode::End:
        return part.size();
    case InsertMode::None:
        break;
    }
    return std::string_view::npos;
}

// Appends part with insert placed at offset (npos: part alone).
void AppendWithInsert(std::string& out, std::string_view part, std::size_t offset,
                      std::string_view insert)
{
    if (offset == std::string_view::npos)
        out.append(part);
    else
        AppendPieces(out, {part.substr(0, offset), insert, part.substr(offset)});
}

}  // namespace

void ApplyInsertRule(const InsertOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);
    // Byte 1 of an extension is its dot, so the position shown counts from byte 2.
    const std::int64_t extPosition = std::int64_t{options.extPosition} + 1;
    const bool addExtension = options.extMode != InsertMode::None && !options.extText.empty();
    ForEachRowRange(static_cast<std::size_t>(rows), [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t r = begin; r < end; ++r) {
            const NameParts old = SplitView(files.names[r]);
            std::string& out = files.newNames[r];
            out.clear();
            AppendWithInsert(out, old.base,
                             InsertAt(old.base, options.nameMode, options.nameText, options.namePosition),
                             options.nameText);
            if (!old.ext.empty()) {
                AppendWithInsert(out, old.ext,
                                 InsertAt(old.ext, options.extMode, options.extText, extPosition),
                                 options.extText);
            } else if (addExtension) {
                // A name without extension gets one, whatever the position.
                AppendPieces(out, {".", options.extText});
            }
        }
    });
}

namespace {
constexpr RuleOption kInsertOptions[] = {
    {"--insert", "文本", "插入到文件名的文字", true},
    {"--at", "位置", "插入到文件名的第几个字符之前（从 1 起，一个汉字算一个字符，默认 1）"},
    {"--at-end", "", "插入到文件名的末尾"},
    {"--ext-insert", "文本", "插入到扩展名的文字", true},
    {"--ext-at", "位置", "插入到扩展名的第几个字符之前（从 1 起，默认 1）"},
    {"--ext-at-end", "", "插入到扩展名的末尾"},
};
constexpr RuleKindInfo kInsertKind{"插入字符", "字符批量插入文件名", false, kInsertOptions};
}  // namespace

const RuleKindInfo& InsertOptions::Kind()
{
    return kInsertKind;
}

void ApplyRuleOptions(const InsertOptions& options, FileList& files, RuleContext& context)
{
    ApplyInsertRule(options, files, context.rows);
}
