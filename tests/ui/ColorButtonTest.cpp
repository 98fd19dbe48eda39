// Colour buttons over nib bevel buttons: the swatch, the picker round trip through a scripted
// picker, the order of picker and dialog, and the window hiding of the X variant.
#include "DialogTestSupport.h"

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Services.h"
#include "ui/ZR_ControlColorButton.h"
#include "ui/ZR_Dialog.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zr::ui_test {
namespace {

// Records each command with the colour the button answers at that moment.
class ColorDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    // Storing the button's colour as each command arrives shows whether a picker answer was
    // applied before the dialog was told of the click; without a button the colour recorded is 0.
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        seen.push_back({command, button ? button->GetColor() : 0});
        return true;
    }
    CZR_ColorSwatchButton* button = nullptr;
    std::vector<std::pair<tb::UInt32, tb::UInt32>> seen;
};

class ColorButtonTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(toolbarNib.Open("toolbar_tests")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&toolbarNib, "IDD_TEST_TOOLBAR", nullptr, 0));
        // Keeps the dialog's window so Attach can find the nib controls in it by signature.
        w = *dialog.GetWindowRef();
        dialog.Show(true);
    }
    // Queues a quit behind the scripted input and runs the loop, so every click and answer queued
    // before this call has been handled by the time it returns.
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    static tb::ControlButtonContentInfo Content(CZR_Control& button) {
        tb::ControlButtonContentInfo content;
        tb::GetControlData(*button.GetControlRef(), 0, tb::kControlBevelButtonContentTag, &content);
        return content;
    }
    // 0xAARRGGBB of the swatch's middle pixel; 0 without a swatch.
    static uint32_t SwatchPixel(CZR_Control& button) {
        const tb::ControlButtonContentInfo content = Content(button);
        // Anything but a picture, such as text-only content after the swatch is released, counts
        // as no swatch.
        if (content.contentType != tb::kControlContentPictHandle)
            return 0;
        const tb::Rect r = tb::GetPortBounds(content.picture);
        return tb::GetPixel32(content.picture, r.Width() / 2, r.Height() / 2);
    }

    CZR_Nib toolbarNib;
    ColorDialog dialog;
    tb::WindowRef w;
};

// A button colour and the swatch pixel it should give: the colour keeps red in its low byte and
// the pixel is 0xAARRGGBB, so 0x563412 shows as 0xFF123456.
struct SwatchCase {
    tb::UInt32 colour;
    uint32_t pixel;
};

TEST_F(ColorButtonTest, SwatchShowsTheColourOverTheWholeButton) {
    CZR_ControlColorButton button;
    ASSERT_TRUE(button.Attach(Code("cClr"), &w, 0));
    // Attached: black, picker on, a swatch the size of the control.
    EXPECT_EQ(button.GetColor(), 0u);
    EXPECT_TRUE(button.IsPickerEnabled());
    EXPECT_EQ(SwatchPixel(button), 0xFF000000u);
    // The swatch picture has the control's own 30 by 20 size, so the corner pixels checked below
    // sit at 0,0 and 29,19.
    EXPECT_EQ(tb::GetPortBounds(Content(button).picture), tb::MakeRect(0, 0, 30, 20));
    const SwatchCase cases[] = {
        {0x0000FF, 0xFFFF0000}, {0x00FF00, 0xFF00FF00}, {0xFF0000, 0xFF0000FF},
        {0x563412, 0xFF123456}, {0xFFFFFF, 0xFFFFFFFF}, {0x000000, 0xFF000000},
    };
    for (const SwatchCase& c : cases) {
        SCOPED_TRACE(c.colour);
        // Taken before SetColor, because the check at the loop's end needs the old picture.
        const tb::GWorldPtr before = Content(button).picture;
        button.SetColor(c.colour, true);
        EXPECT_EQ(button.GetColor(), c.colour);
        EXPECT_EQ(SwatchPixel(button), c.pixel);
        const tb::GWorldPtr after = Content(button).picture;
        EXPECT_EQ(tb::GetPixel32(after, 0, 0), c.pixel);
        EXPECT_EQ(tb::GetPixel32(after, 29, 19), c.pixel);
        // One swatch at a time: the one replaced is gone.
        EXPECT_FALSE(tb::IsValidPort(before));
    }
    button.ReleaseSwatch();
    EXPECT_EQ(Content(button).contentType, tb::kControlContentTextOnly);
}

