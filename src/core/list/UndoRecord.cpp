#include "list/UndoRecord.h"

#include "platform/RowRanges.h"

namespace {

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
    CompactColumn(names, remove);
    CompactColumn(identities, remove);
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
