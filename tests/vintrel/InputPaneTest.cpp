/*
 * Checks the input settings pane, which shows the left and right mouse actions as popups and the
 * escape flag as a check box. Show writes the three fields into the fixture's record and then
 * hands the record over with SetData. List choices and clicks are processed by Run(), and each
 * real change must leave exactly one undo step that Undo reverses. Values set directly on the
 * controls reach the record only through Apply, which marks the project modified. With a null
 * record the controls are disabled, and neither Apply nor a click touches the data.
 */
#include "SettingsPaneFixture.h"
#include "authoring/ZR_InputPane.h"

#include <functional>

namespace zr::vintrel_test {
namespace {

using D = CZR_VistrobeData;

class InputPaneTest : public SettingsPaneFixture<CZR_InputPane, 2102> {
protected:
    void Show(int32_t left, int32_t right, bool escape) {
        data->left_mouse_action = left;
        data->right_mouse_action = right;
        data->exit_on_escape = escape;
        pane.SetData(data);
    }
};

TEST_F(InputPaneTest, NibHoldsEveryControlWithItsKind) {
    EXPECT_EQ(tb::GetControlKind(Control("mMsl")), tb::ControlKind::PopupButton);
    EXPECT_EQ(tb::GetControlKind(Control("mMsr")), tb::ControlKind::PopupButton);
    EXPECT_EQ(tb::GetControlKind(Control("cEsc")), tb::ControlKind::CheckBox);
}

TEST_F(InputPaneTest, ListsHoldTheActionsInValueOrder) {
    // Pass to the movie (1011) stands before ignore (1010); only the right button has the menu.
    EXPECT_EQ(Items("mMsl"), Localized({1009, 1011, 1010}));
    // Only the right list has a fourth item.
    EXPECT_EQ(Items("mMsr"), Localized({1009, 1011, 1010, 1018}));
    for (const std::string& text : Items("mMsr"))
        EXPECT_FALSE(text.empty());
}

TEST_F(InputPaneTest, ShowsTheRecord) {
    const struct {
        int32_t left, right;
        bool escape;
    } cases[] = {
        {D::kMouseDrag, D::kMouseFlash, true},
        {D::kMouseIgnore, D::kMouseCustomMenu, false},
        {D::kMouseFlash, D::kMouseIgnore, true},
    };
    for (const auto& c : cases) {
        // The right action differs in every case, so it names the case in failure output.
        SCOPED_TRACE(c.right);
        Show(c.left, c.right, c.escape);
        // Popup values count from 1 and the actions from 0.
        EXPECT_EQ(Value("mMsl"), c.left + 1);
        EXPECT_EQ(Value("mMsr"), c.right + 1);
        EXPECT_EQ(Value("cEsc"), c.escape ? 1 : 0);
    }
}

TEST_F(InputPaneTest, EachChangeIsOneUndoStepAndAnUnchangedValueNone) {
    const struct {
        const char* name;
        const char* control;
        int choice; // list item index; -1 for a check box click
        std::function<bool(const D&)> changed;
        size_t steps;
    } cases[] = {
        {"left to ignore", "mMsl", D::kMouseIgnore,
         [](const D& d) { return d.left_mouse_action == D::kMouseIgnore; }, 1},
        {"right to custom menu", "mMsr", D::kMouseCustomMenu,
         [](const D& d) { return d.right_mouse_action == D::kMouseCustomMenu; }, 1},
        {"escape off", "cEsc", -1, [](const D& d) { return !d.exit_on_escape; }, 1},
        {"left unchanged", "mMsl", D::kMouseDrag,
         [](const D& d) { return d.left_mouse_action == D::kMouseDrag; }, 0},
        {"right unchanged", "mMsr", D::kMouseFlash,
         [](const D& d) { return d.right_mouse_action == D::kMouseFlash; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        Show(D::kMouseDrag, D::kMouseFlash, true);
        // A list choice is the item index that equals the action value, so choosing the current
        // value must make no step.
        c.choice < 0 ? Click(c.control) : Choose(c.control, c.choice);
        Run();
        EXPECT_TRUE(c.changed(*data));
        ASSERT_EQ(Steps(), c.steps);
        if (c.steps == 0)
            continue;
        // Undo may leave a different record in the project, so the check reads main_data and data
        // is repointed to it for the next case's Show.
        host.steps.back()->Undo();
        EXPECT_FALSE(c.changed(*host.project.main_data));
        data = host.project.main_data.get();
    }
    // Edits made through the controls create undo steps, not modified marks, so the counter stays
    // 0 through every case.
    EXPECT_EQ(host.modifiedMarks, 0);
}

TEST_F(InputPaneTest, WithoutARecordTheControlsAreDisabled) {
    Show(D::kMouseDrag, D::kMouseFlash, true);
    // The controls are enabled first, so the checks below prove that clearing the record disabled
    // them.
    EXPECT_TRUE(Enabled("mMsl") && Enabled("mMsr") && Enabled("cEsc"));
    pane.SetData(nullptr);
    for (const char* control : {"mMsl", "mMsr", "cEsc"})
        EXPECT_FALSE(Enabled(control)) << control;
    EXPECT_FALSE(pane.Apply());
    // A click on the disabled box must make no step and leave the still-held record's flag set.
    Click("cEsc");
    Run();
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(data->exit_on_escape);
}

TEST_F(InputPaneTest, ApplyStoresTheControlsAndMarksTheProjectModified) {
    Show(D::kMouseDrag, D::kMouseFlash, true);
    // Controls that still show the record apply without a mark.
    EXPECT_TRUE(pane.Apply());
    EXPECT_EQ(host.modifiedMarks, 0);
    // Set directly, so no undo step is made; the value is the list item for ignore.
    tb::SetControl32BitValue(Control("mMsr"), D::kMouseIgnore + 1);
    tb::SetControl32BitValue(Control("cEsc"), 0);
    EXPECT_TRUE(pane.Apply());
    EXPECT_EQ(data->right_mouse_action, D::kMouseIgnore);
    EXPECT_FALSE(data->exit_on_escape);
    EXPECT_EQ(data->left_mouse_action, D::kMouseDrag);
    EXPECT_EQ(host.modifiedMarks, 1);
    EXPECT_EQ(Steps(), 0u);
}

} // namespace
} // namespace zr::vintrel_test