// Counts the draws the model asks of the backend, per control.
class DrawCounter : public tb::Backend {
public:
    double Now() override { return 0; }
    void WaitForInput(double) override {}
    void Wake() override {}
    tb::Rect MainScreenBounds() override { return tb::MakeRect(0, 0, 1024, 768); }
    tb::FrameMetrics FrameFor(tb::WindowClass, tb::WindowAttributes) override { return {}; }
    void WindowChanged(tb::WindowRef, tb::WindowChange) override {}
    // Only draw requests are kept, one entry per request, so a test can count redraws of each
    // control; every other backend call is ignored or answered with an empty value.
    void ControlChanged(tb::ControlRef c, tb::ControlChange what) override {
        if (what == tb::ControlChange::Draw)
            drawn.push_back(c);
    }
    void MenuChanged(tb::MenuRef) override {}
    void MenuBarChanged() override {}
    void PortChanged(tb::WindowRef, const tb::Rect&) override {}
    tb::SInt32 PopUpMenu(tb::MenuRef, tb::Point, tb::MenuItemIndex) override { return 0; }
    void CursorChanged() override {}
    void SystemUIModeChanged() override {}
    void BeginWindowDrag(tb::WindowRef, tb::Point) override {}

    std::vector<tb::ControlRef> drawn;
};

// Per variant: the nib signature it attaches to, how to make it, and whether a draw is expected on
// Attach and while its window or control is hidden.
struct DrawCase {
    const char* name;
    const char* sig;
    std::function<std::unique_ptr<CZR_ColorSwatchButton>()> make;
    bool drawnOnAttach;
    bool drawnWhileHidden; // the window hidden, SetColor with redraw
};

TEST_F(ColorButtonTest, SwatchesAreDrawnOnlyWhereTheVariantSaysSo) {
    const DrawCase cases[] = {
        {"plain", "cClr", [] { return std::make_unique<CZR_ControlColorButton>(); }, false, false},
        {"x", "cClx", [] { return std::make_unique<CZR_ControlColorButtonX>(); }, true, false},
        {"fill", "cFil", [] { return std::make_unique<CZR_ControlFillButton>(); }, true, true},
    };
    DrawCounter counter;
    // Installs the counter as backend. The unique_ptr's deleter sets no backend on leaving the
    // test, also when an ASSERT returns early, so later tests do not draw into a dead counter.
    tb::SetBackend(&counter);
    const std::unique_ptr<DrawCounter, void (*)(DrawCounter*)> uninstall(
        &counter, [](DrawCounter*) { tb::SetBackend(nullptr); });
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        tb::ShowWindow(w);
        counter.drawn.clear();
        std::unique_ptr<CZR_ColorSwatchButton> button = c.make();
        ASSERT_TRUE(button->Attach(Code(c.sig), &w, 0));
        const tb::ControlRef ref = *button->GetControlRef();
        EXPECT_EQ(counter.drawn.size(), c.drawnOnAttach ? 1u : 0u);
        counter.drawn.clear();
        // Without the redraw flag no draw is asked, even on a visible window.
        button->SetColor(0x00FF00, false);
        EXPECT_TRUE(counter.drawn.empty());
        button->SetColor(0x0000FF, true);
        EXPECT_EQ(counter.drawn, std::vector<tb::ControlRef>{ref});
        counter.drawn.clear();
        tb::HideWindow(w);
        button->SetColor(0xFF0000, true);
        // Only the fill variant still draws when its window is hidden.
        EXPECT_EQ(counter.drawn.size(), c.drawnWhileHidden ? 1u : 0u);
        EXPECT_EQ(SwatchPixel(*button), 0xFF0000FFu); // the content changed all the same
        counter.drawn.clear();
        tb::ShowWindow(w);
        // The second hidden case hides just the control, with the window shown again; each variant
        // is expected to answer as it did for the hidden window.
        tb::HideControl(ref);
        button->SetColor(0xFF0000, true);
        EXPECT_EQ(counter.drawn.size(), c.drawnWhileHidden ? 1u : 0u);
        tb::ShowControl(ref);
    }
}

// One click on the picker: the colour set first, the picker's 16-bit answer, and the colour the
// button should hold afterwards in 0x00BBGGRR form.
struct PickCase {
    const char* name;
    tb::UInt32 start;
    std::optional<tb::RGBColor> answer; // nullopt: cancelled
    tb::UInt32 result;
};

