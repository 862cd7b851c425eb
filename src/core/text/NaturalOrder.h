#pragma once
// The order a person expects of file names: numbers by their value ("2" before "10"),
// letters without regard to case, and text in other scripts by a collation the caller
// chooses (Chinese by pinyin, say). Names are turned into byte keys once, so that sorting a
// million of them compares plain bytes.
#include <functional>
#include <string>
#include <string_view>

// Appends the collation key of a run of non-ASCII text (a run of bytes >= 0x80, whole UTF-8
// characters) to `key`. The key's bytes must be >= 0x02: 0x00 and 0x01 separate runs.
using TextCollation = std::function<void(std::string_view text, std::string& key)>;

// Appends the natural sort key of `name` to `key`: comparing two keys byte by byte (shorter
// first on a common prefix) orders the names naturally. Runs of ASCII digits compare by
// value and come before letters; ASCII letters compare without case; other ASCII bytes by
// their value; runs of non-ASCII text by `collation`, or by their bytes (code point order)
// without one. Names that differ only in case or leading zeros get equal keys.
void AppendNaturalKey(std::string_view name, std::string& key, const TextCollation& collation = {});

// Compares two names by their natural keys: < 0, 0 or > 0. Names with equal keys compare
// by their bytes, so the order is total.
int NaturalCompare(std::string_view a, std::string_view b, const TextCollation& collation = {});
