#pragma once
// Dates and times of a wall clock, as the date naming rule needs them: the reading of one
// clock (a camera's, the computer's) counted in seconds from 1970-01-01 00:00:00 of that
// clock, so that a correction of days, hours and minutes is plain addition and crosses
// midnight, month ends and years by itself.
#include <cstdint>
#include <optional>
#include <string_view>

using ClockSeconds = std::int64_t;

struct CivilTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;

    bool operator==(const CivilTime&) const = default;
};

// The first and last years a name is built for: four digits.
constexpr int kFirstNamedYear = 1;
constexpr int kLastNamedYear = 9999;

ClockSeconds SecondsOf(const CivilTime& time);
CivilTime CivilOf(ClockSeconds seconds);

// What the computer's clock showed at `unixSeconds` (seconds since 1970-01-01 00:00 UTC),
// in the time zone of the process (TZ).
ClockSeconds LocalClockAt(std::int64_t unixSeconds);

// "YYYY:MM:DD HH:MM:SS" as EXIF writes it; "-" between the date's parts and "T" between
// date and time are taken too. Trailing text (sub-seconds, a zone) is ignored. Nothing for
// a blank or zeroed date ("0000:00:00 00:00:00") and for any field out of its range.
std::optional<CivilTime> ParseExifDateTime(std::string_view text);

// "+09:00", "-05:30", "+0100", "Z": minutes east of UTC. Nothing for anything else.
std::optional<int> ParseUtcOffset(std::string_view text);