TEST_F(ColorButtonTest, PickerAnswersBecomeTheColourBeforeTheDialogHearsTheClick) {
    // The expected results fit dividing each 16-bit channel by 257 and dropping the fraction.
    // 0x8000 gives 0x7F, 0x4000 gives 0x3F and 0xFFFF gives 0xFF, so 0xFF3F7F. 513 gives 1 and 256
    // gives 0, hence 0x000100 just below the next step.
    const PickCase cases[] = {
        {"halves", 0x000000, tb::RGBColor{0x8000, 0x4000, 0xFFFF}, 0xFF3F7F},
        {"full", 0x123456, tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFFFF},
        {"just below a step", 0x000000, tb::RGBColor{256, 513, 0}, 0x000100},
        {"cancelled", 0x123456, std::nullopt, 0x123456},
    };
    CZR_ControlColorButton button;
    ASSERT_TRUE(button.Attach(Code("cClr"), &w, 0));
    dialog.button = &button;
    std::vector<tb::RGBColor> starts;
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        button.SetColor(c.start, false);
        dialog.seen.clear();
        // Queues this case's picker answer, or a cancel, ahead of the click that opens the picker.
        harness.AnswerColor(c.answer);
        harness.Click(tb::ControlID{Code("cClr"), 0});
        RunScript();
        EXPECT_EQ(button.GetColor(), c.result);
        // Swaps the result's red and blue bytes into the pixel's RRGGBB order: 0xFF3F7F is
        // expected as 0x7F3FFF.
        EXPECT_EQ(SwatchPixel(button) & 0xFFFFFF,
                  (c.result & 0xFF) << 16 | (c.result & 0xFF00) | (c.result >> 16));
        // The single command already carries the result colour, so the button took the answer
        // before OnCommand ran; a cancel leaves the start colour.
        EXPECT_EQ(dialog.seen,
                  (std::vector<std::pair<tb::UInt32, tb::UInt32>>{{Code("cClr"), c.result}}));
    }
    // A cancelled picker still counts as a prompt, so there is one per case.
    ASSERT_EQ(harness.ColorPrompts().size(), std::size(cases));
    EXPECT_EQ(harness.ColorPrompts()[0], "Choose a color");
}

TEST_F(ColorButtonTest, PickerStartsFromTheButtonsColour) {
    CZR_ControlColorButton button;
    ASSERT_TRUE(button.Attach(Code("cClr"), &w, 0));
    button.SetColor(0x80FF01, false);
    std::optional<tb::RGBColor> start;
    // Records the initial colour and answers false, as a cancel would.
    tb::SetColorPickerService([&](const std::string&, const tb::RGBColor& initial, tb::RGBColor*) {
        start = initial;
        return false;
    });
    harness.Click(tb::ControlID{Code("cClr"), 0});
    RunScript();
    ASSERT_TRUE(start);
    // Each byte of 0x80FF01 is repeated into both halves of its 16-bit channel: red 0x01 becomes
    // 0x0101, green 0xFF becomes 0xFFFF and blue 0x80 becomes 0x8080.
    EXPECT_EQ(start->red, 0x0101);
    EXPECT_EQ(start->green, 0xFFFF);
    EXPECT_EQ(start->blue, 0x8080);
}

TEST_F(ColorButtonTest, DisabledPickerOpensNothingAndTheDialogStillHearsTheClick) {
    CZR_ControlColorButton button;
    ASSERT_TRUE(button.Attach(Code("cClr"), &w, 0));
    dialog.button = &button;
    button.SetColor(0x112233, false);
    button.DisablePicker();
    EXPECT_FALSE(button.IsPickerEnabled());
    harness.Click(tb::ControlID{Code("cClr"), 0}); // no answer queued: a picker would fail
    RunScript();
    EXPECT_TRUE(harness.ColorPrompts().empty());
    // The click still reaches the dialog, with the colour unchanged.
    EXPECT_EQ(dialog.seen,
              (std::vector<std::pair<tb::UInt32, tb::UInt32>>{{Code("cClr"), 0x112233}}));
    button.SetPickerEnabled(true);
    EXPECT_TRUE(button.IsPickerEnabled());
}

TEST_F(ColorButtonTest, ANibControlOutlivingItsButtonOpensNoPicker) {
    tb::GWorldPtr swatch;
    {
        CZR_ControlColorButton button;
        ASSERT_TRUE(button.Attach(Code("cClr"), &w, 0));
        swatch = Content(button).picture;
        ASSERT_TRUE(tb::IsValidPort(swatch));
    }
    // With the button destroyed, the nib control remains in the window but has text-only content
    // again, and its swatch port is invalid.
    tb::ControlRef c;
    ASSERT_EQ(tb::GetControlByID(w, tb::ControlID{Code("cClr"), 0}, &c), tb::noErr);
    tb::ControlButtonContentInfo content;
    tb::GetControlData(c, 0, tb::kControlBevelButtonContentTag, &content);
    EXPECT_EQ(content.contentType, tb::kControlContentTextOnly);
    EXPECT_FALSE(tb::IsValidPort(swatch));
    harness.Click(c);
    RunScript();
    EXPECT_TRUE(harness.ColorPrompts().empty());
    // The dialog still hears the click; no button is set on it, so the recorded colour is 0.
    EXPECT_EQ(dialog.seen.size(), 1u);
}

