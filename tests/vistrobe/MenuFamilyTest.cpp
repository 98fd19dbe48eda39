// The "Menu." family through the request dispatcher: menus the movie builds in the bar and in
// the context menu, as request text to exact answer text, with the bar and the menus read back
// from the toolbox model and the chosen items heard by the movies in the stand-in's log.

#include "platform/toolbox/Input.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptRequests.h"
#include "tests/vistrobe/ApiRequests.h"

#include <cstdlib>

namespace tb = zr::tb;
using nlohmann::json;

namespace {

// A right-button action that gives no context menu; every MenuContext method then fails.
constexpr int kMouseFlash = 1;
// A right-button action that gives the window a context menu for the MenuContext objects to fill.
constexpr int kMouseCustomMenu = 3;
// The three answers a request can give: none, "<true/>" or "<false/>".
const std::optional<std::string> kNone;
const std::optional<std::string> kTrue = "<true/>";
const std::optional<std::string> kFalse = "<false/>";

// What a movie does when told of a chosen item: it evaluates a text naming itself.
std::string HearingScript(const std::string& window) {
    return "on call onMenuCommand\neval \"heard by " + window + "\"\n";
}

tb::Point Inside(tb::WindowRef w) {
    tb::Rect content;
    tb::GetWindowBounds(w, tb::kWindowContentRgn, &content);
    // Ten pixels inside the content's top-left corner, written vertical first as tb::Point stores
    // it.
    return tb::Point{int16_t(content.top + 10), int16_t(content.left + 10)};
}

// One item as the model holds it: its text, or "-" for a separator, and its command.
struct ModelItem {
    std::string text;
    tb::MenuCommand command;
    bool operator==(const ModelItem&) const = default;
};

// Menu items are numbered from 1 through the count, inclusive.
std::vector<ModelItem> ItemsOf(tb::MenuRef menu) {
    std::vector<ModelItem> items;
    for (tb::MenuItemIndex i = 1; i <= tb::CountMenuItems(menu); ++i) {
        tb::MenuItemAttributes attributes = 0;
        tb::GetMenuItemAttributes(menu, i, &attributes);
        std::string text;
        tb::GetMenuItemText(menu, i, &text);
        tb::MenuCommand command = 0;
        tb::GetMenuItemCommandID(menu, i, &command);
        // Separators are recorded as "-" whatever text the model gives them, so they compare with
        // the "-" in the expected lists.
        items.push_back({(attributes & tb::kMenuItemAttrSeparator) ? "-" : text, command});
    }
    return items;
}

// The bar's menus by title, in their order.
std::vector<std::string> BarTitles() {
    std::vector<std::string> titles;
    for (tb::MenuRef menu : tb::GetCurrentMenuBarMenus()) {
        titles.push_back(tb::GetMenuTitle(menu));
    }
    return titles;
}

// The first menu in the bar with this title; a null MenuRef when none has it.
tb::MenuRef BarMenu(const std::string& title) {
    for (tb::MenuRef menu : tb::GetCurrentMenuBarMenus()) {
        if (tb::GetMenuTitle(menu) == title) {
            return menu;
        }
    }
    return {};
}

// The command of the first item with the text in a menu; 0 when there is none.
tb::MenuCommand CommandIn(tb::MenuRef menu, const std::string& text) {
    for (const ModelItem& item : ItemsOf(menu)) {
        if (item.text == text) {
            return item.command;
        }
    }
    // 0 also serves as the command of an item that has been removed.
    return 0;
}

} // namespace

