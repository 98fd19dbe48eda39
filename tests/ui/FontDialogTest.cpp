// The font dialog and the fill dialog on a fake font engine (three families, one with faces).
#include "DialogTestSupport.h"

#include "platform/system/Gestalt.h"
#include "platform/toolbox/FontMenu.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/toolbox/FakeFontEngine.h"
#include "ui/ZR_FontDialog.h"

#include <string>
#include <vector>

namespace zr::ui_test {
namespace {

// The results DoModal gives for OK and Cancel: the four-character codes of those buttons'
// signatures, as ints.
constexpr int kOk = int(tb::FourCC("ok  "));
constexpr int kCancel = int(tb::FourCC("not!"));

class FontDialogTest : public UiTest {
protected:
    // The panel is off for every test so DoModal runs the dialog; the destructor restores the
    // default.
    FontDialogTest() { ZR_SetUseFontPanel(false); }
    ~FontDialogTest() override {
        ZR_SetUseFontPanel(true);
        zr::platform::ClearGestaltOverridesForTesting();
    }

    static tb::FMFontFamily Family(const char* name) { return tb::FMGetFontFamilyFromName(name); }

    // A dialog made without running it, so that its lists can be looked at and driven.
    void Make(CZR_FontDialog& dialog) {
        // Resizable, so the resize test can grow and shrink it.
        ASSERT_TRUE(dialog.Create(100, 100, 500, 320, kZR_DialogMovableModal | kZR_DialogResizable,
                                  nullptr, 0));
        dialog.Show(true);
    }

