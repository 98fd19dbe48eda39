// The button family, static text, edit box and URL control on the toolbox model: attached to
// nib controls or made in code, driven by scripted input.
#include "DialogTestSupport.h"

#include "foundation/ZR_SpecialFolders.h"
#include "platform/net/Browser.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/QuickDraw.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlUrl.h"
#include "ui/ZR_Dialog.h"

#include <functional>
#include <memory>

namespace zr::ui_test {
namespace {

// The id half of each control ID in the nib dialog, used by Attach, Ref and the command lookup.
constexpr int kUser = 80;

// Records what the dispatcher tells it, with each control's value at that moment.
class KindsDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    // Looks the command up as a control signature with kUser and stores that control's value as
    // OnCommand runs, which shows whether a click changed the value first.
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        tb::ControlRef c;
        tb::GetControlByID(*GetWindowRef(), tb::ControlID{command, kUser}, &c);
        commands.push_back({command, c ? tb::GetControl32BitValue(c) : -1});
        return true;
    }
    bool OnControlChanged(tb::ControlRef now, tb::ControlRef before) override {
        changes.push_back({now, before});
        return true;
    }
    // Counts presses and answers false; the URL tests expect presses on a link to be counted too.
    bool OnLButtonDown(int, int, tb::UInt32) override {
        ++presses;
        return false;
    }
    std::vector<std::pair<tb::UInt32, tb::SInt32>> commands;
    std::vector<std::pair<tb::ControlRef, tb::ControlRef>> changes;
    int presses = 0;
};

class KindsTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kinds.Open("control_kinds")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&kinds, "IDD_TEST_KINDS", nullptr, kUser));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
    }
    tb::ControlRef Ref(const char* sig) {
        tb::ControlRef c;
        tb::GetControlByID(w, tb::ControlID{Code(sig), kUser}, &c);
        return c;
    }
    void RunScript() {
        harness.QuitApplication();
        harness.Run();
    }
    CZR_Nib kinds;
    KindsDialog dialog;
    tb::WindowRef w;
};

// ---- Shared behaviour, over every kind ----

struct KindCase {
    // sig is the nib control's signature, kind is what GetControlKind must report, and make builds
    // an unattached object of the class.
    const char* sig;
    tb::ControlKind kind;
    std::function<std::unique_ptr<CZR_Control>()> make;
    // Sets a text through the class and reads it back through the class.
    std::function<std::string(CZR_Control*, const char*)> roundTrip;
};

// Reads a button's title into a 256-byte buffer, or gives "<refused>" when GetText fails.
std::string ButtonText(CZR_ControlButton* b) {
    char buffer[256];
    int size = sizeof(buffer);
    return b->GetText(buffer, &size) ? buffer : "<refused>";
}