TEST_F(ColorButtonTest, CreatedButtonIsABevelButtonWithItsSwatch) {
    CZR_ControlColorButton button;
    const tb::Rect bounds = tb::MakeRect(200, 60, 24, 16);
    // Made in code, the swatch follows the given bounds, 24 by 16 here, instead of a nib control's
    // size.
    ASSERT_TRUE(button.Create(&dialog, Code("cNew"), &bounds, "Colour"));
    EXPECT_EQ(tb::GetControlKind(*button.GetControlRef()), tb::ControlKind::BevelButton);
    EXPECT_EQ(SwatchPixel(button), 0xFF000000u);
    EXPECT_EQ(tb::GetPortBounds(Content(button).picture), tb::MakeRect(0, 0, 24, 16));
    EXPECT_FALSE(button.Create(&dialog, Code("cTwo"), &bounds, "Again")); // holds one already
    dialog.button = &button;
    harness.AnswerColor(tb::RGBColor{0xFFFF, 0, 0});
    harness.Click(*button.GetControlRef());
    RunScript();
    // The full red answer lands in the low byte as 0xFF.
    EXPECT_EQ(dialog.seen, (std::vector<std::pair<tb::UInt32, tb::UInt32>>{{Code("cNew"), 0xFF}}));
}

// What the X variant's picker sees of the windows while it is open.
struct Visibility {
    bool owner = true;
    bool extra = true;
    bool busy = false;
};

TEST_F(ColorButtonTest, XVariantHidesItsWindowsOnlyWhileThePickerIsOpen) {
    tb::WindowRef extra;
    // An extra shown window that the button only knows of once extraWindow is set.
    ASSERT_EQ(
        tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(400, 80, 100, 100), &extra),
        tb::noErr);
    tb::ShowWindow(extra);
    CZR_ControlColorButtonX button;
    ASSERT_TRUE(button.Attach(Code("cClx"), &w, 0));
    EXPECT_EQ(SwatchPixel(button), 0xFF000000u);
    std::vector<Visibility> during;
    tb::SetColorPickerService([&](const std::string&, const tb::RGBColor&, tb::RGBColor* out) {
        // The picker samples both windows and the busy flag while it is open, then answers pure
        // green.
        during.push_back({tb::IsWindowVisible(w), tb::IsWindowVisible(extra),
                          CZR_ControlColorButtonX::IsPickerBusy()});
        *out = tb::RGBColor{0, 0xFFFF, 0};
        return true;
    });
    // Every slot empty: only the owner window hides; then with one more window.
    harness.Click(tb::ControlID{Code("cClx"), 0});
    // Runs between the two clicks, so only the second picker sees the extra window set.
    harness.Do([&] { button.extraWindow = extra; });
    harness.Click(tb::ControlID{Code("cClx"), 0});
    RunScript();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_FALSE(during[0].owner);
    EXPECT_TRUE(during[0].extra);
    EXPECT_TRUE(during[0].busy);
    EXPECT_FALSE(during[1].owner);
    EXPECT_FALSE(during[1].extra);
    // Once the picker closes, both windows are shown again and the busy flag clears.
    EXPECT_TRUE(tb::IsWindowVisible(w));
    EXPECT_TRUE(tb::IsWindowVisible(extra));
    EXPECT_FALSE(CZR_ControlColorButtonX::IsPickerBusy());
    EXPECT_EQ(button.GetColor(), 0x00FF00u);
}

TEST_F(ColorButtonTest, FillButtonKeepsItsFillForTheOwnerAndHasNoCreationOfItsOwn) {
    CZR_ControlFillButton fill;
    const tb::Rect bounds = tb::MakeRect(200, 60, 24, 16);
    // Create returns true here yet leaves no control, so Attach below is how a fill button gets
    // one.
    EXPECT_TRUE(fill.Create(&dialog, Code("cNew"), &bounds, "Fill")); // the base's: nothing made
    EXPECT_FALSE(*fill.GetControlRef());
    ASSERT_TRUE(fill.Attach(Code("cFil"), &w, 0));
    EXPECT_EQ(fill.GetFillType(), 2);
    fill.SetFillType(1);
    EXPECT_EQ(fill.GetFillType(), 1);
    CZR_Gradient gradient;
    EXPECT_EQ(fill.GetGradient().ColorAt(0.5f), gradient.ColorAt(0.5f)); // the default
    ASSERT_TRUE(gradient.SetStop(0.5f, 0x0000FF));
    // After SetGradient the button reports the stop set on the local gradient.
    fill.SetGradient(&gradient);
    EXPECT_EQ(fill.GetGradient().ColorAt(0.5f), 0x0000FFu);
    fill.SetGradient(nullptr); // keeps what it had
    EXPECT_EQ(fill.GetGradient().ColorAt(0.5f), 0x0000FFu);
    // The fill button's swatch follows SetColor like the plain button's: 0x00FF00 gives
    // 0xFF00FF00.
    fill.SetColor(0x00FF00, true);
    EXPECT_EQ(SwatchPixel(fill), 0xFF00FF00u);
}

} // namespace
} // namespace zr::ui_test
