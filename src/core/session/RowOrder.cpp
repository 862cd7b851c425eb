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
    // The first 16 bytes of each key sit beside the row's number, so that most comparisons
    // of a million rows stay inside one array instead of reaching into the keys' buffer.
    // A key shorter than 16 bytes is padded with 0x00, below every byte a key holds.
    struct Entry {
        std::uint64_t head[2];
        std::uint32_t row;
    };
    std::vector<Entry> entries(files.names.size());
    for (std::size_t r = 0; r < entries.size(); ++r) {
        const std::string_view key = keys[r];
        Entry& e = entries[r];
        e.row = static_cast<std::uint32_t>(r);
        for (int half = 0; half < 2; ++half) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < 8; ++i) {
                const std::size_t at = static_cast<std::size_t>(half) * 8 + i;
                word = (word << 8) | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0U);
            }
            e.head[half] = word;
        }
    }
    // Equal keys (names that differ in case or leading zeros only) fall back to the bytes of
    // the sorted text, then to the row's place: a total order, so the sort needs no
    // stability of its own and gives the same result every time.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        int c = 0;
        if (a.head[0] != b.head[0])
            c = a.head[0] < b.head[0] ? -1 : 1;
        else if (a.head[1] != b.head[1])
            c = a.head[1] < b.head[1] ? -1 : 1;
        else {
            const std::string_view ka = keys[a.row], kb = keys[b.row];
            c = ka.size() > 16 || kb.size() > 16 ? ka.compare(kb) : 0;
            if (c == 0)
                c = TextOf(files, column, a.row).compare(TextOf(files, column, b.row));
        }
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.row < b.row;
    });
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].row;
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
