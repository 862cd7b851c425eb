/*
 * Turns names, times and batch rows into the command line's output. TsvField escapes fields of
 * tab-separated lines, while JsonString and JsonNameField build JSON strings; Base64 carries the
 * exact bytes of a name that is not valid UTF-8. RowPrinter gathers rows in text_ and writes them
 * to the stream each time the buffer reaches kBlock bytes. End closes the JSON array and writes
 * what is left, so it has to follow the last Row or the tail is never written.
 */
#include "CliOutput.h"

#include <ctime>
#include <ostream>

#include "text/Utf8.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

// The reserve is exact when nothing needs escaping and a lower bound otherwise.
std::string TsvField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendTsvField(out, text);
    return out;
}

// Each escaped byte grows by one character, e.g. "a\tb" (3 bytes) becomes the 4 characters a,
// backslash, t, b.
void AppendTsvField(std::string& out, std::string_view text)
{
    // Most fields need no escape: one copy.
    if (text.find_first_of("\\\t\n\r") == std::string_view::npos) {
        out += text;
        return;
    }
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = CharLength(text, i);
        // A high byte is escaped alone when it does not start a valid sequence, and i moves by one
        // so the next byte is judged afresh; e.g. a lone 0xE9 becomes \\xe9 in the JSON text.
        if (c >= 0x80 && (length == 1 || !IsValidUtf8(text.substr(i, length)))) {
            // An escaped backslash, then xNN: the JSON text reads \xNN.
            out += "\\\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            // A valid character is copied whole and skipped by its full length.
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
    out += '"';
    return out;
}

// For example, key "folder" with invalid bytes gives "folder":"...","folder_bytes":"<base64>".
std::string JsonNameField(std::string_view key, std::string_view text)
{
    std::string out = JsonString(key) + ":" + JsonString(text);
    if (!IsValidUtf8(text))
        out += "," + JsonString(std::string(key) + "_bytes") + ":\"" + Base64(text) + "\"";
    return out;
}

// Every 3 bytes form a 24-bit n read as four 6-bit indexes. A tail of 1 byte gives 2 characters
// and "==", and 2 bytes give 3 and "="; e.g. "M" (0x4D) gives indexes 19 and 16, so "TQ==".
std::string Base64(std::string_view bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 2 == bytes.size();
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += two ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The formatted text is 19 characters, so the 32-byte buffer holds it.
std::string LocalTimeText(long long secondsSinceEpoch)
{
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

RowPrinter::RowPrinter(std::ostream& out, bool json, bool withStatus, bool withSteps)
    : out_(out), json_(json), withStatus_(withStatus), withSteps_(withSteps)
{
    // Nothing reaches the stream until the first full block or End.
    if (json_)
        text_ += '[';
}

void RowPrinter::Row(std::string_view folder, std::string_view oldName, std::string_view newName,
                     std::string_view status, const std::string& reason, int step)
{
    if (json_) {
        text_ += rows_ ? ",\n " : "\n ";
        text_ += '{';
        text_ += JsonNameField("folder", folder);
        text_ += ',';
        text_ += JsonNameField("old", oldName);
        text_ += ',';
        text_ += JsonNameField("new", newName);
        text_ += ",\"status\":";
        text_ += JsonString(status);
        text_ += ",\"reason\":";
        text_ += JsonString(reason);
        if (withSteps_) {
            text_ += ",\"step\":";
            // A step of -1 is written as null.
            text_ += step < 0 ? std::string("null") : std::to_string(step);
        }
        text_ += '}';
    } else {
        // The folder is left out of text lines; the reason column appears only when non-empty, so
        // lines can differ in field count.
        AppendTsvField(text_, oldName);
        text_ += '\t';
        AppendTsvField(text_, newName);
        if (withStatus_) {
            text_ += '\t';
            AppendTsvField(text_, status);
        }
        if (!reason.empty()) {
            text_ += '\t';
            AppendTsvField(text_, reason);
        }
        text_ += '\n';
    }
    ++rows_;
    // The check comes after the row is added, so a block can pass 65536 bytes by up to one row.
    if (text_.size() >= kBlock)
        Write();
}

void RowPrinter::End()
{
    // No rows give "[]\n".
    if (json_)
        text_ += rows_ ? "\n]\n" : "]\n";
    Write();
}

void RowPrinter::Write()
{
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

// Every carriage return byte is removed; all other bytes stay in order.
std::string PlainSummary(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}
