/*
 * Tests the calendar helpers: converting between civil dates and day counts from 1970, leap-year
 * and month-length rules, splitting an absolute time (seconds from 2001-01-01 UTC) into Gregorian
 * fields in a zone, ISO 8601 week numbers, and reading 1904-based UTCDateTime values. The helper
 * absolute builds expected moments from DaysFromCivil, so the field tests rely on the day-count
 * conversions checked first. Parameterized suites are named by CaseNamer and print their cases
 * through the PrintTo overloads.
 */
#include "platform/system/Calendar.h"
#include "platform/system/TimeZone.h"
#include "tests/support/CaseName.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <iomanip>

namespace {

using namespace zr::platform;

// Seconds since 2001-01-01 UTC of a UTC calendar time.
double absolute(int64_t year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                double second = 0) {
    // Day seconds are summed in int64 before the shift to the 2001 epoch, so absolute(2001, 1, 1)
    // is 11323 * 86400 minus the 1970-to-2001 interval, which is 0.
    const int64_t days = DaysFromCivil(year, month, day);
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60) + second -
           kCFAbsoluteTimeIntervalSince1970;
}

TEST(Calendar, DayCountsRoundTripAcrossEras) {
    // Steps of 7 over ±800000 days span roughly ±2190 years, reaching dates before year 0; each
    // day must round-trip and fall inside its month.
    for (int64_t days = -800000; days <= 800000; days += 7) {
        const CivilDate civil = CivilFromDays(days);
        ASSERT_EQ(DaysFromCivil(civil.year, civil.month, civil.day), days) << days;
        ASSERT_GE(civil.day, 1u);
        ASSERT_LE(civil.day, DaysInMonth(civil.year, civil.month));
    }
}

TEST(Calendar, KnownDays) {
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    // 31 years from 1970 hold 8 leap days (1972 to 2000), giving 31 * 365 + 8 = 11323; back to
    // 1904, 66 years with 17 leap days give -24107.
    EXPECT_EQ(DaysFromCivil(2001, 1, 1), 11323);
    EXPECT_EQ(DaysFromCivil(1904, 1, 1), -24107);
    // 2000 is divisible by 400 and keeps 29 February, so two days pass; 1900 is a century year
    // without it, so one.
    EXPECT_EQ(DaysFromCivil(2000, 3, 1) - DaysFromCivil(2000, 2, 28), 2);
    EXPECT_EQ(DaysFromCivil(1900, 3, 1) - DaysFromCivil(1900, 2, 28), 1);
    // Weekdays count from Sunday as 0, so day 0 (1970-01-01) is 4.
    EXPECT_EQ(WeekdayFromDays(0), 4u);                           // Thursday
    EXPECT_EQ(WeekdayFromDays(DaysFromCivil(2001, 1, 1)), 1u);   // Monday
    EXPECT_EQ(WeekdayFromDays(DaysFromCivil(1969, 12, 28)), 0u); // Sunday
}

TEST(Calendar, LeapYears) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_TRUE(IsLeapYear(-4));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2024, 2), 29u);
    EXPECT_EQ(DaysInMonth(2100, 2), 28u);
    // An invalid month yields 0 days instead of failing.
    EXPECT_EQ(DaysInMonth(2023, 13), 0u);
}

struct FieldCase {
    double at;
    int32_t year;
    int month, day, hour, minute;
    double second;
};

void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << "at " << c.at;
}

class GregorianUtcTest : public testing::TestWithParam<FieldCase> {};

TEST_P(GregorianUtcTest, Fields) {
    const auto& c = GetParam();
    const CFGregorianDate date = GregorianDateOf(c.at, *TimeZone::UTC());
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
    EXPECT_EQ(date.hour, c.hour);
    EXPECT_EQ(date.minute, c.minute);
    EXPECT_NEAR(date.second, c.second, 1e-6);
}

