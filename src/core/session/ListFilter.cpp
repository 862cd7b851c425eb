/*
 * Works out which rows a filter request removes and removes them, touching only the list.
 * CheckFilter validates the request first. FilterRemovals gives one flag per row by testing the
 * row's name for an extension, a contained text or bytes that are not valid UTF-8, and inverts the
 * test when the request keeps matches. ApplyFilter runs the check and passes the flags to
 * RemoveRows.
 */
#include "session/ListFilter.h"

#include "text/AsciiCase.h"
#include "text/Utf8.h"

bool NameHasExtension(std::string_view name, std::string_view extension)
{
    // rfind takes the last dot, so "a.tar.gz" compares "gz"; a name ending in "." compares empty
    // text.
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && EqualsIgnoringAsciiCase(name.substr(dot + 1), extension);
}

bool NameContainsText(std::string_view name, std::string_view text)
{
    // Case folding touches ASCII bytes only, and those never occur inside a multi-byte
    // UTF-8 character, so a match of valid UTF-8 text always lies on character boundaries.
    if (text.size() > name.size())
        return false;
    // Tries every start where `text` still fits; an empty `text` matches at start 0.
    for (std::size_t start = 0; start + text.size() <= name.size(); ++start)
        if (EqualsIgnoringAsciiCase(name.substr(start, text.size()), text))
            return true;
    return false;
}

FilterProblem CheckFilter(const FilterRequest& request)
{
    if (request.operation != 0 && request.operation != 1)
        return FilterProblem::NoOperation;
    if (request.by == FilterBy::Extension && request.extension.empty())
        return FilterProblem::EmptyExtension;
    if (request.by == FilterBy::Text && request.text.empty())
        return FilterProblem::EmptyText;
    return FilterProblem::None;
}

std::vector<char> FilterRemovals(const FileList& files, const FilterRequest& request)
{
    // The flags start cleared, so a request with a problem removes nothing.
    std::vector<char> remove(files.names.size(), 0);
    if (CheckFilter(request) != FilterProblem::None)
        return remove;
    const bool keepMatches = request.operation == 1;
    for (std::size_t r = 0; r < files.names.size(); ++r) {
        bool matches = false;
        switch (request.by) {
        case FilterBy::Extension: matches = NameHasExtension(files.names[r], request.extension); break;
        case FilterBy::Text: matches = NameContainsText(files.names[r], request.text); break;
        case FilterBy::NotUtf8: matches = !IsValidUtf8(files.names[r]); break;
        }
        // Removal is the match flipped by the keep option: with operation 1 a matching row gives
        // true != true, false, and stays.
        remove[r] = matches != keepMatches;
    }
    return remove;
}

FilterProblem ApplyFilter(AppState& state, const FilterRequest& request)
{
    const FilterProblem problem = CheckFilter(request);
    if (problem == FilterProblem::None)
        RemoveRows(state, FilterRemovals(state.files, request));
    return problem;
}
