#pragma once
// What the command line prints: fields of its tab-separated lines, JSON strings and the
// error message of a usage fault.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

// `text` as a field of a tab-separated line: a backslash, tab, newline or carriage return
// in it is written as \\, \t, \n or \r, so that a name holding one cannot split a field or
// a line. Every other byte goes through as it is.
std::string TsvField(std::string_view text);
// The same, appended to `out`.
void AppendTsvField(std::string& out, std::string_view text);

// `text` as a JSON string literal, quotes included. Valid UTF-8 goes through as it is
// (control characters, quote and backslash escaped). A byte that is not part of valid
// UTF-8 is shown as the four characters \xNN (NN its value in hex): readable, but not the
// name itself; JsonNameField carries the exact bytes as well.
std::string JsonString(std::string_view text);

// "key":JsonString(text) for a file or folder name; when the name is not valid UTF-8,
// followed by "key_bytes" holding its exact bytes in base64 (RFC 4648, with padding).
std::string JsonNameField(std::string_view key, std::string_view text);

// The bytes in base64 (RFC 4648, standard alphabet, with padding).
std::string Base64(std::string_view bytes);

// Local time of a moment, "2026-12-13 17:40:12".
std::string LocalTimeText(long long secondsSinceEpoch);

// Writes the table of rows as it goes, in blocks, without keeping the rows: one line per
// row (tab-separated: old name, new name, the status when asked for, the reason when
// there is one) or one object per row in a JSON array. withSteps: each object also names
// the step of a chain of rules that changed its name last (`step`, -1 for none).
class RowPrinter {
public:
    RowPrinter(std::ostream& out, bool json, bool withStatus, bool withSteps = false);

    void Row(std::string_view folder, std::string_view oldName, std::string_view newName,
             std::string_view status, const std::string& reason, int step = -1);
    void End();

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    void Write();

    std::ostream& out_;
    const bool json_;
    const bool withStatus_;
    const bool withSteps_;
    std::size_t rows_ = 0;
    std::string text_;
};

// A summary of the batch (BatchSummaryText) without its carriage returns, for a terminal.
std::string PlainSummary(std::string text);

// A usage fault: the message names the argument at fault. main prints it and exits with 2.
struct UsageError {
    std::string message;
};
