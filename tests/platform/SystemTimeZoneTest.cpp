/*
 * Tests TimeZone built four ways: from POSIX-style rule texts, from TZif bytes assembled here in
 * memory, from database names, and from the TZ environment variable. Every check asks OffsetAt for
 * the offset east of UTC, in seconds, at a Unix time produced by unixTime, and most cases sit just
 * before and exactly at a transition. The zone-file helpers build headers and data blocks byte by
 * byte, so truncations and bad fields can be tried without disk files. Tests that need the
 * installed database skip when it is absent, and ScopedTZ puts TZ back after each system-zone
 * case.
 */
#include "platform/system/Calendar.h"
#include "platform/system/TimeZone.h"
#include "tests/support/CaseName.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace zr::platform;

// Returns seconds since the epoch in UTC with no leap seconds: the day count times 86400 plus the
// time of day. For example, 07:00 adds 25200.
int64_t unixTime(int64_t year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                 int second = 0) {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Sets TZ (or removes it) for the life of the object.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* value) {
        if (const char* old = std::getenv("TZ")) {
            // The old value is copied because a later setenv may invalidate the pointer that
            // getenv returned.
            saved_ = old;
        }
        value ? setenv("TZ", value, 1) : unsetenv("TZ");
    }
    // Restores the saved value, or unsets TZ if there was none. Nested scopes unwind in reverse
    // order, so the outermost saved value is restored last.
    ~ScopedTZ() { saved_ ? setenv("TZ", saved_->c_str(), 1) : unsetenv("TZ"); }

private:
    std::optional<std::string> saved_;
};

bool haveZoneDatabase() {
    // Only this one file is checked as a sign that the zone database is installed.
    return std::filesystem::exists("/usr/share/zoneinfo/America/New_York");
}

// ---- Rule texts ----

struct RuleCase {
    const char* rule;
    int64_t at;
    // The expected offset in seconds east of UTC at moment at.
    int32_t offset;
};

// Lets gtest print a failing case as its rule and moment.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.rule << " @" << c.at;
}

class RuleOffsetTest : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleOffsetTest, OffsetAtMoment) {
    const auto& c = GetParam();
    const auto zone = TimeZone::FromRule(c.rule);
    ASSERT_NE(zone, nullptr) << c.rule;
    EXPECT_EQ(zone->OffsetAt(c.at), c.offset) << c.rule << " at " << c.at;
}

// POSIX offsets count west as positive, so EST5 means -18000, and EDT, which gives no offset of
// its own, is one hour more at -14400. M3.2.0 is the second Sunday of March and M11.1.0 the first
// Sunday of November, each at the default 02:00 local time.
constexpr const char* kUS = "EST5EDT,M3.2.0,M11.1.0";
// AEST-10 is +36000 and AEDT is +39600. Daylight time starts on the first Sunday of October at
// 02:00 and ends on the first Sunday of April at 03:00 daylight time.
constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// All moments are UTC. The US change at 02:00 EST on March 8 is 07:00 UTC, and the November change
// at 02:00 EDT is 06:00 UTC. Sydney's changes on April 5 and October 4 fall at 16:00 UTC the day
// before. J60 is always March 1st, while zero-based day 59 is February 29th in 2024 but March 1st
// in 2023. M3.5.0/-1 fires at 23:00 local on the eve of March 29, which is 01:00 UTC. An end at
// J365/25 lies past the year's end, so daylight time never stops.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleOffsetTest,
    testing::Values(
        // Daylight time starts 2026-03-08 02:00 EST and ends 2026-11-01 02:00 EDT.
        RuleCase{kUS, unixTime(2026, 3, 8, 6, 59, 59), -18000},
        RuleCase{kUS, unixTime(2026, 3, 8, 7), -14400},
        RuleCase{kUS, unixTime(2026, 11, 1, 5, 59, 59), -14400},
        RuleCase{kUS, unixTime(2026, 11, 1, 6), -18000},
        // Without dates the same United States rule applies.
        RuleCase{"EST5EDT", unixTime(2026, 7, 1), -14400},
        RuleCase{"EST5EDT", unixTime(2026, 1, 1), -18000},
        // Southern hemisphere: daylight time spans the new year.
        RuleCase{kSydney, unixTime(2026, 1, 15), 39600},
        RuleCase{kSydney, unixTime(2026, 4, 4, 15, 59, 59), 39600},
        RuleCase{kSydney, unixTime(2026, 4, 4, 16), 36000},
        RuleCase{kSydney, unixTime(2026, 10, 3, 15, 59, 59), 36000},
        RuleCase{kSydney, unixTime(2026, 10, 3, 16), 39600},
        RuleCase{kSydney, unixTime(2026, 12, 31, 23), 39600},
        RuleCase{"IST-5:30", unixTime(1950, 6, 1), 19800},
        RuleCase{"<-03>3", unixTime(2026, 6, 1), -10800},
        RuleCase{"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", unixTime(2026, 1, 1), 39600},
        RuleCase{"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", unixTime(2026, 7, 1), 37800},
        // Julian days never count February 29th; zero-based days do.
        RuleCase{"UTC0XDT,J60/0,J300/0", unixTime(2024, 2, 29, 12), 0},
        RuleCase{"UTC0XDT,J60/0,J300/0", unixTime(2024, 3, 1, 0), 3600},
        RuleCase{"UTC0XDT,59/0,300/0", unixTime(2024, 2, 29, 0), 3600},
        RuleCase{"UTC0XDT,59/0,300/0", unixTime(2023, 2, 28, 23, 59, 59), 0},
        RuleCase{"UTC0XDT,59/0,300/0", unixTime(2023, 3, 1, 0), 3600},
        // The fifth week means the last one; times may be negative.
        RuleCase{"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", unixTime(2026, 3, 29, 0, 59, 59), -7200},
        RuleCase{"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", unixTime(2026, 3, 29, 1), -3600},
        // Daylight time all year round.
        RuleCase{"EST5EDT,0/0,J365/25", unixTime(2026, 1, 1, 6), -14400},
        RuleCase{"EST5EDT,0/0,J365/25", unixTime(2026, 12, 31, 20), -14400},
        RuleCase{kUS, unixTime(1850, 7, 1), -14400}),
    zr::test::CaseNamer{});

