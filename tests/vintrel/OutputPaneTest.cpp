/*
 * Exercises the output pane on its own, hosted by the pane-host fixture on the main dialog from
 * the nib and refreshed from the host's project before each test. Tests queue file panel and alert
 * answers on the harness before the click that needs them, then check what the controls show, the
 * project values they write and how many undo steps land in `host.steps`. `Restart` gives
 * table-driven cases a fresh project and an empty step list, so each case counts only its own
 * edits.
 */
#include "PaneHostFixture.h"

#include "authoring/ZR_OutputPane.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/TestEnvironment.h"

#include <functional>

namespace zr::vintrel_test {
namespace {

class OutputPaneTest : public PaneHostFixture {
protected:
    // Refresh follows Host so the controls start out showing the project's stored values, such as
    // "Untitled.app" in the universal name box.
    void SetUp() override {
        Host(pane, "IDD_MAIN_DIALOG", 2001, 2201);
        pane.Refresh();
    }
    CZR_VistrobeDataList& Project() { return host.project; }
    // A null setup leaves the project as Reset makes it; steps are cleared after the refresh so a
    // case's count holds only its own clicks and typing.
    void Restart(const std::function<void(CZR_VistrobeDataList&)>& setup) {
        Project().Reset();
        if (setup)
            setup(Project());
        pane.Refresh();
        host.steps.clear();
    }
    // Types into a name box and leaves it with Tab.
    void Rename(const char (&signature)[5], const std::string& text) {
        Type(signature, text);
        Key(tb::input::kVK_Tab, 9);
    }