// The fraction stays in the seconds field: -0.25 becomes 59.75 in the last second of 2000, and 366
// days back, 2000 being a leap year, lands exactly on 2000-01-01.
INSTANTIATE_TEST_SUITE_P(
    Moments, GregorianUtcTest,
    testing::Values(FieldCase{0, 2001, 1, 1, 0, 0, 0},
                    // Just before the reference date: the previous year's last second.
                    FieldCase{-0.25, 2000, 12, 31, 23, 59, 59.75},
                    FieldCase{-1, 2000, 12, 31, 23, 59, 59},
                    FieldCase{-86400.0 * 366, 2000, 1, 1, 0, 0, 0},
                    FieldCase{absolute(2000, 2, 29, 12), 2000, 2, 29, 12, 0, 0},
                    FieldCase{absolute(2000, 2, 29, 23, 59, 59.5) + 0.5, 2000, 3, 1, 0, 0, 0},
                    FieldCase{absolute(2100, 2, 28, 23, 59, 59) + 1, 2100, 3, 1, 0, 0, 0},
                    FieldCase{absolute(2024, 12, 31, 23, 59, 59.999), 2024, 12, 31, 23, 59, 59.999},
                    FieldCase{absolute(1904, 1, 1), 1904, 1, 1, 0, 0, 0},
                    FieldCase{absolute(1601, 4, 30, 6, 7, 8), 1601, 4, 30, 6, 7, 8},
                    FieldCase{absolute(2038, 1, 19, 3, 14, 8), 2038, 1, 19, 3, 14, 8}),
    zr::test::CaseNamer{});

struct BelowWholeSecondCase {
    const char* zone; // a POSIX rule
    double at;
    int minute;
    int second; // the whole second the moment lies in
};

void PrintTo(const BelowWholeSecondCase& c, std::ostream* out) {
    *out << c.zone << " at " << std::setprecision(17) << c.at;
}

class BelowWholeSecondTest : public testing::TestWithParam<BelowWholeSecondCase> {};

// A moment a hair below a whole second keeps the second it lies in: the fraction must not round
// the sum up to the next second (or to 60).
TEST_P(BelowWholeSecondTest, SecondStaysInItsSecond) {
    const auto& c = GetParam();
    const auto zone = TimeZone::FromRule(c.zone);
    ASSERT_NE(zone, nullptr);
    const CFGregorianDate date = GregorianDateOf(c.at, *zone);
    EXPECT_EQ(date.minute, c.minute);
    EXPECT_GE(date.second, c.second);
    EXPECT_LT(date.second, c.second + 1);
}

// With a 32-second offset, nextafter(1.0, 0.0) lies just below local second 33, and a plain double
// sum of offset and fraction rounds up to 33.0; the expected second is 32.
INSTANTIATE_TEST_SUITE_P(
    Moments, BelowWholeSecondTest,
    testing::Values(BelowWholeSecondCase{"UTC0", -1e-15, 59, 59},
                    BelowWholeSecondCase{"UTC0", -1e-300, 59, 59},
                    BelowWholeSecondCase{"UTC0", std::nextafter(0.0, -1.0), 59, 59},
                    // An offset of whole seconds, as local mean times have.
                    BelowWholeSecondCase{"<LMT>-0:00:32", std::nextafter(1.0, 0.0), 0, 32},
                    BelowWholeSecondCase{"<LMT>-0:00:59", std::nextafter(1.0, 0.0), 0, 59}),
    zr::test::CaseNamer{});

// Infinite, huge and NaN moments must still give a valid month and a second in [0, 60); NaN lands
// in year 2001.
TEST(Calendar, OutOfRangeMomentsStayInRange) {
    for (double at : {1e300, -1e300, double{INFINITY}, double{-INFINITY}, double{NAN}}) {
        const CFGregorianDate date = GregorianDateOf(at, *TimeZone::UTC());
        EXPECT_GE(date.month, 1);
        EXPECT_LE(date.month, 12);
        EXPECT_GE(date.second, 0.0);
        EXPECT_LT(date.second, 60.0);
    }
    EXPECT_EQ(GregorianDateOf(NAN, *TimeZone::UTC()).year, 2001);
}