class MenuFamilyTest : public ProjectorTest {
protected:
    // A main window "Main" and the visible sub-window "Second", each with a movie of its own that
    // answers "onMenuCommand" by evaluating "heard by Main" or "heard by Second".
    void Open(int rightAction = kMouseFlash) {
        WriteMovie(HearingScript("Main"));
        zr::test::writeStandinMovie(resources, "second.swf", 200, 100, 0x663399,
                                    "#standin\n" + HearingScript("Second"));
        CZR_VistrobeData& main = Main();
        main.window_name = "Main";
        main.right_mouse_action = rightAction;
        CZR_VistrobeData* sub = main.AddSubWindow();
        sub->window_name = "Second";
        // The sub-window's movie path differs from the file written into Resources; the Start
        // assertion below shows the sub-window still gets its movie.
        sub->swf = CZR_Path("/elsewhere/second.swf");
        sub->right_mouse_action = rightAction;
        sub->window_is_visible = true;
        ASSERT_TRUE(Start());
        // Both windows must exist, because main_ and second_ are taken by their order in the
        // window list.
        ASSERT_EQ(app->GetWindows().size(), 2u);
        main_ = &Window(0);
        second_ = &Window(1);
    }

    std::optional<std::string> Request(CZR_VistrobeWindow& window, const std::string& name,
                                       const std::vector<std::string>& args) {
        // Requests go to the given window's dispatcher, so menus and objects belong to the window
        // that built them.
        return zr::test::RequestAnswer(window, name, args);
    }

    void CheckRows(CZR_VistrobeWindow& window, const std::vector<RequestRow>& rows) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const RequestRow& row = rows[i];
            // The row index and argument count go into the failure message, since many rows share
            // one name.
            EXPECT_EQ(Request(window, row.name, row.args), row.answer)
                << "row " << i << ": " << row.name << " with " << row.args.size() << " arguments";
        }
    }

    // Builds a bar object's menu with items through requests; every step must succeed.
    void BuildMenu(CZR_VistrobeWindow& window, const std::string& object, const std::string& title,
                   const std::vector<std::string>& items) {
        // "new" answers nothing, so its result is not checked.
        Request(window, "Menu.MenuBar.new", {object});
        ASSERT_EQ(Request(window, "Menu.MenuBar.addMenu", {object, B64(title)}), kTrue) << title;
        for (const std::string& item : items) {
            // An item text of "-" asks for a separator instead of an item named "-".
            const bool separator = item == "-";
            ASSERT_EQ(Request(window,
                              separator ? "Menu.MenuBar.addSeparator" : "Menu.MenuBar.addItem",
                              {object, B64(title), B64(item)}),
                      kTrue)
                << item;
        }
    }

    // The movies' answers to chosen items, in order.
    std::vector<std::string> Heard() const {
        std::vector<std::string> heard;
        for (const json& line : log.linesOf("NPN_Evaluate")) {
            const std::string script = line.value("script", "");
            // A prefix test: only evaluations of "heard by ..." count, in the order the movies
            // made them.
            if (script.rfind("heard by ", 0) == 0) {
                heard.push_back(script);
            }
        }
        return heard;
    }

    CZR_VistrobeWindow* main_ = nullptr;
    CZR_VistrobeWindow* second_ = nullptr;
};