class BadRuleTest : public testing::TestWithParam<const char*> {};

TEST_P(BadRuleTest, IsRefused) {
    EXPECT_EQ(TimeZone::FromRule(GetParam()), nullptr);
}

// Each text breaks one rule. The cases cover: a name that is too short, missing or unterminated; a
// missing or out-of-range offset (25 hours, 60 minutes); month 0 or 13; week 6; weekday 7; Julian
// day 0; zero-based day 366; only one date; trailing text; transition hour 168; a dangling comma
// after a daylight offset; and a doubled sign.
INSTANTIATE_TEST_SUITE_P(Rules, BadRuleTest,
                         testing::Values("", "E5", "EST", "5", "EST25", "EST5:60", "<AB>5", "<EST5",
                                         "EST5EDT,M13.1.0,M11.1.0", "EST5EDT,M0.1.0,M11.1.0",
                                         "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,M3.2.7,M11.1.0",
                                         "EST5EDT,J0,J100", "EST5EDT,366,1", "EST5EDT,M3.2.0",
                                         "EST5EDT,M3.2.0,M11.1.0x", "EST5EDT,M3.2.0/168,M11.1.0",
                                         "EST5EDT4,", "EST+-5"),
                         zr::test::CaseNamer{});

// ---- Compiled zone files ----

std::string be(uint64_t value, int width) {
    // Emits the low width bytes of value, most significant first; for example, be(1000, 4) gives
    // 00 00 03 E8. Negative times pass through uint64_t, so their two's-complement bytes come out.
    std::string bytes;
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}

struct ZoneSpec {
    std::vector<std::pair<int64_t, uint8_t>> transitions; // moment, type index
    // The offset of each local time type; each transition's index points into this list.
    std::vector<int32_t> typeOffsets;
    // The rule text written after the 64-bit block; an empty footer means the file has no rule.
    std::string footer;
    // A version of '\0' makes zoneFile emit only the first header and the 32-bit block.
    char version = '2';
};

// Writes the TZif magic, the version byte and 15 reserved bytes, then six big-endian counts in
// file order. The first three counts, for UT indicators, standard indicators and leap seconds, are
// zero here.
std::string header(char version, uint32_t times, uint32_t types, uint32_t chars) {
    std::string bytes = "TZif";
    bytes += version;
    bytes += std::string(15, '\0');
    for (uint32_t count : {0u, 0u, 0u, times, types, chars}) {
        bytes += be(count, 4);
    }
    return bytes;
}

// Lays out the data block in TZif order: transition times of timeSize bytes each, one type index
// per transition, then six-byte type records (offset, a zero daylight flag, a zero designation
// index), then the single designation byte the header counts.
std::string block(const ZoneSpec& spec, int timeSize) {
    std::string bytes;
    for (const auto& t : spec.transitions) {
        bytes += be(static_cast<uint64_t>(t.first), timeSize);
    }
    for (const auto& t : spec.transitions) {
        bytes += static_cast<char>(t.second);
    }
    for (int32_t offset : spec.typeOffsets) {
        bytes += be(static_cast<uint32_t>(offset), 4);
        bytes += '\0';
        bytes += '\0';
    }
    bytes += '\0'; // one designation byte
    return bytes;
}

