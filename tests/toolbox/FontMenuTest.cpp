// The standard font menu, fonts of a family and style, and the font panel model.
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/FontMenu.h"
#include "platform/toolbox/FontPanel.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/toolbox/FakeFontEngine.h"

#include <optional>
#include <string>
#include <vector>

namespace zr::tb::testing {
namespace {

class FontMenuTest : public ToolboxTest {
protected:
    FakeFontEngine engine{ThreeFamilies()};
};

std::string Text(MenuRef menu, MenuItemIndex item) {
    std::string text;
    EXPECT_EQ(GetMenuItemText(menu, item, &text), noErr);
    return text;
}

// With the hierarchical option, Beta is the only family that gets a face submenu, and that submenu
// takes the ID 100 passed in. The menu starts empty, so the families fill items 1 to 3 in the
// order Alpha, Beta, Gamma.
TEST_F(FontMenuTest, FamiliesBecomeItemsAndFacesSubmenus) {
    MenuRef menu = NewMenu(3333, "");
    // The value 99 is a sentinel, so a call that never writes the count fails the check.
    UInt32 submenus = 99;
    ASSERT_EQ(CreateStandardFontMenu(menu, 0, 100, kHierarchicalFontMenuOption, &submenus), noErr);
    EXPECT_EQ(submenus, 1u);
    ASSERT_EQ(CountMenuItems(menu), 3);
    EXPECT_EQ(Text(menu, 1), "Alpha");
    EXPECT_EQ(Text(menu, 3), "Gamma");
    MenuRef none, faces;
    EXPECT_EQ(GetMenuItemHierarchicalMenu(menu, 1, &none), noErr);
    EXPECT_FALSE(none);
    ASSERT_EQ(GetMenuItemHierarchicalMenu(menu, 2, &faces), noErr);
    ASSERT_TRUE(faces);
    EXPECT_EQ(GetMenuID(faces), 100);
    ASSERT_EQ(CountMenuItems(faces), 4);
    // A face name is kept whole, however long.
    EXPECT_EQ(Text(faces, 4), LongFaceName());

    const FMFontFamily beta = FMGetFontFamilyFromName("Beta");
    struct Case {
        MenuRef menu;
        MenuItemIndex item;
        OSStatus status;
        FMFontFamily family;
        FMFontStyle style;
    };
    // The submenu's items 2, 3 and 4 carry styles 1, 3 and 2, so a face's position in the menu is
    // not its style number. Item 0, an index past the last item and a null menu all give
    // menuItemNotFoundErr.
    const Case cases[] = {
        {menu, 1, noErr, FMGetFontFamilyFromName("Alpha"), 0},
        {menu, 2, noErr, beta, 0}, // the family item carries its first face
        {faces, 2, noErr, beta, 1},
        {faces, 3, noErr, beta, 3},
        {faces, 4, noErr, beta, 2},
        {menu, 0, menuItemNotFoundErr, 0, 0},
        {menu, 4, menuItemNotFoundErr, 0, 0},
        {MenuRef(), 1, menuItemNotFoundErr, 0, 0},
    };
    for (const Case& c : cases) {
        // The -1 values show whether the call wrote its outputs, and they are compared only when
        // it succeeds.
        FMFontFamily family = -1;
        FMFontStyle style = -1;
        EXPECT_EQ(GetFontFamilyFromMenuSelection(c.menu, c.item, &family, &style), c.status)
            << c.item;
        if (c.status != noErr)
            continue;
        EXPECT_EQ(family, c.family) << c.item;
        EXPECT_EQ(style, c.style) << c.item;
    }
    // Disposing the font menu also invalidates the face submenu it created.
    DisposeFontMenu(menu);
    EXPECT_FALSE(IsValidMenu(menu));
    EXPECT_FALSE(IsValidMenu(faces));
}

// The menu starts with "Top" and "Bottom". Passing 1 as the item to fill after puts the three
// families at items 2 to 4 and pushes Bottom to item 5. Without the option no submenus are made,
// so Beta at item 3 has none.
TEST_F(FontMenuTest, MenuFillsAfterTheGivenItemAndFlatWithoutTheOption) {
    MenuRef menu = NewMenu(1, "");
    MenuItemIndex index = 0;
    ASSERT_EQ(AppendMenuItemText(menu, "Top", 0, 0, &index), noErr);
    ASSERT_EQ(AppendMenuItemText(menu, "Bottom", 0, 0, &index), noErr);
    UInt32 submenus = 99;
    ASSERT_EQ(CreateStandardFontMenu(menu, 1, 100, 0, &submenus), noErr);
    EXPECT_EQ(submenus, 0u);
    ASSERT_EQ(CountMenuItems(menu), 5);
    EXPECT_EQ(Text(menu, 2), "Alpha");
    EXPECT_EQ(Text(menu, 4), "Gamma");
    EXPECT_EQ(Text(menu, 5), "Bottom");
    MenuRef faces;
    EXPECT_EQ(GetMenuItemHierarchicalMenu(menu, 3, &faces), noErr);
    EXPECT_FALSE(faces);
    // An item the font menu did not make is no font.
    FMFontFamily family = 0;
    // Top was not added by the font menu, so it maps to no family.
    EXPECT_EQ(GetFontFamilyFromMenuSelection(menu, 1, &family, nullptr), menuItemNotFoundErr);
    EXPECT_EQ(CreateStandardFontMenu(MenuRef(), 0, 100, 0, nullptr), paramErr);
    DisposeFontMenu(menu);
}

// Asking Beta for style 3 gives a nonzero font whose intrinsic style is 3, and that font maps back
// to Beta at style 3. Family numbers the engine does not list fail, as do the font 0 and
// 0xFFFFFFFF.
TEST_F(FontMenuTest, FontsStandForAFamilyAtAStyleAndUnknownFamiliesFail) {
    const FMFontFamily beta = FMGetFontFamilyFromName("Beta");
    FMFont font = 0;
    FMFontStyle intrinsic = -1;
    ASSERT_EQ(FMGetFontFromFontFamilyInstance(beta, 3, &font, &intrinsic), noErr);
    EXPECT_NE(font, 0u);
    EXPECT_EQ(intrinsic, 3);
    FMFontFamily family = 0;
    FMFontStyle style = 0;
    ASSERT_EQ(FMGetFontFamilyInstanceFromFont(font, &family, &style), noErr);
    EXPECT_EQ(family, beta);
    EXPECT_EQ(style, 3);
    // The system font is a family too, and its font is not 0.
    ASSERT_EQ(FMGetFontFromFontFamilyInstance(kFMSystemFontFamily, 0, &font, nullptr), noErr);
    EXPECT_NE(font, 0u);

    EXPECT_EQ(FMGetFontFromFontFamilyInstance(0x7000, 0, &font, nullptr), kFMInvalidFontFamilyErr);
    EXPECT_EQ(FMGetFontFromFontFamilyInstance(-3, 0, &font, nullptr), kFMInvalidFontFamilyErr);
    EXPECT_EQ(FMGetFontFamilyInstanceFromFont(0, &family, &style), kFMInvalidFontErr);
    EXPECT_EQ(FMGetFontFamilyInstanceFromFont(0xFFFFFFFF, &family, &style), kFMInvalidFontErr);

    FMFontFamily found = -1;
    // An unknown name overwrites `found`, which still holds Beta from this call, with the system
    // font family rather than leaving it as it was.
    GetFNum("Beta", &found);
    EXPECT_EQ(found, beta);
    GetFNum("Nothing Like It", &found);
    EXPECT_EQ(found, kFMSystemFontFamily);
}

// With the engine removed, the three families still give three items, but none of them has faces,
// so the hierarchical option makes no submenus. The last line hands the fixture's engine back.
TEST_F(FontMenuTest, WithoutAnEngineTheModelFamiliesHaveNoFaces) {
    SetFontEngine(nullptr);
    MenuRef menu = NewMenu(1, "");
    UInt32 submenus = 99;
    ASSERT_EQ(CreateStandardFontMenu(menu, 0, 100, kHierarchicalFontMenuOption, &submenus), noErr);
    EXPECT_EQ(submenus, 0u);
    EXPECT_EQ(CountMenuItems(menu), 3);
    DisposeFontMenu(menu);
    SetFontEngine(&engine);
}

// ---- Font panel ----

class FontPanelTest : public FontMenuTest {
protected:
    // The constructor creates a window with the standard handler and records every font-selection
    // and panel-closed event sent to it in `received`. The presenter appends each show or hide,
    // together with the selection it was given, to `shown`.
    FontPanelTest() {
        EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute,
                                  MakeRect(50, 50, 200, 100), &window),
                  noErr);
        const EventTypeSpec types[] = {{kEventClassFont, kEventFontSelection},
                                       {kEventClassFont, kEventFontPanelClosed}};
        EXPECT_EQ(InstallEventHandler(
                      GetWindowEventTarget(window),
                      [this](EventHandlerCallRef, EventRef e) {
                          // The event is copied into the vector so that its parameters can still
                          // be read after Pump returns.
                          received.push_back(*e);
                          return noErr;
                      },
                      types, nullptr),
                  noErr);
        SetFontPanelPresenter([this](bool visible, const FontPanelSelection& current) {
            shown.push_back({visible, current});
        });
    }
    // Clearing the presenter keeps the panel from calling a lambda whose captured `this` is gone
    // once the fixture is destroyed.
    ~FontPanelTest() override { SetFontPanelPresenter(nullptr); }