TEST_F(MenuFamilyTest, MenuBarObjectsAnswerEachMethod) {
    // Objects must exist before use, and a second "new" with the same name keeps the first object.
    // Names and kinds are case-sensitive, and names without a kind and method answer nothing. Item
    // methods fail on an unknown menu or item, and of two items with one text the first added is
    // used. removeAllMenus answers true even on an empty bar.
    Open();
    const std::string file = B64("File");
    const std::string edit = B64("Edit");
    CheckRows(
        *main_,
        {
            // Objects: "new" makes one and answers nothing; unknown names and kinds answer nothing.
            {"Menu.MenuBar.addMenu", {"bar", file}, kNone},
            {"Menu.MenuBar.new", {"bar"}, kNone},
            {"Menu.MenuBar.addMenu", {"bar", file}, kTrue},
            {"Menu.MenuBar.addMenu", {"bar", file}, kFalse},
            {"Menu.MenuBar.new", {"bar"}, kNone},
            {"Menu.MenuBar.addMenu", {"bar", file}, kFalse}, // the first object stays
            {"Menu.MenuBar.addMenu", {"Bar", file}, kNone},
            {"Menu.MenuBar.unknown", {"bar", file}, kNone},
            {"Menu.MenuBarnew", {"bar"}, kNone},
            {"Menu.Other.new", {"bar"}, kNone},
            {"Menu.new", {"bar"}, kNone},
            // Items.
            {"Menu.MenuBar.addItem", {"bar", file, B64("Open")}, kTrue},
            {"Menu.MenuBar.addItem", {"bar", edit, B64("Open")}, kFalse},
            {"Menu.MenuBar.addSeparator", {"bar", file}, kTrue},
            {"Menu.MenuBar.addSeparator", {"bar", edit}, kFalse},
            {"Menu.MenuBar.addItem", {"bar", file, B64("Twice")}, kTrue},
            {"Menu.MenuBar.addItem", {"bar", file, B64("Twice")}, kTrue},
            // Marks and enabling.
            {"Menu.MenuBar.itemIsChecked", {"bar", file, B64("Open")}, kFalse},
            {"Menu.MenuBar.checkItem", {"bar", file, B64("Open")}, kTrue},
            {"Menu.MenuBar.itemIsChecked", {"bar", file, B64("Open")}, kTrue},
            {"Menu.MenuBar.uncheckItem", {"bar", file, B64("Open")}, kTrue},
            {"Menu.MenuBar.itemIsChecked", {"bar", file, B64("Open")}, kFalse},
            {"Menu.MenuBar.itemIsEnabled", {"bar", file, B64("Open")}, kTrue},
            {"Menu.MenuBar.disableItem", {"bar", file, B64("Open")}, kTrue},
            {"Menu.MenuBar.itemIsEnabled", {"bar", file, B64("Open")}, kFalse},
            {"Menu.MenuBar.enableItem", {"bar", file, B64("Open")}, kTrue},
            {"Menu.MenuBar.itemIsEnabled", {"bar", file, B64("Open")}, kTrue},
            // An item the menu does not hold fails every item method.
            {"Menu.MenuBar.checkItem", {"bar", file, B64("Missing")}, kFalse},
            {"Menu.MenuBar.uncheckItem", {"bar", file, B64("Missing")}, kFalse},
            {"Menu.MenuBar.enableItem", {"bar", file, B64("Missing")}, kFalse},
            {"Menu.MenuBar.disableItem", {"bar", file, B64("Missing")}, kFalse},
            {"Menu.MenuBar.itemIsEnabled", {"bar", file, B64("Missing")}, kFalse},
            {"Menu.MenuBar.removeItem", {"bar", file, B64("Missing")}, kFalse},
            // Two items of one text: the first added is found and removed first.
            {"Menu.MenuBar.checkItem", {"bar", file, B64("Twice")}, kTrue},
            {"Menu.MenuBar.removeItem", {"bar", file, B64("Twice")}, kTrue},
            {"Menu.MenuBar.itemIsChecked", {"bar", file, B64("Twice")}, kFalse},
            {"Menu.MenuBar.removeItem", {"bar", file, B64("Twice")}, kTrue},
            {"Menu.MenuBar.removeItem", {"bar", file, B64("Twice")}, kFalse},
            {"Menu.MenuBar.removeAllItems", {"bar", file}, kTrue},
            {"Menu.MenuBar.itemIsEnabled", {"bar", file, B64("Open")}, kFalse},
            {"Menu.MenuBar.removeAllItems", {"bar", edit}, kFalse},
            // Menus.
            {"Menu.MenuBar.addMenu", {"bar", edit}, kTrue},
            {"Menu.MenuBar.removeMenu", {"bar", file}, kTrue},
            {"Menu.MenuBar.removeMenu", {"bar", file}, kFalse},
            {"Menu.MenuBar.addItem", {"bar", file, B64("Open")}, kFalse},
            {"Menu.MenuBar.addMenu", {"bar", file}, kTrue},
            {"Menu.MenuBar.removeAllMenus", {"bar"}, kTrue},
            {"Menu.MenuBar.removeAllMenus", {"bar"}, kTrue},
            {"Menu.MenuBar.removeMenu", {"bar", edit}, kFalse},
        });
    // Every menu was removed, so the bar holds none.
    EXPECT_EQ(BarTitles(), std::vector<std::string>{});
}

