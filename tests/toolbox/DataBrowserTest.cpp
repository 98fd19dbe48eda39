/*
 * Tests a list-view data browser whose cell text, sort order and selection notices all come from
 * owner callbacks. The callbacks read the owner's data through `g_rows`, which points at the
 * fixture's `rows` for the length of one test. `SetUp` builds a shown window and a list with one
 * column for property 1, then adds items 1 to 4 in that order. The tests cover cell lookup,
 * sorting with stable ties, counts by state, the change record a backend takes, selection notices
 * versus hit events, and selection flags. The last test covers the harness's queued answers for
 * alerts, file panels and colour prompts.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Services.h"
#include "platform/toolbox/Windows.h"

#include <algorithm>
#include <functional>
#include <map>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

// The owner's data: text per item, and a log of notifications.
struct Rows {
    std::map<DataBrowserItemID, std::string> text;
    std::vector<std::pair<DataBrowserItemID, DataBrowserItemNotification>> notes;
};
// The callbacks are free functions with no user data, so they reach the fixture's rows through
// this pointer. It is set in `SetUp` before any callback can run and cleared in `TearDown`.
Rows* g_rows = nullptr;

// Serves only reads of property 1, which is the only column added in `SetUp`. Writes and any other
// property get `errDataBrowserPropertyNotFound`. `operator[]` inserts an empty text for an item
// with no row, so such an item reads as an empty cell.
OSStatus ItemData(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property,
                  DataBrowserItemDataRef data, bool setValue) {
    if (setValue || property != 1)
        return errDataBrowserPropertyNotFound;
    return SetDataBrowserItemDataText(data, g_rows->text[item]);
}

// Logs only select and deselect messages, so the tests can compare the exact sequence of selection
// changes.
void Notification(ControlRef, DataBrowserItemID item, DataBrowserItemNotification message) {
    if (message == kDataBrowserItemSelected || message == kDataBrowserItemDeselected)
        g_rows->notes.push_back({item, message});
}

// Byte-wise by text; an empty text sorts first. Inconsistent on purpose when a row is missing.
bool Compare(ControlRef, DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID) {
    // Uses `find` rather than `operator[]` so that comparing never adds rows. When either row is
    // missing, the function answers true for both (a, b) and (b, a); this is the inconsistency the
    // sort test feeds the browser.
    auto ia = g_rows->text.find(a);
    auto ib = g_rows->text.find(b);
    if (ia == g_rows->text.end() || ib == g_rows->text.end())
        return true;
    // Byte order puts "" first, then "B" (upper case sorts before lower case), then "a", then "b".
    return ia->second < ib->second;
}

// Each test gets a fresh window and list holding items 1 to 4.
class BrowserTest : public ToolboxTest {
protected:
    void SetUp() override {
        // Set before the list exists, because creating and filling the list may already call back
        // into the rows.
        g_rows = &rows;
        CreateNewWindow(kDocumentWindowClass, 0, MakeRect(0, 40, 300, 200), &window);
        ShowWindow(window);
        // `ASSERT` here ends the test when the list cannot be made, since every later step needs
        // it.
        ASSERT_EQ(
            CreateDataBrowserControl(window, MakeRect(0, 0, 300, 200), kDataBrowserListView, &list),
            noErr);
        DataBrowserCallbacks callbacks;
        // The struct is initialised before the three callbacks are filled in, so its other members
        // start from the library's defaults.
        InitDataBrowserCallbacks(&callbacks);
        callbacks.itemDataCallback = ItemData;
        callbacks.itemNotificationCallback = Notification;
        callbacks.itemCompareCallback = Compare;
        SetDataBrowserCallbacks(list, callbacks);
        DataBrowserListViewColumnDesc column;
        // Must match the property `ItemData` serves; otherwise every cell read fails.
        column.propertyID = 1;
        column.title = "Name";
        column.maximumWidth = 320;
        AddDataBrowserListViewColumn(list, column, kDataBrowserListViewAppendColumn);
        // The texts are chosen so that sorting by text (4, 2, 3, 1) differs from the order added
        // (1, 2, 3, 4) and from its reverse.
        rows.text = {{1, "b"}, {2, "B"}, {3, "a"}, {4, ""}};
        // Container 0 is the top level; the items are kept in this order until a sort property is
        // set.
        AddDataBrowserItems(list, 0, {1, 2, 3, 4}, 0);
    }
    void TearDown() override { g_rows = nullptr; }

    // Lists the top-level items, without going into containers, that match `state`, in the list's
    // current display order.
    std::vector<DataBrowserItemID> Items(DataBrowserItemState state) {
        std::vector<DataBrowserItemID> items;
        GetDataBrowserItems(list, 0, false, state, &items);
        return items;
    }

    Rows rows;
    WindowRef window;
    ControlRef list;
};

TEST_F(BrowserTest, CellsComeFromTheItemDataCallback) {
    std::string text;
    EXPECT_EQ(GetDataBrowserCellText(list, 3, 1, &text), noErr);
    EXPECT_EQ(text, "a");
    // Property 2 has no column and `ItemData` refuses it; item 9 was never added.
    EXPECT_EQ(GetDataBrowserCellText(list, 3, 2, &text), errDataBrowserPropertyNotFound);
    EXPECT_EQ(GetDataBrowserCellText(list, 9, 1, &text), errDataBrowserItemNotFound);
    EXPECT_EQ(GetDataBrowserColumns(list).at(0).title, "Name");
    DataBrowserListViewColumnDesc twice;
    twice.propertyID = 1;
    // A second column with the same property ID as an existing one is refused with `paramErr`.
    EXPECT_EQ(AddDataBrowserListViewColumn(list, twice, 0), paramErr);
}

TEST_F(BrowserTest, SortingUsesTheCompareCallbackAndSurvivesAnInconsistentOne) {
    // With no sort property the list keeps the order added.
    EXPECT_EQ(Items(kDataBrowserItemAnyState), (std::vector<DataBrowserItemID>{1, 2, 3, 4}));
    SetDataBrowserSortProperty(list, 1);
    // Increasing by text: "" (4) < "B" (2) < "a" (3) < "b" (1).
    EXPECT_EQ(Items(kDataBrowserItemAnyState), (std::vector<DataBrowserItemID>{4, 2, 3, 1}));
    SetDataBrowserSortOrder(list, kDataBrowserOrderDecreasing);
    EXPECT_EQ(Items(kDataBrowserItemAnyState), (std::vector<DataBrowserItemID>{1, 3, 2, 4}));
    // From here `Compare` answers true in both directions for any pair that includes item 2. The
    // test asks only that sorting neither loses nor duplicates an item.
    rows.text.erase(2); // now a < b and b < a both hold for item 2
    EXPECT_EQ(Items(kDataBrowserItemAnyState).size(), 4u);
}

// Adds 100 items whose one-letter texts repeat often, so many items compare equal. For example,
// item 10 gets 'a' + 70 % 5, which is "a", and item 11 gets 'a' + 77 % 5, which is "c".
TEST_F(BrowserTest, ItemsThatCompareEqualKeepTheOrderAdded) {
    std::vector<DataBrowserItemID> added;
    for (DataBrowserItemID item = 10; item < 110; ++item) {
        rows.text[item] = std::string(1, char('a' + (item * 7) % 5));
        added.push_back(item);
    }
    AddDataBrowserItems(list, 0, added, 0);
    std::vector<DataBrowserItemID> expected = {1, 2, 3, 4};
    expected.insert(expected.end(), added.begin(), added.end());
    SetDataBrowserSortProperty(list, 1);
    for (DataBrowserSortOrder order : {kDataBrowserOrderIncreasing, kDataBrowserOrderDecreasing}) {
        SetDataBrowserSortOrder(list, order);
        // The expected order is the add order, items 1 to 4 then 10 to 109, put through
        // `std::stable_sort`. Because the decreasing case swaps the arguments instead of reversing
        // the result, equal items keep the order added in both directions.
        std::vector<DataBrowserItemID> sorted = expected;
        std::stable_sort(
            sorted.begin(), sorted.end(), [&](DataBrowserItemID a, DataBrowserItemID b) {
                return order == kDataBrowserOrderIncreasing ? rows.text[a] < rows.text[b]
                                                            : rows.text[b] < rows.text[a];
            });
        // The sort order is printed so a failure names the direction that broke.
        EXPECT_EQ(Items(kDataBrowserItemAnyState), sorted) << order;
    }
}

TEST_F(BrowserTest, CountsByStateNeedNoOrder) {
    // Selects 2 and 4, leaving 1 and 3 with no state.
    SetDataBrowserSelectedItems(list, {2, 4}, kDataBrowserItemsAssign);
    struct Case {
        DataBrowserItemID container;
        DataBrowserItemState state;
        OSStatus status;
        UInt32 count;
    } cases[] = {
        {0, kDataBrowserItemAnyState, noErr, 4},
        {0, kDataBrowserItemIsSelected, noErr, 2},
        {0, kDataBrowserItemNoState, noErr, 2},
        {3, kDataBrowserItemAnyState, noErr, 0}, // an item that holds nothing
        {9, kDataBrowserItemAnyState, errDataBrowserItemNotFound, 0},
    };
    for (const Case& c : cases) {
        // Preset to a value no case expects, so a call that leaves `count` unwritten fails. The
        // unknown container 9 is expected to write 0.
        UInt32 count = 99;
        EXPECT_EQ(GetDataBrowserItemCount(list, c.container, false, c.state, &count), c.status);
        EXPECT_EQ(count, c.count) << c.state;
    }
}

// The backend mirrors again only what changed since it last asked.
TEST_F(BrowserTest, ChangesNameWhatTheBackendMustMirrorAgain) {
    DataBrowserChanges changes;
    // Taking the changes also clears them. The first take reports the order change caused by the
    // items `SetUp` added.
    ASSERT_EQ(TakeDataBrowserChanges(list, &changes), noErr);
    EXPECT_TRUE(changes.order); // the items of SetUp
    struct Case {
        const char* what;
        std::function<void()> change;
        bool order;
        bool selection;
        bool allCells;
        std::vector<DataBrowserItemID> cells;
    } cases[] = {
        {"nothing", [] {}, false, false, false, {}},
        {"cells of two items",
         [&] {
             UpdateDataBrowserItems(list, 0, {2, 4}, 0, 0);
         },
         false,
         false,
         false,
         {2, 4}},
        {"every cell", [&] { UpdateDataBrowserItems(list, 0, {}, 0, 0); }, false, false, true, {}},
        {"more updates than items",
         [&] {
             // With only items 1 to 4 in the list, five updates outnumber the items, and the test
             // expects them reported as all cells with no list of items.
             for (int i = 0; i < 5; ++i)
                 UpdateDataBrowserItems(list, 0, {3}, 0, 0);
         },
         false,
         false,
         true,
         {}},
        {"an item added", [&] { AddDataBrowserItems(list, 0, {5}, 0); }, true, false, false, {}},
        {"an item known already",
         [&] { AddDataBrowserItems(list, 0, {5}, 0); },
         false,
         false,
         false,
         {}},
        {"the selection",
         [&] { SetDataBrowserSelectedItems(list, {2}, kDataBrowserItemsAssign); },
         false,
         true,
         false,
         {}},
        {"an item removed",
         [&] { RemoveDataBrowserItems(list, 0, {2}, 0); },
         true,
         true,
         false,
         {}},
        {"the sort property", [&] { SetDataBrowserSortProperty(list, 1); }, true, false, false, {}},
        {"a cell of a sorted list",
         [&] { UpdateDataBrowserItems(list, 0, {3}, 0, 0); },
         true,
         false,
         false,
         {3}},
        {"a column",
         [&] {
             DataBrowserListViewColumnDesc column;
             column.propertyID = 2;
             AddDataBrowserListViewColumn(list, column, kDataBrowserListViewAppendColumn);
         },
         true,
         false,
         true,
         {}},
    };
    // Cases run in sequence on one list, and each one sees the state the one before left. Item 5
    // is added and then added again, item 2 is selected before it is removed, and the sort
    // property is set before the sorted-list cell update.
    for (const Case& c : cases) {
        c.change();
        ASSERT_EQ(TakeDataBrowserChanges(list, &changes), noErr);
        EXPECT_EQ(changes.order, c.order) << c.what;
        EXPECT_EQ(changes.selection, c.selection) << c.what;
        EXPECT_EQ(changes.allCells, c.allCells) << c.what;
        EXPECT_EQ(changes.cells, c.cells) << c.what;
    }
    // A default `ControlRef` names no control.
    EXPECT_EQ(TakeDataBrowserChanges(ControlRef(), &changes), errUnknownControl);
}

TEST_F(BrowserTest, SelectionSettersNotifyTheOwnerButSendNoEvents) {
    int hits = 0;
    static constexpr EventTypeSpec kHit{kEventClassControl, kEventControlHit};
    // Counts control hits that reach the window, to show that the setters themselves send none.
    InstallEventHandler(
        GetWindowEventTarget(window),
        [&](EventHandlerCallRef, EventRef) {
            ++hits;
            return noErr;
        },
        std::span(&kHit, 1), nullptr);
    SetDataBrowserSelectedItems(list, {2}, kDataBrowserItemsAssign);
    SetDataBrowserSelectedItems(list, {3}, kDataBrowserItemsAdd);
    // An empty list with `Remove` removes every selected item; here that deselects 2 and then 3.
    SetDataBrowserSelectedItems(list, {}, kDataBrowserItemsRemove);  // none given: all
    // Item 9 is unknown, so nothing is selected. Because nothing was selected before, nothing is
    // deselected either.
    SetDataBrowserSelectedItems(list, {9}, kDataBrowserItemsAssign); // unknown items are ignored
    using N = std::pair<DataBrowserItemID, DataBrowserItemNotification>;
    EXPECT_EQ(rows.notes, (std::vector<N>{{2, kDataBrowserItemSelected},
                                          {3, kDataBrowserItemSelected},
                                          {2, kDataBrowserItemDeselected},
                                          {3, kDataBrowserItemDeselected}}));
    // Runs any queued events, so a hit that was posted rather than sent would still be counted.
    harness.Pump();
    EXPECT_EQ(hits, 0);

    // A click selects the row, notifies, then sends the hit.
    input::ClickDataBrowserItem(list, 4);
    harness.Pump();
    EXPECT_EQ(Items(kDataBrowserItemIsSelected), std::vector<DataBrowserItemID>{4});
    EXPECT_EQ(rows.notes.back(), (N{4, kDataBrowserItemSelected}));
    EXPECT_EQ(hits, 1);
}

TEST_F(BrowserTest, SelectionFlagsLimitTheSelection) {
    // Select-only-one caps the selection at one item; never-empty refuses a removal that would
    // leave none selected.
    SetDataBrowserSelectionFlags(list,
                                 kDataBrowserSelectOnlyOne | kDataBrowserNeverEmptySelectionSet);
    SetDataBrowserSelectedItems(list, {1, 3}, kDataBrowserItemsAssign);
    EXPECT_EQ(Items(kDataBrowserItemIsSelected).size(), 1u);
    SetDataBrowserSelectedItems(list, {}, kDataBrowserItemsRemove);
    EXPECT_EQ(Items(kDataBrowserItemIsSelected).size(), 1u);
    // Removing the selected item still empties the selection.
    RemoveDataBrowserItems(list, 0, Items(kDataBrowserItemIsSelected), 0);
    EXPECT_TRUE(Items(kDataBrowserItemIsSelected).empty());
    // An empty item list removes every item in container 0.
    RemoveDataBrowserItems(list, 0, {}, 0);
    // Preset to 9 so the check only passes if the call writes a count.
    UInt32 count = 9;
    GetDataBrowserItemCount(list, 0, false, kDataBrowserItemAnyState, &count);
    EXPECT_EQ(count, 0u);
}

TEST_F(BrowserTest, ScriptedDialogAnswersAreUsedInOrderAndRecorded) {
    // Answers are queued before the dialog runs and are used in the order they were queued.
    harness.AnswerAlert(kAlertStdAlertCancelButton);
    AlertRequest alert;
    alert.type = kAlertCautionAlert;
    alert.title = "Save changes?";
    alert.cancelText = "Cancel";
    // Preset to OK so the check shows the queued cancel answer overwrote it.
    DialogItemIndex hit = kAlertStdAlertOKButton;
    EXPECT_EQ(RunStandardAlert(alert, &hit), noErr);
    EXPECT_EQ(hit, kAlertStdAlertCancelButton);
    ASSERT_EQ(harness.Alerts().size(), 1u);
    EXPECT_EQ(harness.Alerts()[0].title, "Save changes?");

    FilePanelResult chosen;
    chosen.accepted = true;
    chosen.paths = {"/tmp/a.swf", "/tmp/b.swf"};
    harness.AnswerFilePanel(chosen);
    // Queues a cancel after the accepted answer, so the second panel is cancelled.
    harness.CancelFilePanel();
    FilePanelRequest open;
    open.mode = FilePanelMode::Open;
    open.allowMultiple = true;
    FilePanelResult result;
    EXPECT_TRUE(RunFilePanel(open, &result));
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.paths.size(), 2u);
    // `RunFilePanel` returns true because a panel ran; `accepted` tells whether the user chose.
    EXPECT_TRUE(RunFilePanel(open, &result));
    EXPECT_FALSE(result.accepted);

    harness.AnswerColor(RGBColor{0x8000, 0x4000, 0xFFFF});
    // An empty answer makes the next prompt act as if the user cancelled, so `GetColor` returns
    // false and leaves `color` as it was.
    harness.AnswerColor(std::nullopt);
    RGBColor color{1, 2, 3};
    EXPECT_TRUE(GetColor({0, 0}, "Choose a color", color, &color));
    EXPECT_EQ(color, (RGBColor{0x8000, 0x4000, 0xFFFF}));
    EXPECT_FALSE(GetColor({0, 0}, "Choose a color", color, &color));
    EXPECT_EQ(harness.ColorPrompts().size(), 2u);

    // A dialog with no answer queued is a test fault, reported as a failure.
    std::vector<std::string> failures;
    // Routes harness failures into `failures` instead of failing the test, so they can be counted.
    harness.OnFailure([&](const std::string& m) { failures.push_back(m); });
    EXPECT_EQ(RunStandardAlert(alert, &hit), paramErr);
    EXPECT_FALSE(RunFilePanel(open, &result));
    // One failure from the unanswered alert and one from the unanswered file panel.
    EXPECT_EQ(failures.size(), 2u);
}

} // namespace
} // namespace zr::tb
