#include "session/RowOrder.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

#include "platform/LargeTables.h"
#include "platform/RowRanges.h"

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

// Appends the keys of rows [begin, end) to `keys`.
void AppendKeys(const FileList& files, SortColumn column, const TextCollation& collation, std::size_t begin,
                std::size_t end, Keys& keys)
{
    keys.ends.reserve(end - begin);
    ReserveLarge(keys.blob, (end - begin) * 24);
    for (std::size_t r = begin; r < end; ++r) {
        AppendNaturalKey(TextOf(files, column, r), keys.blob, collation);
        if (column == SortColumn::Folder) {
            keys.blob += '\x01';  // below every byte of a key: a shorter folder sorts first
            AppendNaturalKey(files.names[r], keys.blob, collation);
        }
        keys.ends.push_back(static_cast<std::uint32_t>(keys.blob.size()));
    }
}

// A row in the sort: the first 16 bytes of its key sit beside its number, so that most
// comparisons of a million rows stay inside one array instead of reaching into the keys'
// buffer. A key shorter than 16 bytes is padded with 0x00, below every byte a key holds.
struct Entry {
    std::uint64_t head[2];
    std::uint32_t row;
    std::uint32_t piece;  // whose keys hold the row's whole key
};

}  // namespace

std::vector<std::uint32_t> SortOrder(const FileList& files, SortColumn column, bool descending,
                                     const TextCollation& collation)
{
    // The rows are cut into one piece per core: each piece makes its keys and sorts its
    // entries on its own thread, then the sorted pieces are merged.
    const std::size_t n = files.names.size();
    constexpr std::size_t kRowsPerPiece = 65536;
    const unsigned pieces = RowRangePieces(n, kRowsPerPiece);
    std::vector<Keys> keys(pieces);
    std::vector<std::size_t> firstRow(pieces + 1, n);
    LargeTable<Entry> entries(n);

    const auto keyOf = [&](const Entry& e) { return keys[e.piece][e.row - firstRow[e.piece]]; };
    // Equal keys (names that differ in case or leading zeros only) fall back to the bytes of
    // the sorted text, then to the row's place: a total order, so the sort needs no
    // stability of its own and gives the same result every time.
    const auto before = [&](const Entry& a, const Entry& b) {
        int c = 0;
        if (a.head[0] != b.head[0])
            c = a.head[0] < b.head[0] ? -1 : 1;
        else if (a.head[1] != b.head[1])
            c = a.head[1] < b.head[1] ? -1 : 1;
        else {
            const std::string_view ka = keyOf(a), kb = keyOf(b);
            c = ka.size() > 16 || kb.size() > 16 ? ka.compare(kb) : 0;
            if (c == 0)
                c = TextOf(files, column, a.row).compare(TextOf(files, column, b.row));
        }
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.row < b.row;
    };

    ForEachRowRange(
        n,
        [&](std::size_t begin, std::size_t end, unsigned piece) {
            firstRow[piece] = begin;
            AppendKeys(files, column, collation, begin, end, keys[piece]);
            for (std::size_t r = begin; r < end; ++r) {
                const std::string_view key = keys[piece][r - begin];
                Entry& e = entries[r];
                e.row = static_cast<std::uint32_t>(r);
                e.piece = piece;
                for (int half = 0; half < 2; ++half) {
                    std::uint64_t word = 0;
                    for (std::size_t i = 0; i < 8; ++i) {
                        const std::size_t at = static_cast<std::size_t>(half) * 8 + i;
                        word = (word << 8) | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0U);
                    }
                    e.head[half] = word;
                }
            }
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                      entries.begin() + static_cast<std::ptrdiff_t>(end), before);
        },
        kRowsPerPiece);

    // Sorted runs, merged two by two (the pairs of a round at once) until one is left.
    // runs[k] is where run k begins; the last element is the end of the rows.
    std::vector<std::size_t> runs(firstRow.begin(), firstRow.end());
    LargeTable<Entry> merged(runs.size() > 2 ? n : 0);
    while (runs.size() > 2) {
        const std::size_t count = runs.size() - 1;
        const auto at = [&](std::size_t k) { return static_cast<std::ptrdiff_t>(runs[k]); };
        ForEachRowRange(
            count / 2,
            [&](std::size_t first, std::size_t last, unsigned) {
                for (std::size_t p = first; p < last; ++p)
                    std::merge(entries.begin() + at(2 * p), entries.begin() + at(2 * p + 1),
                               entries.begin() + at(2 * p + 1), entries.begin() + at(2 * p + 2),
                               merged.begin() + at(2 * p), before);
            },
            1);
        // A run left without a partner is carried over as it is.
        if (count % 2 == 1)
            std::copy(entries.begin() + at(count - 1), entries.end(), merged.begin() + at(count - 1));
        entries.swap(merged);
        std::vector<std::size_t> next;
        for (std::size_t k = 0; k < count; k += 2)
            next.push_back(runs[k]);
        next.push_back(n);
        runs = std::move(next);
    }

    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = entries[i].row;
    return order;
}

void ReorderRows(AppState& state, const std::vector<std::uint32_t>& order)
{
    state.files.PermuteRows(order);
    state.undo.Permute(order);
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