TEST_F(MenuFamilyTest, MissingAndExtraArgumentsReadAsEmptyTexts) {
    // A missing argument reads as the empty text and extra ones are ignored, so the object "" gets
    // a menu titled "" that can later be removed. Text that is not base64 reads as empty: "!!!"
    // adds the menu "", and a second "" fails because it exists. The context rows fail because
    // this window has no context menu.
    Open();
    const std::string extra = "ignored";
    CheckRows(*main_,
              {
                  {"Menu.MenuBar.new", {}, kNone},
                  {"Menu.MenuBar.addMenu", {}, kTrue}, // the object "" gets a menu titled ""
                  {"Menu.MenuBar.addItem", {""}, kTrue},
                  {"Menu.MenuBar.itemIsEnabled", {""}, kTrue},
                  {"Menu.MenuBar.removeItem", {"", ""}, kTrue},
                  {"Menu.MenuBar.removeMenu", {}, kTrue},
                  {"Menu.MenuBar.removeMenu", {}, kFalse},
                  {"Menu.MenuBar.new", {"x", extra, extra, extra, extra}, kNone},
                  {"Menu.MenuBar.addMenu", {"x", B64("T"), extra, extra}, kTrue},
                  {"Menu.MenuBar.addItem", {"x", B64("T"), B64("I"), extra}, kTrue},
                  {"Menu.MenuContext.new", {}, kNone},
                  {"Menu.MenuContext.addItem", {}, kFalse},
                  {"Menu.MenuContext.checkItem", {""}, kFalse},
                  // Not base64: the empty text.
                  {"Menu.MenuBar.addMenu", {"x", "!!!"}, kTrue},
                  {"Menu.MenuBar.addMenu", {"x", ""}, kFalse},
              });
    // The menu titled "" left by the first rows was removed; "T" and the one from "!!!" remain,
    // and only one item went into "T".
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"T", ""}));
    EXPECT_EQ(ItemsOf(BarMenu("T")).size(), 1u);
}

TEST_F(MenuFamilyTest, TextsFromTheMovieStayAsTheyAre) {
    // Characters that could be taken as markup, format or item metacharacters (&, %, <, a leading
    // "-", tab, ^, /, () must reach the model unchanged in both title and item.
    Open();
    const std::string title = "R&D %s%n <b>x</b>";
    const std::string item = "-Save\tall ^1 /Q (";
    BuildMenu(*main_, "bar", title, {item});
    ASSERT_EQ(BarTitles(), std::vector<std::string>{title});
    const auto items = ItemsOf(BarMenu(title));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, item);
    // The item can still be found by the same text, so lookups use the stored text as it stands.
    EXPECT_EQ(Request(*main_, "Menu.MenuBar.itemIsEnabled", {"bar", B64(title), B64(item)}), kTrue);
}

TEST_F(MenuFamilyTest, SeparatorsUseUpNumbersOnlyInTheBar) {
    // One counter numbers bar items, context items and both windows' menus. A separator in the bar
    // uses a number and shows command 0, while one in the context menu uses none: One is first,
    // Two first+2, A and B first+4 and first+5.
    Open(kMouseCustomMenu);
    BuildMenu(*main_, "bar", "File", {"One", "-", "Two", "Three"});
    Request(*main_, "Menu.MenuContext.new", {"ctx"});
    for (const std::string item : {"A", "-", "B"}) {
        ASSERT_EQ(
            Request(*main_,
                    item == "-" ? "Menu.MenuContext.addSeparator" : "Menu.MenuContext.addItem",
                    {"ctx", B64(item)}),
            kTrue);
    }
    const auto bar = ItemsOf(BarMenu("File"));
    ASSERT_EQ(bar.size(), 4u);
    const tb::MenuCommand first = bar[0].command;
    EXPECT_EQ(bar, (std::vector<ModelItem>{
                       {"One", first}, {"-", 0}, {"Two", first + 2}, {"Three", first + 3}}));
    // The nib's own item stays first in the context menu.
    const auto context = ItemsOf(main_->GetContextMenu().menu);
    EXPECT_EQ(context,
              (std::vector<ModelItem>{
                  {"About", tb::FourCC("abou")}, {"A", first + 4}, {"-", 0}, {"B", first + 5}}));
    // A second menu, in another window, goes on numbering.
    BuildMenu(*second_, "bar", "Other", {"Next"});
    EXPECT_EQ(ItemsOf(BarMenu("Other")), (std::vector<ModelItem>{{"Next", first + 6}}));
    // Menu IDs also come from a counter shared across windows: the second window's menu gets the
    // next ID.
    EXPECT_EQ(tb::GetMenuID(BarMenu("Other")), tb::GetMenuID(BarMenu("File")) + 1);
}