std::string zoneFile(const ZoneSpec& spec) {
    const auto times = static_cast<uint32_t>(spec.transitions.size());
    const auto types = static_cast<uint32_t>(spec.typeOffsets.size());
    if (spec.version == '\0') {
        return header('\0', times, types, 1) + block(spec, 4);
    }
    // Later versions repeat the header and data with 64-bit times and end with the rule text
    // between two newlines.
    return header(spec.version, times, types, 1) + block(spec, 4) +
           header(spec.version, times, types, 1) + block(spec, 8) + "\n" + spec.footer + "\n";
}

// Three types (-100, 3600, 0), with a switch to type 1 at 1000 and to type 2 at 2000; after 2000
// the rule <+05>-5 gives +18000.
const ZoneSpec kSample{{{1000, 1}, {2000, 2}}, {-100, 3600, 0}, "<+05>-5"};

TEST(ZoneFile, OffsetsFollowTheTransitionsThenTheRule) {
    const auto zone = TimeZone::FromZoneFile(zoneFile(kSample));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->OffsetAt(-5000000000), -100); // before the first: the first type
    EXPECT_EQ(zone->OffsetAt(999), -100);
    EXPECT_EQ(zone->OffsetAt(1000), 3600);
    EXPECT_EQ(zone->OffsetAt(1999), 3600);
    EXPECT_EQ(zone->OffsetAt(2000), 0);
    EXPECT_EQ(zone->OffsetAt(2001), 18000); // after the last: the rule line
}

TEST(ZoneFile, WithoutARuleTheLastTypeStays) {
    ZoneSpec spec = kSample;
    spec.footer = "";
    const auto zone = TimeZone::FromZoneFile(zoneFile(spec));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->OffsetAt(int64_t{1} << 40), 0);
}

TEST(ZoneFile, VersionOneUsesSigned32BitTimes) {
    // -86400 must be read as signed, one day before the epoch; read as unsigned it would land far
    // in the future.
    ZoneSpec spec{{{-86400, 1}}, {0, -7200}, "", '\0'};
    const auto zone = TimeZone::FromZoneFile(zoneFile(spec));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->OffsetAt(-86401), 0);
    EXPECT_EQ(zone->OffsetAt(-86400), -7200);
}

TEST(ZoneFile, EveryTruncationIsRefusedWithoutHarm) {
    const std::string whole = zoneFile(kSample);
    // Searching back from size-2 skips the final newline and finds the one that opens the footer,
    // so every tested prefix cuts into a header or data block.
    const size_t footerStart = whole.rfind('\n', whole.size() - 2);
    for (size_t length = 0; length < footerStart; ++length) {
        EXPECT_EQ(TimeZone::FromZoneFile(whole.substr(0, length)), nullptr) << length;
    }
}

TEST(ZoneFile, MalformedContentIsRefused) {
    ZoneSpec badIndex = kSample;
    // Index 3 is one past the last of the three types.
    badIndex.transitions[1].second = 3;
    EXPECT_EQ(TimeZone::FromZoneFile(zoneFile(badIndex)), nullptr);

    ZoneSpec descending = kSample;
    descending.transitions = {{2000, 1}, {1000, 2}};
    EXPECT_EQ(TimeZone::FromZoneFile(zoneFile(descending)), nullptr);

    // A file with no types cannot give an offset for any moment.
    ZoneSpec noTypes{{}, {}, ""};
    EXPECT_EQ(TimeZone::FromZoneFile(zoneFile(noTypes)), nullptr);

    std::string badMagic = zoneFile(kSample);
    badMagic[0] = 'X';
    EXPECT_EQ(TimeZone::FromZoneFile(badMagic), nullptr);

    // Huge counts must not lead to huge allocations.
    const std::string huge = header('2', 0xFFFFFFFFu, 1, 1) + std::string(64, '\0');
    EXPECT_EQ(TimeZone::FromZoneFile(huge), nullptr);
}

TEST(ZoneFile, AMalformedRuleLineFallsBackToTheLastType) {
    ZoneSpec spec = kSample;
    spec.footer = "not a rule";
    const auto zone = TimeZone::FromZoneFile(zoneFile(spec));
    ASSERT_NE(zone, nullptr);
    // Past the last transition with an unreadable rule, the last transition's type (offset 0)
    // holds.
    EXPECT_EQ(zone->OffsetAt(5000), 0);
}

