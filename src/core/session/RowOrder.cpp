#include "session/RowOrder.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

namespace {

// Every row's key, back to back in one buffer: sorting a million rows then compares bytes
// in place instead of following a pointer per string.
struct Keys {
    std::string blob;
    std::vector<std::uint32_t> ends;

    std::string_view operator[](std::size_t r) const
    {
        const std::uint32_t begin = r == 0 ? 0 : ends[r - 1];
        return std::string_view(blob).substr(begin, ends[r] - begin);
    }
};

// The text a row is sorted by in `column`, with a second text to break ties (the name
// within a folder), or empty.
std::string_view TextOf(const FileList& files, SortColumn column, std::size_t r)
{
    switch (column) {
    case SortColumn::OldName: return files.names[r];
    case SortColumn::NewName: return files.ShownNewName(static_cast<int>(r));
    case SortColumn::Folder: return files.folders[r];
    case SortColumn::RenameState: return TextOf(files.renameStates[r]);
    case SortColumn::TagState: return TextOf(files.tagStates[r]);
    }
    return {};
}

Keys KeysOf(const FileList& files, SortColumn column, const TextCollation& collation)
{
    Keys keys;
    const std::size_t n = files.names.size();
    keys.ends.reserve(n);
    keys.blob.reserve(n * 24);
    for (std::size_t r = 0; r < n; ++r) {
        AppendNaturalKey(TextOf(files, column, r), keys.blob, collation);
        if (column == SortColumn::Folder) {
            keys.blob += '\x01';  // below every byte of a key: a shorter folder sorts first
            AppendNaturalKey(files.names[r], keys.blob, collation);
        }
        keys.ends.push_back(static_cast<std::uint32_t>(keys.blob.size()));
    }
    return keys;
}

}  // namespace

std::vector<std::uint32_t> SortOrder(const FileList& files, SortColumn column, bool descending,
                                     const TextCollation& collation)
{
    const Keys keys = KeysOf(files, column, collation);
    std::vector<std::uint32_t> order(files.names.size());
    std::iota(order.begin(), order.end(), 0U);
    // Equal keys (names that differ in case or leading zeros only) fall back to the bytes of
    // the sorted text, then to the row's place: a total order, so the sort needs no
    // stability of its own and gives the same result every time.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        int c = keys[a].compare(keys[b]);
        if (c == 0)
            c = TextOf(files, column, a).compare(TextOf(files, column, b));
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a < b;
    });
    return order;
}

void ReorderRows(AppState& state, const std::vector<std::uint32_t>& order)
{
    state.files.PermuteRows(order);
    auto& undo = state.undo.names;
    if (undo.empty())
        return;
    undo.resize(order.size());
    std::vector<std::string> moved;
    moved.reserve(order.size());
    for (const std::uint32_t from : order)
        moved.push_back(std::move(undo[from]));
    undo = std::move(moved);
}

std::vector<int> MoveRows(AppState& state, const std::vector<int>& rows, bool up)
{
    const int count = state.files.count();
    std::vector<char> chosen(static_cast<std::size_t>(count), 0);
    for (const int r : rows)
        if (r >= 0 && r < count)
            chosen[static_cast<std::size_t>(r)] = 1;
    std::vector<std::uint32_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0U);
    // Each chosen row swaps with the unchosen row before it (after it, going down); a
    // chosen row that meets the edge, or a chosen row that could not move, stops there.
    if (up) {
        for (int i = 1; i < count; ++i)
            if (chosen[order[static_cast<std::size_t>(i)]] && !chosen[order[static_cast<std::size_t>(i - 1)]])
                std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i - 1)]);
    } else {
        for (int i = count - 2; i >= 0; --i)
            if (chosen[order[static_cast<std::size_t>(i)]] && !chosen[order[static_cast<std::size_t>(i + 1)]])
                std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i + 1)]);
    }
    ReorderRows(state, order);
    std::vector<int> newPlaceOf(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        newPlaceOf[order[static_cast<std::size_t>(i)]] = i;
    std::vector<int> placed;
    placed.reserve(rows.size());
    for (const int r : rows)
        placed.push_back(r >= 0 && r < count ? newPlaceOf[static_cast<std::size_t>(r)] : r);
    return placed;
}