// The first menu and the first item of a run are numbered 5001; the counters live for the run, so
// this runs in a fresh test process of its own.
TEST_F(MenuFamilyTest, FirstNumbersOfTheRunAre5001) {
    // The parent run starts this same program with the variable set and a filter for this test
    // only, then checks its exit; the child, a new process, runs the body below.
    if (!std::getenv("ZR_MENU_FRESH_RUN")) {
        const pid_t pid = zr::test::spawnProgram(
            "/proc/self/exe",
            {"ZR_MENU_FRESH_RUN=1", "GTEST_FILTER=MenuFamilyTest.FirstNumbersOfTheRunAre5001"});
        ASSERT_GT(pid, 0);
        // Exit status 0 means the child's assertions passed; the wait is limited to 120 seconds.
        EXPECT_EQ(zr::test::waitForExit(pid, std::chrono::seconds(120)), 0);
        return;
    }
    Open(kMouseCustomMenu);
    Request(*main_, "Menu.MenuContext.new", {"ctx"});
    // The context separator takes no number, so the bar's first menu and item still get 5001; the
    // bar separator takes 5002, leaving 5003 for Third.
    ASSERT_EQ(Request(*main_, "Menu.MenuContext.addSeparator", {"ctx"}), kTrue);
    BuildMenu(*main_, "bar", "File", {"First", "-", "Third"});
    BuildMenu(*main_, "bar", "Edit", {});
    // Menu IDs and item commands count separately, both starting at 5001.
    EXPECT_EQ(tb::GetMenuID(BarMenu("File")), 5001);
    EXPECT_EQ(tb::GetMenuID(BarMenu("Edit")), 5002);
    EXPECT_EQ(ItemsOf(BarMenu("File")),
              (std::vector<ModelItem>{{"First", 5001}, {"-", 0}, {"Third", 5003}}));
}

