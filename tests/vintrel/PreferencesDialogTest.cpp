// The preferences dialog driven as the user would: what it shows, what OK and Cancel leave in
// the record, and the answers of the check-now button.
#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_PreferencesDialog.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Nib.h"
#include "tests/support/toolbox/TestHarness.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Nib.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zr::vintrel_test {
namespace {

namespace tb = zr::tb;
using tb::FourCC;

// Each ControlID pairs a four-character signature with an id: 2003 is the dialog window's own id,
// and 4000 and 4001 are the host panes of the first and second tab.
const tb::ControlID kOK{FourCC("ok  "), 2003};
const tb::ControlID kCancel{FourCC("not!"), 2003};
const tb::ControlID kTab{FourCC("tbPf"), 2003};
const tb::ControlID kProjectsLimit{FourCC("mRcp"), 4000};
const tb::ControlID kMoviesLimit{FourCC("mRcv"), 4000};
const tb::ControlID kFullPath{FourCC("cPth"), 4000};
const tb::ControlID kCheckAtStart{FourCC("cUpd"), 4001};
const tb::ControlID kCheckNow{FourCC("bUpd"), 4001};

// What the dialog may change.
struct Shown {
    // The defaulted == lets EXPECT_EQ compare a whole Shown, and the operator<< below prints it
    // when a comparison fails.
    unsigned projectsLimit;
    unsigned moviesLimit;
    bool fullPath;
    bool checkAtStart;
    bool operator==(const Shown&) const = default;
};

// Reads the four values the dialog can change, in the order of Shown's fields.
Shown ShownOf(const CZR_AppPreferences& p) {
    return {p.recent_projects.GetLimit(), p.recent_swf.GetLimit(), p.display_full_settings_path,
            p.check_software_updates};
}

std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "{" << s.projectsLimit << ", " << s.moviesLimit << ", " << s.fullPath << ", "
               << s.checkAtStart << "}";
}

class PreferencesDialogTest : public ::testing::Test {
protected:
    // Dialog failures become test failures, and the update checker is replaced, so no real check
    // runs: each call adds one to checks and returns the fixture's answer.
    PreferencesDialogTest() {
        harness.OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
        EXPECT_TRUE(nib.Open("main"));
        dialog.SetUpdateCheckerForTesting([this] {
            ++checks;
            return answer;
        });
    }

    // DoModal returns the signature of the button that closed the dialog, so a test expects
    // int(FourCC("ok  ")) or int(FourCC("not!")); the clicks and Do blocks a test queues on the
    // harness before calling Run are played out while the dialog is open.
    int Run() { return dialog.DoModal(&nib, "IDD_PREFS", nullptr, 2003); }

    // Only finds controls while the dialog's window exists, which is why the tests call it inside
    // harness.Do.
    tb::ControlRef Find(const tb::ControlID& id) {
        tb::ControlRef control{};
        EXPECT_EQ(tb::GetControlByID(*dialog.GetWindowRef(), id, &control), tb::noErr);
        return control;
    }

    tb::TestHarness harness;
    CZR_Nib nib;
    CZR_AppPreferences record;
    CZR_PreferencesDialog dialog{&record};
    ZR_UpdateAnswer answer = ZR_UpdateAnswer::kCurrent;
    int checks = 0;
};

// Builds the window straight from the nib, without the dialog, so only the nib's layout and
// control kinds are checked; the window is disposed afterwards.
TEST_F(PreferencesDialogTest, WindowHoldsEveryControlOfItsPanes) {
    const struct {
        tb::ControlID id;
        tb::ControlKind kind;
    } controls[] = {
        {kTab, tb::ControlKind::Tabs},
        {{0, 4000}, tb::ControlKind::UserPane},
        {{0, 4001}, tb::ControlKind::UserPane},
        {kProjectsLimit, tb::ControlKind::PopupButton},
        {kMoviesLimit, tb::ControlKind::PopupButton},
        {kFullPath, tb::ControlKind::CheckBox},
        {kCheckAtStart, tb::ControlKind::CheckBox},
        {kCheckNow, tb::ControlKind::PushButton},
        {kOK, tb::ControlKind::PushButton},
        {kCancel, tb::ControlKind::PushButton},
    };
    tb::WindowRef window{};
    ASSERT_EQ(tb::CreateWindowFromNib(nib.nibRef, "IDD_PREFS", &window), tb::noErr);
    for (const auto& c : controls) {
        SCOPED_TRACE(tb::FourCCString(c.id.signature) + " " + std::to_string(c.id.id));
        tb::ControlRef control{};
        ASSERT_EQ(tb::GetControlByID(window, c.id, &control), tb::noErr);
        EXPECT_EQ(tb::GetControlKind(control), c.kind);
    }
    tb::DisposeWindow(window);
}

