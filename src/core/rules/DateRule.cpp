/*
 * Turns a date pattern into file names. ScanPattern splits a pattern into '#' tokens and literal
 * runs, and BuildDateName, DatePatternEcho and DatePatternUsesCamera each walk that split.
 * ApplyDateNamingRule reads every file's dates through a DateCache in one batch, picks the capture
 * or modification time, adds the clock shift, and writes the pattern's text plus the old
 * extension. ParseClockShift and ClockShiftText convert the shift between "±[D:]H:MM" and minutes.
 */
#include "rules/DateRule.h"

#include <optional>

#include "list/FileList.h"
#include "media/DateCache.h"
#include "rules/SplitNames.h"

namespace {

// Writes the value's last two decimal digits, padded with a zero: 7 gives "07", 2024 gives "24".
void AppendTwo(std::string& out, int value)
{
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// Four digits as two pairs: 2024 gives "20" then "24".
void AppendYear(std::string& out, int year)
{
    AppendTwo(out, year / 100);
    AppendTwo(out, year % 100);
}

// Calls piece(token) for each token ("#Y" as 'Y', "##" as '#') and text(run) for the text
// between them, in order.
template <typename Token, typename Text>
void ScanPattern(std::string_view pattern, Token&& token, Text&& text)
{
    // A '#' followed by any other character stays literal text, as does a '#' that ends the
    // pattern, since the loop stops one short of the end.
    constexpr std::string_view kTokens = "YMDhmsnc#";
    std::size_t runStart = 0;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '#' || kTokens.find(pattern[i + 1]) == std::string_view::npos)
            continue;
        // The run may be empty, so text is called even between adjacent tokens: "#Y#M" gives
        // text(""), Y, text(""), M, text("").
        text(pattern.substr(runStart, i - runStart));
        token(pattern[i + 1]);
        runStart = i + 2;
        // Steps over the token's letter too, so in "##Y" the second '#' belongs to "##" and the
        // 'Y' stays text.
        ++i;
    }
    text(pattern.substr(runStart));
}

constexpr std::int32_t kMinutesPerDay = 24 * 60;
// Up to 99999 days either way: far enough for any wrong clock, small enough that a shifted
// date stays a date.
constexpr std::int64_t kMaxShiftDays = 99999;

