// The toolbar over a nib window of radio buttons, and help tags set from texts and string numbers.
#include "DialogTestSupport.h"

#include "platform/cf/CFBundle.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_ControlToolbar.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_HelpTag.h"

#include <filesystem>
#include <vector>

namespace zr::ui_test {
namespace {

// Records each command code it receives, in order, and reports each one handled.
class CommandDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
    bool OnCommand(tb::UInt32 command, tb::EventRef*) override {
        commands.push_back(command);
        return true;
    }
    std::vector<tb::UInt32> commands;
};

// A bundle with icon 1000 (the only one) and two localized strings.
class ToolbarTest : public UiTest {
protected:
    // Builds a temporary bundle before anything reads resources. It copies icon 1000 and writes
    // strings 4100 and 4101, then points the main bundle at it. After that it opens the nib,
    // creates the dialog from its window, shows it, and binds the toolbar to that window.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path resources = dir.path() / "Toolbar.app/Contents/Resources";
        fs::create_directories(resources);
        // Only 1000.png is copied, so every other icon id has no file.
        fs::copy_file(fs::path(TestNibFolder()) / "icons/1000.png", resources / "1000.png");
        ASSERT_TRUE(zr::test::writeFile(resources / "English.lproj/Localizable.strings",
                                        "\"4100\" = \"Save the project\";\n"
                                        "\"4101\" = \"Déjà vu\";\n"));
        zr::cf::setMainBundleFolder((dir.path() / "Toolbar.app").string() + "/");
        ASSERT_TRUE(toolbarNib.Open("toolbar_tests")) << tb::GetLastNibError();
        ASSERT_TRUE(dialog.CreateFromNib(&toolbarNib, "IDD_TEST_TOOLBAR", nullptr, 0));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        ASSERT_TRUE(toolbar.Init(w));
    }
    void TearDown() override {
        // Points the main bundle back at the isolated root's bundle, so later tests do not look up
        // resources in this temporary one.
        zr::cf::setMainBundleFolder((zr::test::isolatedRoot() / "Vintrel.app").string() + "/");
    }
    // The main window's toolbar: icons 1000 to 1005 (only 1000 exists here), five buttons.
    void BuildMainToolbar() {
        ASSERT_TRUE(toolbar.Prepare(11, 100));
        // Each AddIcon must succeed even where no file exists; icon indexes follow this order of
        // adding.
        for (short id : {1000, 1001, 1002, 1003, 1005})
            ASSERT_TRUE(toolbar.AddIcon(id, 0));
        ASSERT_TRUE(toolbar.AddButton("New", Code("new "), 0, false, false));
        ASSERT_TRUE(toolbar.AddButton("Open", Code("open"), 1, false, false));
        ASSERT_TRUE(toolbar.AddButton("Save", Code("save"), 2, false, false));
        ASSERT_TRUE(toolbar.AddSeparator());
        ASSERT_TRUE(toolbar.AddButton("Build", Code("mExp"), 3, false, false));
        ASSERT_TRUE(toolbar.AddSeparator());
        // Index 4 is the fifth icon added, id 1005; id 1004 was never added.
        ASSERT_TRUE(toolbar.AddButton("Help", Code("help"), 4, false, false));
    }
    // Finds a nib control by its signature, with id 0.
    tb::ControlRef Ref(const char* sig) {
        tb::ControlRef c;
        tb::GetControlByID(w, tb::ControlID{Code(sig), 0}, &c);
        return c;
    }

    zr::test::TempDir dir;
    CZR_Nib toolbarNib;
    CommandDialog dialog;
    tb::WindowRef w;
    // Members are destroyed in reverse order, so the toolbar goes before the dialog and nib whose
    // controls it uses.
    CZR_ControlToolbar toolbar;
};

// Reads the bevel-button content of part 0, whose contentType tells whether an icon or only text
// is shown.
tb::ControlButtonContentInfo Content(tb::ControlRef c) {
    tb::ControlButtonContentInfo content;
    tb::GetControlData(c, 0, tb::kControlBevelButtonContentTag, &content);
    return content;
}

