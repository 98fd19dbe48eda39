// The font button: its title, the font dialog path and the font panel path.
#include "DialogTestSupport.h"

#include "platform/system/Gestalt.h"
#include "platform/toolbox/FontPanel.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/toolbox/FakeFontEngine.h"
#include "ui/ZR_CarbonFunctions.h"
#include "ui/ZR_ControlFontButton.h"
#include "ui/ZR_Dialog.h"

#include <memory>
#include <string>
#include <vector>

namespace zr::ui_test {
namespace {

// Adds a fourth family with a 300-byte name to the three fake ones, so a button title can run past
// 255 bytes.
std::vector<tb::FontFamilyFaces> Families() {
    std::vector<tb::FontFamilyFaces> families = tb::ThreeFamilies();
    tb::FontFamilyFaces longName;
    longName.family = std::string(300, 'L');
    families.push_back(std::move(longName));
    return families;
}

// A dialog that records the commands it sees.
class HostDialog : public CZR_Dialog {
public:
    // Every command the host window receives, in order, so tests can check that each click reaches
    // the host exactly once.
    std::vector<tb::UInt32> commands;
    bool OnInitDialog() override { return true; }
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        commands.push_back(command);
        return true;
    }
};

struct Changes {
    int count = 0;
    CZR_Font* font = nullptr;
};

// Matches the button's change callback; user is the fixture's Changes record passed when the
// button is built.
void Changed(CZR_Font* font, void* user) {
    auto* changes = static_cast<Changes*>(user);
    ++changes->count;
    changes->font = font;
}

class FontButtonTest : public UiTest {
protected:
    FontButtonTest() {
        EXPECT_TRUE(host.Create(20, 30, 400, 200, kZR_DialogShow, nullptr, 0));
        // Records each selection the panel is asked to show; requests to hide it are ignored.
        tb::SetFontPanelPresenter([this](bool visible, const tb::FontPanelSelection& current) {
            if (visible)
                panelShown.push_back(current);
        });
    }
    // Undoes the global state the tests change (the panel presenter, registered Carbon functions,
    // the use-panel setting and Gestalt overrides) so the next test starts from the defaults.
    ~FontButtonTest() override {
        tb::SetFontPanelPresenter(nullptr);
        for (const char* name :
             {"FPShowHideFontPanel", "FPIsFontPanelVisible", "SetFontInfoForSelection"})
            ZR_RegisterCarbonFunction(name, nullptr);
        ZR_ForgetCarbonFunctions();
        ZR_SetUseFontPanel(true);
        zr::platform::ClearGestaltOverridesForTesting();
    }

    static tb::FMFontFamily Family(const std::string& name) {
        return tb::FMGetFontFamilyFromName(name);
    }
    // The size goes in and out through the pointer; 512 bytes is more than the 255-byte title cut,
    // so GetText is expected to succeed.
    static std::string Title(CZR_ControlFontButton& button) {
        std::vector<char> title(512);
        int size = int(title.size());
        EXPECT_TRUE(button.GetText(title.data(), &size));
        return title.data();
    }
    // Each button is 180 wide and 20 high at the given left edge; a second button at left 200 does
    // not overlap the first.
    void Make(CZR_ControlFontButton& button, const char* code, int left = 10) {
        tb::Rect r;
        tb::SetRect(&r, left, 10, left + 180, 30);
        ASSERT_TRUE(button.Create(&host, Code(code), &r, ""));
    }