std::vector<KindCase> KindCases() {
    // Shared reader for the classes whose GetText takes the size by pointer; gives "<refused>"
    // when GetText fails.
    auto text = [](auto* control, const char*) -> std::string {
        char buffer[256];
        int size = sizeof(buffer);
        return control->GetText(buffer, &size) ? buffer : "<refused>";
    };
    return {
        {"bPsh", tb::ControlKind::PushButton, [] { return std::make_unique<CZR_ControlButton>(); },
         [](CZR_Control* c, const char* t) {
             auto* b = static_cast<CZR_ControlButton*>(c);
             return b->SetText(t, true) ? ButtonText(b) : "<refused>";
         }},
        {"bChk", tb::ControlKind::CheckBox, [] { return std::make_unique<CZR_ControlCheckBox>(); },
         [](CZR_Control* c, const char* t) {
             // The check box and radio button read their title from the control itself, so an
             // unattached object's round trip gives an empty title rather than "<refused>".
             std::string title;
             static_cast<CZR_ControlCheckBox*>(c)->SetText(t, false);
             tb::CopyControlTitle(*c->GetControlRef(), &title);
             return title;
         }},
        {"bRad", tb::ControlKind::RadioButton,
         [] { return std::make_unique<CZR_ControlRadioButton>(); },
         [](CZR_Control* c, const char* t) {
             std::string title;
             static_cast<CZR_ControlRadioButton*>(c)->SetText(t, false);
             tb::CopyControlTitle(*c->GetControlRef(), &title);
             return title;
         }},
        {"bGrp", tb::ControlKind::GroupBox, [] { return std::make_unique<CZR_ControlGroupBox>(); },
         [](CZR_Control* c, const char* t) {
             auto* g = static_cast<CZR_ControlGroupBox*>(c);
             char buffer[256];
             // Starting at 0 gives an empty string whenever GetText leaves the length untouched,
             // as the unattached test expects.
             int length = 0;
             g->SetText(t, false);
             g->GetText(buffer, &length);
             return std::string(buffer, size_t(length));
         }},
        {"sTxt", tb::ControlKind::StaticText,
         [] { return std::make_unique<CZR_ControlStaticText>(); },
         [text](CZR_Control* c, const char* t) {
             auto* s = static_cast<CZR_ControlStaticText*>(c);
             return s->SetText(t, true) ? text(s, t) : "<refused>";
         }},
        {"uLnk", tb::ControlKind::StaticText, [] { return std::make_unique<CZR_ControlUrl>(); },
         [text](CZR_Control* c, const char* t) {
             auto* u = static_cast<CZR_ControlUrl*>(c);
             return u->SetText(t, true) ? text(u, t) : "<refused>";
         }},
        {"eFld", tb::ControlKind::EditText, [] { return std::make_unique<CZR_ControlEditBox>(); },
         [](CZR_Control* c, const char* t) {
             auto* e = static_cast<CZR_ControlEditBox*>(c);
             return e->SetText(t, true) ? e->GetString() : "<refused>";
         }},
    };
}

TEST_F(KindsTest, EveryKindAttachesByControlIdAndDrivesItsNibControl) {
    for (const KindCase& k : KindCases()) {
        SCOPED_TRACE(k.sig);
        std::unique_ptr<CZR_Control> control = k.make();
        // Attach finds the control by signature and id in the window; the object does not own it.
        ASSERT_TRUE(control->Attach(Code(k.sig), &w, kUser));
        tb::ControlRef c = *control->GetControlRef();
        EXPECT_EQ(c, Ref(k.sig));
        EXPECT_EQ(tb::GetControlKind(c), k.kind);
        EXPECT_FALSE(control->IsOwned());

        // A UTF-8 title with non-ASCII letters must come back byte for byte.
        EXPECT_EQ(k.roundTrip(control.get(), "Grüße"), "Grüße");
        EXPECT_TRUE(control->Enable(false));
        EXPECT_FALSE(tb::IsControlActive(c));
        EXPECT_TRUE(control->Enable(true));
        EXPECT_TRUE(tb::IsControlActive(c));
        control->Hide();
        EXPECT_FALSE(tb::IsControlVisible(c));
        control->Show(true);
        EXPECT_TRUE(tb::IsControlVisible(c));
        EXPECT_TRUE(control->Move(33, 44));
        EXPECT_EQ(control->GetX(), 33);
        EXPECT_EQ(control->GetY(), 44);

        // An attached control stays with its window.
        control.reset();
        EXPECT_TRUE(tb::IsValidControlHandle(c));
    }
}

TEST_F(KindsTest, AttachingAMissingControlIdFailsForEveryKind) {
    for (const KindCase& k : KindCases()) {
        SCOPED_TRACE(k.sig);
        std::unique_ptr<CZR_Control> control = k.make();
        // Both a wrong signature and the right signature with the wrong id fail.
        EXPECT_FALSE(control->Attach(Code("none"), &w, kUser));
        EXPECT_FALSE(control->Attach(Code(k.sig), &w, kUser + 1));
        // Operations on a control that never attached answer without touching anything.
        EXPECT_EQ(k.roundTrip(control.get(), "x"), k.kind == tb::ControlKind::GroupBox ||
                                                           k.kind == tb::ControlKind::CheckBox ||
                                                           k.kind == tb::ControlKind::RadioButton
                                                       ? ""
                                                       : "<refused>");
    }
}

