/*
 * Tests the name-based lookup of toolbox functions and the ZR_ wrappers that call them. Fakes are
 * registered under their names with ZR_RegisterCarbonFunction and found with ZR_GetCarbonFunction.
 * The wrappers resolve their target on first use and keep that answer. The fixture clears the
 * registry and the wrappers' remembered lookups around every test, so the order of registering and
 * calling inside a test decides what a wrapper sees. The fakes record call counts and arguments in
 * globals that the tests then check.
 */
#include "ui/ZR_CarbonFunctions.h"

#include "platform/cf/CFString.h"

#include <gtest/gtest.h>

namespace {

using zr::tb::EventTargetRef;
using zr::tb::OSStatus;
using zr::tb::OSType;
using zr::tb::UInt32;

// Counts FakeShowHide calls; the tests use it to tell whether a wrapper reached the fake at all.
int g_toggles = 0;
bool g_visible = false;
struct SelectionCall {
    OSType type = 0;
    UInt32 count = 0;
    void* styles = nullptr;
    EventTargetRef target;
} g_selection;

OSStatus FakeShowHide() {
    ++g_toggles;
    // Flipping the flag lets FakeIsVisible reveal how often the panel was toggled: after two calls
    // it reads false again.
    g_visible = !g_visible;
    return 7;
}
bool FakeIsVisible() {
    return g_visible;
}
OSStatus FakeSetFontInfo(OSType type, UInt32 count, void* styles, EventTargetRef target) {
    g_selection = {type, count, styles, target};
    return 9;
}

constexpr OSType kATSUIStyleType = 0x6173746C; // astl

const char* const kNames[] = {"FPShowHideFontPanel", "FPIsFontPanelVisible",
                              "SetFontInfoForSelection"};

// Each test starts with an empty registry and wrappers that have looked nothing up yet.
class LateBound : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Registering nullptr under each name removes it, and ZR_ForgetCarbonFunctions drops what the
    // wrappers have already looked up. Doing this in TearDown as well keeps later tests from
    // inheriting a binding.
    static void Reset() {
        for (const char* name : kNames)
            ZR_RegisterCarbonFunction(name, nullptr);
        ZR_ForgetCarbonFunctions();
        g_toggles = 0;
        g_visible = false;
        g_selection = {};
    }
    static void RegisterAll() {
        ZR_RegisterCarbonFunction("FPShowHideFontPanel", reinterpret_cast<void*>(&FakeShowHide));
        ZR_RegisterCarbonFunction("FPIsFontPanelVisible", reinterpret_cast<void*>(&FakeIsVisible));
        ZR_RegisterCarbonFunction("SetFontInfoForSelection",
                                  reinterpret_cast<void*>(&FakeSetFontInfo));
    }
};

TEST_F(LateBound, LookupByNameFindsOnlyRegisteredFunctions) {
    EXPECT_EQ(ZR_GetCarbonFunction(CFSTR("FPShowHideFontPanel")), nullptr);
    EXPECT_EQ(ZR_GetCarbonFunction(nullptr), nullptr);
    RegisterAll();
    EXPECT_EQ(ZR_GetCarbonFunction(CFSTR("FPShowHideFontPanel")),
              reinterpret_cast<void*>(&FakeShowHide));
    // Names match case-sensitively.
    EXPECT_EQ(ZR_GetCarbonFunction(CFSTR("fpshowhidefontpanel")), nullptr);
    EXPECT_EQ(ZR_GetCarbonFunction(CFSTR("NoSuchFunction")), nullptr);
    ZR_RegisterCarbonFunction("FPShowHideFontPanel", nullptr);
    EXPECT_EQ(ZR_GetCarbonFunction(CFSTR("FPShowHideFontPanel")), nullptr);
}

TEST_F(LateBound, MissingFunctionsGiveTheDefaultsAndStayMissing) {
    // Three rounds, so two of them run with every fake registered and still get 0, false and 0.
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(ZR_FPShowHideFontPanel(), 0);
        EXPECT_FALSE(ZR_FPIsFontPanelVisible());
        EXPECT_EQ(ZR_SetFontInfoForSelection(kATSUIStyleType, 1, nullptr, {}), 0);
        // Registering later does not matter: the wrappers looked once and keep the answer.
        RegisterAll();
    }
    EXPECT_EQ(g_toggles, 0);
    EXPECT_EQ(g_selection.count, 0u);
}

TEST_F(LateBound, PresentFunctionsGetTheirArgumentsAndAreKept) {
    RegisterAll();
    EXPECT_EQ(ZR_FPShowHideFontPanel(), 7);
    EXPECT_TRUE(ZR_FPIsFontPanelVisible());
    int styles[2] = {};
    const EventTargetRef target{EventTargetRef::Kind::Window, 42};
    EXPECT_EQ(ZR_SetFontInfoForSelection(kATSUIStyleType, 1, styles, target), 9);
    EXPECT_EQ(g_selection.type, static_cast<OSType>(kATSUIStyleType));
    EXPECT_EQ(g_selection.count, 1u);
    EXPECT_EQ(g_selection.styles, styles);
    EXPECT_EQ(g_selection.target, target);

    // Removing the functions afterwards does not matter either.
    for (const char* name : kNames)
        ZR_RegisterCarbonFunction(name, nullptr);
    // The kept fake runs a second time, so visibility flips back to false and the count reaches 2.
    EXPECT_EQ(ZR_FPShowHideFontPanel(), 7);
    EXPECT_FALSE(ZR_FPIsFontPanelVisible());
    EXPECT_EQ(g_toggles, 2);
}

TEST_F(LateBound, NoFrameworksFolderToLoadFrom) {
    CFBundleRef bundle = CFBundleGetMainBundle();
    const CFBundleRef before = bundle;
    // Expects status 1 and the bundle argument left as the main bundle.
    EXPECT_EQ(ZR_LoadFrameworkBundle(CFSTR("Carbon.framework"), &bundle), 1);
    EXPECT_EQ(bundle, before);
}

} // namespace