// ---- The zone database and the system zone ----

TEST(ZoneDatabase, NamedZonesMatchTheirRules) {
    if (!haveZoneDatabase()) {
        GTEST_SKIP() << "no zone database";
    }
    const auto newYork = TimeZone::Named("America/New_York");
    const auto rule = TimeZone::FromRule(kUS);
    ASSERT_NE(newYork, nullptr);
    for (int64_t year : {2007, 2026, 2037, 2050, 2100}) {
        // Steps of 10,807 s (3 h 7 s) shift the sampled time of day through each year, so every
        // transition is bracketed within hours across all five years.
        for (int64_t t = unixTime(year, 1, 1); t < unixTime(year + 1, 1, 1); t += 3 * 3600 + 7) {
            ASSERT_EQ(newYork->OffsetAt(t), rule->OffsetAt(t)) << t;
        }
    }
    const auto kolkata = TimeZone::Named("Asia/Kolkata");
    ASSERT_NE(kolkata, nullptr);
    EXPECT_EQ(kolkata->OffsetAt(unixTime(2026, 7, 1)), 19800);
    // Local mean time before the first transition.
    EXPECT_EQ(newYork->OffsetAt(unixTime(1850, 1, 1)), -17762);
}

TEST(ZoneDatabase, NamesStayInsideTheDatabase) {
    // Absolute paths, dot segments, empty segments, a trailing slash, a blank and an unknown zone
    // must all give no zone.
    for (const char* name :
         {"", "/etc/localtime", "../../../etc/passwd", "America/../Etc/UTC", "Europe/./Paris",
          "a//b", "Europe/Paris/", "Europe/Pa ris", "No/Such_Zone"}) {
        EXPECT_EQ(TimeZone::Named(name), nullptr) << name;
    }
}

struct SystemCase {
    const char* tz; // null: unset
    int64_t at;
    int32_t offset;
};

void PrintTo(const SystemCase& c, std::ostream* out) {
    *out << "TZ=" << (c.tz ? c.tz : "(unset)") << " @" << c.at;
}

class SystemZoneTest : public testing::TestWithParam<SystemCase> {};

TEST_P(SystemZoneTest, FollowsTZ) {
    const auto& c = GetParam();
    // Any value with a slash needs the database; this includes the ../ case, which is listed to
    // fall back to UTC.
    if (c.tz && std::string(c.tz).find('/') != std::string::npos && !haveZoneDatabase()) {
        GTEST_SKIP() << "no zone database";
    }
    ScopedTZ tz(c.tz);
    EXPECT_EQ(TimeZone::System()->OffsetAt(c.at), c.offset) << (c.tz ? c.tz : "(unset)");
}

// An empty TZ and a bare colon give UTC. A leading colon is dropped before the name is looked up.
// Names that cannot be loaded fall back to offset 0.
INSTANTIATE_TEST_SUITE_P(
    Values, SystemZoneTest,
    testing::Values(SystemCase{"", unixTime(2026, 7, 1), 0},
                    SystemCase{":", unixTime(2026, 7, 1), 0},
                    SystemCase{"America/New_York", unixTime(2026, 7, 1), -14400},
                    SystemCase{":Asia/Kolkata", unixTime(2026, 1, 1), 19800},
                    SystemCase{"<+0330>-3:30", unixTime(2026, 1, 1), 12600},
                    SystemCase{"EST5EDT,M3.2.0,M11.1.0", unixTime(2026, 1, 1), -18000},
                    SystemCase{"Nowhere/Invalid", unixTime(2026, 1, 1), 0},
                    SystemCase{"../../etc/passwd", unixTime(2026, 1, 1), 0}),
    zr::test::CaseNamer{});

TEST(SystemZone, ChangesWhenTZChanges) {
    ScopedTZ first("<+02>-2");
    const auto a = TimeZone::System();
    // While TZ is unchanged, System hands back the same zone again.
    EXPECT_EQ(TimeZone::System(), a);
    ScopedTZ second("<+03>-3");
    const auto b = TimeZone::System();
    // The first zone still reports +02 after TZ changed, so a zone obtained earlier keeps its own
    // rule.
    EXPECT_EQ(a->OffsetAt(0), 7200);
    EXPECT_EQ(b->OffsetAt(0), 10800);
}

TEST(SystemZone, UnsetTZReadsTheConfiguredZone) {
    ScopedTZ unset(nullptr);
    // With TZ unset, the configured system zone is read, and a zone must still be returned.
    ASSERT_NE(TimeZone::System(), nullptr);
}

} // namespace