TEST_F(KindsTest, CreatedControlsAreOwnedAndGoWithTheirObject) {
    tb::Rect bounds = tb::MakeRect(20, 210, 100, 20);
    CZR_ControlButton button;
    CZR_ControlCheckBox check;
    CZR_ControlRadioButton radio;
    CZR_ControlGroupBox group;
    CZR_ControlStaticText text;
    CZR_ControlUrl url;
    std::unique_ptr<CZR_Control> edit = std::make_unique<CZR_ControlEditBox>();
    const char* fieldText = "start"; // through the base class: still a field
    // Each Create makes an owned control at the same bounds; a second Create on the same object
    // fails.
    ASSERT_TRUE(button.Create(&dialog, Code("nPsh"), &bounds, "B"));
    ASSERT_TRUE(check.Create(&dialog, Code("nChk"), &bounds, "C"));
    ASSERT_TRUE(radio.Create(&dialog, Code("nRad"), &bounds, "R"));
    ASSERT_TRUE(group.Create(&dialog, Code("nGrp"), &bounds, "G"));
    ASSERT_TRUE(text.Create(&dialog, Code("nTxt"), &bounds, "T"));
    ASSERT_TRUE(url.Create(&dialog, Code("nUrl"), &bounds, "U"));
    // Created through a CZR_Control pointer, the edit box still makes an edit text control with
    // its key filter.
    ASSERT_TRUE(edit->Create(&dialog, Code("nFld"), &bounds, fieldText));
    EXPECT_FALSE(button.Create(&dialog, Code("nPsh"), &bounds, "again"));
    // The text given to Create becomes the field's text.
    EXPECT_EQ(tb::GetControlText(*edit->GetControlRef()), "start");
    EXPECT_EQ(tb::GetControlKind(*edit->GetControlRef()), tb::ControlKind::EditText);
    tb::ControlKeyFilterProcPtr filter = nullptr;
    tb::GetControlData(*edit->GetControlRef(), 0, tb::kControlEditTextKeyFilterTag, &filter);
    EXPECT_NE(filter, nullptr);
    EXPECT_EQ(button.GetLayoutHeight(), 17);
    EXPECT_EQ(text.GetLayoutHeight(), 16);
    EXPECT_EQ(edit->GetLayoutHeight(), 16);
    tb::ControlRef field = *edit->GetControlRef();
    edit.reset();
    // Destroying an owning object disposes its control, unlike the attached case above.
    EXPECT_FALSE(tb::IsValidControlHandle(field));
}

// ---- Buttons ----

TEST_F(KindsTest, ValueControlsReadAnyNonZeroValueAsOnAndWriteOneOrZero) {
    CZR_ControlButton push;
    CZR_ControlCheckBox check;
    CZR_ControlRadioButton radio;
    ASSERT_TRUE(push.Attach(Code("bPsh"), &w, kUser));
    ASSERT_TRUE(check.Attach(Code("bChk"), &w, kUser));
    ASSERT_TRUE(radio.Attach(Code("bRad"), &w, kUser));
    struct Value {
        CZR_Control* control;
        std::function<bool()> get;
        std::function<void(bool)> set;
        std::function<void()> toggle; // none for the radio button
    };
    // The radio button has no toggle, and its SetCheck must also report success.
    std::vector<Value> values = {
        {&push, [&] { return push.GetCheck(); }, [&](bool on) { push.SetCheck(on, true); },
         [&] { push.Toggle(false); }},
        {&check, [&] { return check.GetCheck(); }, [&](bool on) { check.SetCheck(on, false); },
         [&] { check.Toggle(true); }},
        {&radio, [&] { return radio.GetCheck(); },
         [&](bool on) { EXPECT_TRUE(radio.SetCheck(on, false)); }, nullptr},
    };
    for (Value& v : values) {
        // Each control first gets a maximum of 2 and the value 2, a mixed value that the class did
        // not write.
        tb::ControlRef c = *v.control->GetControlRef();
        tb::SetControl32BitMaximum(c, 2);
        tb::SetControl32BitValue(c, 2); // somebody else's mixed value
        EXPECT_TRUE(v.get());
        if (v.toggle) {
            // Toggle reads 2 as on, so the first toggle writes 0 and the second 1.
            v.toggle();
            EXPECT_EQ(tb::GetControl32BitValue(c), 0);
            v.toggle();
            EXPECT_EQ(tb::GetControl32BitValue(c), 1);
        }
        v.set(false);
        EXPECT_EQ(tb::GetControl32BitValue(c), 0);
        v.set(true);
        EXPECT_EQ(tb::GetControl32BitValue(c), 1);
    }
    // Uncheck clears the check box; on the radio button it also reports success.
    check.Uncheck(false);
    EXPECT_FALSE(check.GetCheck());
    EXPECT_TRUE(radio.Uncheck(false));
    EXPECT_FALSE(radio.GetCheck());
    EXPECT_TRUE(dialog.commands.empty()); // setters never notify
}

