#pragma once
// Reading numbers typed into boxes or stored in config.ini.
#include <cstdint>
#include <string>
#include <string_view>

// Reads a decimal number the way the program reads every box and INI value: optional
// spaces, an optional sign, digits with an optional fraction, truncated toward zero.
// Empty or non-numeric text gives 0; a leading number followed by other characters
// ("12px") gives that number; values beyond 32 bits are clamped.
std::int32_t ParseDecimal(std::string_view text);

// Plain signed decimal text, no separators and no leading zeros.
std::string DecimalText(std::int64_t value);

// Decimal text with a comma between groups of three digits: "6,480", "-1,000,000".
std::string GroupedDecimalText(std::int64_t value);