// Popup item n stands for the limit n - 1, across eleven items (limits 0 to 10): a limit of 3
// selects item 4, and 20, past the range, selects item 11.
TEST_F(PreferencesDialogTest, OpensOnTheRecordsValuesWithElevenLimits) {
    record.recent_projects.SetLimit(3);
    record.recent_swf.SetLimit(20);
    record.display_full_settings_path = false;
    record.check_software_updates = false;
    std::vector<std::string> items;
    // At open the first tab is shown: pane 4000 is visible and pane 4001 hidden.
    harness.Do([&] {
        EXPECT_EQ(tb::GetControl32BitValue(Find(kProjectsLimit)), 4); // item 4: the limit 3
        EXPECT_EQ(tb::GetControl32BitValue(Find(kMoviesLimit)), 11);  // shown as the largest
        EXPECT_EQ(tb::GetControl32BitValue(Find(kFullPath)), 0);
        EXPECT_EQ(tb::GetControl32BitValue(Find(kCheckAtStart)), 0);
        EXPECT_TRUE(tb::IsControlVisible(Find({0, 4000})));
        EXPECT_FALSE(tb::IsControlVisible(Find({0, 4001})));
        tb::MenuRef menu{};
        tb::GetControlData(Find(kMoviesLimit), 0, tb::kControlPopupButtonMenuRefTag, &menu);
        for (int i = 1; i <= tb::CountMenuItems(menu); ++i) {
            std::string text;
            tb::GetMenuItemText(menu, tb::MenuItemIndex(i), &text);
            items.push_back(text);
        }
    });
    harness.Click(kCancel);
    EXPECT_EQ(Run(), int(FourCC("not!")));
    std::vector<std::string> expected;
    // One localized string per item, ids 10032 to 10042; each must be present, so an empty text
    // cannot pass as a match.
    for (int id = 10032; id <= 10042; ++id)
        expected.push_back(ZR_LocalizedOrEmpty(id));
    EXPECT_EQ(items, expected);
    for (const std::string& text : expected)
        EXPECT_FALSE(text.empty());
}

// The stored step prepares a fresh record, the steps step queues input, and expected is the record
// once OK closes the dialog.
struct OkCase {
    const char* name;
    std::function<void(CZR_AppPreferences&)> stored;
    std::function<void(tb::TestHarness&)> steps;
    Shown expected;
};

// The cases that change nothing give the defaults {5, 5, true, true}; the first case shows a
// stored 20 clamped to item 11 and saved back as 10, and its 0 for movies kept as 0.
const OkCase kOkCases[] = {
    {"untouched: a limit of 20 comes back as 10",
     [](CZR_AppPreferences& p) {
         p.recent_projects.SetLimit(20);
         p.recent_swf.SetLimit(0);
     },
     [](tb::TestHarness&) {}, Shown{10, 0, true, true}},
    {"limits chosen and the full path turned off", [](CZR_AppPreferences&) {},
     [](tb::TestHarness& h) { h.Click(kProjectsLimit, 4).Click(kMoviesLimit, 1).Click(kFullPath); },
     Shown{3, 0, false, true}},
    {"the largest limits", [](CZR_AppPreferences&) {},
     [](tb::TestHarness& h) { h.Click(kProjectsLimit, 11).Click(kMoviesLimit, 11); },
     Shown{10, 10, true, true}},
    {"check at start turned on in the Updates pane",
     [](CZR_AppPreferences& p) { p.check_software_updates = false; },
     [](tb::TestHarness& h) { h.Click(kTab, 2).Click(kCheckAtStart); }, Shown{5, 5, true, true}},
    {"check at start turned off", [](CZR_AppPreferences&) {},
     [](tb::TestHarness& h) { h.Click(kTab, 2).Click(kCheckAtStart); }, Shown{5, 5, true, false}},
};

// Each case gets its own record and dialog, but all of them count into the fixture's checks, so
// the final check covers every case.
TEST_F(PreferencesDialogTest, OkStoresWhatTheDialogShows) {
    for (const OkCase& c : kOkCases) {
        SCOPED_TRACE(c.name);
        CZR_AppPreferences p;
        c.stored(p);
        CZR_PreferencesDialog prefs(&p);
        // The comma operator adds to the count first and then returns answer.
        prefs.SetUpdateCheckerForTesting([this] { return ++checks, answer; });
        c.steps(harness);
        harness.Click(kOK);
        EXPECT_EQ(prefs.DoModal(&nib, "IDD_PREFS", nullptr, 2003), int(FourCC("ok  ")));
        EXPECT_EQ(ShownOf(p), c.expected);
    }
    EXPECT_EQ(checks, 0); // no check unless asked
}

