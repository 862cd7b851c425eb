#pragma once
// The ID3v1 genre numbers 0..191 with their names, and the order the genre list shows
// them in (sorted by name).
#include <string_view>

extern const int kGenreCount;  // 192

// The name of genre `number`; "" outside 0..191.
const char* GenreName(int number);
// Where genre `number` stands in the shown (sorted) list; -1 outside 0..191.
int GenreDisplayIndex(int number);
// The genre number shown at `position` of the sorted list; -1 outside 0..191.
int GenreAtDisplayIndex(int position);
// The table is constant data; kept so callers that expect to fill it can still call it.
void FillGenreTable();

// True when the part of `name` after its last '.' equals `ext` (ASCII letters compared
// without case). A name without '.' has no extension.
bool HasExtension(std::string_view name, std::string_view ext);
