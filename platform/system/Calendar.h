#pragma once

// Moments and the proleptic Gregorian calendar. A moment is an absolute time: seconds since
// 2001-01-01 00:00:00 UTC, as a double.

#include "platform/files/FileTypes.h"

#include <cstdint>

using CFAbsoluteTime = double;

// A calendar date and time of day in some zone.
struct CFGregorianDate {
    int32_t year;
    int8_t month;  // 1 to 12
    int8_t day;    // 1 to 31
    int8_t hour;   // 0 to 23
    int8_t minute; // 0 to 59
    double second; // 0 to below 60
};

constexpr double kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
constexpr double kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

namespace zr::platform {

class TimeZone;

// The current moment.
CFAbsoluteTime AbsoluteTimeNow();
// From the file system's date form (UTCDateTime, seconds since 1904).
CFAbsoluteTime AbsoluteTimeFromUTCDateTime(const UTCDateTime& utc);

// The calendar fields of `at` in `zone`. Moments beyond about 300 million years from now are
// taken at that limit so that every field stays in range.
CFGregorianDate GregorianDateOf(CFAbsoluteTime at, const TimeZone& zone);
// The ISO 8601 week (1 to 53, weeks start on Monday) of `at` in `zone`.
int32_t WeekOfYear(CFAbsoluteTime at, const TimeZone& zone);

// Day counts relative to 1970-01-01 in the proleptic Gregorian calendar.
struct CivilDate {
    int64_t year;
    unsigned month; // 1 to 12
    unsigned day;   // 1 to 31
};
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
CivilDate CivilFromDays(int64_t days);
// 0 for Sunday to 6 for Saturday.
unsigned WeekdayFromDays(int64_t days);
bool IsLeapYear(int64_t year);
unsigned DaysInMonth(int64_t year, unsigned month);

} // namespace zr::platform