// All four values are changed, on both tabs, before Cancel, so any value written before the close
// would show up in the comparison.
TEST_F(PreferencesDialogTest, CancelStoresNothing) {
    record.recent_projects.SetLimit(20);
    record.recent_swf.SetLimit(2);
    const Shown before = ShownOf(record);
    harness.Click(kProjectsLimit, 1).Click(kMoviesLimit, 8).Click(kFullPath);
    harness.Click(kTab, 2).Click(kCheckAtStart).Click(kCancel);
    EXPECT_EQ(Run(), int(FourCC("not!")));
    EXPECT_EQ(ShownOf(record), before);
}

TEST_F(PreferencesDialogTest, CheckNowShowsEachAnswer) {
    // Falls back to "Error" when the string is missing; of the ids used, only the title 10000 is
    // not asserted present below.
    const auto text = [](int id) {
        const std::string localized = ZR_LocalizedOrEmpty(id);
        return localized.empty() ? std::string("Error") : localized;
    };
    // A failure gets title 10000 and message 10011; a newer and a current version share the title
    // 10014 and differ in their messages.
    const struct {
        ZR_UpdateAnswer answer;
        int title;
        int message;
    } cases[] = {
        {ZR_UpdateAnswer::kFailed, 10000, 10011},
        {ZR_UpdateAnswer::kNewer, 10014, 10013},
        {ZR_UpdateAnswer::kCurrent, 10014, 10012},
    };
    for (int id : {10011, 10012, 10013, 10014})
        EXPECT_FALSE(ZR_LocalizedOrEmpty(id).empty()) << id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CZR_AppPreferences p;
        p.check_software_updates = false; // the button checks all the same
        CZR_PreferencesDialog prefs(&p);
        int calls = 0;
        prefs.SetUpdateCheckerForTesting([&] { return ++calls, c.answer; });
        // The harness keeps alerts from earlier iterations, so the count is taken before each run,
        // and an OK answer is queued for the one alert expected.
        const size_t alertsBefore = harness.Alerts().size();
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        harness.Click(kTab, 2).Click(kCheckNow).Click(kOK);
        EXPECT_EQ(prefs.DoModal(&nib, "IDD_PREFS", nullptr, 2003), int(FourCC("ok  ")));
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(harness.Alerts().size(), alertsBefore + 1);
        const tb::AlertRequest& alert = harness.Alerts().back();
        EXPECT_EQ(alert.title, text(c.title));
        EXPECT_EQ(alert.text, text(c.message));
        EXPECT_FALSE(p.check_software_updates); // the check's outcome is not stored
    }
}

// With no checker at all, the button reports the same message, 10011, as a failed check.
TEST_F(PreferencesDialogTest, CheckNowWithoutACheckerReportsAFailure) {
    dialog.SetUpdateCheckerForTesting(nullptr);
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    harness.Click(kTab, 2).Click(kCheckNow).Click(kCancel);
    EXPECT_EQ(Run(), int(FourCC("not!")));
    ASSERT_EQ(harness.Alerts().size(), 1u);
    EXPECT_EQ(harness.Alerts().back().text, ZR_LocalizedOrEmpty(10011));
}

// SelectTab takes a zero-based index while the tab control's value is one-based, so index 1 gives
// the value 2 and shows pane 4001.
TEST_F(PreferencesDialogTest, SelectTabShowsThatPane) {
    harness.Do([&] {
        dialog.SelectTab(1);
        EXPECT_FALSE(tb::IsControlVisible(Find({0, 4000})));
        EXPECT_TRUE(tb::IsControlVisible(Find({0, 4001})));
        EXPECT_EQ(tb::GetControl32BitValue(Find(kTab)), 2);
    });
    // check_software_updates starts true, so a false afterwards shows the click reached the
    // checkbox on the tab SelectTab chose.
    harness.Click(kCheckAtStart).Click(kOK); // reachable only on the Updates pane
    EXPECT_EQ(Run(), int(FourCC("ok  ")));
    EXPECT_FALSE(record.check_software_updates);
}

} // namespace
} // namespace zr::vintrel_test