    // The fake families stay installed for the fixture's lifetime, and Family() looks names up in
    // them.
    tb::FakeFontEngine engine{Families()};
    HostDialog host;
    Changes changes;
    std::vector<tb::FontPanelSelection> panelShown;
};

TEST_F(FontButtonTest, TitleNamesFamilyStyleAndSize) {
    struct Case {
        std::string family;
        short style;
        int size;
        std::string title;
    };
    const Case cases[] = {
        {"Alpha", 0, 12, "Alpha Regular 12 pt"},
        {"Beta", kZR_FontBold | kZR_FontItalic, 14, "Beta Bold Italic 14 pt"},
        {"", 0, 12, "Gamma Regular 12 pt"}, // the system font
        {std::string(300, 'L'), kZR_FontBold, 9, ""},
    };
    CZR_ControlFontButton button;
    Make(button, "fbtn");
    // A new button titles itself with the system font, which the fake engine gives as Gamma.
    EXPECT_EQ(Title(button), "Gamma Regular 12 pt"); // set when created
    for (const Case& c : cases) {
        CZR_Font font;
        // An empty family leaves the font's default, the system font.
        if (!c.family.empty())
            font.SetFamily(Family(c.family));
        font.SetStyle(c.style);
        font.SetSize(c.size);
        button.SetFont(&font, false);
        // A 300-byte family gives a title of just its first 255 bytes, so style and size never
        // appear in it.
        if (c.title.empty()) // too long: cut at 255 bytes
            EXPECT_EQ(Title(button), std::string(255, 'L'));
        else
            EXPECT_EQ(Title(button), c.title);
    }
}

TEST_F(FontButtonTest, WithoutThePanelAClickRunsTheDialogWhereItWasLastLeft) {
    ZR_SetUseFontPanel(false);
    CZR_ControlFontButton button(&Changed, &changes);
    Make(button, "fbtn");
    CZR_Font alpha;
    alpha.SetFamily(Family("Alpha"));
    button.SetFont(&alpha, false);
    auto frontBounds = [] {
        tb::Rect r;
        tb::GetWindowBounds(tb::FrontWindow(), tb::kWindowContentRgn, &r);
        return r;
    };
    // First run: opens at 400, 400 sized 500 by 320; moved and cancelled.
    harness.Click(tb::ControlID{Code("fbtn"), 0}).Do([&] {
        EXPECT_EQ(frontBounds(), tb::MakeRect(400, 400, 500, 320));
        EXPECT_TRUE(host.commands.empty()); // the host hears of the click after the dialog
        tb::input::MoveWindowTo(tb::FrontWindow(), 150, 160);
    });
    harness.Click(tb::ControlID{Code("not!"), 0});
    // Second run: opens where the first was left; Beta Bold chosen.
    harness.Click(tb::ControlID{Code("fbtn"), 0}).Do([&] {
        EXPECT_EQ(frontBounds(), tb::MakeRect(150, 160, 500, 320));
    });
    // Row 2 of each list picks Beta and then its Bold face.
    harness.ClickRow(tb::ControlID{Code("lFnt"), 0}, 2).ClickRow(tb::ControlID{Code("lStl"), 0}, 2);
    harness.Click(tb::ControlID{Code("ok  "), 0});
    // Quit is queued last so Run returns once every step has played.
    harness.QuitApplication();
    harness.Run();
    // The host gets one fbtn command per click, each after its dialog ends, whether cancelled or
    // not.
    EXPECT_EQ(host.commands, (std::vector<tb::UInt32>{Code("fbtn"), Code("fbtn")}));
    EXPECT_EQ(Title(button), "Beta Bold 12 pt");
    EXPECT_EQ(button.GetFont()->GetFamily(), Family("Beta"));
    int x = 0, y = 0, width = 0, height = 0;
    // The button keeps the frame the dialog was closed at, and the next run opens there.
    button.GetDialogFrame(&x, &y, &width, &height);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 160);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 320);
    EXPECT_EQ(changes.count, 0); // the dialog path does not call back
}

TEST_F(FontButtonTest, ACancelledDialogLeavesFontAndTitle) {
    // The version override lasts only for this test; the destructor clears it.
    zr::platform::SetGestaltOverrideForTesting(zr::platform::gestaltSystemVersion, 0x1015);
    CZR_ControlFontButton button;
    Make(button, "fbtn");
    harness.Click(tb::ControlID{Code("fbtn"), 0}).ClickRow(tb::ControlID{Code("lFnt"), 0}, 1);
    harness.Click(tb::ControlID{Code("not!"), 0});
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(Title(button), "Gamma Regular 12 pt");
    EXPECT_EQ(button.GetFont()->GetFamily(), tb::kFMSystemFontFamily);
}