// Only one to six plain digits; a sign, a space or an empty text fails.
bool ReadNumber(std::string_view text, std::int64_t& value)
{
    if (text.empty() || text.size() > 6)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string BuildDateName(std::string_view pattern, const CivilTime& time, std::string_view base,
                          std::string_view camera)
{
    std::string out;
    out.reserve(pattern.size() + base.size() + camera.size() + 8);
    ScanPattern(
        pattern,
        [&](char token) {
            switch (token) {
            case 'Y': AppendYear(out, time.year); break;
            case 'M': AppendTwo(out, time.month); break;
            case 'D': AppendTwo(out, time.day); break;
            case 'h': AppendTwo(out, time.hour); break;
            case 'm': AppendTwo(out, time.minute); break;
            case 's': AppendTwo(out, time.second); break;
            case 'n': out += base; break;
            case 'c': out += camera; break;
            default: out += '#'; break;
            }
        },
        [&](std::string_view run) { out += run; });
    return out;
}

std::string DatePatternEcho(std::string_view pattern)
{
    std::string out;
    ScanPattern(
        pattern,
        [&](char token) {
            switch (token) {
            case 'Y': out += "年"; break;
            case 'M': out += "月"; break;
            case 'D': out += "日"; break;
            case 'h': out += "时"; break;
            case 'm': out += "分"; break;
            case 's': out += "秒"; break;
            case 'n': out += "原文件名"; break;
            case 'c': out += "相机型号"; break;
            default: out += '#'; break;
            }
        },
        [&](std::string_view run) { out += run; });
    return out;
}

bool DatePatternUsesCamera(std::string_view pattern)
{
    bool uses = false;
    ScanPattern(pattern, [&](char token) { uses = uses || token == 'c'; }, [](std::string_view) {});
    return uses;
}

std::optional<std::int32_t> ParseClockShift(std::string_view text)
{
    if (text.empty())
        return 0;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string_view parts[3];
    std::size_t count = 0;
    // Splits on ':' into at most three parts; a text with a fourth part is refused.
    while (true) {
        if (count == 3)
            return std::nullopt;
        const std::size_t colon = text.find(':');
        parts[count++] = text.substr(0, colon);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    // A bare number such as "90" is refused: hours and minutes are both needed.
    if (count < 2)
        return std::nullopt;
    std::int64_t days = 0, hours = 0, minutes = 0;
    if (count == 3 && !ReadNumber(parts[0], days))
        return std::nullopt;
    // The last two parts are always hours and minutes; minutes need exactly two digits up to 59,
    // and hours are capped at 23 only when days are given: "+2:3:00" is 2*1440+180 = 3060 minutes,
    // "30:00" is 1800.
    const std::string_view hourText = parts[count - 2], minuteText = parts[count - 1];
    if (!ReadNumber(hourText, hours) || minuteText.size() != 2 || !ReadNumber(minuteText, minutes) || minutes > 59)
        return std::nullopt;
    if (count == 3 && hours > 23)
        return std::nullopt;
    const std::int64_t total = days * kMinutesPerDay + hours * 60 + minutes;
    // The limit is checked on the magnitude before the sign, so both directions share it, and it
    // keeps the result within int32.
    if (total > kMaxShiftDays * kMinutesPerDay)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -total : total);
}

std::string ClockShiftText(std::int32_t minutes)
{
    // Widened before negating, so the smallest int32 does not overflow.
    const std::int64_t magnitude = minutes < 0 ? -std::int64_t{minutes} : minutes;
    const std::int64_t days = magnitude / kMinutesPerDay;
    const std::int64_t hours = magnitude / 60 % 24;
    std::string out = minutes < 0 ? "-" : "+";
    if (days > 0)
        out += std::to_string(days) + ":";
    // Hours wrap at 24 only when days are shown: -90 gives "-1:30", 3060 gives "+2:3:00", each
    // read back by ParseClockShift.
    out += std::to_string(days > 0 ? hours : magnitude / 60) + ":";
    AppendTwo(out, static_cast<int>(magnitude % 60));
    return out;
}

std::string_view DateSourceWord(DateSource source)
{
    switch (source) {
    case DateSource::Capture: return "exif";
    case DateSource::Modified: return "file";
    case DateSource::CaptureOrModified: return "exif-or-file";
    }
    return "exif-or-file";
}

std::optional<DateSource> DateSourceOfWord(std::string_view word)
{
    for (DateSource s : {DateSource::Capture, DateSource::Modified, DateSource::CaptureOrModified})
        if (DateSourceWord(s) == word)
            return s;
    return std::nullopt;
}

std::size_t ApplyDateNamingRule(const DateNamingOptions& options, FileList& files, DateCache& cache,
                                std::vector<std::pair<int, RowIssue>>* issues)
{
    const auto count = static_cast<std::size_t>(files.count());
    // An empty pattern copies every name and returns before any file is read.
    if (options.pattern.empty()) {
        for (std::size_t i = 0; i < count; ++i)
            files.newNames[i] = files.names[i];
        return 0;
    }
    // Metadata is read only when the capture date or the camera model is needed.
    const bool readMedia = options.source != DateSource::Modified || DatePatternUsesCamera(options.pattern);
    std::vector<DateCache::Lookup> lookups;
    // Each row's path is its folder followed by its name; lookups is then indexed by row.
    cache.ReadMany(
        count, [&](std::size_t i, std::string& path) { path.append(files.folders[i]).append(files.names[i]); },
        readMedia, lookups);

    std::size_t undated = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const DateCache::Lookup& lookup = lookups[i];
        std::string& newName = files.newNames[i];
        // An unreadable file keeps its name without being counted as undated.
        if (!lookup.readable) {
            newName = files.names[i];
            continue;
        }
        std::optional<ClockSeconds> when;
        // Capture time unless the source is Modified; a missing capture time falls back to the
        // modification time only when the source allows it.
        if (options.source != DateSource::Modified)
            when = lookup.media->captured;
        if (!when && options.source != DateSource::Capture)
            when = LocalClockAt(lookup.modifiedSeconds);
        std::optional<CivilTime> time;
        if (when) {
            // The shift is added in seconds before the civil date is formed, so it can move the
            // day, month or year; a result outside the named years counts as no date.
            time = CivilOf(*when + std::int64_t{options.shiftMinutes} * 60);
            if (time->year < kFirstNamedYear || time->year > kLastNamedYear)
                time.reset();
        }
        if (!time) {
            newName = files.names[i];
            files.tagStates[i] = TagState::NoDate;
            if (issues)
                issues->emplace_back(static_cast<int>(i), RowIssue{RowProblem::NoCaptureDate});
            ++undated;
            continue;
        }
        // A row tagged undated by an earlier run loses that tag once it gets a date.
        if (files.tagStates[i] == TagState::NoDate)
            files.tagStates[i] = TagState::None;
        const NameParts parts = SplitView(files.names[i]);
        std::string built =
            BuildDateName(options.pattern, *time, parts.base, lookup.media ? lookup.media->camera : std::string_view());
        // A pattern that yields nothing keeps the old name, instead of leaving only the extension.
        if (built.empty()) {
            newName = files.names[i];
            continue;
        }
        built += parts.ext;
        newName = std::move(built);
    }
    return undated;
}

namespace {
constexpr RuleOption kDateNamingOptions[] = {
    {"--date", "命名模式",
     "#Y 年 #M 月 #D 日 #h 时 #m 分 #s 秒 #n 原文件名 #c 相机型号 ## 即“#”，扩展名不变，例如 \"#Y#M#D_#h#m#s\"", true},
    {"--date-source", "exif|file|exif-or-file",
     "日期来源：拍摄时间、文件修改时间，或拍摄时间，无则修改时间（默认 exif-or-file）"},
    {"--shift", "±[天:]时:分", "时间校正，命名前加到日期上，例如 -1:30 或 +2:3:00"},
};
constexpr RuleKindInfo kDateNamingKind{"按日期命名", "日期命名", true, kDateNamingOptions};
}  // namespace

const RuleKindInfo& DateNamingOptions::Kind()
{
    return kDateNamingKind;
}

void ApplyRuleOptions(const DateNamingOptions& options, FileList& files, RuleContext& context)
{
    std::optional<DateCache> own;
    // The context's shared cache when there is one, otherwise a cache that lives only for this
    // call.
    DateCache& cache = context.dateCache ? *context.dateCache : own.emplace();
    ApplyDateNamingRule(options, files, cache, &context.rowIssues);
}