TEST_F(KindsTest, ClickFlipsACheckBoxBeforeOnCommandButNotARadioButton) {
    CZR_ControlCheckBox check;
    CZR_ControlRadioButton radio;
    tb::Rect bounds = tb::MakeRect(20, 210, 100, 20);
    ASSERT_TRUE(check.Create(&dialog, Code("nChk"), &bounds, "Created"));
    ASSERT_TRUE(radio.Create(&dialog, Code("nRad"), &bounds, "Created"));
    // The check box is 1 when the dialog hears it, the radio button stays 0 and the push button
    // reports 0.
    harness.Click(*check.GetControlRef())
        .Click(*radio.GetControlRef())
        .Click({Code("bPsh"), kUser});
    RunScript();
    using Command = std::pair<tb::UInt32, tb::SInt32>;
    EXPECT_EQ(dialog.commands,
              (std::vector<Command>{{Code("nChk"), 1}, {Code("nRad"), 0}, {Code("bPsh"), 0}}));
    // After the script the check box stays checked and the radio button unchecked.
    EXPECT_TRUE(check.GetCheck());
    EXPECT_FALSE(radio.GetCheck());
}

TEST_F(KindsTest, ButtonTitleNeedsRoomForTitleAndNulWithOneToSpare) {
    CZR_ControlButton push;
    ASSERT_TRUE(push.Attach(Code("bPsh"), &w, kUser));
    ASSERT_TRUE(push.SetText("Hello", false));
    char buffer[16] = "untouched";
    struct Case {
        int size;
        bool ok;
        int length;
    };
    // "Hello" is 5 bytes, so 7 is the least size accepted: size 6 fails and reports 6, and a size
    // of 0 fails and reports 0.
    for (Case c : {Case{6, false, 6}, Case{7, true, 5}, Case{0, false, 0}}) {
        int size = c.size;
        EXPECT_EQ(push.GetText(buffer, &size), c.ok) << c.size;
        EXPECT_EQ(size, c.length) << c.size;
    }
    // The buffer holds the title from the one call that succeeded.
    EXPECT_STREQ(buffer, "Hello");
}

TEST_F(KindsTest, GroupBoxKeepsTheFirst255BytesOfALongTitleWithoutSplittingACharacter) {
    CZR_ControlGroupBox group;
    ASSERT_TRUE(group.Attach(Code("bGrp"), &w, kUser));
    struct Case {
        std::string title;
        std::string shown;
    };
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "é"; // two bytes each: 255 would split the 128th
    // 300 ASCII bytes keep 255, while 150 two-byte letters keep 254 bytes, or 127 whole letters,
    // since the 255th byte would be half of one.
    for (const Case& c : {Case{std::string(300, 'x'), std::string(255, 'x')},
                          Case{accents, accents.substr(0, 254)}, Case{"", ""}}) {
        EXPECT_TRUE(group.SetText(c.title.c_str(), true));
        char buffer[256];
        int length = -1;
        EXPECT_TRUE(group.GetText(buffer, &length));
        EXPECT_EQ(std::string(buffer), c.shown);
        EXPECT_EQ(length, int(c.shown.size()));
    }
    // A Pascal string: the first byte is the length, 3.
    const unsigned char pascal[] = "\x03"
                                   "abc";
    EXPECT_TRUE(group.SetTextPascal(pascal, false));
    std::string title;
    tb::CopyControlTitle(*group.GetControlRef(), &title);
    EXPECT_EQ(title, "abc");
}

