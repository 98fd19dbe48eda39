/*
 * Checks CZR_DateTime's conversion of file-system UTC times into local calendar fields under
 * chosen TZ settings. ScopedTZ swaps the TZ variable for the length of a test and restores it
 * afterwards. utcDate builds a UTCDateTime from calendar fields through timegm, split into a
 * 16-bit high part, a 32-bit low part and a binary fraction. The parameterized cases cross year,
 * month, daylight-saving, leap-day and half-hour boundaries, times before 2001 and times beyond 32
 * bits. The remaining tests cover fraction cutting, Assign across zones, null input, the current
 * time, the two-digit year and week number, month names in short buffers, and ZR_StrReplaceChar.
 */
#include "foundation/ZR_DateTime.h"
#include "tests/support/CaseName.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Sets TZ for the life of the object.
class ScopedTZ {
public:
    // Saves any existing TZ so the destructor can put it back, or unset TZ if none was set.
    explicit ScopedTZ(const char* value) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        setenv("TZ", value, 1);
    }
    ~ScopedTZ() { saved_ ? setenv("TZ", saved_->c_str(), 1) : unsetenv("TZ"); }

private:
    std::optional<std::string> saved_;
};

// The file system's form of a UTC calendar time, with a binary fraction of a second.
UTCDateTime utcDate(int year, int month, int day, int hour, int minute, int second,
                    uint16_t fraction = 0) {
    // Value-initializing zeroes the fields not set below, tm_isdst among them.
    tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // The 64-bit sum is split into its high 16 and low 32 bits for the first two UTCDateTime
    // members. A time such as one in 2045 keeps its upper bits this way.
    const uint64_t since1904 = static_cast<uint64_t>(timegm(&fields) + 2082844800LL);
    return UTCDateTime{static_cast<uint16_t>(since1904 >> 32),
                       static_cast<uint32_t>(since1904 & 0xFFFFFFFFu), fraction};
}

struct Fields {
    int year, month, day, hour, minute, second;
};

Fields fieldsOf(const CZR_DateTime& d) {
    return {d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond()};
}

void expectFields(const CZR_DateTime& d, const Fields& e) {
    EXPECT_EQ(d.GetYear(), e.year);
    EXPECT_EQ(d.GetMonth(), e.month);
    EXPECT_EQ(d.GetDay(), e.day);
    EXPECT_EQ(d.GetHour(), e.hour);
    EXPECT_EQ(d.GetMinute(), e.minute);
    EXPECT_EQ(d.GetSecond(), e.second);
}

// A POSIX TZ rule: standard time 5 hours west of UTC, with daylight time from the second Sunday in
// March to the first Sunday in November.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
// POSIX offsets count westward, so -5:30 puts the zone named <+0530> 5 hours 30 minutes east of
// UTC.
constexpr const char* kIndia = "<+0530>-5:30";

struct ZoneCase {
    const char* tz;
    UTCDateTime utc;
    Fields local;
};

void PrintTo(const ZoneCase& c, std::ostream* out) {
    *out << c.tz;
}

class DateTimeZoneTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(DateTimeZoneTest, FileDateShowsInTheSystemZone) {
    const auto& c = GetParam();
    // Zone names containing a slash need the zone database, so those cases are skipped where the
    // Asia/Kolkata file is missing.
    if (std::strchr(c.tz, '/') && !std::filesystem::exists("/usr/share/zoneinfo/Asia/Kolkata")) {
        GTEST_SKIP() << "no zone database";
    }
    ScopedTZ tz(c.tz);
    CZR_DateTime date;
    date.SetUTCDateTime(&c.utc);
    expectFields(date, c.local);
}

