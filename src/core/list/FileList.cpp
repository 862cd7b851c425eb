/*
 * Keeps the list's columns in step: each append, removal, permutation, clear and reservation
 * applies to every column of FileList alike, so row r names the same file in all of them. Folder
 * texts are interned into FolderColumn's table, and rows store only numbers into that table.
 * Because rows arrive folder by folder, the last folder interned is remembered, and a run of rows
 * in one folder is looked up in the map only once. State codes turn into display text only when
 * the texts are asked for.
 */
#include "list/FileList.h"

#include <algorithm>
#include <cassert>

#include "platform/LargeTables.h"
#include "platform/RowRanges.h"

const char* TextOf(RenameState state)
{
    switch (state) {
    case RenameState::Renamed: return "更名成功";
    case RenameState::RenameFailed: return "更名失败";
    case RenameState::Undone: return "撤消成功";
    case RenameState::UndoFailed: return "撤消失败";
    case RenameState::Unchanged: return "未改变";
    case RenameState::NotRenamed: return "未更名";
    case RenameState::NoTag: return "无标签";
    // Covers None and any other code, so a row with no state shows an empty cell.
    default: return "";
    }
}

const char* TextOf(TagState state)
{
    switch (state) {
    // MP3 is the only format with tags so far.
    case TagState::NoFormat: return "非MP3文件";
    case TagState::NoTag: return "无标签";
    case TagState::NoDate: return "无拍摄时间";
    default: return "";
    }
}

FolderColumn::FolderColumn(const std::vector<std::string>& folders)
{
    ids_.reserve(folders.size());
    for (const auto& f : folders)
        push_back(f);
}

std::uint32_t FolderColumn::Intern(std::string_view folder)
{
    // A repeat of the previous folder skips hashing the text; UINT32_MAX means nothing has been
    // interned yet.
    if (last_ != UINT32_MAX && table_[last_] == folder)
        return last_;
    // A new folder's number is the table's size before it is added, so numbers run 0, 1, 2 in the
    // order first seen; a folder already known keeps its number.
    const auto [it, added] = index_.try_emplace(std::string(folder), static_cast<std::uint32_t>(table_.size()));
    if (added) {
        table_.emplace_back(folder);
        // Keeps identities_ the same length as table_, so a fresh number has an identity slot for
        // SetIdentity.
        identities_.emplace_back();
    }
    last_ = it->second;
    return last_;
}

void FolderColumn::clear()
{
    *this = FolderColumn{};
}

void FolderColumn::Compact(const std::vector<char>& remove)
{
    CompactColumn(ids_, remove);
    // The table keeps folders no row uses any more until the list is emptied.
    if (ids_.empty())
        clear();
}

void FolderColumn::Permute(const std::vector<std::uint32_t>& order)
{
    PermuteColumn(ids_, order);
}

FolderColumn::operator std::vector<std::string>() const
{
    std::vector<std::string> texts;
    texts.reserve(ids_.size());
    // For example, ids {0,0,1} over the table {"a/","b/"} give {"a/","a/","b/"}.
    for (std::uint32_t id : ids_)
        texts.push_back(table_[id]);
    return texts;
}

bool FolderColumn::operator==(const std::vector<std::string>& texts) const
{
    if (texts.size() != ids_.size())
        return false;
    for (std::size_t r = 0; r < ids_.size(); ++r)
        if (table_[ids_[r]] != texts[r])
            return false;
    return true;
}

void FileList::AppendRow(std::string name, std::string_view folder)
{
    AppendRowInFolder(std::move(name), folders.Intern(folder));
}

void FileList::AppendRowInFolder(std::string name, std::uint32_t folderId)
{
    // The lambda is called once, with k = 0, so moving the name out of it is fine.
    AppendRowsInFolder(1, folderId, [&name](std::size_t) { return std::move(name); });
}