// ---- Icons on buttons ----

class IconTest : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        namespace fs = std::filesystem;
        // Puts a copy of icons/1000.png into the resources folder, over any earlier copy, for the
        // icon tests that use number 1000; TearDown removes it.
        iconPath = fs::path(ZR_GetResourcesFolder().c_str()) / "1000.png";
        fs::copy_file(fs::path(TestNibFolder()) / "icons/1000.png", iconPath,
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override { std::filesystem::remove(iconPath); }
    std::filesystem::path iconPath;
};

// Reads a control's bevel button content, used to see which icon it shows.
tb::ControlButtonContentInfo Content(tb::ControlRef c) {
    tb::ControlButtonContentInfo content;
    tb::GetControlData(c, 0, tb::kControlBevelButtonContentTag, &content);
    return content;
}

TEST_F(IconTest, ButtonShowsItsIconUntilItGoes) {
    tb::IconRef shown = 0;
    {
        CZR_ControlButton push;
        ASSERT_TRUE(push.Attach(Code("bPsh"), &w, kUser));
        ASSERT_TRUE(push.SetIcon(1000, 0));
        tb::ControlButtonContentInfo content = Content(*push.GetControlRef());
        EXPECT_EQ(content.contentType, tb::kControlContentIconRef);
        shown = content.iconRef;
        tb::IconImage image;
        ASSERT_TRUE(tb::GetIconRefImage(shown, &image));
        EXPECT_EQ(image.width, 16);
        // Four bytes per pixel with alpha last: the first pixel of the top row is opaque and the
        // sixteenth, at 15 * 4 + 3, is transparent.
        EXPECT_EQ(image.rgba[3], 255); // opaque left half
        EXPECT_EQ(image.rgba[15 * 4 + 3], 0);
        // A missing icon leaves the content as it was.
        EXPECT_FALSE(push.SetIcon(999, 0));
        EXPECT_EQ(Content(*push.GetControlRef()).iconRef, shown);
    }
    EXPECT_FALSE(tb::IsValidIconRef(shown)); // released with the button
}

TEST_F(IconTest, RegistrationsReleaseOnlyWhatTheyRegistered) {
    // Temporary creators differ even within one tick.
    tb::OSType first = ZR_NewIconCreator();
    EXPECT_NE(ZR_NewIconCreator(), first);

    CZR_ControlRadioButton a;
    CZR_ControlRadioButton b;
    ASSERT_TRUE(a.Attach(Code("bRad"), &w, kUser));
    // Both objects attach to the same nib radio button.
    ASSERT_TRUE(b.Attach(Code("bRad"), &w, kUser));
    const tb::OSType shared = Code("mine");
    ASSERT_TRUE(a.SetIcon(1000, shared));
    tb::IconRef aIcon = Content(*a.GetControlRef()).iconRef;
    ASSERT_TRUE(b.SetIcon(1000, shared)); // replaces a's registration
    tb::IconRef bIcon = Content(*b.GetControlRef()).iconRef;
    // Destroying a by hand and rebuilding it in place releases a's icon mid-test and leaves a
    // valid object for the destructor at scope end.
    a.~CZR_ControlRadioButton();
    new (&a) CZR_ControlRadioButton();
    EXPECT_FALSE(tb::IsValidIconRef(aIcon));
    EXPECT_TRUE(tb::IsValidIconRef(bIcon)); // a's going did not pull b's registration
    EXPECT_EQ(tb::GetRegisteredIconRef(shared, kZR_IconType), bIcon);

    CZR_Icon unloaded(3);
    // A CZR_Icon that never loaded answers true from Release.
    EXPECT_TRUE(unloaded.Release());
    CZR_ControlRadioButton none; // never got an icon: nothing to release
}

