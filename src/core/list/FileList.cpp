#include "list/FileList.h"

#include <cassert>

void FileList::AppendRow(std::string name, std::string folder)
{
    names.push_back(std::move(name));
    newNames.emplace_back();
    folders.push_back(std::move(folder));
    shownNewNames.emplace_back();
    renameStates.emplace_back();
    stateIcons.push_back(StateIcon::None);
    tagStates.emplace_back();
    conflicts.emplace_back();
    failures.emplace_back();
}

void FileList::RemoveRow(int r)
{
    std::vector<char> remove(names.size(), 0);
    remove[static_cast<std::size_t>(r)] = 1;
    RemoveRows(remove);
}

namespace {
// Compacts one array by the removal flags, keeping the order of the rows that stay.
template <typename T>
void Compact(std::vector<T>& v, const std::vector<char>& remove)
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < v.size(); ++in) {
        if (remove[in])
            continue;
        if (out != in)
            v[out] = std::move(v[in]);
        ++out;
    }
    v.resize(out);
}
}  // namespace

void FileList::RemoveRows(const std::vector<char>& remove)
{
    assert(remove.size() == names.size());
    Compact(names, remove);
    Compact(newNames, remove);
    Compact(folders, remove);
    Compact(shownNewNames, remove);
    Compact(renameStates, remove);
    Compact(stateIcons, remove);
    Compact(tagStates, remove);
    Compact(conflicts, remove);
    Compact(failures, remove);
}

void FileList::Clear()
{
    *this = FileList{};
}

void FileList::Reserve(std::size_t n)
{
    names.reserve(n);
    newNames.reserve(n);
    folders.reserve(n);
    shownNewNames.reserve(n);
    renameStates.reserve(n);
    stateIcons.reserve(n);
    tagStates.reserve(n);
    conflicts.reserve(n);
    failures.reserve(n);
}