TEST_F(FontButtonTest, PanelChoicesUpdateTheButtonThatShowedThePanel) {
    // Registers the toolbox font panel functions, so a click can show the panel instead of running
    // the dialog.
    ZR_RegisterToolboxFontPanel();
    CZR_ControlFontButton first(&Changed, &changes);
    CZR_ControlFontButton second;
    Make(first, "fbt1");
    Make(second, "fbt2", 200);
    CZR_Font beta;
    beta.SetFamily(Family("Beta"));
    beta.SetStyle(kZR_FontBold);
    first.SetFont(&beta, false);

    tb::input::ClickControl(*first.GetControlRef());
    // The click is handled on Pump, which shows the panel, makes the first button its owner and
    // sends fbt1 to the host.
    harness.Pump();
    EXPECT_TRUE(tb::FPIsFontPanelVisible());
    EXPECT_EQ(CZR_ControlFontButton::GetPanelOwner(), &first);
    // The panel shows the button's font.
    ASSERT_FALSE(panelShown.empty());
    EXPECT_EQ(panelShown.back().family, std::optional<tb::FMFontFamily>(Family("Beta")));
    EXPECT_EQ(panelShown.back().style, std::optional<tb::FMFontStyle>(kZR_FontBold));
    EXPECT_EQ(panelShown.back().size, std::optional<int16_t>(12));
    EXPECT_EQ(host.commands, std::vector<tb::UInt32>{Code("fbt1")});

    // A choice of only a size changes only the size.
    tb::FontPanelSelection size;
    // Only the size is set; family and style stay unset, so the button keeps Beta Bold.
    size.size = 18;
    tb::input::FontPanelChoose(size);
    harness.Pump();
    EXPECT_EQ(Title(first), "Beta Bold 18 pt");
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.font, first.GetFont());

    // A choice that reaches another button still changes the owner's font.
    tb::Event event = tb::CreateEvent(tb::kEventClassFont, tb::kEventFontSelection);
    event.Set(tb::kEventParamFMFontFamily, Family("Alpha"));
    event.Set(tb::kEventParamFMFontStyle, tb::FMFontStyle(0));
    tb::SendEventToEventTarget(&event, tb::GetControlEventTarget(*second.GetControlRef()));
    EXPECT_EQ(Title(first), "Alpha Regular 18 pt");
    EXPECT_EQ(Title(second), "Gamma Regular 12 pt");
    EXPECT_EQ(changes.count, 2);

    // A second click hides the panel; choices then change nothing.
    tb::input::ClickControl(*first.GetControlRef());
    harness.Pump();
    EXPECT_FALSE(tb::FPIsFontPanelVisible());
    EXPECT_EQ(CZR_ControlFontButton::GetPanelOwner(), nullptr);
    tb::input::FontPanelChoose(size);
    harness.Pump();
    // The count stays at 2: with no owner, the choice reaches no button.
    EXPECT_EQ(changes.count, 2);
}

TEST_F(FontButtonTest, DestroyingAnyButtonHidesThePanelAndForgetsItsOwner) {
    ZR_RegisterToolboxFontPanel();
    CZR_ControlFontButton owner;
    Make(owner, "fbt1");
    auto other = std::make_unique<CZR_ControlFontButton>();
    Make(*other, "fbt2", 200);
    tb::input::ClickControl(*owner.GetControlRef());
    harness.Pump();
    ASSERT_EQ(CZR_ControlFontButton::GetPanelOwner(), &owner);
    // Destroying the button that does not own the panel still hides the panel and clears the
    // owner.
    other.reset();
    EXPECT_EQ(CZR_ControlFontButton::GetPanelOwner(), nullptr);
    EXPECT_FALSE(tb::FPIsFontPanelVisible());
}

TEST_F(FontButtonTest, WithThePanelDisabledAClickIsAPlainButtonPress) {
    ZR_RegisterToolboxFontPanel();
    for (bool useFontPanel : {true, false}) {
        ZR_SetUseFontPanel(useFontPanel);
        // Cleared on each pass so every pass checks just its own click.
        host.commands.clear();
        CZR_ControlFontButton button;
        Make(button, "fbtn");
        button.DisablePanel();
        EXPECT_FALSE(button.IsPanelEnabled());
        // A dialog would run a modal loop here that nothing ends: the harness would fail.
        tb::input::ClickControl(*button.GetControlRef());
        harness.Pump();
        EXPECT_FALSE(tb::FPIsFontPanelVisible());
        EXPECT_EQ(host.commands, std::vector<tb::UInt32>{Code("fbtn")});
    }
}

TEST_F(FontButtonTest, AButtonOnANibControlTakesItsHandlerWithItWhenItGoes) {
    HostDialog nibHost;
    // The same 2000 is then used as the control id for Attach and for the lookup below.
    ASSERT_TRUE(nibHost.CreateFromNib(&nib, "IDD_TEST_HOST", nullptr, 2000));
    tb::WindowRef w = *nibHost.GetWindowRef();
    tb::ShowWindow(w);
    ZR_SetUseFontPanel(false);
    {
        CZR_ControlFontButton button;
        // Attach wraps the nib's own hBtn control; when the wrapper leaves the scope, the control
        // stays in the window.
        ASSERT_TRUE(button.Attach(Code("hBtn"), &w, 2000));
        EXPECT_EQ(Title(button), "Gamma Regular 12 pt");
    }
    tb::ControlRef control;
    ASSERT_EQ(tb::GetControlByID(w, tb::ControlID{Code("hBtn"), 2000}, &control), tb::noErr);
    // No dialog opens: the gone button's handler is no longer there to run one.
    tb::input::ClickControl(control);
    harness.Pump();
    // The click reaches the host as a plain command.
    EXPECT_EQ(nibHost.commands, std::vector<tb::UInt32>{Code("hBtn")});
}

} // namespace
} // namespace zr::ui_test