TEST_F(MenuFamilyTest, ContextObjectsShareTheWindowsContextMenu) {
    // All context objects of a window fill its one context menu, but each finds only the items it
    // added. The third argument of checkItem and enableItem sets the mark or enabling only when it
    // is "true" in any case; "yes" and "1" clear it. Item methods on another object's text fail.
    Open(kMouseCustomMenu);
    const std::string a = B64("A");
    const std::string b = B64("B");
    CheckRows(*main_, {
                          {"Menu.MenuContext.addItem", {"one", a}, kNone},
                          {"Menu.MenuContext.new", {"one"}, kNone},
                          {"Menu.MenuContext.new", {"two"}, kNone},
                          {"Menu.MenuContext.addItem", {"one", a}, kTrue},
                          {"Menu.MenuContext.addItem", {"two", b}, kTrue},
                          {"Menu.MenuContext.addItem", {"two", a}, kTrue},
                          {"Menu.MenuContext.unknown", {"one", a}, kNone},
                          // Each object finds only its own items.
                          {"Menu.MenuContext.itemIsEnabled", {"one", b}, kFalse},
                          {"Menu.MenuContext.itemIsEnabled", {"two", b}, kTrue},
                          // The flag says what checkItem and enableItem set.
                          {"Menu.MenuContext.checkItem", {"one", a, "TRUE"}, kTrue},
                          {"Menu.MenuContext.itemIsChecked", {"one", a}, kTrue},
                          {"Menu.MenuContext.itemIsChecked", {"two", a}, kFalse},
                          {"Menu.MenuContext.checkItem", {"one", a, "yes"}, kTrue},
                          {"Menu.MenuContext.itemIsChecked", {"one", a}, kFalse},
                          {"Menu.MenuContext.checkItem", {"one", a, "true"}, kTrue},
                          {"Menu.MenuContext.uncheckItem", {"one", a}, kTrue},
                          {"Menu.MenuContext.itemIsChecked", {"one", a}, kFalse},
                          {"Menu.MenuContext.enableItem", {"two", b, "1"}, kTrue},
                          {"Menu.MenuContext.itemIsEnabled", {"two", b}, kFalse},
                          {"Menu.MenuContext.enableItem", {"two", b, "True"}, kTrue},
                          {"Menu.MenuContext.itemIsEnabled", {"two", b}, kTrue},
                          {"Menu.MenuContext.disableItem", {"two", b}, kTrue},
                          {"Menu.MenuContext.itemIsEnabled", {"two", b}, kFalse},
                          // Unknown texts.
                          {"Menu.MenuContext.checkItem", {"one", b, "true"}, kFalse},
                          {"Menu.MenuContext.uncheckItem", {"one", b}, kFalse},
                          {"Menu.MenuContext.enableItem", {"one", b, "true"}, kFalse},
                          {"Menu.MenuContext.disableItem", {"one", b}, kFalse},
                          {"Menu.MenuContext.removeItem", {"one", b}, kFalse},
                          {"Menu.MenuContext.addSeparator", {"one"}, kTrue},
                          {"Menu.MenuContext.removeItem", {"two", a}, kTrue},
                          {"Menu.MenuContext.itemIsChecked", {"one", a}, kFalse},
                          {"Menu.MenuContext.itemIsEnabled", {"one", a}, kTrue},
                      });
    // About, A from one, B from two and one's separator; two's A was removed.
    EXPECT_EQ(ItemsOf(main_->GetContextMenu().menu).size(), 4u); // About, A, B, separator

    // Emptying the shared menu takes every object's items with it.
    CheckRows(*main_, {
                          {"Menu.MenuContext.removeAllItems", {"one"}, kTrue},
                          {"Menu.MenuContext.itemIsEnabled", {"two", b}, kFalse},
                          {"Menu.MenuContext.removeItem", {"two", b}, kFalse},
                          {"Menu.MenuContext.addItem", {"two", b}, kTrue},
                          {"Menu.MenuContext.itemIsEnabled", {"two", b}, kTrue},
                      });
    // removeAllItems from any object empties the whole shared menu, the About item too, so only
    // the re-added B is left.
    EXPECT_EQ(ItemsOf(main_->GetContextMenu().menu).size(), 1u);
    // The other window's context menu is its own.
    EXPECT_EQ(Request(*second_, "Menu.MenuContext.new", {"one"}), kNone);
    EXPECT_EQ(Request(*second_, "Menu.MenuContext.itemIsEnabled", {"one", b}), kFalse);
    EXPECT_EQ(ItemsOf(second_->GetContextMenu().menu).size(), 1u);
}

// With kMouseFlash no context menu is made: "new" still answers nothing, every item method answers
// false, and no menu is created by the calls.
TEST_F(MenuFamilyTest, WithoutAContextMenuEveryContextMethodFails) {
    Open(kMouseFlash);
    const std::string a = B64("A");
    std::vector<RequestRow> rows = {{"Menu.MenuContext.new", {"ctx"}, kNone}};
    for (const char* method :
         {"addItem", "addSeparator", "removeItem", "removeAllItems", "checkItem", "uncheckItem",
          "itemIsChecked", "enableItem", "disableItem", "itemIsEnabled"}) {
        rows.push_back({std::string("Menu.MenuContext.") + method, {"ctx", a, "true"}, kFalse});
    }
    CheckRows(*main_, rows);
    EXPECT_FALSE(main_->GetContextMenu().menu);
}

