/*
 * Converts between calendar fields and a count of seconds on one wall clock, using chrono's day
 * arithmetic. It also reads EXIF date text and UTC offset text into those types. The parsers
 * reject malformed or out-of-range fields rather than clamping them, except that second 60 becomes
 * 59.
 */
#include "media/CivilTime.h"

#include <chrono>
#include <ctime>

namespace {

constexpr ClockSeconds kDay = 86400;

// Floor division: a clock before 1970 still splits into a day and a time of day.
ClockSeconds FloorDiv(ClockSeconds a, ClockSeconds b)
{
    // Truncating division rounds toward zero, so this subtracts 1 when the signs differ and there
    // is a remainder: -1 / 86400 gives -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    // Checked before any character is read, so short text fails instead of reading past its end;
    // value may be partly written on failure.
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

ClockSeconds SecondsOf(const CivilTime& t)
{
    using namespace std::chrono;
    const sys_days days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
    return static_cast<ClockSeconds>(days.time_since_epoch().count()) * kDay + t.hour * 3600 + t.minute * 60 +
           t.second;
}

CivilTime CivilOf(ClockSeconds seconds)
{
    using namespace std::chrono;
    // For seconds = -1, dayNumber is -1 and ofDay is 86399, which gives 1969-12-31 23:59:59.
    const ClockSeconds dayNumber = FloorDiv(seconds, kDay);
    const ClockSeconds ofDay = seconds - dayNumber * kDay;
    const year_month_day date{sys_days{days{dayNumber}}};
    CivilTime out;
    out.year = static_cast<int>(date.year());
    out.month = static_cast<int>(static_cast<unsigned>(date.month()));
    out.day = static_cast<int>(static_cast<unsigned>(date.day()));
    out.hour = static_cast<int>(ofDay / 3600);
    out.minute = static_cast<int>(ofDay / 60 % 60);
    out.second = static_cast<int>(ofDay % 60);
    return out;
}

ClockSeconds LocalClockAt(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return unixSeconds;
    // tm_gmtoff is the zone's offset east of UTC in seconds. If localtime_r fails, the UTC clock
    // is returned unchanged.
    return unixSeconds + local.tm_gmtoff;
}

std::optional<CivilTime> ParseExifDateTime(std::string_view text)
{
    // YYYY:MM:DD HH:MM:SS
    // 0123456789012345678
    CivilTime t;
    if (!Digits(text, 0, 4, t.year) || !Digits(text, 5, 2, t.month) || !Digits(text, 8, 2, t.day) ||
        !Digits(text, 11, 2, t.hour) || !Digits(text, 14, 2, t.minute) || !Digits(text, 17, 2, t.second))
        return std::nullopt;
    const auto dateMark = [](char c) { return c == ':' || c == '-'; };
    // Safe to index up to position 16 because every Digits call above succeeded through position
    // 18. Both date separators must be the same mark.
    if (!dateMark(text[4]) || text[7] != text[4] || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    // A year below kFirstNamedYear rejects a zeroed date; no lower bounds are needed for hour,
    // minute and second because Digits yields only non-negative values.
    if (t.year < kFirstNamedYear || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 ||
        t.second > 60)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
    // Rejects days the month lacks, such as 2023:02:30.
    if (!date.ok())
        return std::nullopt;
    if (t.second == 60)  // a leap second names the last second of its minute
        t.second = 59;
    return t;
}

std::optional<int> ParseUtcOffset(std::string_view text)
{
    // Strips trailing NULs and spaces, which pad fixed-size EXIF text fields.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.remove_suffix(1);
    if (text == "Z")
        return 0;
    if (text.size() < 5 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    int hours = 0, minutes = 0;
    // "+09:00" puts the minutes at 4 and needs length 6, while "+0100" puts them at 3 and needs
    // length 5. "-05:30" yields -330.
    const std::size_t minuteAt = text[3] == ':' ? 4 : 3;
    if (!Digits(text, 1, 2, hours) || !Digits(text, minuteAt, 2, minutes) || text.size() != minuteAt + 2)
        return std::nullopt;
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    const int total = hours * 60 + minutes;
    return text[0] == '-' ? -total : total;
}