struct AddCase {
    const char* sig;
    int iconIndex;
    bool added;
    tb::SInt16 content; // what the nib control shows afterwards
};

// Buttons attach to controls that already exist in the nib, found by signature. A signature with
// no nib control is refused and adds no item, so the count runs 1, 2, 3, 4, 4.
TEST_F(ToolbarTest, ButtonsAttachWithTheirIconsOrKeepTheirNibContent) {
    ASSERT_TRUE(toolbar.AddIcon(1000, 0));
    ASSERT_TRUE(toolbar.AddIcon(1001, 0)); // no such file
    const AddCase cases[] = {
        {"new ", 0, true, tb::kControlContentIconRef},
        {"open", 1, true, tb::kControlContentTextOnly}, // icon cannot be registered
        {"save", -1, true, tb::kControlContentTextOnly},
        {"mExp", 7, true, tb::kControlContentTextOnly}, // names no added icon
        {"nope", 0, false, tb::kControlContentTextOnly},
    };
    int count = 0;
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.sig);
        EXPECT_EQ(toolbar.AddButton("", Code(c.sig), c.iconIndex, true, false), c.added);
        count += c.added;
        EXPECT_EQ(toolbar.GetItemCount(), count);
        if (!c.added) {
            EXPECT_EQ(toolbar.FindItem(Code(c.sig)), nullptr);
            continue;
        }
        CZR_ControlToolbar::Item* item = toolbar.FindItem(Code(c.sig));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->signature, Code(c.sig));
        EXPECT_EQ(item->iconIndex, c.iconIndex);
        // The item's button wraps the nib's own control, not a new one.
        EXPECT_EQ(*item->button.GetControlRef(), Ref(c.sig));
        EXPECT_EQ(Content(Ref(c.sig)).contentType, c.content);
    }
}

// A toolbar destroyed inside the block must release the icon refs it registered while leaving the
// nib controls alive.
TEST_F(ToolbarTest, IconsAreReleasedWithTheToolbarWhileTheNibControlsStay) {
    tb::IconRef shown = 0;
    {
        CZR_ControlToolbar local;
        ASSERT_TRUE(local.Init(w));
        ASSERT_TRUE(local.AddIcon(1000, 0));
        ASSERT_TRUE(local.AddButton("", Code("new "), 0, false, false));
        // The icon ref is copied out while the toolbar still exists, so it can be checked
        // afterwards.
        shown = Content(Ref("new ")).iconRef;
        ASSERT_TRUE(tb::IsValidIconRef(shown));
    }
    EXPECT_FALSE(tb::IsValidIconRef(shown));
    EXPECT_TRUE(tb::IsValidControlHandle(Ref("new ")));
}

struct ItemCase {
    int index;
    const char* expected; // null: no item
};

// With no items, every index gives null. With five items, indexes are clamped to 0..4, so -1 and
// INT32_MIN give the first item and 99 and INT32_MAX give the last.
TEST_F(ToolbarTest, GetItemClampsTheIndex) {
    EXPECT_EQ(toolbar.GetItem(0), nullptr);
    EXPECT_EQ(toolbar.GetItem(-1), nullptr);
    BuildMainToolbar();
    EXPECT_EQ(toolbar.GetItemCount(), 5);
    const ItemCase cases[] = {{-1, "new "}, {0, "new "},         {2, "save"},        {4, "help"},
                              {99, "help"}, {INT32_MIN, "new "}, {INT32_MAX, "help"}};
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_NE(toolbar.GetItem(c.index), nullptr);
        EXPECT_EQ(toolbar.GetItem(c.index)->signature, Code(c.expected));
    }
}