    struct Shown {
        bool visible;
        FontPanelSelection current;
    };
    WindowRef window;
    std::vector<Event> received;
    std::vector<Shown> shown;
};

// Setting the font while the panel is hidden calls the presenter nowhere. Showing the panel passes
// the stored family and size and leaves the unset style empty. Each later change reaches the
// presenter at once, and hiding the panel makes a third call with visible false.
TEST_F(FontPanelTest, ToggleShowsAndHidesThroughThePresenterWithTheFont) {
    EXPECT_FALSE(FPIsFontPanelVisible());
    FontPanelSelection font;
    font.family = FMGetFontFamilyFromName("Alpha");
    font.size = 14;
    EXPECT_EQ(SetFontInfoForSelection(font, GetWindowEventTarget(window)), noErr);
    EXPECT_TRUE(shown.empty()); // a hidden panel is not shown for it
    EXPECT_EQ(FPShowHideFontPanel(), noErr);
    EXPECT_TRUE(FPIsFontPanelVisible());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].visible);
    EXPECT_EQ(shown[0].current.family, font.family);
    EXPECT_EQ(shown[0].current.size, std::optional<int16_t>(14));
    EXPECT_FALSE(shown[0].current.style);
    // A visible panel takes a new font at once.
    font.size = 20;
    EXPECT_EQ(SetFontInfoForSelection(font, GetWindowEventTarget(window)), noErr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].current.size, std::optional<int16_t>(20));
    EXPECT_EQ(FPShowHideFontPanel(), noErr);
    EXPECT_FALSE(FPIsFontPanelVisible());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[2].visible);
}

