/*
 * Turns decimal text into a saturated 32-bit value, and 64-bit values into decimal text, either
 * plain or grouped by threes; the grouped form reformats the plain one.
 */
#include "text/Numbers.h"

#include <charconv>
#include <limits>

std::int32_t ParseDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate with saturation; the fraction is dropped, which truncates toward zero.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2^31, one past the largest int32, keeps the sum within 64 bits and lets a
        // negative input reach the minimum exactly: "-99999999999" gives -2147483648.
        if (value > limit)
            value = limit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::string DecimalText(std::int64_t value)
{
    // 24 bytes hold the longest int64 text, "-9223372036854775808" (20 characters).
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

std::string GroupedDecimalText(std::int64_t value)
{
    const std::string plain = DecimalText(value);
    const std::size_t sign = plain[0] == '-' ? 1 : 0;
    std::string out = plain.substr(0, sign);
    const std::size_t digits = plain.size() - sign;
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. "-1234567"
        // has 7 digits, so commas go before i = 1 and i = 4, giving "-1,234,567".
        if (i > 0 && (digits - i) % 3 == 0)
            out += ',';
        out += plain[sign + i];
    }
    return out;
}
