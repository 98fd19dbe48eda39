/*
 * Drives the window style pane, hosted by the shared settings-pane fixture as pane 2101, and
 * checks how it shows a record and writes edits back. Each test fills the fixture's record through
 * Show, then queues clicks, list choices and typing on the harness and plays them with Run. It
 * then compares the record, the controls' text, visibility and enablement, and the number of undo
 * steps. Undone undoes the newest step and reads the record from the project, not from data. Tests
 * that undo point data at the project's main record again before the next case.
 */
#include "SettingsPaneFixture.h"
#include "authoring/ZR_WindowStylePane.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace zr::vintrel_test {
namespace {

using D = CZR_VistrobeData;
using Signatures = std::set<std::string>;

class WindowStylePaneTest : public SettingsPaneFixture<CZR_WindowStylePane, 2101> {
protected:
    // A record that differs from the defaults in every member the pane shows.
    void Fill(D& record) {
        // A title of "Show" is what the emptied-title case expects to keep.
        record.window_title = "Show";
        record.window_type = D::kTypeStandard;
        record.window_style = D::kStyleNormal;
        record.window_size = D::kSizeCustom;
        record.window_position = D::kPositionCustom;
        // Pixel size 640 by 480, percents 50 and 60, and position 12, 34 are the values the cases
        // expect to see unchanged when input is rejected.
        record.window_width = 640;
        record.window_height = 480;
        record.window_width_percent = 50;
        record.window_height_percent = 60;
        record.window_x = 12;
        record.window_y = 34;
        // The native size of 320 by 240 is what choosing movie size copies into the width and
        // height.
        record.native_width = 320;
        record.native_height = 240;
        // The title-bar values here are maximize on, minimize off and close on. The modal-style
        // test checks they survive, and each check-box click flips one of them.
        record.window_has_maximize = true;
        record.window_has_minimize = false;
        record.window_has_close = true;
        record.window_is_resizable = false;
        record.window_is_visible = true;
        record.window_has_menu = false;
        record.window_fullscreen = false;
    }
    // The change is made before SetData, so the pane's first layout already reflects it.
    void Show(const std::function<void(D&)>& change = {}) {
        Fill(*data);
        if (change)
            change(*data);
        pane.SetData(data);
    }
    // Filters a candidate set rather than listing visible controls. An exact set comparison then
    // checks the hidden members as well as the shown ones.
    Signatures ShownOf(const Signatures& candidates) {
        Signatures shown;
        for (const std::string& s : candidates)
            if (Visible(s))
                shown.insert(s);
        return shown;
    }
    Signatures EnabledOf(const Signatures& candidates) {
        Signatures enabled;
        for (const std::string& s : candidates)
            if (Enabled(s))
                enabled.insert(s);
        return enabled;
    }
    // Only queues the click, the typing and the Tab key. The caller must still Run the script.
    void Tab(const std::string& box, const std::string& text) {
        harness.Click(Id(box)).Type(Id(box), text).Key(tb::input::kVK_Tab, '\t');
    }
    // The record as the last step's copy from before the edit has it.
    D& Undone() {
        // Reads the main record through the project rather than data.
        host.steps.back()->Undo();
        return *host.project.main_data;
    }

