/*
 * Checks CZR_Control through a minimal push-button subclass created inside a CZR_Dialog built in
 * code. The tests cover what a created control carries (command, ControlID, reference, font),
 * refusal of a second create, how Destroy treats created versus nib-attached controls, failed
 * attachment, geometry setters and getters, state toggles, embedding and focus, the static helpers
 * that work on raw ControlRefs, and creation inside a pane dialog. Each test gets a fresh dialog
 * from the fixture's SetUp. That dialog's user value 60 becomes the number half of every ControlID
 * the tests expect.
 */
#include "DialogTestSupport.h"

#include "ui/ZR_Control.h"
#include "ui/ZR_Dialog.h"

namespace zr::ui_test {
namespace {

// The smallest control subclass: a push button made in code.
class TestButton : public CZR_Control {
public:
    // Calls the base Create first, so its checks run before any platform control exists; a later
    // test relies on this to have a second create refused. Only then is the push button made and
    // FinishCreate called, and the first test expects the result to carry the code, the dialog's
    // user value and this object's address.
    bool Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                const char* title) override {
        if (!CZR_Control::Create(parent, code, bounds, title))
            return false;
        // A null title is passed on as an empty string, so the platform call never receives null.
        tb::OSStatus status = tb::CreatePushButtonControl(*parent->GetWindowRef(), *bounds,
                                                          title ? title : "", &control);
        // On failure the status is kept in lastError and control is reset to null, so the object
        // is not left looking created.
        if (status != tb::noErr) {
            lastError = status;
            control = nullptr;
            return false;
        }
        return FinishCreate(parent, code);
    }
};

class ControlTest : public UiTest {
protected:
    void SetUp() override {
        // Arguments are x, y, width, height, flags, parent and user value; the user value 60
        // reappears as ControlID.id of each control made in this dialog.
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        w = *dialog.GetWindowRef();
    }
    CZR_Dialog dialog;
    tb::WindowRef w;
    // Read as x 40, y 30, width 80, height 20, the starting rect the geometry cases change.
    tb::Rect bounds = tb::MakeRect(40, 30, 80, 20);
};

TEST_F(ControlTest, CreatedControlCarriesItsCodeAsCommandAndControlID) {
    TestButton button;
    ASSERT_TRUE(button.Create(&dialog, Code("ok  "), &bounds, "OK"));
    tb::ControlRef c = *button.GetControlRef();
    tb::UInt32 command = 0;
    tb::GetControlCommandID(c, &command);
    EXPECT_EQ(command, Code("ok  "));
    tb::ControlID id;
    tb::GetControlID(c, &id);
    // The ControlID pairs the four-character code with the dialog's user value 60, and the control
    // reference holds the C++ object's address.
    EXPECT_EQ(id, (tb::ControlID{Code("ok  "), 60}));
    EXPECT_EQ(tb::GetControlReference(c), reinterpret_cast<intptr_t>(&button));
    tb::ControlFontStyleRec font;
    tb::GetControlFontStyle(c, &font);
    EXPECT_EQ(font.flags, tb::kControlUseFontMask);
    EXPECT_EQ(font.font, tb::kControlFontSmallSystemFont);
    // A control made by Create is owned, which is what lets Destroy dispose it later.
    EXPECT_TRUE(button.IsOwned());
    EXPECT_EQ(button.GetId(), Code("ok  "));
    EXPECT_EQ(button.GetWindow(), w);
}

TEST_F(ControlTest, SecondCreateIsRefusedAndKeepsTheFirstControl) {
    TestButton button;
    ASSERT_TRUE(button.Create(&dialog, Code("bOne"), &bounds, "One"));
    tb::ControlRef first = *button.GetControlRef();
    // Both a second Create and CreateFromStringId are refused while a control exists; the
    // subcontrol count of 1 below shows no extra platform control was made either.
    EXPECT_FALSE(button.Create(&dialog, Code("bTwo"), &bounds, "Two"));
    EXPECT_FALSE(button.CreateFromStringId(&dialog, Code("bTwo"), &bounds, 10026));
    EXPECT_EQ(*button.GetControlRef(), first);
    tb::UInt16 count = 0;
    tb::ControlRef root;
    tb::GetRootControl(w, &root);
    tb::CountSubControls(root, &count);
    EXPECT_EQ(count, 1);
}

TEST_F(ControlTest, CreatedControlUsesTheUserValueOfItsDialog) {
    CZR_Dialog prompt;
    // This dialog's user value 20000 differs from the fixture's 60, showing the ControlID number
    // comes from the parent passed to Create.
    ASSERT_TRUE(prompt.Create(0, 0, 300, 100, kZR_DialogMovableModal, nullptr, 20000));
    TestButton button;
    ASSERT_TRUE(button.Create(&prompt, Code("rplc"), &bounds, "Replace"));
    tb::ControlID id;
    tb::GetControlID(*button.GetControlRef(), &id);
    EXPECT_EQ(id.id, 20000);
}

TEST_F(ControlTest, DestroyDisposesACreatedControlOnceAndNeverAnAttachedOne) {
    TestButton created;
    ASSERT_TRUE(created.Create(&dialog, Code("bOne"), &bounds, "One"));
    tb::ControlRef c = *created.GetControlRef();
    // Destroy on an owned control disposes the handle and clears the wrapper's ref, after which
    // Create can run again.
    EXPECT_TRUE(created.Destroy());
    EXPECT_FALSE(tb::IsValidControlHandle(c));
    EXPECT_FALSE(*created.GetControlRef());
    EXPECT_TRUE(created.Destroy()); // nothing left to do
    // It can be created again.
    EXPECT_TRUE(created.Create(&dialog, Code("bOne"), &bounds, "One"));

    CZR_Dialog nibDialog;
    // The nib dialog's controls already exist, so AttachControl wraps one without taking
    // ownership.
    nibDialog.CreateFromNib(&nib, "IDD_TEST_MODAL", nullptr, 60);
    CZR_Control attached;
    ASSERT_TRUE(nibDialog.AttachControl(Code("ok  "), &attached));
    tb::ControlRef nibControl = *attached.GetControlRef();
    EXPECT_FALSE(attached.IsOwned());
    EXPECT_EQ(attached.GetControlNumber(), 60);
    // Destroy on an attached control answers true but leaves the nib's control valid and the
    // wrapper still pointing at it.
    EXPECT_TRUE(attached.Destroy());
    EXPECT_TRUE(tb::IsValidControlHandle(nibControl));
    EXPECT_EQ(*attached.GetControlRef(), nibControl);
}

TEST_F(ControlTest, ControlWhoseWindowWentFirstIsNotDisposedAgain) {
    auto button = std::make_unique<TestButton>();
    ASSERT_TRUE(button->Create(&dialog, Code("bOne"), &bounds, "One"));
    tb::ControlRef c = *button->GetControlRef();
    // Destroying the dialog disposes its child controls, so the button's handle is already invalid
    // when its own Destroy runs; Destroy must still answer true, and reset then runs the
    // destructor over the same state.
    EXPECT_TRUE(dialog.Destroy());
    EXPECT_FALSE(tb::IsValidControlHandle(c));
    EXPECT_TRUE(button->Destroy());
    button.reset();
}

TEST_F(ControlTest, AttachToAMissingControlChangesNothing) {
    CZR_Control control;
    // A failed Attach leaves every field empty: no ref, id 0, no window. A null window pointer is
    // refused the same way.
    EXPECT_FALSE(control.Attach(Code("none"), &w, 60));
    EXPECT_FALSE(*control.GetControlRef());
    EXPECT_EQ(control.GetId(), 0u);
    EXPECT_FALSE(control.GetWindow());
    EXPECT_FALSE(control.Attach(Code("none"), nullptr, 60));
}

TEST_F(ControlTest, GeometryKeepsTheOtherCoordinate) {
    struct Case {
        const char* what;
        bool (*apply)(CZR_Control&);
        tb::Rect expected;
    };
    // Each case changes one coordinate or pair and expects the rest to keep the fixture's values
    // (40, 30, 80, 20); for example SetWidth(200) gives (40, 30, 200, 20).
    const Case cases[] = {
        {"SetWidth", [](CZR_Control& c) { return c.SetWidth(200); }, tb::MakeRect(40, 30, 200, 20)},
        {"SetHeight", [](CZR_Control& c) { return c.SetHeight(50); }, tb::MakeRect(40, 30, 80, 50)},
        {"SetX", [](CZR_Control& c) { return c.SetX(10); }, tb::MakeRect(10, 30, 80, 20)},
        {"SetY", [](CZR_Control& c) { return c.SetY(5); }, tb::MakeRect(40, 5, 80, 20)},
        {"Move", [](CZR_Control& c) { return c.Move(1, 2); }, tb::MakeRect(1, 2, 80, 20)},
        {"SetSize", [](CZR_Control& c) { return c.SetSize(7, 9); }, tb::MakeRect(40, 30, 7, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh button per case keeps one case's change from reaching the next.
        TestButton button;
        ASSERT_TRUE(button.Create(&dialog, Code("geom"), &bounds, ""));
        EXPECT_TRUE(c.apply(button));
        tb::Rect r;
        EXPECT_TRUE(button.GetBounds(&r));
        EXPECT_EQ(r, c.expected);
        // Every getter form (the rect, the pairs and the single values) must agree with the same
        // expected rect.
        int x = 0, y = 0, width = 0, height = 0;
        button.GetPosition(&x, &y);
        button.GetSize(&width, &height);
        EXPECT_EQ(tb::MakeRect(x, y, width, height), c.expected);
        EXPECT_EQ(button.GetX(), c.expected.left);
        EXPECT_EQ(button.GetY(), c.expected.top);
        EXPECT_EQ(button.GetWidth(), c.expected.Width());
        EXPECT_EQ(button.GetHeight(), c.expected.Height());
    }
}

TEST_F(ControlTest, EnableActivatesShowShowsAndEnableRefEnables) {
    TestButton button;
    ASSERT_TRUE(button.Create(&dialog, Code("stat"), &bounds, ""));
    tb::ControlRef c = *button.GetControlRef();
    // Enable and Disable drive activation; the enabled flag is changed only by the static
    // EnableRef below.
    EXPECT_TRUE(button.Enable(false));
    EXPECT_FALSE(tb::IsControlActive(c));
    EXPECT_TRUE(tb::IsControlEnabled(c)); // activation and enabling are separate states
    EXPECT_TRUE(button.Enable(true));
    EXPECT_TRUE(tb::IsControlActive(c));
    EXPECT_TRUE(button.Disable());
    EXPECT_FALSE(tb::IsControlActive(c));
    EXPECT_TRUE(CZR_Control::EnableRef(&c, false));
    EXPECT_FALSE(tb::IsControlEnabled(c));
    EXPECT_TRUE(button.Hide());
    EXPECT_FALSE(tb::IsControlVisible(c));
    EXPECT_TRUE(button.Show(true));
    EXPECT_TRUE(tb::IsControlVisible(c));
    EXPECT_TRUE(button.Show(false));
    EXPECT_FALSE(tb::IsControlVisible(c));
    EXPECT_TRUE(button.Redraw());
    // The layout metrics are fixed here: height 16 and a gap of 8 on each axis.
    EXPECT_EQ(button.GetLayoutHeight(), 16);
    EXPECT_EQ(button.GetLayoutGapX(), 8);
    EXPECT_EQ(button.GetLayoutGapY(), 8);
}

TEST_F(ControlTest, FocusEmbeddingAndTheBareControlHelpers) {
    TestButton inner;
    TestButton outer;
    ASSERT_TRUE(outer.Create(&dialog, Code("outr"), &bounds, ""));
    ASSERT_TRUE(inner.Create(&dialog, Code("innr"), &bounds, ""));
    // EmbedIn makes outer the super control of inner, although both were first made at the
    // dialog's root.
    EXPECT_TRUE(inner.EmbedIn(*outer.GetControlRef()));
    tb::ControlRef super;
    tb::GetSuperControl(*inner.GetControlRef(), &super);
    EXPECT_EQ(super, *outer.GetControlRef());
    EXPECT_TRUE(inner.SetFocus());
    tb::ControlRef focus;
    tb::GetKeyboardFocus(w, &focus);
    EXPECT_EQ(focus, *inner.GetControlRef());
    EXPECT_TRUE(inner.SetSmallFont());

    tb::ControlRef bare;
    // Made straight through the toolbox with no wrapper, so the static helpers below run on a raw
    // ControlRef; its ControlID number is 0.
    tb::CreatePushButtonControl(w, tb::MakeRect(0, 0, 10, 10), "", &bare);
    tb::SetControlID(bare, tb::ControlID{Code("bare"), 0});
    tb::ControlRef found;
    // FindBySignature takes no number and still finds the control whose ID number is 0.
    EXPECT_TRUE(CZR_Control::FindBySignature(Code("bare"), &w, &found));
    EXPECT_EQ(found, bare);
    CZR_Control attached;
    EXPECT_TRUE(CZR_Control::AttachBySignature(Code("bare"), &w, &attached));
    EXPECT_TRUE(CZR_Control::MoveRef(5, 6, &bare));
    EXPECT_TRUE(CZR_Control::SizeRef(30, 40, &bare));
    tb::Rect r;
    EXPECT_TRUE(CZR_Control::GetRefBounds(&bare, &r));
    EXPECT_EQ(r, tb::MakeRect(5, 6, 30, 40));
    // DisposeRef nulls the caller's ref, so the repeat call gets null and still answers true.
    EXPECT_TRUE(CZR_Control::DisposeRef(&bare));
    EXPECT_FALSE(bare);
    EXPECT_TRUE(CZR_Control::DisposeRef(&bare));
}

TEST_F(ControlTest, ControlCreatedInAPaneDialogIsEmbeddedInItsPane) {
    CZR_Dialog host;
    // Pane 2201 of the host nib becomes a CZR_Dialog sharing the host's window.
    host.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000);
    CZR_Dialog pane;
    ASSERT_TRUE(pane.AttachToPane(&nib, 2201, *host.GetWindowRef(), 2201));
    TestButton button;
    // Creating in a pane dialog embeds the control in the pane's host control and numbers it with
    // the pane's user value 2201. GetDialog then reports the hosting dialog, not the pane.
    ASSERT_TRUE(button.Create(&pane, Code("pnBt"), &bounds, "In pane"));
    tb::ControlRef super;
    tb::GetSuperControl(*button.GetControlRef(), &super);
    EXPECT_EQ(super, pane.GetHostControl());
    tb::ControlID id;
    tb::GetControlID(*button.GetControlRef(), &id);
    EXPECT_EQ(id, (tb::ControlID{Code("pnBt"), 2201}));
    EXPECT_EQ(button.GetDialog(), &host);
}

} // namespace
} // namespace zr::ui_test
