/*
 * Checks the Gestalt emulation. By default its selectors report a current system, unknown
 * selectors fail without touching the output, and test overrides either replace an answer or force
 * a failure until they are cleared. TearDown clears all overrides, so no test inherits another
 * test's values.
 */
#include "platform/system/Gestalt.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace zr::platform;

class GestaltTest : public testing::Test {
protected:
    void TearDown() override { ClearGestaltOverridesForTesting(); }
};

TEST_F(GestaltTest, AnswersAModernSystem) {
    int32_t version = 0;
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &version), noErr);
    EXPECT_GE(version, 0x1000);

    int32_t movies = 0;
    ASSERT_EQ(Gestalt(gestaltQuickTimeVersion, &movies), noErr);
    // Only the high 16 bits of the QuickTime answer are compared, and they are read as unsigned so
    // that a set top bit cannot make the value negative.
    EXPECT_GE((static_cast<uint32_t>(movies) >> 16), 0x0400u);

    int32_t carbon = 0;
    ASSERT_EQ(Gestalt(gestaltCarbonVersion, &carbon), noErr);
    EXPECT_GT(carbon, 0x105);
}

TEST_F(GestaltTest, UnknownSelectorFailsAndLeavesTheAnswerAlone) {
    int32_t value = 1234;
    EXPECT_EQ(Gestalt(fourCC("zzzz"), &value), gestaltUndefSelectorErr);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(Gestalt(gestaltColorPickerVersion, &value), gestaltUndefSelectorErr);
}

TEST_F(GestaltTest, OverridesForceOldSystemsAndFailures) {
    SetGestaltOverrideForTesting(gestaltSystemVersion, 0x0922);
    // A nullopt override makes a known selector fail as if it were undefined.
    SetGestaltOverrideForTesting(gestaltCarbonVersion, std::nullopt);
    int32_t value = 0;
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &value), noErr);
    EXPECT_EQ(value, 0x0922);
    EXPECT_EQ(Gestalt(gestaltCarbonVersion, &value), gestaltUndefSelectorErr);

    ClearGestaltOverridesForTesting();
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &value), noErr);
    EXPECT_EQ(value, kSystemVersion);
}

TEST_F(GestaltTest, WideValuesClampIn32BitsAndStayWholeIn64Bits) {
    // 8 << 30 is 8,589,934,592, which is above INT32_MAX (2,147,483,647). The 32-bit query
    // therefore saturates, while the 64-bit query keeps the whole value.
    const int64_t eightGiB = int64_t{8} << 30;
    SetGestaltOverrideForTesting(gestaltPhysicalRAMSize, eightGiB);
    int32_t narrow = 0;
    int64_t wide = 0;
    ASSERT_EQ(Gestalt(gestaltPhysicalRAMSize, &narrow), noErr);
    ASSERT_EQ(Gestalt64(gestaltPhysicalRAMSize, &wide), noErr);
    EXPECT_EQ(narrow, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(wide, eightGiB);
}

TEST_F(GestaltTest, MachineMemoryAnswersAgreeWithEachOther) {
    int64_t bytes = 0;
    int32_t megabytes = 0;
    ASSERT_EQ(Gestalt64(gestaltPhysicalRAMSize, &bytes), noErr);
    ASSERT_EQ(Gestalt(gestaltPhysicalRAMSizeInMegabytes, &megabytes), noErr);
    // Integer division truncates, so the megabyte answer must be the byte count floored to whole
    // units of 1,048,576 bytes.
    EXPECT_EQ(megabytes, bytes / (1024 * 1024));
}

TEST_F(GestaltTest, FourCharacterCodesPutTheFirstCharacterHigh) {
    // The first character fills the top eight bits; for example, 's' is 0x73 in the high byte.
    EXPECT_EQ(fourCC("sysv"), 0x73797376u);
    EXPECT_EQ(fourCC("ram "), 0x72616D20u);
}

} // namespace
