#include "list/UndoRecord.h"

#include "platform/RowRanges.h"

namespace {

// Drops the entries of removed rows from a column of the record, keeping the rest in order.
template <typename T>
void RemoveEntries(std::vector<T>& column, const std::vector<char>& remove)
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < column.size(); ++in) {
        if (in < remove.size() && remove[in])
            continue;
        if (out != in)
            column[out] = std::move(column[in]);
        ++out;
    }
    column.resize(out);
}

template <typename T>
void PermuteEntries(std::vector<T>& column, const std::vector<std::uint32_t>& order)
{
    if (column.empty())
        return;
    column.resize(order.size());
    PermuteColumn(column, order);
}

}  // namespace

void UndoRecord::RemoveRows(const std::vector<char>& remove)
{
    RemoveEntries(names, remove);
    RemoveEntries(identities, remove);
}

void UndoRecord::TrimTo(std::size_t rows)
{
    // Entries past the end of the record already count as empty, so a row appended to a
    // list whose record is shorter needs nothing; a longer record is cut first so that the
    // new row does not inherit an entry.
    if (names.size() > rows)
        names.resize(rows);
    if (identities.size() > rows)
        identities.resize(rows);
}

void UndoRecord::Permute(const std::vector<std::uint32_t>& order)
{
    PermuteEntries(names, order);
    PermuteEntries(identities, order);
}

void UndoRecord::Release()
{
    std::vector<std::string>().swap(names);
    std::vector<FileIdentity>().swap(identities);
}
