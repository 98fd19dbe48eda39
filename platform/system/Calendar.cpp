/*
 * Converts CFAbsoluteTime moments into local Gregorian dates and ISO week numbers. A moment is
 * clamped, moved to Unix seconds plus the zone's offset, and split into days and seconds of the
 * day. The days become a civil date through 400-year era arithmetic, which DaysFromCivil and
 * CivilFromDays carry out in opposite directions. It also reads the real-time clock and converts
 * UTCDateTime values.
 */
#include "platform/system/Calendar.h"

#include "platform/system/TimeZone.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zr::platform {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Keeps the year inside 32 bits and every intermediate inside 64 bits.
constexpr double kLimit = 1e16;

// Rounds toward negative infinity, unlike /: floorDiv(-1, 86400) is -1, so the last second before
// 1970 falls on day -1.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// NaN becomes the reference moment; infinities and huge values are clamped to ±kLimit.
double clampMoment(CFAbsoluteTime at) {
    if (std::isnan(at)) {
        return 0;
    }
    return at > kLimit ? kLimit : (at < -kLimit ? -kLimit : at);
}

// Local whole seconds since 1970 and the fraction of the second.
struct LocalMoment {
    int64_t seconds;
    double fraction;
};

LocalMoment localMoment(CFAbsoluteTime at, const TimeZone& zone) {
    const double moment = clampMoment(at);
    // Taking the floor rather than truncating keeps the fraction in [0, 1): -0.25 gives whole -1
    // and fraction 0.75.
    const double whole = std::floor(moment);
    const auto unixSeconds =
        static_cast<int64_t>(whole) + static_cast<int64_t>(kCFAbsoluteTimeIntervalSince1970);
    return {unixSeconds + zone.OffsetAt(unixSeconds), moment - whole};
}

unsigned isoWeekday(int64_t days) {
    const unsigned weekday = WeekdayFromDays(days);
    // ISO numbers Monday 1 through Sunday 7, so Sunday's 0 becomes 7.
    return weekday == 0 ? 7 : weekday;
}

int32_t isoWeeksInYear(int64_t year) {
    const unsigned jan1 = isoWeekday(DaysFromCivil(year, 1, 1));
    // A year has 53 ISO weeks when January 1st is a Thursday, or a Wednesday in a leap year.
    return (jan1 == 4 || (jan1 == 3 && IsLeapYear(year))) ? 53 : 52;
}

} // namespace

CFAbsoluteTime AbsoluteTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) - kCFAbsoluteTimeIntervalSince1970 +
           static_cast<double>(now.tv_nsec) * 1e-9;
}

CFAbsoluteTime AbsoluteTimeFromUTCDateTime(const UTCDateTime& utc) {
    // The seconds since 1904 are rebuilt from the high and low words; the fraction counts 1/65536
    // s, so 32768 adds 0.5 s.
    const uint64_t seconds = (uint64_t{utc.highSeconds} << 32) | utc.lowSeconds;
    return static_cast<double>(seconds) - kCFAbsoluteTimeIntervalSince1904 +
           static_cast<double>(utc.fraction) / 65536.0;
}

CFGregorianDate GregorianDateOf(CFAbsoluteTime at, const TimeZone& zone) {
    const LocalMoment local = localMoment(at, zone);
    const int64_t days = floorDiv(local.seconds, kSecondsPerDay);
    // Because the days are floored, ofDay always lies in 0 to 86399, even before 1970.
    const int64_t ofDay = local.seconds - days * kSecondsPerDay;
    const CivilDate civil = CivilFromDays(days);
    CFGregorianDate date{};
    date.year = static_cast<int32_t>(civil.year);
    date.month = static_cast<int8_t>(civil.month);
    date.day = static_cast<int8_t>(civil.day);
    date.hour = static_cast<int8_t>(ofDay / 3600);
    date.minute = static_cast<int8_t>(ofDay / 60 % 60);
    // The sum can round up to the next whole second (59 + 0.99999999999999989 is 60.0), so it
    // is held below it.
    const auto whole = static_cast<double>(ofDay % 60);
    date.second = std::min(whole + local.fraction, std::nextafter(whole + 1, whole));
    return date;
}

int32_t WeekOfYear(CFAbsoluteTime at, const TimeZone& zone) {
    const int64_t days = floorDiv(localMoment(at, zone).seconds, kSecondsPerDay);
    const int64_t year = CivilFromDays(days).year;
    const int64_t ordinal = days - DaysFromCivil(year, 1, 1) + 1;
    // Friday, 1 January 2021 has weekday 5 and ordinal 1, so (1 - 5 + 10) / 7 gives 0, and the day
    // falls in the last week of 2020 (53 weeks, since 2020 began on a leap-year Wednesday).
    const auto week = static_cast<int32_t>((ordinal - isoWeekday(days) + 10) / 7);
    if (week < 1) {
        return isoWeeksInYear(year - 1);
    }
    // Tuesday, 31 December 2024 has ordinal 366, so (366 - 2 + 10) / 7 gives 53; that is more than
    // 2024's 52 weeks, so the day is week 1.
    return week > isoWeeksInYear(year) ? 1 : week;
}

// Days are counted in eras of 400 years (146097 days) whose years start on March 1st, so that
// the leap day is the last day of a year.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // January and February count as the last months of the year before. For 1970-01-01: year 1969,
    // era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4·146097 + 135080 - 719468
    // gives 0.
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Months counted from March as 0; (153·m + 2) / 5 is the number of days before month m, for
    // example 31 for m = 1 (April).
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

CivilDate CivilFromDays(int64_t days) {
    // Moves day 0 from 1970-01-01 to 0000-03-01, the first day of an era.
    days += 719468;
    const int64_t era = floorDiv(days, 146097);
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The divisions take out the era's leap days so that dividing by 365 gives the year within the
    // era; the 146096 term covers the era's last day.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // Shifted months 10 and 11 are January and February of the next calendar year.
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
    return {year, month, day};
}

// Gives 0 (Sunday) through 6 (Saturday); day -1 gives -1 - 0 + 4 = 3, a Wednesday.
unsigned WeekdayFromDays(int64_t days) {
    // 1970-01-01 was a Thursday.
    return static_cast<unsigned>(days - floorDiv(days + 4, 7) * 7 + 4);
}

bool IsLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

unsigned DaysInMonth(int64_t year, unsigned month) {
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) {
        return 29;
    }
    // A month outside 1 to 12 gives 0.
    return month >= 1 && month <= 12 ? lengths[month - 1] : 0;
}

} // namespace zr::platform
