#pragma once
// Thinning out the list by extension or by contained text, as the filter window asks.
// Only rows go; no file is touched.
#include <string>
#include <string_view>
#include <vector>

#include "session/AppState.h"
#include "list/FileList.h"

// NotUtf8: the names whose bytes are not valid UTF-8 (written in a local code page).
enum class FilterBy { Extension, Text, NotUtf8 };

struct FilterRequest {
    // The operation's index in its drop-down: 0 removes the matching rows, 1 keeps them and
    // removes the others; anything else means no operation was chosen.
    int operation = 0;
    FilterBy by = FilterBy::Extension;
    std::string extension;  // compared with the text after the name's last "."
    std::string text;       // looked for anywhere in the name
};

// Why a request cannot run; each stands for one warning of the filter window.
enum class FilterProblem {
    None,
    NoOperation,     // "请选择操作方式！"
    EmptyExtension,  // "扩展名不能空！"
    EmptyText,       // "'包含内容'不能空！"
};

// The text after the last "." of `name` equals `extension`, ASCII letters compared without
// case. A name without "." never matches.
bool NameHasExtension(std::string_view name, std::string_view extension);
// `text` occurs in `name`, ASCII letters compared without case.
bool NameContainsText(std::string_view name, std::string_view text);

FilterProblem CheckFilter(const FilterRequest& request);

// One flag per row: set for the rows the request removes; none is set when the request
// has a problem.
std::vector<char> FilterRemovals(const FileList& files, const FilterRequest& request);

// Checks the request and, when it can run, removes its rows from the list together with
// their undo entries. The rows that stay keep their order and all their cells.
FilterProblem ApplyFilter(AppState& state, const FilterRequest& request);
