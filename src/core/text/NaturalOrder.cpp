#include "text/NaturalOrder.h"

#include <cstdint>

namespace {
// Markers that open a run in the key. A digit run's marker is below every other byte a key
// holds, so numbers come before text; a non-ASCII run's marker is above ASCII, so other
// scripts come after Latin letters, as in the file managers.
constexpr char kNumber = 0x02;
constexpr char kOtherScript = '\x80';
constexpr char kRunEnd = 0x01;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

void AppendNaturalKey(std::string_view name, std::string& key, const TextCollation& collation)
{
    std::size_t i = 0;
    const std::size_t n = name.size();
    while (i < n) {
        const char c = name[i];
        if (IsDigit(c)) {
            // A number: its count of significant digits, then the digits. "007" and "7" get
            // the same key; the bytes of the names decide between them.
            std::size_t end = i;
            while (end < n && IsDigit(name[end]))
                ++end;
            std::size_t first = i;
            while (first + 1 < end && name[first] == '0')
                ++first;
            const std::size_t digits = end - first;
            key += kNumber;
            // Two bytes of length (>= 0x02 each) hold any realistic number of digits.
            key += static_cast<char>(0x02 + ((digits >> 7) & 0x7F));
            key += static_cast<char>(0x02 + (digits & 0x7F));
            key.append(name.substr(first, digits));
            i = end;
        } else if (IsAscii(c)) {
            // Bytes below 0x02 would read as markers: they are shifted into place, keeping
            // their order among themselves.
            const unsigned char u = static_cast<unsigned char>(Lower(c));
            key += u < 0x03 ? static_cast<char>(0x03) : static_cast<char>(u);
            ++i;
        } else {
            std::size_t end = i;
            while (end < n && !IsAscii(name[end]))
                ++end;
            key += kOtherScript;
            const std::string_view run = name.substr(i, end - i);
            if (collation) {
                collation(run, key);
                key += kRunEnd;
            } else {
                key.append(run);
            }
            i = end;
        }
    }
}

int NaturalCompare(std::string_view a, std::string_view b, const TextCollation& collation)
{
    std::string ka, kb;
    AppendNaturalKey(a, ka, collation);
    AppendNaturalKey(b, kb, collation);
    if (const int c = ka.compare(kb))
        return c < 0 ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
