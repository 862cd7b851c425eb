#pragma once
// What the command line prints: JSON strings and the error message of a usage fault.
#include <string>
#include <string_view>

// `text` as a JSON string literal, quotes included. Valid UTF-8 goes through as it is
// (control characters, quote and backslash escaped); a byte that is not part of valid
// UTF-8 is written as the lone surrogate \udcXX, as Python's "surrogateescape" does, so a
// name that is not UTF-8 keeps its bytes for a reader that wants them.
std::string JsonString(std::string_view text);

// Local time of a moment, "2026-12-13 17:40:12".
std::string LocalTimeText(long long secondsSinceEpoch);

// A usage fault: the message names the argument at fault. main prints it and exits with 2.
struct UsageError {
    std::string message;
};