void FileList::AppendRowsInFolder(std::size_t count, std::uint32_t folderId,
                                  const std::function<std::string(std::size_t)>& nameOf)
{
    // Only names are filled by nameOf; every other column is then grown to this total with empty
    // or None cells.
    const std::size_t total = names.size() + count;
    for (std::size_t k = 0; k < count; ++k)
        names.push_back(nameOf(k));
    newNames.resize(total);
    folders.PushIds(folderId, count);
    shownNew.resize(total, 0);
    renameStates.resize(total, RenameState::None);
    stateIcons.resize(total, StateIcon::None);
    tagStates.resize(total, TagState::None);
    conflicts.Resize(total);
    failures.Resize(total);
}

const std::string& FileList::ShownNewName(int r) const
{
    // A static empty string, so the reference returned stays valid when the row's new name is not
    // shown.
    static const std::string none;
    const auto i = static_cast<std::size_t>(r);
    return shownNew[i] ? newNames[i] : none;
}

std::vector<std::string> FileList::RenameStateTexts() const
{
    std::vector<std::string> texts;
    for (RenameState s : renameStates)
        texts.emplace_back(TextOf(s));
    return texts;
}

std::vector<std::string> FileList::TagStateTexts() const
{
    std::vector<std::string> texts;
    for (TagState s : tagStates)
        texts.emplace_back(TextOf(s));
    return texts;
}

void FileList::RemoveRow(int r)
{
    // Builds a flag for every row to reuse the one-pass removal, so a single removal still costs a
    // pass over all columns.
    std::vector<char> remove(names.size(), 0);
    remove[static_cast<std::size_t>(r)] = 1;
    RemoveRows(remove);
}

void FileList::RemoveRows(const std::vector<char>& remove)
{
    assert(remove.size() == names.size());
    CompactColumn(names, remove);
    CompactColumn(newNames, remove);
    folders.Compact(remove);
    CompactColumn(shownNew, remove);
    CompactColumn(renameStates, remove);
    CompactColumn(stateIcons, remove);
    CompactColumn(tagStates, remove);
    conflicts.Compact(remove);
    failures.Compact(remove);
}

void FileList::PermuteRows(const std::vector<std::uint32_t>& order)
{
    assert(order.size() == names.size());
    // Inverse of order: for order {2,0,1}, old row 2 moves to place 0, so newPlaceOf = {1,2,0};
    // the issue columns receive both.
    std::vector<std::uint32_t> newPlaceOf(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newPlaceOf[order[i]] = static_cast<std::uint32_t>(i);
    PermuteColumn(names, order);
    PermuteColumn(newNames, order);
    folders.Permute(order);
    PermuteColumn(shownNew, order);
    PermuteColumn(renameStates, order);
    PermuteColumn(stateIcons, order);
    PermuteColumn(tagStates, order);
    conflicts.Permute(order, newPlaceOf);
    failures.Permute(order, newPlaceOf);
}

void FileList::Clear()
{
    *this = FileList{};
}

void FileList::Reserve(std::size_t n)
{
    // Growing a list that already holds rows takes at least half again its room, so that
    // many small adds (the folders of a tree, a hundred files each) move the rows a few
    // times in all rather than once per add.
    const bool grows = n > names.capacity();
    // For example, 1,000 rows in a capacity of 1,000 and a request for 1,100 reserve 1,500; an
    // empty list reserves exactly n.
    if (grows && !names.empty())
        n = std::max(n, names.capacity() + names.capacity() / 2);
    // The two name columns of a large list are written row after row right after: huge
    // pages spare a page fault every 128 rows.
    names.reserve(n);
    newNames.reserve(n);
    if (grows) {
        // Advises only the unused tail past the current rows, the part about to be written, and
        // only when the block was reallocated.
        AdviseLargeBlock(names.data() + names.size(), (names.capacity() - names.size()) * sizeof(std::string));
        AdviseLargeBlock(newNames.data() + newNames.size(),
                         (newNames.capacity() - newNames.size()) * sizeof(std::string));
    }
    folders.reserve(n);
    shownNew.reserve(n);
    renameStates.reserve(n);
    stateIcons.reserve(n);
    tagStates.reserve(n);
    conflicts.reserve(n);
    failures.reserve(n);
}