// An empty selection only sets the window as the target. Each choice becomes a selection event
// that carries only the fields it sets, so the size-only choice lacks family and style. Closing
// delivers kEventFontPanelClosed and makes the panel invisible without FPShowHideFontPanel being
// called.
TEST_F(FontPanelTest, ChoicesCarryOnlyWhatTheySetAndClosingHidesThePanel) {
    EXPECT_EQ(SetFontInfoForSelection({}, GetWindowEventTarget(window)), noErr);
    EXPECT_EQ(FPShowHideFontPanel(), noErr);
    FontPanelSelection sizeOnly;
    sizeOnly.size = 18;
    FontPanelSelection whole;
    whole.family = FMGetFontFamilyFromName("Beta");
    whole.style = 3;
    whole.size = 9;
    input::FontPanelChoose(sizeOnly);
    input::FontPanelChoose(whole);
    input::FontPanelClosed();
    harness.Pump();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].Kind(), kEventFontSelection);
    int16_t size = 0;
    EXPECT_TRUE(received[0].Get(kEventParamFMFontSize, &size));
    EXPECT_EQ(size, 18);
    EXPECT_FALSE(received[0].Has(kEventParamFMFontFamily));
    EXPECT_FALSE(received[0].Has(kEventParamFMFontStyle));
    FMFontFamily family = 0;
    FMFontStyle style = 0;
    EXPECT_TRUE(received[1].Get(kEventParamFMFontFamily, &family));
    EXPECT_TRUE(received[1].Get(kEventParamFMFontStyle, &style));
    EXPECT_EQ(family, *whole.family);
    EXPECT_EQ(style, 3);
    EXPECT_EQ(received[2].Kind(), kEventFontPanelClosed);
    EXPECT_FALSE(FPIsFontPanelVisible());
}

// A choice made before any target is set is dropped, and so is one made after the target window
// was disposed. In both cases nothing reaches `received`.
TEST_F(FontPanelTest, ChoicesWithoutATargetOrToAGoneOneGoNowhere) {
    FontPanelSelection choice;
    choice.size = 12;
    input::FontPanelChoose(choice); // no target yet
    harness.Pump();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(SetFontInfoForSelection({}, GetWindowEventTarget(window)), noErr);
    DisposeWindow(window);
    input::FontPanelChoose(choice);
    harness.Pump();
    EXPECT_TRUE(received.empty());
}

} // namespace
} // namespace zr::tb::testing