TEST_F(IconTest, IconOfSizeClassThreeDraws32By32AtThePoint) {
    tb::GWorldPtr world;
    // A 64 by 64 world at 32 bits per pixel; the port in use is saved and restored around the
    // draw.
    ASSERT_EQ(tb::NewGWorld(&world, 32, tb::MakeRect(0, 0, 64, 64)), tb::noErr);
    tb::GrafPtr saved;
    tb::GetPort(&saved);
    tb::SetGWorld(world);
    CZR_Icon icon(3);
    ASSERT_TRUE(icon.Load(1000, 0));
    icon.Draw(10, 20);
    tb::SetGWorld(saved);
    // Red where the icon is opaque (its left half), the white port elsewhere.
    EXPECT_EQ(tb::GetPixel32(world, 10, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(tb::GetPixel32(world, 25, 51) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(tb::GetPixel32(world, 26, 20) & 0xFFFFFF, 0xFFFFFFu); // transparent half
    EXPECT_EQ(tb::GetPixel32(world, 10, 52) & 0xFFFFFF, 0xFFFFFFu); // below the 32 rows
    EXPECT_EQ(tb::GetPixel32(world, 9, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(CZR_Icon(5).GetWidth(), 0);
    tb::DisposeGWorld(world);
}

// ---- Static text ----

TEST_F(KindsTest, StaticTextFormatsNumbers) {
    CZR_ControlStaticText text;
    ASSERT_TRUE(text.Attach(Code("sTxt"), &w, kUser));
    tb::ControlRef c = *text.GetControlRef();
    struct Case {
        double value;
        int width;
        int precision;
        const char* shown;
    };
    // Precision 0 rounds to a whole number when a width is given, but with width 0 as well the
    // default six decimals appear, as 3.700000.
    for (Case k : {Case{3.14159, 0, 2, "3.14"}, Case{3.7, 5, 0, "    4"},
                   Case{3.7, 0, 0, "3.700000"}, Case{-2.5, 6, 1, "  -2.5"}}) {
        EXPECT_TRUE(text.SetFloat(k.value, k.width, k.precision, false));
        EXPECT_EQ(tb::GetControlText(c), k.shown);
    }
    EXPECT_TRUE(text.SetInt(-5, true));
    EXPECT_EQ(tb::GetControlText(c), "-5");
    std::string longText(300, 'y');
    // A formatted text longer than 255 bytes is kept whole.
    EXPECT_TRUE(text.SetTextFormat(false, "%s!", longText.c_str()));
    EXPECT_EQ(tb::GetControlText(c), longText + "!");
    EXPECT_TRUE(text.SetTextFormat(false, "%s", ""));
    EXPECT_EQ(tb::GetControlText(c), "");
    // Pascal form: length byte 2, then hi.
    EXPECT_TRUE(text.SetTextPascal(reinterpret_cast<const unsigned char*>("\x02hi"), false));
    EXPECT_EQ(tb::GetControlText(c), "hi");
    EXPECT_TRUE(text.ClearText(false));
    EXPECT_EQ(tb::GetControlText(c), "");
}

TEST_F(KindsTest, StaticTextGetTextCutsToTheBufferAndReportsTheLength) {
    CZR_ControlStaticText text;
    ASSERT_TRUE(text.Attach(Code("sTxt"), &w, kUser));
    struct Case {
        const char* text;
        int size;
        const char* got;
        int length;
    };
    // GetText always leaves room for the NUL and cuts at a whole character. "aé" is three bytes,
    // so a size of 3 keeps only a; the reported size is the bytes copied.
    for (Case k : {Case{"abcdef", 4, "abc", 3}, Case{"abcdef", 64, "abcdef", 6},
                   Case{"aé", 3, "a", 1}, Case{"abc", 1, "", 0}}) {
        text.SetText(k.text, false);
        char buffer[64] = "----";
        int size = k.size;
        // Unlike the push button, a cut here still succeeds.
        EXPECT_TRUE(text.GetText(buffer, &size));
        EXPECT_STREQ(buffer, k.got);
        EXPECT_EQ(size, k.length);
    }
}

TEST_F(KindsTest, StaticTextFromAMissingStringIdIsEmpty) {
    CZR_ControlStaticText text;
    tb::Rect bounds = tb::MakeRect(20, 210, 100, 20);
    // 987654 names no string, so the text is empty both when created and when set later.
    ASSERT_TRUE(text.CreateFromStringId(&dialog, Code("nTxt"), &bounds, 987654));
    EXPECT_EQ(tb::GetControlText(*text.GetControlRef()), "");
    text.SetText("x", false);
    EXPECT_TRUE(text.SetTextFromStringId(987654, false));
    EXPECT_EQ(tb::GetControlText(*text.GetControlRef()), "");
}

// ---- URL control ----

class UrlTest : public KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        // Replaces the program runner so that opening a URL records the last argument and reports
        // success; TearDown puts an empty runner back.
        net::SetProgramRunnerForTesting([this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            return true;
        });
    }
    void TearDown() override { net::SetProgramRunnerForTesting({}); }
    // A press in the middle of the control, in global coordinates.
    tb::Point Middle(tb::ControlRef c) {
        tb::Rect r;
        tb::GetControlBounds(c, &r);
        tb::Rect content;
        tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
        // Point takes the vertical coordinate first: the control's centre, offset by the content
        // region's top-left corner.
        return tb::Point{int16_t(content.top + (r.top + r.bottom) / 2),
                         int16_t(content.left + (r.left + r.right) / 2)};
    }
    std::vector<std::string> opened;
};

TEST_F(UrlTest, PressOpensTheUrlAndStillReachesTheWindow) {
    CZR_ControlUrl link;
    ASSERT_TRUE(link.Attach(Code("uLnk"), &w, kUser));
    // The space in the URL is passed on unchanged.
    ASSERT_TRUE(link.SetURL("https://example.org/a b"));
    harness.MouseDown(w, Middle(*link.GetControlRef()))
        .MouseDown(w, Middle(Ref("sTxt"))); // plain text: nothing opens
    RunScript();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a b"}));
    // Both presses, the one that opened the link and the one on plain text, reached OnLButtonDown.
    EXPECT_EQ(dialog.presses, 2);
}

TEST_F(UrlTest, UrlsTheOpenerRefusesAreReportedNotOpened) {
    CZR_ControlUrl link;
    ASSERT_TRUE(link.Attach(Code("uLnk"), &w, kUser));
    EXPECT_FALSE(link.OpenURL()); // no URL yet
    // A null URL is rejected and, once a URL is set, leaves it in place.
    EXPECT_FALSE(link.SetURL(nullptr));
    ASSERT_TRUE(link.SetURL("mailto:someone@example.org"));
    EXPECT_FALSE(link.SetURL(nullptr));
    EXPECT_EQ(link.GetURL(), "mailto:someone@example.org");
    EXPECT_TRUE(link.OpenURL());
    // SetURL stores these but OpenURL refuses them, so only the mailto address ever reaches the
    // runner.
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "-x", "http://a\nb"}) {
        ASSERT_TRUE(link.SetURL(refused));
        EXPECT_FALSE(link.OpenURL()) << refused;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:someone@example.org"}));
}

TEST_F(UrlTest, CreatedLinkKeepsTheLinkStyleOverTheSmallSystemFont) {
    CZR_ControlUrl link;
    tb::Rect bounds = tb::MakeRect(20, 210, 100, 20);
    ASSERT_TRUE(link.Create(&dialog, Code("nUrl"), &bounds, "Visit"));
    tb::ControlFontStyleRec style;
    tb::GetControlFontStyle(*link.GetControlRef(), &style);
    // Only the face and foreground colour flags are set, so style 4 and the colour below are the
    // only overrides.
    EXPECT_EQ(style.flags, tb::kControlUseFaceMask | tb::kControlUseForeColorMask);
    EXPECT_EQ(style.style, 4);
    EXPECT_EQ(style.foreColor, (tb::RGBColor{0xFFFF, 0, 0xFFFF}));
    EXPECT_EQ(tb::GetControlText(*link.GetControlRef()), "Visit");
}

} // namespace
} // namespace zr::ui_test