struct ChoiceRow {
    const char* name;
    // When false, the second window is activated instead before the choice.
    bool inFront; // the building window is in front when the item is chosen
    // When true the item is chosen from Main's context menu by a right click; otherwise two bar
    // items are chosen.
    bool fromContextMenu;
    std::vector<std::string> callbacks;
    // The evaluations expected from the movies, which show which movie heard each call.
    std::vector<std::string> heard;
};

void PrintTo(const ChoiceRow& c, std::ostream* out) {
    *out << c.name;
}

class MenuChoiceTest : public MenuFamilyTest, public ::testing::WithParamInterface<ChoiceRow> {};

// The movie of Main builds two bar objects (named so that the later one sorts first) and a
// context object; an item chosen comes back to Main's movie with its menu's title or its context
// object's name, whichever window is in front.
TEST_P(MenuChoiceTest, ChosenItemReachesTheMovieThatBuiltIt) {
    const ChoiceRow& row = GetParam();
    Open(kMouseCustomMenu);
    // The object names make alpha sort before zeta, so any ordering of objects by name cannot
    // decide which one gets an item.
    BuildMenu(*main_, "zeta", "File", {"Open", "-", "Close"});
    BuildMenu(*main_, "alpha", "Edit", {"Copy"});
    Request(*main_, "Menu.MenuContext.new", {"ctx"});
    ASSERT_EQ(Request(*main_, "Menu.MenuContext.addItem", {"ctx", B64("Zoom")}), kTrue);
    // The other movie's menu, in the same bar.
    BuildMenu(*second_, "zeta", "Tools", {"Close"});

    CZR_VistrobeWindow& front = row.inFront ? *main_ : *second_;
    harness->Activate(front.GetWindowRef());
    // Cleared on the harness's side after activation, so the log holds only entries from the
    // choice.
    harness->Do([this] { log.clear(); });
    if (row.fromContextMenu) {
        // The pop-up answer is set before the right-button press, so the context menu returns
        // Zoom's command.
        harness->AnswerPopUpCommand(CommandIn(main_->GetContextMenu().menu, "Zoom"));
        harness->MouseDown(main_->GetWindowRef(), Inside(main_->GetWindowRef()), 2);
    } else {
        // Close exists in both Main's File menu and Second's Tools menu; CommandIn picks the one
        // in File.
        harness->Menu(CommandIn(BarMenu("File"), "Close"));
        harness->Menu(CommandIn(BarMenu("Edit"), "Copy"));
    }
    RunSteps();

    std::vector<std::string> callbacks;
    for (const std::string& callback : Callbacks()) {
        // Keeps only onMenuCommand calls; other callbacks in the log do not matter here.
        if (callback.rfind("onMenuCommand", 0) == 0) {
            callbacks.push_back(callback);
        }
    }
    EXPECT_EQ(callbacks, row.callbacks);
    EXPECT_EQ(Heard(), row.heard);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MenuChoiceTest,
    ::testing::Values(
        ChoiceRow{
            "BarItemWithItsWindowInFront",
            true,
            false,
            {R"(onMenuCommand[{"type":"string","value":"File"},{"type":"string","value":"Close"}])",
             R"(onMenuCommand[{"type":"string","value":"Edit"},{"type":"string","value":"Copy"}])"},
            {"heard by Main", "heard by Main"}},
        ChoiceRow{
            "BarItemWithAnotherWindowInFront",
            false,
            false,
            {R"(onMenuCommand[{"type":"string","value":"File"},{"type":"string","value":"Close"}])",
             R"(onMenuCommand[{"type":"string","value":"Edit"},{"type":"string","value":"Copy"}])"},
            {"heard by Main", "heard by Main"}},
        ChoiceRow{
            "ContextItem",
            true,
            true,
            {R"(onMenuCommand[{"type":"string","value":"ctx"},{"type":"string","value":"Zoom"}])"},
            {"heard by Main"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuFamilyTest, RemovedItemsAndOtherCommandsAreNotTheMovies) {
    // The removed item's command reaches no movie when processed, while Open still does; nothing
    // reuses the removed command afterwards.
    Open();
    BuildMenu(*main_, "bar", "File", {"Open", "Gone"});
    const tb::MenuCommand gone = CommandIn(BarMenu("File"), "Gone");
    ASSERT_EQ(Request(*main_, "Menu.MenuBar.removeItem", {"bar", B64("File"), B64("Gone")}), kTrue);
    harness->Do([this] { log.clear(); });
    // The command is sent directly, because the removed item can no longer be chosen from the
    // menu.
    harness->Do([gone] {
        tb::HICommand command{};
        command.commandID = gone;
        tb::ProcessHICommand(command);
    });
    harness->Menu(CommandIn(BarMenu("File"), "Open"));
    RunSteps();
    EXPECT_EQ(Heard(), std::vector<std::string>{"heard by Main"});
    // The item is gone from the model as well.
    EXPECT_EQ(CommandIn(BarMenu("File"), "Gone"), 0u);
}

TEST_F(MenuFamilyTest, AWindowsMenusLeaveTheBarWhenItGoes) {
    // The second window builds two bar objects and a context item, so its close must clear its
    // menus from every object.
    Open(kMouseCustomMenu);
    BuildMenu(*main_, "bar", "File", {"Open"});
    BuildMenu(*second_, "bar", "Tools", {"Run"});
    BuildMenu(*second_, "more", "View", {"Zoom"});
    Request(*second_, "Menu.MenuContext.new", {"ctx"});
    ASSERT_EQ(Request(*second_, "Menu.MenuContext.addItem", {"ctx", B64("Pan")}), kTrue);
    const tb::MenuRef tools = BarMenu("Tools");
    const tb::MenuCommand run = CommandIn(tools, "Run");
    // The bar lists menus in the order they were added, across windows.
    ASSERT_EQ(BarTitles(), (std::vector<std::string>{"File", "Tools", "View"}));

    second_->Close();
    // Closing the window removes both of its bar menus and disposes them, while Main's File stays.
    EXPECT_EQ(BarTitles(), std::vector<std::string>{"File"});
    EXPECT_FALSE(tb::IsValidMenu(tools));

    // What the closed window's movie built no longer answers; the open window's still does.
    harness->Do([this] { log.clear(); });
    // The disposed menu's command is processed, but no movie hears it.
    harness->Do([run] {
        tb::HICommand command{};
        command.commandID = run;
        tb::ProcessHICommand(command);
    });
    harness->Menu(CommandIn(BarMenu("File"), "Open"));
    RunSteps();
    EXPECT_EQ(Heard(), std::vector<std::string>{"heard by Main"});
}

TEST_F(MenuFamilyTest, RemovedMenusLeaveTheBarAndAreDisposed) {
    // removeMenu disposes the menu it removes. removeAllMenus clears only its own object's menus,
    // so View, built by another object, stays until shutdown.
    Open();
    BuildMenu(*main_, "bar", "File", {"Open"});
    BuildMenu(*main_, "bar", "Edit", {});
    BuildMenu(*main_, "other", "View", {});
    const tb::MenuRef file = BarMenu("File");
    ASSERT_EQ(Request(*main_, "Menu.MenuBar.removeMenu", {"bar", B64("File")}), kTrue);
    EXPECT_EQ(BarTitles(), (std::vector<std::string>{"Edit", "View"}));
    EXPECT_FALSE(tb::IsValidMenu(file));
    ASSERT_EQ(Request(*main_, "Menu.MenuBar.removeAllMenus", {"bar"}), kTrue);
    EXPECT_EQ(BarTitles(), std::vector<std::string>{"View"});

    // Shutting down takes the rest away.
    app->Shutdown();
    // Shutdown removed the last menu from the bar.
    EXPECT_EQ(BarTitles(), std::vector<std::string>{});
}