// At 07:00 UTC on 2009-03-08, New York's clock jumps from 2:00 to 3:00, so one second earlier
// shows 1:59:59. 2100 is not a leap year, so in India the day after 28 February is 1 March.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateTimeZoneTest,
    testing::Values(
        ZoneCase{"UTC0", utcDate(2009, 6, 15, 12, 34, 56), {2009, 6, 15, 12, 34, 56}},
        // Year and month boundaries west of UTC.
        ZoneCase{kNewYork, utcDate(2009, 1, 1, 3, 0, 0), {2008, 12, 31, 22, 0, 0}},
        ZoneCase{kNewYork, utcDate(2009, 7, 4, 16, 0, 0), {2009, 7, 4, 12, 0, 0}},
        ZoneCase{kNewYork, utcDate(2009, 3, 8, 6, 59, 59), {2009, 3, 8, 1, 59, 59}},
        ZoneCase{kNewYork, utcDate(2009, 3, 8, 7, 0, 0), {2009, 3, 8, 3, 0, 0}},
        // Leap day and half-hour zones east of UTC.
        ZoneCase{kIndia, utcDate(2000, 2, 28, 20, 0, 0), {2000, 2, 29, 1, 30, 0}},
        ZoneCase{kIndia, utcDate(2100, 2, 28, 20, 0, 0), {2100, 3, 1, 1, 30, 0}},
        // Before the reference date of 2001: negative absolute times.
        ZoneCase{kIndia, utcDate(1999, 12, 31, 18, 30, 0), {2000, 1, 1, 0, 0, 0}},
        ZoneCase{"UTC0", UTCDateTime{0, 0, 0}, {1904, 1, 1, 0, 0, 0}},
        ZoneCase{"UTC0", utcDate(2000, 12, 31, 23, 59, 59, 0xFFFF), {2000, 12, 31, 23, 59, 59}},
        // Beyond 32-bit seconds since 1904.
        ZoneCase{"UTC0", utcDate(2045, 5, 6, 7, 8, 9), {2045, 5, 6, 7, 8, 9}},
        ZoneCase{"America/New_York", utcDate(2026, 11, 1, 5, 30, 0), {2026, 11, 1, 1, 30, 0}},
        ZoneCase{"Asia/Kolkata", utcDate(2026, 12, 31, 18, 29, 59), {2026, 12, 31, 23, 59, 59}}),
    zr::test::CaseNamer{});

// The fraction never carries into the seconds, so 59 s plus 0.999 s still shows 20:59.
TEST(DateTime, FractionsOfASecondAreCutNotRounded) {
    ScopedTZ tz("UTC0");
    CZR_DateTime date;
    // 59 s plus 65470/65536 (0.999) s.
    const UTCDateTime almostAMinute = utcDate(2010, 5, 5, 10, 20, 59, 65470);
    date.SetUTCDateTime(&almostAMinute);
    EXPECT_EQ(date.GetMinute(), 20);
    EXPECT_EQ(date.GetSecond(), 59);
}

// india is built while TZ names India, and newYork after TZ names New York. india still shows
// 01:45:30 on 1 January 2010 after TZ changes. Assign gives newYork the same moment shown five
// hours behind UTC, 15:15:30 the day before.
TEST(DateTime, AssignKeepsTheMomentAndShowsItInItsOwnZone) {
    std::optional<CZR_DateTime> india;
    {
        ScopedTZ tz(kIndia);
        india.emplace();
    }
    ScopedTZ tz(kNewYork);
    CZR_DateTime newYork;
    const UTCDateTime moment = utcDate(2009, 12, 31, 20, 15, 30);
    india->SetUTCDateTime(&moment);
    expectFields(*india, {2010, 1, 1, 1, 45, 30});

    newYork.Assign(*india);
    expectFields(newYork, {2009, 12, 31, 15, 15, 30});
    // The source keeps its own zone.
    expectFields(*india, {2010, 1, 1, 1, 45, 30});
}

TEST(DateTime, ANullFileDateChangesNothing) {
    ScopedTZ tz("UTC0");
    CZR_DateTime date;
    const UTCDateTime moment = utcDate(2011, 2, 3, 4, 5, 6);
    date.SetUTCDateTime(&moment);
    date.SetUTCDateTime(nullptr);
    expectFields(date, {2011, 2, 3, 4, 5, 6});
}

// A default-built date holds the current time. Converting its fields back with timegm under UTC
// must land within 2 seconds of time().
TEST(DateTime, NowIsTheCurrentMoment) {
    ScopedTZ tz("UTC0");
    CZR_DateTime date;
    const Fields f = fieldsOf(date);
    tm fields{};
    fields.tm_year = f.year - 1900;
    fields.tm_mon = f.month - 1;
    fields.tm_mday = f.day;
    fields.tm_hour = f.hour;
    fields.tm_min = f.minute;
    fields.tm_sec = f.second;
    EXPECT_LE(std::llabs(static_cast<long long>(timegm(&fields) - time(nullptr))), 2);
}

