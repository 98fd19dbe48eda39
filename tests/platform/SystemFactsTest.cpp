/*
 * Tests the parsers for meminfo- and cpuinfo-style text and for the comment field of a passwd
 * entry, then checks the live queries on the running machine. The parsers return nullopt for
 * missing, non-numeric, negative or overflowing values.
 */
#include "platform/system/SystemFacts.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using namespace zr::platform;

struct MemCase {
    const char* text;
    std::optional<int64_t> bytes;
};

void PrintTo(const MemCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text);
}

class MemTotalTest : public testing::TestWithParam<MemCase> {};

TEST_P(MemTotalTest, ReadsKilobytesAsBytes) {
    EXPECT_EQ(ParseMemTotalBytes(GetParam().text), GetParam().bytes);
}

// Kilobytes are multiplied by 1024, so 8388608 kB is 8 << 30 bytes and 1572864 kB is 1536 MiB.
// MemTotal need not come first or end in a newline. The largest int64 in kB overflows when
// multiplied, so it yields nullopt.
INSTANTIATE_TEST_SUITE_P(
    Texts, MemTotalTest,
    testing::Values(MemCase{"MemTotal:       24682152 kB\nMemFree:        23950712 kB\n",
                            int64_t{24682152} * 1024},
                    // More than 4 GiB must not wrap.
                    MemCase{"MemFree: 1 kB\nMemTotal: 8388608 kB\n", int64_t{8} << 30},
                    MemCase{"MemTotal: 1572864 kB", int64_t{1536} << 20},
                    MemCase{"MemTotal:\n", {}}, MemCase{"MemTotal: lots kB\n", {}},
                    MemCase{"MemFree: 10 kB\n", {}}, MemCase{"", {}},
                    MemCase{"MemTotal: 99999999999999999999 kB\n", {}},
                    MemCase{"MemTotal: 9223372036854775807 kB\n", {}}),
    zr::test::CaseNamer{});

struct CpuCase {
    const char* text;
    std::optional<int64_t> mhz;
};

void PrintTo(const CpuCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text);
}

class CpuInfoTest : public testing::TestWithParam<CpuCase> {};

TEST_P(CpuInfoTest, TakesTheFastestProcessorRounded) {
    EXPECT_EQ(ParseCpuInfoMHz(GetParam().text), GetParam().mhz);
}

// The fastest processor wins and is rounded, so 3400.600 gives 3401. Lines that are negative, NaN
// or text yield nullopt.
INSTANTIATE_TEST_SUITE_P(
    Texts, CpuInfoTest,
    testing::Values(
        CpuCase{"processor\t: 0\ncpu MHz\t\t: 2096.012\n\nprocessor\t: 1\ncpu MHz\t\t: 2096.012\n",
                2096},
        CpuCase{"cpu MHz : 800.000\ncpu MHz : 3400.600\ncpu MHz : 1200.000\n", 3401},
        // Processors without a clock line (most ARM boards).
        CpuCase{"processor : 0\nBogoMIPS : 108.00\n", {}}, CpuCase{"cpu MHz : fast\n", {}},
        CpuCase{"cpu MHz : -5\n", {}}, CpuCase{"cpu MHz : nan\n", {}}, CpuCase{"", {}}),
    zr::test::CaseNamer{});

// The full name is the first comma-separated field with surrounding spaces trimmed; an empty first
// field gives an empty name.
TEST(SystemFacts, FullNameIsTheFirstCommentField) {
    EXPECT_EQ(FullNameFromGecos("Ada Lovelace,Room 12,555-1234"), "Ada Lovelace");
    EXPECT_EQ(FullNameFromGecos("  Grace Hopper  "), "Grace Hopper");
    EXPECT_EQ(FullNameFromGecos(",,,"), "");
    EXPECT_EQ(FullNameFromGecos(""), "");
}

// Memory above 64 MiB, a host name and a user name are required. The clock speed is optional and
// only range-checked when present.
TEST(SystemFacts, ThisMachineHasPlausibleFacts) {
    const auto memory = PhysicalMemoryBytes();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(*memory, int64_t{64} << 20);

    const auto host = MachineName();
    ASSERT_TRUE(host.has_value());
    EXPECT_FALSE(host->empty());

    const auto user = UserFullName();
    ASSERT_TRUE(user.has_value());
    EXPECT_FALSE(user->empty());

    if (const auto mhz = ProcessorSpeedMHz()) {
        EXPECT_GT(*mhz, 0);
        EXPECT_LT(*mhz, 100000);
    }
}

} // namespace