    tb::FakeFontEngine engine{tb::ThreeFamilies()};
};

std::string RowText(CZR_ControlListView& list, int row) {
    std::vector<char> buffer(1024);
    if (!list.GetItemText(row, 0, buffer.data(), int(buffer.size())))
        return "<none>";
    return buffer.data();
}

std::vector<std::string> Rows(CZR_ControlListView& list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(RowText(list, row));
    return rows;
}

// GetSelectedItems fills the buffer and returns how many rows are selected; one spare slot keeps
// the buffer from being empty when the list is.
std::vector<int> Selected(CZR_ControlListView& list) {
    std::vector<int> rows(size_t(list.GetItemCount()) + 1);
    rows.resize(size_t(list.GetSelectedItems(rows.data())));
    return rows;
}

tb::ControlID Id(const char* code) {
    return tb::ControlID{Code(code), 0};
}

TEST_F(FontDialogTest, WhileThePanelIsInUseTheParentGetsOneShowCommandAndNothingShows) {
    tb::WindowRef parent;
    ASSERT_EQ(tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowStandardHandlerAttribute,
                                  tb::MakeRect(10, 10, 300, 200), &parent),
              tb::noErr);
    int shows = 0;
    const tb::EventTypeSpec types[] = {{tb::kEventClassCommand, tb::kEventCommandProcess}};
    // Counts the show-panel commands that reach the parent; any other command passes through with
    // noErr.
    ASSERT_EQ(tb::InstallEventHandler(
                  tb::GetWindowEventTarget(parent),
                  [&](tb::EventHandlerCallRef, tb::EventRef e) {
                      tb::HICommand command;
                      if (tb::GetEventParameter(e, tb::kEventParamDirectObject, &command) ==
                              tb::noErr &&
                          command.commandID == kZR_CommandShowFontPanel)
                          ++shows;
                      return tb::noErr;
                  },
                  types, nullptr),
              tb::noErr);
    struct Case {
        int32_t version;
        bool useFontPanel;
        bool panel;
    };
    // In these cases, the versions 0x1049 and 0x1020 with the panel in use hand off to the panel;
    // 0x101F, or the panel turned off, runs the dialog, which a queued Cancel ends.
    const Case cases[] = {
        {0x1049, true, true},
        {0x1020, true, true},
        {0x101F, true, false}, // too old for the panel
        {0x1049, false, false},
    };
    for (const Case& c : cases) {
        zr::platform::SetGestaltOverrideForTesting(zr::platform::gestaltSystemVersion, c.version);
        ZR_SetUseFontPanel(c.useFontPanel);
        shows = 0;
        CZR_Font font;
        // 31 is not on the size list, and the font must come back with it unchanged on both paths.
        font.SetSize(31);
        CZR_FontDialog dialog;
        // The panel path shows no dialog, so a Cancel is queued only for the dialog path.
        if (!c.panel)
            harness.Click(Id("not!"));
        const int result = dialog.DoModal(&font, parent, nullptr);
        EXPECT_EQ(result, c.panel ? kZR_FontDialogUsedPanel : kCancel) << c.version;
        EXPECT_EQ(shows, c.panel ? 1 : 0) << c.version;
        EXPECT_EQ(font.GetSize(), 31);
    }
    CZR_FontDialog dialog;
    // A null font fails before any dialog or panel is shown.
    EXPECT_EQ(dialog.DoModal(nullptr, parent, nullptr), kZR_FontDialogFailed);
}

TEST_F(FontDialogTest, ListsShowFamiliesFacesAndSizesAndKeepLongFaceNamesWhole) {
    CZR_FontDialog dialog;
    CZR_Font font;
    // The step runs once the modal dialog is up and its lists are filled.
    harness.Do([&] {
        EXPECT_EQ(Rows(dialog.FamilyList()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
        EXPECT_EQ(Rows(dialog.SizeList()),
                  (std::vector<std::string>{"9", "10", "11", "12", "13", "14", "18", "24", "32",
                                            "36", "48", "64", "72", "96"}));
    });
    // ClickRow counts rows from 1 while Selected reports indices from 0; row 1 here is Alpha,
    // which has no faces.
    harness.ClickRow(Id("lFnt"), 1).Do([&] {
        // A family without faces has the one typeface "Regular".
        EXPECT_EQ(Rows(dialog.TypefaceList()), std::vector<std::string>{"Regular"});
        EXPECT_EQ(Selected(dialog.TypefaceList()), std::vector<int>{0});
        EXPECT_EQ(dialog.FamilyEdit().GetString(), "Alpha");
        EXPECT_EQ(dialog.TypefaceEdit().GetString(), "Regular");
        EXPECT_EQ(dialog.GetSelectedStyle(), 0);
    });
    // Beta has four faces, and choosing it selects the first one, Regular.
    harness.ClickRow(Id("lFnt"), 2).Do([&] {
        EXPECT_EQ(dialog.TypefaceList().GetItemCount(), 4);
        EXPECT_EQ(Selected(dialog.TypefaceList()), std::vector<int>{0});
        EXPECT_EQ(dialog.TypefaceEdit().GetString(), "Regular");
        EXPECT_EQ(dialog.GetSelectedFamily(), Family("Beta"));
    });
    // Face row 4 has the long name and style 2; the edit box shows the name whole.
    harness.ClickRow(Id("lStl"), 4).Do([&] {
        EXPECT_EQ(dialog.TypefaceEdit().GetString(), tb::LongFaceName());
        EXPECT_EQ(dialog.GetSelectedStyle(), 2);
    });
    // Row 7 of the size list is 18.
    harness.ClickRow(Id("lSiz"), 7).Do([&] { EXPECT_EQ(dialog.SizeEdit().GetString(), "18"); });
    harness.Click(Id("ok  "));
    // DoModal plays the queued steps, returns the OK code and writes the last selection into the
    // font.
    EXPECT_EQ(dialog.DoModal(&font, nullptr, nullptr), kOk);
    EXPECT_EQ(font.GetFamily(), Family("Beta"));
    EXPECT_EQ(font.GetStyle(), 2);
    EXPECT_EQ(font.GetSize(), 18);
}

TEST_F(FontDialogTest, AFamilyNameLongerThanAFontKeepsShowsAsTheFontKeepsIt) {
    const std::string longName = "Long " + std::string(252, 'n');
    // 257 bytes, longer than the font can keep.
    ASSERT_EQ(longName.size(), 257u);
    tb::FakeFontEngine longNames{{{"Alpha", {}}, {longName, {}}}, "Alpha"};
    CZR_Font kept;
    ASSERT_TRUE(kept.SetFamilyByName(longName.c_str()));
    const std::string shown = kept.GetFamilyName();
    // The font keeps only the first kNameSize - 1 bytes of the name.
    ASSERT_EQ(shown, longName.substr(0, CZR_Font::kNameSize - 1));
    CZR_FontDialog dialog;
    CZR_Font font;
    harness.Do([&] {
        // The list shows the name as the font keeps it, so the list text and the chosen family's
        // name agree.
        EXPECT_EQ(Rows(dialog.FamilyList()), (std::vector<std::string>{"Alpha", shown}));
    });
    harness.ClickRow(Id("lFnt"), 2).Do([&] { EXPECT_EQ(dialog.FamilyEdit().GetString(), shown); });
    harness.Click(Id("ok  "));
    EXPECT_EQ(dialog.DoModal(&font, nullptr, nullptr), kOk);
    EXPECT_EQ(font.GetFamily(), kept.GetFamily());
    EXPECT_EQ(font.GetFamilyName(), shown);
}

TEST_F(FontDialogTest, SelectFontShowsTheFontsRowsOrItsSizeInTheBox) {
    struct Case {
        const char* family; // null: the system font
        short style;
        int size;
        int familyRow; // -1: none
        int typefaceRow;
        int sizeRow;
        const char* sizeText;
    };
    // Rows here count from 0. A size off the list (15) selects no size row and shows only in the
    // box; a style no face has, or a face on a family without faces, leaves both the family and
    // face lists unselected.
    const Case cases[] = {
        {"Beta", 1, 13, 1, 1, 4, "13"},
        {"Beta", 3, 96, 1, 2, 13, "96"},
        {"Alpha", 0, 15, 0, 0, -1, "15"},
        {nullptr, 0, 9, 2, 0, 0, "9"},       // the system font is Gamma's row
        {"Beta", 0x40, 12, -1, -1, 3, "12"}, // a style no face has
        {"Alpha", 1, 12, -1, -1, 3, "12"},
    };
    for (const Case& c : cases) {
        CZR_FontDialog dialog;
        Make(dialog);
        CZR_Font font;
        if (c.family)
            font.SetFamily(Family(c.family));
        font.SetStyle(c.style);
        font.SetSize(c.size);
        dialog.SelectFont(&font);
        const std::string what = std::string(c.family ? c.family : "system") + " " +
                                 std::to_string(c.style) + " " + std::to_string(c.size);
        EXPECT_EQ(Selected(dialog.FamilyList()),
                  c.familyRow < 0 ? std::vector<int>{} : std::vector<int>{c.familyRow})
            << what;
        EXPECT_EQ(Selected(dialog.TypefaceList()),
                  c.typefaceRow < 0 ? std::vector<int>{} : std::vector<int>{c.typefaceRow})
            << what;
        EXPECT_EQ(Selected(dialog.SizeList()),
                  c.sizeRow < 0 ? std::vector<int>{} : std::vector<int>{c.sizeRow})
            << what;
        EXPECT_EQ(dialog.SizeEdit().GetString(), c.sizeText) << what;
    }
}

TEST_F(FontDialogTest, ASizeOffTheListGoesToTheBoxWhichApplyReads) {
    CZR_FontDialog dialog;
    Make(dialog);
    dialog.SelectSize(13);
    // Size 13 is index 4 of the list.
    EXPECT_EQ(Selected(dialog.SizeList()), std::vector<int>{4});
    // The list never empties its selection; the box holds the size all the same.
    dialog.SelectSize(15);
    EXPECT_EQ(dialog.SizeEdit().GetString(), "15");
    // The size is read from the box: 15, while the list still shows 13 selected.
    EXPECT_EQ(dialog.GetSelectedSize(), 15);
    CZR_Font font;
    dialog.ApplySelection(&font);
    EXPECT_EQ(font.GetSize(), 15);
}

TEST_F(FontDialogTest, CancelAfterApplyKeepsWhatApplyWrote) {
    CZR_FontDialog dialog;
    CZR_Font font;
    font.SetFamily(Family("Alpha"));
    // Beta, its face at row 3 (style 3), and 20 typed into the size box.
    harness.ClickRow(Id("lFnt"), 2).ClickRow(Id("lStl"), 3).Type(Id("eSiz"), "20");
    harness.Click(Id("aply")).Do([&] {
        EXPECT_EQ(font.GetFamily(), Family("Beta"));
        EXPECT_EQ(font.GetStyle(), 3);
        EXPECT_EQ(font.GetSize(), 20);
        // The dialog is still in its modal loop after Apply.
        EXPECT_TRUE(dialog.IsInModal()); // Apply does not end the dialog
    });
    // This later Alpha choice is cancelled, so the font keeps what Apply wrote.
    harness.ClickRow(Id("lFnt"), 1).Click(Id("not!"));
    EXPECT_EQ(dialog.DoModal(&font, nullptr, nullptr), kCancel);
    EXPECT_EQ(font.GetFamily(), Family("Beta"));
    EXPECT_EQ(font.GetStyle(), 3);
    EXPECT_EQ(font.GetSize(), 20);
}

TEST_F(FontDialogTest, ApplyWithNothingSelectableKeepsTheFamilyAndSetsPlainStyle) {
    // An engine with no families, so every list starts empty.
    tb::FakeFontEngine empty{{}};
    CZR_FontDialog dialog;
    Make(dialog);
    EXPECT_EQ(dialog.FamilyList().GetItemCount(), 0);
    EXPECT_EQ(dialog.GetSelectedFamily(), 0);
    CZR_Font font;
    font.SetFamily(Family("Alpha"));
    font.SetStyle(kZR_FontBold);
    font.SetSize(30);
    // Size text that is not a number is read as 0.
    dialog.SizeEdit().SetText("no number", false);
    // With no family selected (0), Apply keeps the font's family but writes style 0 and the parsed
    // size 0.
    dialog.ApplySelection(&font);
    EXPECT_EQ(font.GetFamily(), Family("Alpha"));
    EXPECT_EQ(font.GetStyle(), 0);
    EXPECT_EQ(font.GetSize(), 0);
}

TEST_F(FontDialogTest, GrowingMovesTheColumnsAndShrinkingStopsAtAHundred) {
    struct Case {
        int width, height;
        int familyWidth, listHeight, editWidth, typefaceLeft, sizeLeft, buttonLeft;
    };
    // Against 500x320, width changes move the family list width, edit width, typeface and size
    // columns and the buttons by the same amount, and height changes the list height one for one.
    // At 300x100 the shrinks of 200 and 220 are each held to 100: family width 150 - 100 = 50,
    // list height 229 - 100 = 129.
    const Case cases[] = {
        {550, 350, 200, 259, 188, 219, 371, 450},
        {500, 320, 150, 229, 138, 169, 321, 400},
        {420, 250, 70, 159, 58, 89, 241, 320},
        {300, 100, 50, 129, 38, 69, 221, 300}, // -200 and -220 count as -100
    };
    CZR_FontDialog dialog;
    Make(dialog);
    for (const Case& c : cases) {
        tb::input::ResizeWindowTo(*dialog.GetWindowRef(), c.width, c.height);
        // Pump lets the resize reach the dialog before the controls are measured.
        harness.Pump();
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(dialog.FamilyList().GetWidth(), c.familyWidth) << what;
        EXPECT_EQ(dialog.FamilyList().GetHeight(), c.listHeight) << what;
        EXPECT_EQ(dialog.FamilyEdit().GetWidth(), c.editWidth) << what;
        EXPECT_EQ(dialog.TypefaceList().GetX(), c.typefaceLeft) << what;
        EXPECT_EQ(dialog.TypefaceList().GetWidth(), 150) << what;
        EXPECT_EQ(dialog.TypefaceList().GetHeight(), c.listHeight) << what;
        EXPECT_EQ(dialog.SizeList().GetX(), c.sizeLeft) << what;
        EXPECT_EQ(dialog.SizeList().GetWidth(), 66) << what;
        EXPECT_EQ(dialog.SizeList().GetHeight(), c.listHeight) << what;
        // A wrapper attached to the dialog's OK control reads its position; OK moves with the
        // width but stays at y 20.
        CZR_ControlButton ok;
        tb::WindowRef w = *dialog.GetWindowRef();
        ASSERT_TRUE(ok.Attach(Code("ok  "), &w, 0));
        EXPECT_EQ(ok.GetX(), c.buttonLeft) << what;
        EXPECT_EQ(ok.GetY(), 20) << what;
    }
}

TEST_F(FontDialogTest, TheFrameGivenIsUsedAndTheFrameAtCloseRemembered) {
    CZR_FontDialog dialog;
    CZR_Font font;
    tb::Rect frame;
    // A 600 by 400 frame at 30, 40, which the dialog opens in.
    tb::SetRect(&frame, 30, 40, 630, 440);
    harness.Do([&] {
        EXPECT_EQ(dialog.GetX(), 30);
        EXPECT_EQ(dialog.GetY(), 40);
        EXPECT_EQ(dialog.GetWidth(), 600);
        EXPECT_EQ(dialog.GetHeight(), 400);
    });
    harness.Do([&] {
        // Moved during the modal loop; the frame kept at close has the new origin and the same
        // size.
        harness.MoveTo(*dialog.GetWindowRef(), 70, 80);
        harness.Click(Id("not!"));
    });
    EXPECT_EQ(dialog.DoModal(&font, nullptr, &frame), kCancel);
    const CZR_FontDialog::Frame& last = dialog.GetFrame();
    EXPECT_EQ(last.x, 70);
    EXPECT_EQ(last.y, 80);
    EXPECT_EQ(last.width, 600);
    EXPECT_EQ(last.height, 400);
}

TEST_F(FontDialogTest, CheckMenuFontMovesTheMarkAndMarksASubmenusParent) {
    CZR_FontDialog dialog;
    Make(dialog);
    const tb::MenuRef menu = dialog.GetFontMenu();
    tb::MenuRef faces;
    // Item 2 of the font menu, Beta, has a submenu of faces.
    ASSERT_EQ(tb::GetMenuItemHierarchicalMenu(menu, 2, &faces), tb::noErr);
    auto mark = [](tb::MenuRef m, tb::MenuItemIndex item) {
        char16_t c = 0;
        tb::GetItemMark(m, item, &c);
        return c;
    };
    tb::FMFont expected = 0;
    // The expected result is Beta's font with style 3, the face at submenu item 3.
    ASSERT_EQ(tb::FMGetFontFromFontFamilyInstance(Family("Beta"), 3, &expected, nullptr),
              tb::noErr);
    EXPECT_EQ(dialog.FindParentItem(faces), 2);
    // Checking a face marks both the face and its parent item, and checking another item clears
    // both marks.
    EXPECT_EQ(dialog.CheckMenuFont(faces, 3), expected);
    EXPECT_EQ(mark(faces, 3), tb::checkMark);
    EXPECT_EQ(mark(menu, 2), tb::checkMark);
    ASSERT_EQ(tb::FMGetFontFromFontFamilyInstance(Family("Alpha"), 0, &expected, nullptr),
              tb::noErr);
    EXPECT_EQ(dialog.CheckMenuFont(menu, 1), expected);
    EXPECT_EQ(mark(faces, 3), tb::noMark);
    EXPECT_EQ(mark(menu, 2), tb::noMark);
    EXPECT_EQ(mark(menu, 1), tb::checkMark);
    // Checking an item that does not exist returns font 0.
    EXPECT_EQ(dialog.CheckMenuFont(menu, 9), 0u); // no such item: no font
}

TEST_F(FontDialogTest, SelectFamilyAndStyleFallBackToTheFirstRow) {
    CZR_FontDialog dialog;
    Make(dialog);
    dialog.SelectFamily(Family("Beta"));
    EXPECT_EQ(Selected(dialog.FamilyList()), std::vector<int>{1});
    dialog.SelectStyle(3);
    EXPECT_EQ(Selected(dialog.TypefaceList()), std::vector<int>{2});
    EXPECT_EQ(dialog.GetSelectedStyle(), 3);
    // A style none of Beta's faces has falls back to face row 0.
    dialog.SelectStyle(0x20);
    EXPECT_EQ(Selected(dialog.TypefaceList()), std::vector<int>{0});
    // An unknown family id falls back to the first row, Alpha, which has no faces, so the style
    // reads 0.
    dialog.SelectFamily(0x7000);
    EXPECT_EQ(Selected(dialog.FamilyList()), std::vector<int>{0});
    EXPECT_EQ(dialog.GetSelectedStyle(), 0); // a family without faces
}

TEST_F(FontDialogTest, TheFillDialogCreatesNothingAndHandlesNoCommand) {
    CZR_FillDialog dialog;
    ASSERT_TRUE(dialog.Create(20, 20, 300, 200, 0, nullptr, 0));
    tb::ControlRef root;
    ASSERT_EQ(tb::GetRootControl(*dialog.GetWindowRef(), &root), tb::noErr);
    // Starts at 99, so a count that was never written would fail the check.
    tb::UInt16 count = 99;
    ASSERT_EQ(tb::CountSubControls(root, &count), tb::noErr);
    EXPECT_EQ(count, 0);
    // OnCommand returns false, so an OK command is left unhandled.
    EXPECT_FALSE(dialog.OnCommand(Code("ok  "), nullptr));
}

} // namespace
} // namespace zr::ui_test