// 2009-12-31 is a Thursday in week 53, and 2000-01-03 is the Monday that starts week 1, as in ISO
// 8601 week numbering.
TEST(DateTime, TwoDigitYearAndWeek) {
    ScopedTZ tz("UTC0");
    CZR_DateTime date;
    const UTCDateTime lastDay2009 = utcDate(2009, 12, 31, 12, 0, 0);
    date.SetUTCDateTime(&lastDay2009);
    EXPECT_EQ(date.GetYear2(), 9);
    EXPECT_EQ(date.GetWeekOfYear(), 53);
    const UTCDateTime firstDay2000 = utcDate(2000, 1, 3, 12, 0, 0);
    date.SetUTCDateTime(&firstDay2000);
    EXPECT_EQ(date.GetYear2(), 0);
    EXPECT_EQ(date.GetWeekOfYear(), 1);
}

TEST(DateTime, WeekFollowsTheLocalDay) {
    // Monday 2010-01-04 00:30 in India is still Sunday (week 53 of 2009) in UTC.
    const UTCDateTime moment = utcDate(2010, 1, 3, 19, 0, 0);
    ScopedTZ tz(kIndia);
    CZR_DateTime india;
    india.SetUTCDateTime(&moment);
    EXPECT_EQ(india.GetWeekOfYear(), 1);
    // This second ScopedTZ is layered on the first. The two restore in reverse order at the end of
    // the scope, which leaves the original TZ in place.
    ScopedTZ utc("UTC0");
    CZR_DateTime london;
    london.SetUTCDateTime(&moment);
    EXPECT_EQ(london.GetWeekOfYear(), 53);
}

// With a 4-byte buffer the name is cut to three characters plus a terminator, and the fifth byte
// is left alone. A one-byte buffer gets only the terminator, and a size of 0 or a null buffer is
// left unwritten.
TEST(DateTime, MonthNamesAreCutAndAlwaysTerminated) {
    ScopedTZ tz("UTC0");
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    const char* abbrevs[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    CZR_DateTime date;
    for (int month = 1; month <= 12; ++month) {
        const UTCDateTime moment = utcDate(2015, month, 10, 12, 0, 0);
        date.SetUTCDateTime(&moment);
        char name[16], abbrev[16];
        date.GetMonthName(name, sizeof name);
        date.GetMonthAbbrev(abbrev, sizeof abbrev);
        EXPECT_STREQ(name, names[month - 1]);
        EXPECT_STREQ(abbrev, abbrevs[month - 1]);
    }

    const UTCDateTime january = utcDate(2015, 1, 10, 12, 0, 0);
    date.SetUTCDateTime(&january);
    char four[5] = {'x', 'x', 'x', 'x', 'x'};
    date.GetMonthName(four, 4);
    EXPECT_STREQ(four, "Jan");
    EXPECT_EQ(four[4], 'x');
    char one[1] = {'x'};
    date.GetMonthAbbrev(one, 1);
    EXPECT_EQ(one[0], '\0');
    char untouched[2] = {'x', 'x'};
    date.GetMonthName(untouched, 0);
    date.GetMonthName(nullptr, 8);
    EXPECT_EQ(untouched[0], 'x');
}

// Replacement stops at the first terminator, so the ':' after the embedded '\0' stays. A null
// string is passed to check that the call returns without effect.
TEST(StrReplaceChar, ReplacesEveryMatchUpToTheEnd) {
    char path[] = "Disk:Folder:File";
    ZR_StrReplaceChar(path, ':', '/');
    EXPECT_STREQ(path, "Disk/Folder/File");
    char none[] = "abc";
    ZR_StrReplaceChar(none, 'z', 'y');
    EXPECT_STREQ(none, "abc");
    char stops[] = "a:b\0c:d";
    ZR_StrReplaceChar(stops, ':', '-');
    EXPECT_EQ(std::string(stops, 7), std::string("a-b\0c:d", 7));
    ZR_StrReplaceChar(nullptr, 'a', 'b');
}

} // namespace