TEST_F(ToolbarTest, ChecksEnablingAndHelpGoByCode) {
    BuildMainToolbar();
    EXPECT_FALSE(toolbar.GetItemCheck(Code("save")));
    EXPECT_TRUE(toolbar.SetItemCheck(Code("save"), true));
    EXPECT_TRUE(toolbar.GetItemCheck(Code("save")));
    // The check state shows up as the control's value, 1 when checked and 0 when not.
    EXPECT_EQ(tb::GetControl32BitValue(Ref("save")), 1);
    EXPECT_FALSE(toolbar.GetItemCheck(Code("new ")));
    EXPECT_TRUE(toolbar.SetItemCheck(Code("save"), false));
    EXPECT_EQ(tb::GetControl32BitValue(Ref("save")), 0);

    toolbar.EnableItem(Code("mExp"), false);
    EXPECT_FALSE(tb::IsControlActive(Ref("mExp")));
    EXPECT_TRUE(tb::IsControlActive(Ref("save")));
    toolbar.EnableItem(Code("mExp"), true);
    EXPECT_TRUE(tb::IsControlActive(Ref("mExp")));

    // 4100 is looked up in the bundle's Localizable.strings written in SetUp.
    toolbar.SetItemHelp(Code("save"), 4100);
    EXPECT_EQ(tb::GetControlHelpText(Ref("save")), "Save the project");
    toolbar.SetItemHelp(Code("save"), 4199); // no text: the tag stays
    EXPECT_EQ(tb::GetControlHelpText(Ref("save")), "Save the project");

    // Codes no item has: nothing happens.
    EXPECT_FALSE(toolbar.SetItemCheck(Code("nope"), true));
    EXPECT_FALSE(toolbar.GetItemCheck(Code("nope")));
    toolbar.EnableItem(Code("nope"), false);
    toolbar.SetItemHelp(Code("nope"), 4100);
    for (int i = 0; i < toolbar.GetItemCount(); ++i)
        EXPECT_TRUE(tb::IsControlActive(*toolbar.GetItem(i)->button.GetControlRef()));
}

TEST_F(ToolbarTest, ClickingAButtonSendsItsCodeAndLeavesTheCheckToTheOwner) {
    BuildMainToolbar();
    ASSERT_TRUE(toolbar.SetItemCheck(Code("new "), true));
    // The help button is clicked after save, so the recorded commands must keep that order.
    harness.Click(tb::ControlID{Code("save"), 0}).Click(tb::ControlID{Code("help"), 0});
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(dialog.commands, (std::vector<tb::UInt32>{Code("save"), Code("help")}));
    // Clicks do not touch checks: "new " stays checked and the clicked "save" stays unchecked.
    EXPECT_TRUE(toolbar.GetItemCheck(Code("new ")));
    EXPECT_FALSE(toolbar.GetItemCheck(Code("save")));
}

// ---- Help tags ----

struct HelpCase {
    const char* text;
    bool set;
    const char* shown;
};

// Each case first sets "before". A refused call leaves it in place, while an empty text is
// accepted and replaces it.
TEST_F(ToolbarTest, HelpTagTextsAreSetAsTheyStand) {
    const HelpCase cases[] = {
        {"Open a project", true, "Open a project"},
        {"Déjà vu ✓", true, "Déjà vu ✓"},
        {"", true, ""},
        {nullptr, false, ""},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(CZR_HelpTag::SetText(Ref("open"), "before"));
        EXPECT_EQ(CZR_HelpTag::SetText(Ref("open"), c.text), c.set);
        EXPECT_EQ(tb::GetControlHelpText(Ref("open")), c.set ? c.shown : "before");
    }
    // A null control is refused.
    EXPECT_FALSE(CZR_HelpTag::SetText(tb::ControlRef(), "nowhere"));
}

TEST_F(ToolbarTest, HelpTagsFromStringNumbers) {
    // The accented text comes from the strings file written in SetUp and is shown unchanged.
    EXPECT_TRUE(CZR_HelpTag::SetTextFromStringId(Ref("help"), 4101));
    EXPECT_EQ(tb::GetControlHelpText(Ref("help")), "Déjà vu");
    // A number without text (or whose text is the number itself) sets nothing.
    EXPECT_FALSE(CZR_HelpTag::SetTextFromStringId(Ref("help"), 4102));
    EXPECT_EQ(tb::GetControlHelpText(Ref("help")), "Déjà vu");
    // A null control is refused even for a number that has text.
    EXPECT_FALSE(CZR_HelpTag::SetTextFromStringId(tb::ControlRef(), 4100));
}

} // namespace
} // namespace zr::ui_test