// POSIX rules count west as positive, so IST-5:30 is 5:30 ahead: 20:00 UTC on 2009-12-31 becomes
// 01:30 on 2010-01-01; <-10>10 is 10 hours behind, so 05:00 on 2001-01-01 becomes 19:00 the day
// before.
TEST(Calendar, ZoneOffsetMovesTheFields) {
    const auto kolkata = TimeZone::FromRule("IST-5:30");
    ASSERT_NE(kolkata, nullptr);
    const CFGregorianDate date = GregorianDateOf(absolute(2009, 12, 31, 20, 0), *kolkata);
    EXPECT_EQ(date.year, 2010);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.hour, 1);
    EXPECT_EQ(date.minute, 30);

    const auto westOfUtc = TimeZone::FromRule("<-10>10");
    ASSERT_NE(westOfUtc, nullptr);
    const CFGregorianDate before = GregorianDateOf(absolute(2001, 1, 1, 5), *westOfUtc);
    EXPECT_EQ(before.year, 2000);
    EXPECT_EQ(before.day, 31);
    EXPECT_EQ(before.hour, 19);
}

struct WeekCase {
    int64_t year;
    unsigned month, day;
    int32_t week;
};

void PrintTo(const WeekCase& c, std::ostream* out) {
    *out << c.year << "-" << c.month << "-" << c.day;
}

class WeekOfYearTest : public testing::TestWithParam<WeekCase> {};

// Noon keeps each day well clear of midnight. Early January days before the first Thursday belong
// to the previous year's last week, as 2005-01-01 in week 53 shows.
TEST_P(WeekOfYearTest, Iso8601Weeks) {
    const auto& c = GetParam();
    EXPECT_EQ(WeekOfYear(absolute(c.year, c.month, c.day, 12), *TimeZone::UTC()), c.week);
}

INSTANTIATE_TEST_SUITE_P(Days, WeekOfYearTest,
                         testing::Values(WeekCase{2001, 1, 1, 1}, WeekCase{2005, 1, 1, 53},
                                         WeekCase{2005, 1, 2, 53}, WeekCase{2005, 1, 3, 1},
                                         WeekCase{2008, 12, 29, 1}, WeekCase{2009, 12, 31, 53},
                                         WeekCase{2010, 1, 3, 53}, WeekCase{2010, 1, 4, 1},
                                         WeekCase{2021, 1, 3, 53}, WeekCase{2024, 12, 30, 1},
                                         WeekCase{2026, 6, 15, 25}, WeekCase{1999, 12, 31, 52}),
                         zr::test::CaseNamer{});

// Every third day from 1990 to 2039 at noon UTC (43200 s) is compared with strftime's ISO week %V.
TEST(Calendar, WeeksAgreeWithTheCLibrary) {
    for (int64_t days = DaysFromCivil(1990, 1, 1); days < DaysFromCivil(2040, 1, 1); days += 3) {
        const time_t unixTime = static_cast<time_t>(days * 86400 + 43200);
        tm fields{};
        gmtime_r(&unixTime, &fields);
        char text[8];
        strftime(text, sizeof text, "%V", &fields);
        const double at = static_cast<double>(unixTime) - kCFAbsoluteTimeIntervalSince1970;
        ASSERT_EQ(WeekOfYear(at, *TimeZone::UTC()), std::atoi(text)) << days;
    }
}

TEST(Calendar, UTCDateTimeCountsFrom1904) {
    // Fields are high seconds, low seconds and a 16-bit fraction counted from 1904. 3061152000 is
    // 35430 days * 86400, the 1904-to-2001 interval, and 0x8000 / 65536 adds 0.5.
    EXPECT_EQ(AbsoluteTimeFromUTCDateTime({0, 0, 0}), -kCFAbsoluteTimeIntervalSince1904);
    const UTCDateTime referenceDate{0, 3061152000u, 0x8000};
    EXPECT_DOUBLE_EQ(AbsoluteTimeFromUTCDateTime(referenceDate), 0.5);
    // The high 16 bits carry the seconds beyond 32 bits (year 2040 onwards).
    const UTCDateTime late{1, 0, 0};
    // A high word of 1 means 2^32 seconds after 1904, shifted to the 2001 epoch.
    EXPECT_DOUBLE_EQ(AbsoluteTimeFromUTCDateTime(late), 4294967296.0 - 3061152000.0);
}

TEST(Calendar, NowIsTheRealClock) {
    const double now = AbsoluteTimeNow();
    const double fromC = static_cast<double>(time(nullptr)) - kCFAbsoluteTimeIntervalSince1970;
    // Two seconds of slack cover a clock tick between the two readings.
    EXPECT_NEAR(now, fromC, 2.0);
}

} // namespace