    // These are the rows whose visibility depends on the window type. 'cMen' is among them but is
    // shown in no case.
    const Signatures kTypeRows = {"sMsk", "mMsk", "bMsk", "cMax", "cMin", "cClo", "cSiz", "cMen"};
    // The editable controls: 17 signatures. Static labels such as 'sMsk' and 'mMsk' are left out,
    // so enablement checks cover only what the user can change.
    const Signatures kEditable = {"eTit", "mTyp", "bMsk", "mSet", "cMax", "cMin",
                                  "cClo", "cSiz", "cVis", "cMen", "cFul", "mSiz",
                                  "eWid", "eHei", "mPos", "eWnx", "eWny"};
};

TEST_F(WindowStylePaneTest, NibHoldsEveryControlWithItsKind) {
    using K = tb::ControlKind;
    const std::pair<const char*, K> controls[] = {
        {"eTit", K::EditText},   {"mTyp", K::PopupButton}, {"sMsk", K::StaticText},
        {"mMsk", K::StaticText}, {"bMsk", K::PushButton},  {"mSet", K::PopupButton},
        {"cMax", K::CheckBox},   {"cMin", K::CheckBox},    {"cClo", K::CheckBox},
        {"cSiz", K::CheckBox},   {"cVis", K::CheckBox},    {"cMen", K::CheckBox},
        {"cFul", K::CheckBox},   {"mSiz", K::PopupButton}, {"eWid", K::EditText},
        {"eHei", K::EditText},   {"sWid", K::StaticText},  {"sHei", K::StaticText},
        {"sWip", K::StaticText}, {"sHep", K::StaticText},  {"mPos", K::PopupButton},
        {"eWnx", K::EditText},   {"eWny", K::EditText},    {"sWnx", K::StaticText},
        {"sWny", K::StaticText},
    };
    // The streamed signature names the control whose kind is wrong.
    for (const auto& [signature, kind] : controls)
        EXPECT_EQ(tb::GetControlKind(Control(signature)), kind) << signature;
}

TEST_F(WindowStylePaneTest, ListsHoldTheirTextsInValueOrder) {
    // Each list's item texts are the localized strings with these ids, in order, so item i stands
    // for value i. Value("mSiz") == mode + 1 further down shows the control's value is 1-based.
    const struct {
        const char* list;
        std::vector<int> strings;
    } cases[] = {
        {"mTyp", {1001, 1002, 1003}},
        {"mSet", {1001, 1019, 1020, 1021}},
        {"mSiz", {1004, 1005, 1006}},
        {"mPos", {1007, 1008}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const std::vector<std::string> texts = Localized(c.strings);
        EXPECT_EQ(Items(c.list), texts);
        for (const std::string& text : texts)
            EXPECT_FALSE(text.empty());
    }
    // The width box must carry help text as well.
    EXPECT_FALSE(tb::GetControlHelpText(Control("eWid")).empty());
}

TEST_F(WindowStylePaneTest, TypeDecidesWhichRowsShow) {
    const struct {
        const char* name;
        int32_t type;
        Signatures shown;
    } cases[] = {
        {"standard", D::kTypeStandard, {"cMax", "cMin", "cClo", "cSiz"}},
        {"transparent", D::kTypeTransparent, {}},
        {"mask", D::kTypeMask, {"sMsk", "mMsk", "bMsk"}},
        // An unknown kind leaves the rows as the mask kind left them.
        {"unknown", 7, {"sMsk", "mMsk", "bMsk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show([&](D& d) { d.window_type = c.type; });
        EXPECT_EQ(ShownOf(kTypeRows), c.shown);
    }
}

// The check boxes a type shows fill their grid from its first place and the rows below follow:
// a masked or transparent window's two boxes leave no empty row above the size.
TEST_F(WindowStylePaneTest, TheRowsBelowTheCheckBoxesFollowTheLastOneShown) {
    // Points are (v, h). For a standard window the four title-bar boxes come first, pushing 'cVis'
    // and 'cFul' to v 195 at h 180 and 330. With those boxes hidden, they move up to v 170 at h 30
    // and 180, and 'mSiz' rises by the same 25, from 250 to 225.
    const struct {
        const char* name;
        int32_t type;
        tb::Point visible, fullscreen; // (v, h)
        int sizeTop;
    } cases[] = {
        {"standard", D::kTypeStandard, {195, 180}, {195, 330}, 250},
        {"mask", D::kTypeMask, {170, 30}, {170, 180}, 225},
        {"transparent", D::kTypeTransparent, {170, 30}, {170, 180}, 225},
        {"standard again", D::kTypeStandard, {195, 180}, {195, 330}, 250},
    };
    auto topLeft = [&](const std::string& signature) {
        tb::Rect r;
        tb::GetControlBounds(Control(signature), &r);
        return tb::Point{r.top, r.left};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show([&](D& d) { d.window_type = c.type; });
        EXPECT_EQ(topLeft("cVis"), c.visible);
        EXPECT_EQ(topLeft("cFul"), c.fullscreen);
        EXPECT_EQ(topLeft("mSiz").v, c.sizeTop);
        // The last coordinate box keeps a fixed 95 below the size list, so everything under the
        // check boxes moves together.
        EXPECT_EQ(topLeft("eWny").v, c.sizeTop + 95);
    }
}

TEST_F(WindowStylePaneTest, ChoosingATypeStoresItAndSwitchesTheRows) {
    const struct {
        const char* name;
        int32_t from;
        int choice;
        Signatures shown;
    } cases[] = {
        {"to mask", D::kTypeStandard, D::kTypeMask, {"sMsk", "mMsk", "bMsk"}},
        {"back to standard", D::kTypeMask, D::kTypeStandard, {"cMax", "cMin", "cClo", "cSiz"}},
        {"to transparent", D::kTypeMask, D::kTypeTransparent, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        Show([&](D& d) { d.window_type = c.from; });
        // The choice is the list item index, which here equals the type value.
        Choose("mTyp", c.choice);
        Run();
        EXPECT_EQ(data->window_type, c.choice);
        EXPECT_EQ(ShownOf(kTypeRows), c.shown);
        // The menu box stays hidden whatever type is chosen.
        EXPECT_FALSE(Visible("cMen"));
        ASSERT_EQ(Steps(), 1u);
        EXPECT_EQ(Undone().window_type, c.from);
        // After the undo, data is pointed at the project's main record again for the next case.
        data = host.project.main_data.get();
    }
}

TEST_F(WindowStylePaneTest, ModalStyleDisablesTheTitleBarButtonsButKeepsTheirValues) {
    const struct {
        int32_t style;
        bool buttonsEnabled;
    } cases[] = {
        {D::kStyleNormal, true},
        {D::kStyleModal, false},
        {D::kStyleTool, true},
        {D::kStyleNoBorder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // A modal start is used for every non-modal choice, and a normal start for the modal
        // choice, so each choice differs from what is shown and stores a change.
        const int32_t from = c.style == D::kStyleModal ? D::kStyleNormal : D::kStyleModal;
        Show([&](D& d) { d.window_style = from; });
        Choose("mSet", c.style);
        Run();
        EXPECT_EQ(data->window_style, c.style);
        const Signatures buttons = {"cMax", "cMin", "cClo"};
        EXPECT_EQ(EnabledOf(buttons), c.buttonsEnabled ? buttons : Signatures{});
        // Only maximize, minimize and close follow the modal style. The resize box stays enabled.
        EXPECT_TRUE(Enabled("cSiz"));
        // Disabling the buttons keeps Fill's values: maximize on, close on, minimize off.
        EXPECT_TRUE(data->window_has_maximize);
        EXPECT_TRUE(data->window_has_close);
        EXPECT_FALSE(data->window_has_minimize);
    }
}

TEST_F(WindowStylePaneTest, SizeModeDecidesWhatTheSizeBoxesShow) {
    const struct {
        const char* name;
        int32_t mode;
        const char* width;
        const char* height;
        bool editable;
        bool percent;
    } cases[] = {
        {"custom", D::kSizeCustom, "640", "480", true, false},
        {"movie size", D::kSizeSwf, "640", "480", false, false},
        {"screen percent", D::kSizeScreenPercent, "50", "60", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Show sets only the mode and does not copy the native size. That is why movie-size mode
        // still shows 640 by 480, but locked. Percent mode shows 50 and 60 and shows the '%'
        // labels.
        Show([&](D& d) { d.window_size = c.mode; });
        EXPECT_EQ(Value("mSiz"), c.mode + 1);
        EXPECT_EQ(Text("eWid"), c.width);
        EXPECT_EQ(Text("eHei"), c.height);
        EXPECT_TRUE(Visible("eWid") && Visible("eHei"));
        EXPECT_EQ(Enabled("eWid"), c.editable);
        EXPECT_EQ(Enabled("eHei"), c.editable);
        EXPECT_EQ(Visible("sWip"), c.percent);
        EXPECT_EQ(Visible("sHep"), c.percent);
    }
}

TEST_F(WindowStylePaneTest, PositionModeShowsTheCoordinatesOnlyWhenCustom) {
    const Signatures coordinates = {"eWnx", "eWny", "sWnx", "sWny"};
    const struct {
        const char* name;
        int32_t mode;
        Signatures shown;
    } cases[] = {
        {"custom", D::kPositionCustom, coordinates},
        {"center", D::kPositionCenter, {}},
        {"unknown keeps what center left", 5, {}},
        {"custom again", D::kPositionCustom, coordinates},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases run in order. Mode 5 follows center, so it keeps the coordinates hidden, and
        // custom again must show them once more.
        Show([&](D& d) { d.window_position = c.mode; });
        EXPECT_EQ(ShownOf(coordinates), c.shown);
    }
    // The coordinate boxes still hold Fill's 12 and 34 after being hidden and shown.
    EXPECT_EQ(Text("eWnx"), "12");
    EXPECT_EQ(Text("eWny"), "34");
}

TEST_F(WindowStylePaneTest, EachControlStoresItsValueInOneUndoStep) {
    const struct {
        const char* control;
        int choice; // list item index; -1 for a check box click
        std::function<bool(const D&)> stored;
    } cases[] = {
        {"mSet", D::kStyleTool, [](const D& d) { return d.window_style == D::kStyleTool; }},
        {"mPos", D::kPositionCenter,
         [](const D& d) { return d.window_position == D::kPositionCenter; }},
        {"mSiz", D::kSizeScreenPercent,
         [](const D& d) { return d.window_size == D::kSizeScreenPercent; }},
        {"cMax", -1, [](const D& d) { return !d.window_has_maximize; }},
        {"cMin", -1, [](const D& d) { return d.window_has_minimize; }},
        {"cClo", -1, [](const D& d) { return !d.window_has_close; }},
        {"cSiz", -1, [](const D& d) { return d.window_is_resizable; }},
        {"cVis", -1, [](const D& d) { return !d.window_is_visible; }},
        {"cFul", -1, [](const D& d) { return d.window_fullscreen; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        host.steps.clear();
        Show();
        // A negative choice clicks a check box, flipping Fill's value. Otherwise the list item is
        // chosen.
        c.choice < 0 ? Click(c.control) : Choose(c.control, c.choice);
        Run();
        EXPECT_TRUE(c.stored(*data));
        ASSERT_EQ(Steps(), 1u);
        // The same predicate must fail on the record as it was before the step.
        EXPECT_FALSE(c.stored(Undone()));
        data = host.project.main_data.get();
    }
}

TEST_F(WindowStylePaneTest, ChoosingTheItemAlreadyShownMakesNoStep) {
    Show();
    // In all four lists, index 0 is the item Fill's values select, so no choice changes anything.
    for (const char* list : {"mTyp", "mSet", "mSiz", "mPos"})
        Choose(list, 0);
    Run();
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(host.modifiedMarks, 0);
}

TEST_F(WindowStylePaneTest, MovieSizeSetsBothSidesInOneStepAndLocksTheBoxes) {
    Show();
    Choose("mSiz", D::kSizeSwf);
    Run();
    // Both sides come from the native 320 by 240, yet the change makes one step only.
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(data->window_width, 320);
    EXPECT_EQ(data->window_height, 240);
    EXPECT_EQ(Text("eWid"), "320");
    EXPECT_EQ(Text("eHei"), "240");
    EXPECT_FALSE(Enabled("eWid"));
    // Undoing that one step restores the custom mode and 640 by 480 together.
    const D& before = Undone();
    EXPECT_EQ(before.window_size, D::kSizeCustom);
    EXPECT_EQ(before.window_width, 640);
    EXPECT_EQ(before.window_height, 480);
}

TEST_F(WindowStylePaneTest, RefreshSizeShowsTheStoredSizeOfTheMode) {
    const struct {
        int32_t mode;
        const char* width;
        const char* height;
    } cases[] = {
        {D::kSizeCustom, "1024", "768"},
        {D::kSizeSwf, "1024", "768"},
        {D::kSizeScreenPercent, "50", "60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Show([&](D& d) { d.window_size = c.mode; });
        // As binding a movie changes the size behind the pane.
        data->window_width = 1024;
        data->window_height = 768;
        pane.RefreshSize();
        EXPECT_EQ(Text("eWid"), c.width);
        EXPECT_EQ(Text("eHei"), c.height);
    }
}

TEST_F(WindowStylePaneTest, TypedTextIsStoredWhenTheBoxIsLeft) {
    const struct {
        const char* name;
        std::function<void()> leave;
    } routes[] = {
        {"Tab", [this] { harness.Key(tb::input::kVK_Tab, '\t'); }},
        {"Return", [this] { harness.Key(tb::input::kVK_Return, 13); }},
        {"Enter", [this] { harness.Key(tb::input::kVK_ANSI_KeypadEnter, 3); }},
        {"click in another box", [this] { harness.Click(Id("eHei")); }},
        {"click on a check box", [this] { harness.Click(Id("cFul")); }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        host.steps.clear();
        Show();
        harness.Click(Id("eWid")).Type(Id("eWid"), "800");
        route.leave();
        Run();
        EXPECT_EQ(data->window_width, 800);
        // At least one step, because the check-box route adds a step of its own. front() is the
        // width step because it was made first.
        ASSERT_GE(Steps(), 1u);
        host.steps.front()->Undo();
        EXPECT_EQ(host.project.main_data->window_width, 640);
        data = host.project.main_data.get();
    }
}

TEST_F(WindowStylePaneTest, BoxLeftForAListIsStoredBeforeTheListSwitchesIt) {
    Show();
    harness.Click(Id("eWid")).Type(Id("eWid"), "700");
    Choose("mSiz", D::kSizeScreenPercent);
    Run();
    // Leaving the box for the list stores 700 first, and only then does the list switch to percent
    // mode. The box then shows the stored percent, 50, and the two changes make two steps.
    EXPECT_EQ(data->window_width, 700);
    EXPECT_EQ(data->window_size, D::kSizeScreenPercent);
    EXPECT_EQ(data->window_width_percent, 50);
    EXPECT_EQ(Text("eWid"), "50");
    EXPECT_EQ(Steps(), 2u);
}

TEST_F(WindowStylePaneTest, TypedValuesArePinnedAndTheBoxShowsWhatIsStored) {
    const std::string longTitle(300, 't');
    // 254 bytes, then a two-byte character that would end past the limit.
    std::string splitTitle(256, 'a');
    // Bytes 254 and 255 form one two-byte UTF-8 character. Keeping 255 bytes would split it, so
    // the stored title stops at 254.
    splitTitle[254] = '\xC3';
    splitTitle[255] = '\xA9';
    const struct {
        const char* name;
        int32_t sizeMode;
        const char* box;
        std::string typed;
        std::function<int64_t(const D&)> member;
        int64_t stored;
        std::string shown;
        size_t steps;
    } cases[] = {
        {"width zero", D::kSizeCustom, "eWid", "0", [](const D& d) { return d.window_width; }, 1,
         "1", 1},
        {"width negative", D::kSizeCustom, "eWid", "-300",
         [](const D& d) { return d.window_width; }, 1, "1", 1},
        {"width huge", D::kSizeCustom, "eWid", "99999999999",
         [](const D& d) { return d.window_width; }, 16384, "16384", 1},
        {"width with space and sign", D::kSizeCustom, "eWid", "  +900",
         [](const D& d) { return d.window_width; }, 900, "900", 1},
        {"width with trailing text", D::kSizeCustom, "eWid", "720px",
         [](const D& d) { return d.window_width; }, 720, "720", 1},
        {"width not a number", D::kSizeCustom, "eWid", "wide",
         [](const D& d) { return d.window_width; }, 640, "640", 0},
        {"width emptied", D::kSizeCustom, "eWid", "\b", [](const D& d) { return d.window_width; },
         640, "640", 0},
        {"height huge", D::kSizeCustom, "eHei", "20000", [](const D& d) { return d.window_height; },
         16384, "16384", 1},
        {"percent above 100", D::kSizeScreenPercent, "eWid", "150",
         [](const D& d) { return d.window_width_percent; }, 100, "100", 1},
        {"percent zero", D::kSizeScreenPercent, "eHei", "0",
         [](const D& d) { return d.window_height_percent; }, 1, "1", 1},
        {"percent leaves the pixel width", D::kSizeScreenPercent, "eWid", "75",
         [](const D& d) { return d.window_width; }, 640, "75", 1},
        {"x far left", D::kSizeCustom, "eWnx", "-40000", [](const D& d) { return d.window_x; },
         -32768, "-32768", 1},
        {"y far down", D::kSizeCustom, "eWny", "40000", [](const D& d) { return d.window_y; },
         32767, "32767", 1},
        {"x negative in range", D::kSizeCustom, "eWnx", " -20",
         [](const D& d) { return d.window_x; }, -20, "-20", 1},
        {"same value", D::kSizeCustom, "eWny", "34", [](const D& d) { return d.window_y; }, 34,
         "34", 0},
        {"title too long", D::kSizeCustom, "eTit", longTitle,
         [](const D& d) { return int64_t(d.window_title.size()); }, 255, std::string(255, 't'), 1},
        {"title cut between characters", D::kSizeCustom, "eTit", splitTitle,
         [](const D& d) { return int64_t(d.window_title.size()); }, 254, std::string(254, 'a'), 1},
        {"title emptied", D::kSizeCustom, "eTit", "\b",
         [](const D& d) { return int64_t(d.window_title == "Show"); }, 1, "Show", 0},
    };
    // Each case sets the size mode first, because the mode decides which member the width and
    // height boxes write.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        Show([&](D& d) { d.window_size = c.sizeMode; });
        Tab(c.box, c.typed);
        Run();
        EXPECT_EQ(c.member(*data), c.stored);
        EXPECT_EQ(Text(c.box), c.shown);
        EXPECT_EQ(Steps(), c.steps);
    }
}

TEST_F(WindowStylePaneTest, MaskChoiceIsAnUndoStepAndShowsTheFileName) {
    const std::filesystem::path image = std::filesystem::temp_directory_path() / "shape.png";
    // A real file, so the label can show its name. The file's contents are not read by any check
    // here.
    std::ofstream(image) << "png";
    // The localized text shown when no usable mask file is known.
    const std::string none = ZR_LocalizedOrEmpty(10021);
    const struct {
        const char* name;
        std::string chosen; // empty: the panel is cancelled
        std::string stored;
        std::string label;
        size_t steps;
    } cases[] = {
        {"cancelled", "", "", none, 0},
        {"existing image", image.string(), image.string(), "shape.png", 1},
        {"the same image again", image.string(), image.string(), "shape.png", 0},
        {"image gone since", "/nonexistent/gone.png", "/nonexistent/gone.png", none, 1},
    };
    Show([](D& d) { d.window_type = D::kTypeMask; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        if (c.chosen.empty())
            harness.CancelFilePanel();
        else
            harness.AnswerFilePanel(tb::FilePanelResult{true, {c.chosen}, "", 0});
        Click("bMsk");
        Run();
        EXPECT_EQ(data->window_mask.text, c.stored);
        EXPECT_EQ(Text("mMsk"), c.label);
        EXPECT_EQ(Steps(), c.steps);
    }
    // One panel opened per case, the cancelled one included.
    EXPECT_EQ(harness.FilePanels().size(), std::size(cases));
    // No filter list: a mask that is a movie is shown beside the pictures.
    EXPECT_TRUE(harness.FilePanels().front().filters.empty());
    // Undo takes back exactly the last choice.
    EXPECT_EQ(Undone().window_mask.text, image.string());
}

TEST_F(WindowStylePaneTest, WithoutARecordEveryEditableControlIsDisabled) {
    Show();
    EXPECT_EQ(EnabledOf(kEditable), kEditable);
    // Clearing the record must disable every editable control, reset the mask label, make Apply
    // return false, and let a click store nothing.
    pane.SetData(nullptr);
    EXPECT_EQ(EnabledOf(kEditable), Signatures{});
    EXPECT_EQ(Text("mMsk"), ZR_LocalizedOrEmpty(10021));
    EXPECT_FALSE(pane.Apply());
    Click("cFul");
    Run();
    EXPECT_EQ(Steps(), 0u);
    // The click reaches the old record pointer, which must not have changed.
    EXPECT_FALSE(data->window_fullscreen);
    // A record brings them back, with the modal style and movie size locks applied again.
    Show([](D& d) {
        d.window_style = D::kStyleModal;
        d.window_size = D::kSizeSwf;
    });
    // Modal style locks the three title-bar boxes and movie size locks both size boxes, so every
    // other editable control must be enabled.
    const Signatures locked = {"cMax", "cMin", "cClo", "eWid", "eHei"};
    Signatures expected;
    for (const std::string& s : kEditable)
        if (!locked.count(s))
            expected.insert(s);
    EXPECT_EQ(EnabledOf(kEditable), expected);
}

TEST_F(WindowStylePaneTest, ApplyStoresWhatTheControlsShowAndMarksTheProjectModified) {
    Show();
    EXPECT_TRUE(pane.Apply());
    // Apply with nothing pending must not mark the project.
    EXPECT_EQ(host.modifiedMarks, 0); // nothing pending: nothing changed

    // Typed but never left, as when Save is clicked in the main window.
    tb::SetControlData(Control("eTit"), 0, tb::kControlEditTextTextTag, std::string("Typed"));
    tb::SetControlData(Control("eWid"), 0, tb::kControlEditTextTextTag, std::string("0"));
    tb::SetControlData(Control("eWny"), 0, tb::kControlEditTextTextTag, std::string("-7"));
    tb::SetControl32BitValue(Control("cFul"), 1);
    // Control values are 1-based, hence the +1 to select center.
    tb::SetControl32BitValue(Control("mPos"), D::kPositionCenter + 1);
    EXPECT_TRUE(pane.Apply());
    EXPECT_EQ(data->window_title, "Typed");
    // Typed width 0 is pinned to 1 on Apply too, and the box is rewritten to show it.
    EXPECT_EQ(data->window_width, 1);
    EXPECT_EQ(Text("eWid"), "1");
    EXPECT_EQ(data->window_y, -7);
    EXPECT_TRUE(data->window_fullscreen);
    EXPECT_EQ(data->window_position, D::kPositionCenter);
    // One modified mark for the whole commit, and no undo step.
    EXPECT_EQ(host.modifiedMarks, 1);
    EXPECT_EQ(Steps(), 0u);
}

// In movie-size mode the boxes are not the author's to type in, and a commit that changes no
// mode leaves the stored size alone.
TEST_F(WindowStylePaneTest, ApplyInMovieSizeModeKeepsTheStoredSize) {
    Show([](D& d) { d.window_size = D::kSizeSwf; });
    const int32_t width = data->window_width;
    const int32_t percent = data->window_width_percent;
    // The locked width box is given text that Apply must ignore.
    tb::SetControlData(Control("eWid"), 0, tb::kControlEditTextTextTag, std::string("999"));
    CZR_VistrobeData::ResetChangeCount();
    EXPECT_TRUE(pane.Apply());
    // A change count of 0 proves Apply wrote nothing to the record. The box is then refilled from
    // the stored width.
    EXPECT_EQ(CZR_VistrobeData::GetChangeCount(true), 0);
    EXPECT_EQ(data->window_width, width);
    EXPECT_EQ(data->window_width_percent, percent);
    EXPECT_EQ(Text("eWid"), std::to_string(width));
}

} // namespace
} // namespace zr::vintrel_test
