#pragma once
// Simplified and traditional Chinese through OpenCC: phrase by phrase, so that a character
// with several counterparts takes the one its word needs ("头发" -> "頭髮", "发展" -> "發展"),
// and the regional forms take the region's vocabulary ("软件" -> "軟體" in Taiwan).
//
// Each thread opens each conversion once, on first use, and keeps it: opening reads
// OpenCC's dictionaries, converting only looks them up.
#include <optional>
#include <string>
#include <string_view>

// OpenCC's configurations that the program offers.
enum class ChineseConversion : unsigned char {
    S2T,    // 简体→繁体
    T2S,    // 繁体→简体
    S2TW,   // 简体→台湾正体
    S2TWP,  // 简体→台湾正体, with Taiwan's phrases
    S2HK,   // 简体→香港繁体
    TW2SP,  // 台湾正体→简体, with mainland phrases
};

inline constexpr ChineseConversion kChineseConversions[] = {
    ChineseConversion::S2T,   ChineseConversion::T2S,  ChineseConversion::S2TW,
    ChineseConversion::S2TWP, ChineseConversion::S2HK, ChineseConversion::TW2SP};

// The command line's name: "s2t", "t2s", "s2tw", "s2twp", "s2hk", "tw2sp".
std::string_view ChineseConversionName(ChineseConversion conversion);
// The conversion of a command-line name.
std::optional<ChineseConversion> ChineseConversionFromName(std::string_view name);
// What the window's selector shows: "简体→繁体", ...
std::string_view ChineseConversionCaption(ChineseConversion conversion);

// Converts valid UTF-8 `text` into `out` (replacing it). False, out untouched, when the
// conversion cannot be opened (ChineseConversionProblem says why). Text that is not valid
// UTF-8 must not be given: callers check first.
bool ConvertChinese(ChineseConversion conversion, std::string_view text, std::string& out);

// Why the conversion cannot be used on this system (its OpenCC configuration or
// dictionaries are missing), naming the package that brings them; nothing when it works.
std::optional<std::string> ChineseConversionProblem(ChineseConversion conversion);

// The folder OpenCC's configurations are read from; empty (the default) lets OpenCC look
// in its own installed folder. Changing it reopens the conversions on their next use.
void SetOpenCcDataFolder(std::string folder);