    // The pane reports its edits to `host`, which collects them in `steps`.
    CZR_OutputPane pane{&host};
    zr::test::TempDir dir;
};

TEST_F(OutputPaneTest, NibHoldsThePaneControls) {
    // Each signature is paired with the control kind the nib must give it.
    ExpectKinds({{"sOut", "static"}, {"bOut", "push"},   {"cDef", "check"}, {"xMac", "group"},
                 {"cPpc", "check"},  {"ePpc", "edit"},   {"cInt", "check"}, {"eInt", "edit"},
                 {"cUni", "check"},  {"eUni", "edit"},   {"cMic", "check"}, {"sMic", "static"},
                 {"bMic", "push"},   {"xWin", "group"},  {"cWin", "check"}, {"eWin", "edit"},
                 {"cWic", "check"},  {"sWic", "static"}, {"bWic", "push"},  {"xLin", "group"},
                 {"cLnx", "check"},  {"eLnx", "edit"},   {"cLic", "check"}, {"sLic", "static"},
                 {"bLic", "push"}});
}

TEST_F(OutputPaneTest, OnlyTheMacRowsAreShown) {
    // With default filenames, the Mac group shows all its rows while both the Windows and Linux
    // groups stay hidden.
    const char* shown[] = {"sOut", "bOut", "cDef", "xMac", "cPpc", "ePpc", "cInt",
                           "eInt", "cUni", "eUni", "cMic", "sMic", "bMic"};
    const char* hidden[] = {"xWin", "cWin", "eWin", "cWic", "sWic", "bWic",
                            "xLin", "cLnx", "eLnx", "cLic", "sLic", "bLic"};
    for (const char* sig : shown)
        EXPECT_TRUE(Visible(sig)) << sig;
    for (const char* sig : hidden)
        EXPECT_FALSE(Visible(sig)) << sig;
}

// Which boxes and buttons can be used, from the stored targets and after clicks on the check
// boxes; every effective click is one undo step.
TEST_F(OutputPaneTest, NameBoxesAndIconFollowTheTargets) {
    // Expected enabled states of the three name boxes, the icon check box and the icon button, and
    // the undo steps the clicks add.
    struct Case {
        const char* name;
        std::function<void(CZR_VistrobeDataList&)> setup;
        std::vector<const char*> clicks;
        bool ppcName, intelName, universalName, iconCheck, iconButton;
        size_t steps;
    };
    // For example, the new project has only the universal target on, so clicking cUni in "last Mac
    // target turned off" leaves no Mac target and disables the icon check box; clicking cPpc twice
    // is two effective edits and so two steps.
    const Case cases[] = {
        {"new project", nullptr, {}, false, false, false, true, false, 0},
        {"PowerPC on and off again with Intel on",
         [](auto& p) {
             p.output_macuniversal = false;
             p.output_macintel = true;
         },
         {"cPpc", "cPpc"},
         false,
         false,
         false,
         true,
         false,
         2},
        {"every Mac target on, default names",
         [](auto& p) { p.output_macintel = true; },
         {"cPpc"},
         false,
         false,
         false,
         true,
         false,
         1},
        {"no Mac target",
         [](auto& p) { p.output_macuniversal = false; },
         {},
         false,
         false,
         false,
         false,
         false,
         0},
        {"last Mac target turned off", nullptr, {"cUni"}, false, false, false, false, false, 1},
        {"icon turned on", nullptr, {"cMic"}, false, false, false, true, true, 1},
        {"own names for the enabled targets",
         [](auto& p) { p.output_macppc = true; },
         {"cDef"},
         true,
         false,
         true,
         true,
         false,
         1},
        {"own names stored",
         [](auto& p) { p.output_default_filenames = false; },
         {"cInt"},
         false,
         true,
         true,
         true,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(c.setup);
        for (const char* sig : c.clicks)
            Click(sig);
        EXPECT_EQ(Enabled("ePpc"), c.ppcName);
        EXPECT_EQ(Enabled("eInt"), c.intelName);
        EXPECT_EQ(Enabled("eUni"), c.universalName);
        EXPECT_EQ(Enabled("cMic"), c.iconCheck);
        EXPECT_EQ(Enabled("bMic"), c.iconButton);
        EXPECT_EQ(host.steps.size(), c.steps);
        // Whatever the clicks did, every check box must match the flag it stands for in the
        // project.
        EXPECT_EQ(Checked("cPpc"), Project().output_macppc);
        EXPECT_EQ(Checked("cInt"), Project().output_macintel);
        EXPECT_EQ(Checked("cUni"), Project().output_macuniversal);
        EXPECT_EQ(Checked("cMic"), Project().output_mac_appicon);
        EXPECT_EQ(Checked("cDef"), Project().output_default_filenames);
    }
}

TEST_F(OutputPaneTest, DefaultNamesReplaceTypedNamesInOneStep) {
    // Default names are on at start, so the box shows the derived name.
    EXPECT_EQ(Text("eUni"), "Untitled.app");
    Click("cDef");
    EXPECT_EQ(Text("eUni"), "Untitled.app"); // the names stay when they become editable
    Rename("eUni", "Show.app");
    EXPECT_EQ(Project().output_macuniversal_filename, "Show.app");
    // One step for the cDef click and one for the committed rename.
    ASSERT_EQ(host.steps.size(), 2u);

    // Turning default names back on overwrites the typed name in the model as a single third step.
    Click("cDef");
    EXPECT_EQ(Text("eUni"), "Untitled.app");
    EXPECT_EQ(Project().output_macuniversal_filename, "Untitled.app");
    EXPECT_FALSE(Enabled("eUni"));
    EXPECT_EQ(host.steps.size(), 3u);

    // Undo changes only the model; the box shows the restored "Show.app" and is editable again
    // only after Refresh.
    host.steps.back()->Undo();
    pane.Refresh();
    EXPECT_EQ(Text("eUni"), "Show.app");
    EXPECT_TRUE(Enabled("eUni"));
}

TEST_F(OutputPaneTest, FileNamesFollowTheProjectNameOnlyWithDefaultNames) {
    // With project name "Tour", the names derive as "TourPPC.app", "TourIntel.app" and "Tour.app".
    Project().SetProjectName("Tour");
    pane.RefreshFileNames();
    EXPECT_EQ(Text("ePpc"), "TourPPC.app");
    EXPECT_EQ(Text("eInt"), "TourIntel.app");
    EXPECT_EQ(Text("eUni"), "Tour.app");

    // Once own names are on, RefreshFileNames leaves the boxes alone even when the model's name
    // changes underneath.
    Click("cDef");
    Project().output_macuniversal_filename = "Other.app";
    pane.RefreshFileNames();
    EXPECT_EQ(Text("eUni"), "Tour.app");
}

// A typed name is stored when it can be one file in the output folder; anything else keeps the
// stored name, shows it again and says why. An empty box changes nothing and says nothing.
TEST_F(OutputPaneTest, NameBoxesRefuseWhatIsNotOneFileName) {
    struct Case {
        std::string typed;
        std::string stored;
        size_t alerts;
        size_t steps;
    };
    // 255 characters is accepted and 256 refused, matching the name rule checked below.
    const std::string longest(255, 'a');
    const Case cases[] = {
        {"Show.app", "Show.app", 0, 1},
        {"My Show 2.app", "My Show 2.app", 0, 1},
        {longest, longest, 0, 1},
        {"", "Untitled.app", 0, 0},
        {"Untitled.app", "Untitled.app", 0, 0},
        {"a/b.app", "Untitled.app", 1, 0},
        {"/tmp/x.app", "Untitled.app", 1, 0},
        {".", "Untitled.app", 1, 0},
        {"..", "Untitled.app", 1, 0},
        {longest + "a", "Untitled.app", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Own names are switched on in every case so the universal box is editable.
        Restart([](auto& p) { p.output_default_filenames = false; });
        const size_t alertsBefore = harness.Alerts().size();
        // One OK answer is queued for each refusal expected, before the rename that raises it.
        for (size_t i = 0; i < c.alerts; ++i)
            harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        Rename("eUni", c.typed);
        EXPECT_EQ(Project().output_macuniversal_filename, c.stored);
        EXPECT_EQ(host.steps.size(), c.steps);
        ASSERT_EQ(harness.Alerts().size() - alertsBefore, c.alerts);
        if (c.alerts) {
            EXPECT_EQ(Text("eUni"), c.stored);
            EXPECT_FALSE(harness.Alerts().back().title.empty());
            // The refusal message quotes ".." among its reasons.
            EXPECT_NE(harness.Alerts().back().text.find("\"..\""), std::string::npos);
        }
    }
}

// A name box is committed when another control of the pane is hit after it.
TEST_F(OutputPaneTest, LeavingANameBoxForAnotherControlCommitsIt) {
    // Intel on and own names on make both the universal and Intel boxes editable.
    Restart([](auto& p) {
        p.output_default_filenames = false;
        p.output_macintel = true;
    });
    Click("eUni");
    Type("eUni", "Left.app");
    EXPECT_EQ(Project().output_macuniversal_filename, "Untitled.app");
    // The click on cPpc first commits "Left.app" and then toggles the check box, giving two steps.
    Click("cPpc");
    EXPECT_EQ(Project().output_macuniversal_filename, "Left.app");
    EXPECT_EQ(host.steps.size(), 2u);

    Click("eInt");
    Type("eInt", "Intel.app");
    // Keypad Enter, character code 3, commits the Intel box as Tab does, adding the third step.
    Key(tb::input::kVK_ANSI_KeypadEnter, 3);
    EXPECT_EQ(Project().output_macintel_filename, "Intel.app");
    EXPECT_EQ(host.steps.size(), 3u);
}

TEST_F(OutputPaneTest, OutputNameRuleTellsOneComponentFromAPath) {
    // A valid name is one non-empty path component of at most 255 characters with no slash or NUL
    // and not "." or ".."; a leading dot is allowed.
    const std::pair<std::string, bool> cases[] = {
        {"Show.app", true},
        {"a", true},
        {".hidden", true},
        {"...", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/", false},
        {"name/", false},
        {std::string("a\0b", 3), false},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(ZR_IsOutputFileName(name), valid) << name;
}

TEST_F(OutputPaneTest, CommitAllWritesEveryControlInOneStep) {
    Restart([](auto& p) {
        p.output_default_filenames = false;
        p.output_linux_appicon = true;
        p.output_win = true;
    });
    // What the boxes hold when the main window saves: a name typed and not yet left, and the
    // hidden rows as the last refresh set them.
    Type("eUni", "Typed.app");
    // These model changes come after the last refresh, so CommitAll writes the hidden rows'
    // control values back over them.
    Project().output_linux_appicon = false;
    Project().output_win = false;
    EXPECT_TRUE(pane.CommitAll());
    EXPECT_EQ(Project().output_macuniversal_filename, "Typed.app");
    EXPECT_TRUE(Project().output_linux_appicon);
    EXPECT_TRUE(Project().output_win);
    EXPECT_EQ(host.steps.size(), 1u);

    // A second commit finds every control equal to the model and adds no step.
    EXPECT_TRUE(pane.CommitAll());
    EXPECT_EQ(host.steps.size(), 1u); // nothing left to write
    // No modified mark is counted across both commits.
    EXPECT_EQ(host.modifiedMarks, 0);

    // A refused name that came with the project is shown and left alone.
    Project().output_macintel_filename = "..";
    pane.Refresh();
    EXPECT_TRUE(pane.CommitAll());
    EXPECT_EQ(Project().output_macintel_filename, "..");
    EXPECT_TRUE(harness.Alerts().empty());

    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // A typed path is refused: CommitAll still returns true, the box goes back to the stored name
    // and one alert is shown.
    Type("eUni", "../Up.app");
    EXPECT_TRUE(pane.CommitAll());
    EXPECT_EQ(Project().output_macuniversal_filename, "Typed.app");
    EXPECT_EQ(Text("eUni"), "Typed.app");
    EXPECT_EQ(harness.Alerts().size(), 1u);
}

TEST_F(OutputPaneTest, OutputFolderMustExist) {
    // The output folder points at a folder that does not exist, so the pane shows "none".
    const std::string missing = dir.str() + "/gone/";
    Restart([&](auto& p) { p.output_folder.Assign(missing.c_str()); });
    EXPECT_EQ(Text("sOut"), "none");

    struct Case {
        const char* name;
        std::function<void()> answer;
        std::string stored;
        std::string shown;
        size_t alerts;
    };
    // Cancel keeps the old folder; a folder that does not exist is refused with an alert and also
    // keeps it; only an existing folder is stored and shown.
    const Case cases[] = {
        {"cancelled", [&] { harness.CancelFilePanel(); }, missing, "none", 0},
        {"missing folder",
         [&] {
             AnswerPanel({dir.str() + "/nowhere/"});
             harness.AnswerAlert(tb::kAlertStdAlertOKButton);
         },
         missing, "none", 1},
        {"existing folder", [&] { AnswerPanel({dir.str(true)}); }, dir.str(true), dir.str(true), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t alertsBefore = harness.Alerts().size();
        host.steps.clear();
        c.answer();
        Click("bOut");
        EXPECT_EQ(Project().output_folder.text, c.stored);
        EXPECT_EQ(Text("sOut"), c.shown);
        EXPECT_EQ(harness.Alerts().size() - alertsBefore, c.alerts);
        // A step is counted only when the stored folder actually changed.
        EXPECT_EQ(host.steps.size(), c.stored == missing ? 0u : 1u);
        // The panel asks for a folder, not a file.
        EXPECT_EQ(harness.FilePanels().back().mode, tb::FilePanelMode::ChooseFolder);
    }
}

TEST_F(OutputPaneTest, IconButtonStoresTheChosenFileAndShowsItsName) {
    const std::string icon = dir.str() + "/Show.icns";
    ASSERT_TRUE(zr::test::writeFile(icon, "icns"));
    // Turning the icon on is the first step and enables the icon button.
    Click("cMic");
    ASSERT_TRUE(Enabled("bMic"));
    EXPECT_EQ(Text("sMic"), "none");

    // A cancelled panel stores nothing and adds no step.
    harness.CancelFilePanel();
    Click("bMic");
    EXPECT_EQ(host.steps.size(), 1u);

    AnswerPanel({icon});
    Click("bMic");
    EXPECT_EQ(Project().output_mac_appicon_path.text, icon);
    EXPECT_EQ(Text("sMic"), "Show.icns");
    EXPECT_EQ(host.steps.size(), 2u);
    const tb::FilePanelRequest& request = harness.FilePanels().back();
    EXPECT_EQ(request.mode, tb::FilePanelMode::Open);
    EXPECT_FALSE(request.allowMultiple);
    // Two filters: .icns files, then one with no extensions listed.
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"icns"}));
    EXPECT_TRUE(request.filters[1].extensions.empty());

    std::filesystem::remove(icon);
    pane.Refresh();
    EXPECT_EQ(Text("sMic"), "none"); // a vanished icon is shown as none; the path stays
    EXPECT_EQ(Project().output_mac_appicon_path.text, icon);
}

} // namespace
} // namespace zr::vintrel_test
