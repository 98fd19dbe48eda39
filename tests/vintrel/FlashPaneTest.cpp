/*
 * Checks the Flash settings pane against the record held by the fixture: the nib's controls and
 * list texts, how the pane shows the record's colour flag, colour, quality, menu and scale, and
 * how edits reach the record. Show fills the record and then hands it to the pane, so each test
 * starts from the same shown state. Clicks and list choices are processed by Run() and counted as
 * undo steps. Values set directly on the controls reach the record only through Apply, which marks
 * the project modified instead. A null record disables the five controls.
 */
#include "SettingsPaneFixture.h"
#include "authoring/ZR_FlashPane.h"
#include "ui/ZR_ControlColorButton.h"

#include <functional>
#include <optional>

namespace zr::vintrel_test {
namespace {

using D = CZR_VistrobeData;

class FlashPaneTest : public SettingsPaneFixture<CZR_FlashPane, 2103> {
protected:
    // The fields are written before SetData so the pane reads these values. The colour 0x00336699
    // is the one later checks expect back, either as the picker's start colour or unchanged in the
    // record.
    void Show(bool useColour) {
        data->use_flash_bgcolor = useColour;
        data->flash_bgcolor = 0x00336699;
        data->flash_quality = D::kQualityHigh;
        data->flash_show_menu = true;
        data->flash_scale = D::kScaleNoBorder;
        pane.SetData(data);
    }
};

TEST_F(FlashPaneTest, NibHoldsEveryControlWithItsKind) {
    using K = tb::ControlKind;
    const std::pair<const char*, K> controls[] = {
        {"cBgc", K::CheckBox}, {"bBgc", K::BevelButton}, {"mQul", K::PopupButton},
        {"cMen", K::CheckBox}, {"mScl", K::PopupButton},
    };
    for (const auto& [signature, kind] : controls)
        EXPECT_EQ(tb::GetControlKind(Control(signature)), kind) << signature;
}

TEST_F(FlashPaneTest, ListsHoldTheirTextsInValueOrder) {
    // Each list's texts follow the order of the values they show, so list item n + 1 stands for
    // record value n.
    EXPECT_EQ(Items("mQul"), Localized({1012, 1013, 1014, 1015, 1016, 1017}));
    EXPECT_EQ(Items("mScl"), Localized({1034, 1035, 1036}));
    for (const std::string& text : Items("mQul"))
        EXPECT_FALSE(text.empty());
}

TEST_F(FlashPaneTest, ShowsTheRecord) {
    Show(true);
    EXPECT_EQ(Value("cBgc"), 1);
    // Popup values count from 1 while the record's values count from 0, hence the + 1 here and in
    // the scale check.
    EXPECT_EQ(Value("mQul"), int(D::kQualityHigh) + 1);
    EXPECT_EQ(Value("cMen"), 1);
    EXPECT_EQ(Value("mScl"), D::kScaleNoBorder + 1);
    // The button holds the stored colour: the picker starts from it.
    std::optional<tb::RGBColor> start;
    // The picker service set here records the colour it opens with and returns false, meaning
    // nothing was chosen, so Steps() must stay 0.
    tb::SetColorPickerService([&](const std::string&, const tb::RGBColor& initial, tb::RGBColor*) {
        start = initial;
        return false;
    });
    Click("bBgc");
    Run();
    ASSERT_TRUE(start);
    // The stored value keeps red in its low byte, green in the next and blue in the third. Each
    // byte widens to 16 bits by repeating it, so 0x99 becomes 0x9999.
    EXPECT_EQ(start->red, 0x9999);
    EXPECT_EQ(start->green, 0x6666);
    EXPECT_EQ(start->blue, 0x3333);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(FlashPaneTest, ColourButtonIsEnabledOnlyWhileTheColourIsUsed) {
    const struct {
        const char* name;
        bool record;
        bool useColour;
        bool clickBox;
        bool buttonEnabled;
    } cases[] = {
        {"record using the colour", true, true, false, true},
        {"record not using it", true, false, false, false},
        {"box turned off", true, true, true, false},
        {"box turned on", true, false, true, true},
        {"no record", false, true, false, false},
    };
    // Each case rebuilds the shown state from the record and clears the steps, so each count
    // covers only that case's click.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        Show(c.useColour);
        if (!c.record)
            pane.SetData(nullptr);
        if (c.clickBox)
            Click("cBgc");
        Run();
        EXPECT_EQ(Enabled("bBgc"), c.buttonEnabled);
        EXPECT_EQ(Steps(), c.clickBox ? 1u : 0u);
        // The colour itself is kept whatever the box says.
        EXPECT_EQ(data->flash_bgcolor, 0x00336699u);
    }
}

TEST_F(FlashPaneTest, EachChangeIsOneUndoStepAndAnUnchangedValueNone) {
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool(const D&)> changed;
        size_t steps;
    } cases[] = {
        {"quality best", [this] { Choose("mQul", D::kQualityBest); },
         [](const D& d) { return d.flash_quality == D::kQualityBest; }, 1},
        {"quality unchanged", [this] { Choose("mQul", D::kQualityHigh); },
         [](const D& d) { return d.flash_quality == D::kQualityHigh; }, 0},
        {"scale exact fit", [this] { Choose("mScl", D::kScaleExactFit); },
         [](const D& d) { return d.flash_scale == D::kScaleExactFit; }, 1},
        {"scale unchanged", [this] { Choose("mScl", D::kScaleNoBorder); },
         [](const D& d) { return d.flash_scale == D::kScaleNoBorder; }, 0},
        {"menu off", [this] { Click("cMen"); }, [](const D& d) { return !d.flash_show_menu; }, 1},
        {"colour box off", [this] { Click("cBgc"); },
         [](const D& d) { return !d.use_flash_bgcolor; }, 1},
        {"colour picked",
         [this] {
             // The answer is queued before the click that opens the picker. 0xFFFF, 0x8080 and 0
             // keep their high bytes FF, 80 and 00, stored with red lowest, which gives
             // 0x000080FF.
             harness.AnswerColor(tb::RGBColor{0xFFFF, 0x8080, 0});
             Click("bBgc");
         },
         [](const D& d) { return d.flash_bgcolor == 0x000080FFu; }, 1},
        {"picker cancelled",
         [this] {
             harness.AnswerColor(std::nullopt);
             Click("bBgc");
         },
         [](const D& d) { return d.flash_bgcolor == 0x00336699u; }, 0},
        {"same colour picked",
         [this] {
             // The widened form of the stored colour narrows back to 0x00336699, so the pick
             // changes nothing and makes no step.
             harness.AnswerColor(tb::RGBColor{0x9999, 0x6666, 0x3333});
             Click("bBgc");
         },
         [](const D& d) { return d.flash_bgcolor == 0x00336699u; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        Show(true);
        c.act();
        Run();
        EXPECT_TRUE(c.changed(*data));
        // ASSERT ends the test when the count differs, so back() below never runs on an empty
        // list.
        ASSERT_EQ(Steps(), c.steps);
        if (c.steps == 0)
            continue;
        // Undo may leave a different record in the project, so the check reads main_data. data is
        // then repointed to it, so the next case's Show writes to the record the project holds.
        host.steps.back()->Undo();
        EXPECT_FALSE(c.changed(*host.project.main_data));
        data = host.project.main_data.get();
    }
}

TEST_F(FlashPaneTest, WithoutARecordTheControlsAreDisabledAndKeepWhatTheyShowed) {
    Show(true);
    pane.SetData(nullptr);
    for (const char* control : {"cBgc", "bBgc", "mQul", "cMen", "mScl"})
        EXPECT_FALSE(Enabled(control)) << control;
    // The disabled popup and box still show the record's last quality and menu values.
    EXPECT_EQ(Value("mQul"), int(D::kQualityHigh) + 1);
    EXPECT_EQ(Value("cMen"), 1);
    // Apply refuses while there is no record.
    EXPECT_FALSE(pane.Apply());
}

TEST_F(FlashPaneTest, ApplyStoresTheControlsAndMarksTheProjectModified) {
    Show(true);
    // Controls that still show the record apply without a modified mark.
    EXPECT_TRUE(pane.Apply());
    EXPECT_EQ(host.modifiedMarks, 0);
    // Setting values directly on the controls makes no undo step; only Apply carries them into the
    // record.
    tb::SetControl32BitValue(Control("mQul"), D::kQualityLow + 1);
    tb::SetControl32BitValue(Control("cBgc"), 0);
    EXPECT_TRUE(pane.Apply());
    EXPECT_EQ(data->flash_quality, uint32_t(D::kQualityLow));
    EXPECT_FALSE(data->use_flash_bgcolor);
    // The colour is kept even though the box is now off.
    EXPECT_EQ(data->flash_bgcolor, 0x00336699u);
    EXPECT_EQ(data->flash_scale, D::kScaleNoBorder);
    EXPECT_EQ(host.modifiedMarks, 1);
    EXPECT_EQ(Steps(), 0u);
}

} // namespace
} // namespace zr::vintrel_test
