/*
 * Tests the clipboard scrap, attention requests, main-screen depth and the desktop window list.
 * Each of these is backed by a service function that a test can replace with a `Set...Service`
 * call and reset with an empty function. The scrap tests cover flavor flags, sizes, partial and
 * whole reads, and the errors for bad handles, flavors, sizes and null pointers. The other tests
 * check what the code reports when no service is installed and how it passes a service's answers
 * on or holds them in range.
 */
#include "platform/toolbox/Desktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace zr::tb;

// Each scrap test starts from the current scrap with every flavor cleared. `TearDown` resets the
// clipboard service so no test leaves one installed.
class ScrapTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
        ASSERT_EQ(ClearCurrentScrap(), noErr);
    }
    void TearDown() override { SetClipboardService({}); }

    ScrapRef scrap = nullptr;
};

TEST_F(ScrapTest, TextRoundTripAndSizes) {
    ScrapFlavorFlags flags = 7;
    int32_t size = -1;
    EXPECT_EQ(GetScrapFlavorFlags(scrap, kScrapFlavorTypeText, &flags), scrapFlavorNotFoundErr);
    EXPECT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size), scrapFlavorNotFoundErr);

    // The embedded NUL makes the text 3 bytes. The expected size of 3 shows that sizes follow the
    // byte count given, not NUL termination.
    const char text[] = "a\0b";
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, 3, text), noErr);
    EXPECT_EQ(GetScrapFlavorFlags(scrap, kScrapFlavorTypeText, &flags), noErr);
    EXPECT_EQ(flags, 0u);
    ASSERT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size), noErr);
    EXPECT_EQ(size, 3);

    // A buffer smaller than the text gets its first bytes and the count copied.
    char small[2] = {};
    // `room` passes the buffer's capacity in and the number of bytes copied out.
    int32_t room = 2;
    EXPECT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, &room, small), noErr);
    EXPECT_EQ(room, 2);
    EXPECT_EQ(std::memcmp(small, "a\0", 2), 0);

    char whole[8] = {};
    room = 8;
    EXPECT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, &room, whole), noErr);
    // A larger buffer gets all 3 bytes, and `room` drops to the text's real size.
    EXPECT_EQ(room, 3);
    EXPECT_EQ(std::memcmp(whole, text, 3), 0);
}

TEST_F(ScrapTest, BadRequestsAreRefused) {
    // An address that is not a scrap handle, so calls on it fail with `noScrapErr`.
    const ScrapRef other = reinterpret_cast<ScrapRef>(&scrap);
    int32_t size = 4;
    char buffer[4];
    EXPECT_EQ(GetCurrentScrap(nullptr), paramErr);
    EXPECT_EQ(PutScrapFlavor(other, kScrapFlavorTypeText, 0, 1, "x"), noScrapErr);
    // Only the PICT flavor is tried here; it is refused as not found.
    EXPECT_EQ(PutScrapFlavor(scrap, FourCC("PICT"), 0, 1, "x"), scrapFlavorNotFoundErr);
    EXPECT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, -1, "x"), paramErr);
    EXPECT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, 2, nullptr), paramErr);
    // A size of zero with no data is allowed and stores an empty flavor. A null data pointer with
    // a non-zero size is refused.
    ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, 0, nullptr), noErr);
    EXPECT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypeText, nullptr), paramErr);
    EXPECT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, nullptr, buffer), paramErr);
    EXPECT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, nullptr), paramErr);
    size = -1;
    // A negative room is refused even though the buffer is valid.
    EXPECT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, buffer), paramErr);
}

// The service hears only the first request arriving and the last one leaving. Two installed
// records therefore give one true and then one false.
TEST(AttentionTest, OneRequestAtATimeReachesTheService) {
    std::vector<bool> calls;
    SetAttentionService([&](bool on) { calls.push_back(on); });
    NMRec first;
    NMRec second;
    EXPECT_EQ(NMInstall(&first), nmTypErr) << "a record without its type is refused";
    first.nmType = kNMType;
    second.nmType = kNMType;
    EXPECT_EQ(NMInstall(&first), noErr);
    // Installing the same record twice is accepted.
    EXPECT_EQ(NMInstall(&first), noErr);
    EXPECT_EQ(NMInstall(&second), noErr);
    EXPECT_EQ(NMRemove(&first), noErr);
    // The second record still holds the request after the first is removed.
    EXPECT_TRUE(IsAttentionRequested());
    // A record that was already removed is refused, and so is a null record.
    EXPECT_EQ(NMRemove(&first), nmTypErr);
    EXPECT_EQ(NMRemove(&second), noErr);
    EXPECT_EQ(NMRemove(nullptr), nmTypErr);
    EXPECT_FALSE(IsAttentionRequested());
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    SetAttentionService(nullptr);
}

TEST(ScreenDepthTest, OnlyTheDisplaysOwnDepthIsAvailable) {
    // With no depth service installed the main screen reports 32.
    EXPECT_EQ(GetMainScreenDepth(), 32);
    SetScreenDepthService([] { return 16; });
    EXPECT_EQ(GetMainScreenDepth(), 16);
    EXPECT_TRUE(HasDepth(16));
    // `HasDepth` and `SetDepth` accept only the depth the service reports.
    EXPECT_FALSE(HasDepth(32));
    EXPECT_EQ(SetDepth(16), noErr);
    EXPECT_EQ(SetDepth(8), paramErr);
    SetScreenDepthService([] { return 0; });
    // A reported depth of 0 is raised to 1.
    EXPECT_EQ(GetMainScreenDepth(), 1) << "held within what a device can have";
    SetScreenDepthService(nullptr);
    EXPECT_EQ(GetMainScreenDepth(), 32);
}

TEST(DesktopWindowsTest, OnlyAnInstalledServiceListsWindows) {
    EXPECT_TRUE(CopyDesktopWindows().empty()) << "the model alone has no other programs";
    DesktopWindow window;
    window.number = 7;
    window.name = "Seven";
    // The lambda captures `window` by value, so the service keeps its own copy.
    SetDesktopWindowsService([window] { return std::vector<DesktopWindow>{window}; });
    EXPECT_EQ(CopyDesktopWindows(), std::vector<DesktopWindow>{window});
    SetDesktopWindowsService(nullptr);
    EXPECT_TRUE(CopyDesktopWindows().empty());

    EXPECT_EQ(CGWindowLevelForKey(kCGNormalWindowLevelKey), kCGNormalWindowLevel);
    EXPECT_EQ(CGWindowLevelForKey(kCGFloatingWindowLevelKey), kCGFloatingWindowLevel);
    // The level below normal stays below `kCGNormalWindowLevel`.
    EXPECT_LT(kBelowNormalWindowLevel, kCGNormalWindowLevel) << "kept with the workspace's";
}

} // namespace
