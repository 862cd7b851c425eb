/*
 * Inserts text into the base name and the extension of each row, either at a 1-based position or
 * at the end. InsertOffset turns a position into a byte offset before the text is inserted there.
 */
#include "rules/InsertRule.h"

#include "rules/SplitNames.h"
#include "text/Utf8.h"

// A position of 1 or less inserts at the front, and a position past the last byte appends.
// Otherwise the offset position − 1 goes through NextBoundary. For example, "abc" with position 3
// gives offset 2, just before "c".
std::size_t InsertOffset(std::string_view text, std::int64_t position)
{
    if (position <= 1)
        return 0;
    // position is at least 2 here, so the subtraction is positive.
    const auto offset = static_cast<std::uint64_t>(position - 1);
    if (offset >= text.size())
        return text.size();
    return NextBoundary(text, static_cast<std::size_t>(offset));
}

namespace {

void InsertInto(std::string& part, InsertMode mode, std::string_view insert, std::int64_t position)
{
    if (insert.empty())
        return;
    switch (mode) {
    case InsertMode::Position:
        part.insert(InsertOffset(part, position), insert);
        break;
    case InsertMode::End:
        part.append(insert);
        break;
    case InsertMode::None:
        break;
    }
}

}  // namespace

void ApplyInsertRule(const InsertOptions& options, FileList& files, int n)
{
    const int rows = RuleRowCount(files, n);
    // Byte 1 of an extension is its dot, so the position shown counts from byte 2.
    const std::int64_t extPosition = std::int64_t{options.extPosition} + 1;
    std::string ext;
    for (int r = 0; r < rows; ++r) {
        std::string& name = files.newNames[r];
        SplitName(files.names[r], name, ext);
        InsertInto(name, options.nameMode, options.nameText, options.namePosition);
        if (!ext.empty()) {
            InsertInto(ext, options.extMode, options.extText, extPosition);
        } else if (options.extMode != InsertMode::None && !options.extText.empty()) {
            // A name without extension gets one, whatever the position.
            ext += '.';
            ext += options.extText;
        }
        name += ext;
    }
}
