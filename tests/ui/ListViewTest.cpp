/*
 * Tests a list view attached to a Data Browser control in a nib dialog. Rows and columns are
 * indexed from 0, and they map to browser item ids and property ids that start at 1. The tests
 * cover cell texts and parameters, which changes the browser is told of, selection, sorting, and
 * how the list lets go of its control. SetUp attaches the list and connects selected to Selected,
 * which records each notification. Shown reads back through the browser in display order, while
 * Column reads through the list in the caller's row order, so the two differ once sorting is on.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/Input.h"
#include "ui/ZR_ControlListView.h"
#include "ui/ZR_Dialog.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zr::ui_test {
namespace {

constexpr int kUser = 61;
using Rows = std::vector<std::vector<std::string>>;

// Its initialisation only answers true.
class ListDialog : public CZR_Dialog {
public:
    bool OnInitDialog() override { return true; }
};

class ListViewTest : public UiTest {
protected:
    ListViewTest() { nib.Open("list_tests"); }
    void SetUp() override {
        ASSERT_TRUE(dialog.CreateFromNib(&nib, "IDD_LIST_TEST", nullptr, kUser));
        dialog.Show(true);
        ASSERT_TRUE(dialog.AttachControl(Code("lvFl"), &list));
        list.selected.Connect(
            TZR_EventHandler<_ZR_LVITEM*>::FromMember(this, &ListViewTest::Selected));
    }
    // Row and column are folded into one number, so row 2, column 0 records 20; a null item
    // records -1.
    void Selected(_ZR_LVITEM* item) { fired.push_back(item ? item->row * 10 + item->column : -1); }

    void AddColumns(std::initializer_list<const char*> titles) {
        for (const char* title : titles) {
            _ZR_LVCOLUMN column;
            column.flags = kZR_LVCF_TEXT;
            column.title = title;
            // Each column is inserted at the current count, which appends it.
            list.InsertColumn(list.GetColumnCount(), &column);
        }
    }
    void AddRows(const Rows& rows) {
        for (const auto& cells : rows) {
            _ZR_LVITEM item;
            item.flags = kZR_LVIF_TEXT;
            // Row -1 appends; the row answered is then used to fill the remaining cells.
            item.row = -1;
            item.text = const_cast<char*>(cells[0].c_str());
            int row = list.InsertItem(&item);
            for (size_t c = 1; c < cells.size(); ++c)
                list.SetItemText(row, int(c), cells[c].c_str());
        }
    }
    // What the list shows, in display order, as the Data Browser asks for it.
    Rows Shown() {
        Rows shown;
        tb::ControlRef c = *list.GetControlRef();
        // The browser lists items in display order, and each cell is read by its column's property
        // id.
        std::vector<tb::DataBrowserItemID> items;
        tb::GetDataBrowserItems(c, 0, false, tb::kDataBrowserItemAnyState, &items);
        for (tb::DataBrowserItemID item : items) {
            std::vector<std::string> cells;
            for (const auto& column : tb::GetDataBrowserColumns(c)) {
                std::string text;
                tb::GetDataBrowserCellText(c, item, column.propertyID, &text);
                cells.push_back(text);
            }
            shown.push_back(cells);
        }
        return shown;
    }
    // Reads texts through the list in row order; the 64-byte buffer cuts longer texts.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            char text[64];
            list.GetItemText(row, column, text, sizeof text);
            texts.push_back(text);
        }
        return texts;
    }

    ListDialog dialog;
    CZR_ControlListView list;
    std::vector<int> fired; // row * 10 + column, -1 for null
};

TEST_F(ListViewTest, RowsInsertAtTheirPositionAndRenumber) {
    AddColumns({"Name"});
    struct Case {
        int row;
        const char* text;
        int position;
        std::vector<std::string> after;
    } cases[] = {
        {-1, "a", 0, {"a"}},
        {-1, "b", 1, {"a", "b"}},
        {-5, "c", 2, {"a", "b", "c"}},
        {0, "first", 0, {"first", "a", "b", "c"}},
        {2, "mid", 2, {"first", "a", "mid", "b", "c"}},
        {99, "last", 5, {"first", "a", "mid", "b", "c", "last"}},
    };
    // A negative row or one past the end appends. Any other row inserts before the row now there.
    // The answer is the position used: -5 gives 2 for the third row, and 99 gives 5.
    for (const Case& c : cases) {
        _ZR_LVITEM item;
        item.flags = kZR_LVIF_TEXT;
        item.row = c.row;
        item.text = const_cast<char*>(c.text);
        EXPECT_EQ(list.InsertItem(&item), c.position) << c.text;
        EXPECT_EQ(Column(0), c.after) << c.text;
    }
    EXPECT_EQ(list.GetItemCount(), 6);
    // A null item is refused with -1.
    EXPECT_EQ(list.InsertItem(nullptr), -1);
}

// The browser (and what shows it) hears of the rows a change touched only, and of a batch once,
// at its end.
TEST_F(ListViewTest, TheBrowserHearsOfTheRowsAChangeTouched) {
    AddColumns({"Name", "Kind"});
    AddRows({{"a"}, {"b"}, {"c"}, {"d"}});
    const tb::ControlRef c = *list.GetControlRef();
    tb::DataBrowserChanges changes;
    // Clears the changes queued during setup, so each case sees only its own.
    tb::TakeDataBrowserChanges(c, &changes);
    using Ids = std::vector<tb::DataBrowserItemID>;
    auto insertAt = [&](int row, const char* text) {
        _ZR_LVITEM item;
        item.flags = kZR_LVIF_TEXT;
        item.row = row;
        item.text = const_cast<char*>(text);
        list.InsertItem(&item);
    };
    // Item ids are rows plus 1. order reports that items were added or removed, and cells lists
    // the existing ids whose contents changed.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool order;
        Ids cells;
        Rows shown;
    } cases[] = {
        {"a cell",
         [&] { list.SetItemText(2, 1, "x"); },
         false,
         {3},
         {{"a", ""}, {"b", ""}, {"c", "x"}, {"d", ""}}},
        {"a row at the end",
         [&] { AddRows({{"e"}}); },
         true,
         {},
         {{"a", ""}, {"b", ""}, {"c", "x"}, {"d", ""}, {"e", ""}}},
        {"a row inside: the rows below move",
         [&] { insertAt(1, "new"); },
         true,
         {2, 3, 4, 5},
         {{"a", ""}, {"new", ""}, {"b", ""}, {"c", "x"}, {"d", ""}, {"e", ""}}},
        {"a row deleted",
         [&] { list.DeleteItem(3); },
         true,
         {4, 5},
         {{"a", ""}, {"new", ""}, {"b", ""}, {"d", ""}, {"e", ""}}},
        {"rows swapped",
         [&] { list.SwapItems(4, 0); },
         false,
         {1, 5},
         {{"e", ""}, {"new", ""}, {"b", ""}, {"d", ""}, {"a", ""}}},
        {"a batch refill",
         [&] {
             // Inside a batch the browser is told of nothing beyond the emptying. The refill is
             // reported once, when batch is destroyed at the end of this lambda, as an order
             // change with no cells.
             CZR_ListViewBatch batch(list);
             list.DeleteAllItems();
             AddRows({{"p", "1"}, {"q", "2"}, {"r", "3"}});
             EXPECT_EQ(list.GetItemCount(), 3);
             tb::TakeDataBrowserChanges(c, &changes);
             EXPECT_EQ(changes.cells, Ids{}); // nothing yet beyond the emptying
         },
         true,
         {},
         {{"p", "1"}, {"q", "2"}, {"r", "3"}}},
        {"a batch changing rows in place and adding one",
         [&] {
             // Rows 2 and 0 change in place, ids 3 and 1, and the added row makes an order change.
             // All of this is reported together when the batch ends.
             CZR_ListViewBatch batch(list);
             list.SetItemText(2, 0, "R");
             list.SetItemText(0, 1, "one");
             AddRows({{"s"}});
         },
         true,
         {1, 3},
         {{"p", "one"}, {"q", "2"}, {"R", "3"}, {"s", ""}}},
    };
    // Cases run in order, each on the rows the previous one left. Inserting at row 1 of five moves
    // rows 1 to 4 down, so ids 2 to 5 change and id 6 is new, reported only through order.
    // Deleting row 3 of six changes ids 4 and 5 and drops id 6.
    for (const Case& t : cases) {
        t.change();
        tb::TakeDataBrowserChanges(c, &changes);
        EXPECT_EQ(changes.order, t.order) << t.what;
        EXPECT_FALSE(changes.allCells) << t.what;
        EXPECT_EQ(changes.cells, t.cells) << t.what;
        EXPECT_EQ(Shown(), t.shown) << t.what;
    }

    // A selection inside a batch sees the rows added before it.
    {
        // The row added inside the batch can already be selected, so selecting row 4 works before
        // the batch ends, and it notifies as row 4, column 0.
        CZR_ListViewBatch batch(list);
        AddRows({{"t"}});
        EXPECT_TRUE(list.SelectItem(4, true));
        EXPECT_EQ(list.GetSelectedItem(), 4);
    }
    EXPECT_EQ(fired, std::vector<int>{40});
}

TEST_F(ListViewTest, CellsCarryTextsAndPointerSizedParameters) {
    AddColumns({"Name", "Type"});
    AddRows({{"movie.swf", "SWF"}, {"extra", ""}});
    int objects[2];
    // Parameters are pointer-sized and come back as the same address.
    ASSERT_TRUE(list.SetItemParam(0, 0, &objects[0]));
    ASSERT_TRUE(list.SetItemParam(1, 1, &objects[1]));
    void* out = nullptr;
    ASSERT_TRUE(list.GetItemParam(0, 0, &out));
    EXPECT_EQ(out, &objects[0]);
    ASSERT_TRUE(list.GetItemParam(1, 1, &out));
    EXPECT_EQ(out, &objects[1]);

    _ZR_LVITEM item; // both text and parameter in one read
    char text[32];
    // With both flags, one GetItem fills text and param together; param holds the address as
    // intptr_t.
    item.flags = kZR_LVIF_TEXT | kZR_LVIF_PARAM;
    item.row = 0;
    item.text = text;
    item.textSize = sizeof text;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_STREQ(text, "movie.swf");
    EXPECT_EQ(item.param, reinterpret_cast<intptr_t>(&objects[0]));

    EXPECT_TRUE(list.SetItemText(1, 1, nullptr)); // empties the cell
    EXPECT_EQ(Shown(), (Rows{{"movie.swf", "SWF"}, {"extra", ""}}));

    struct Bad {
        int row;
        int column;
    } bad[] = {{-1, 0}, {2, 0}, {0, 2}, {0, -1}};
    // Rows and columns out of range, whether negative or at the count, fail for setting and
    // getting alike.
    for (const Bad& b : bad) {
        EXPECT_FALSE(list.SetItemText(b.row, b.column, "x"));
        EXPECT_FALSE(list.GetItemText(b.row, b.column, text, sizeof text));
        EXPECT_FALSE(list.GetItemParam(b.row, b.column, &out));
    }
    // A null out pointer fails.
    EXPECT_FALSE(list.GetItemParam(0, 0, nullptr));
}

TEST_F(ListViewTest, TextReadsStayInsideTheCallersBuffer) {
    AddColumns({"Name"});
    AddRows({{"a rather long family name"}});
    struct Case {
        int size;
        bool ok;
        std::string text;
    } cases[] = {
        {64, true, "a rather long family name"},
        {26, true, "a rather long family name"},
        {8, true, "a rathe"},
        {1, true, ""},
        {0, false, ""}, // no size given: nothing is copied
        {-4, false, ""},
    };
    // The buffer is filled with '#', so any byte written past size shows. 26 fits the 25
    // characters and the terminator exactly, 8 keeps 7 characters, 1 keeps only the terminator,
    // and a size of 0 or below fails without writing.
    for (const Case& c : cases) {
        char buffer[80];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        buffer[79] = 0;
        bool ok = list.GetItemText(0, 0, buffer, c.size);
        EXPECT_EQ(ok, c.ok) << c.size;
        if (c.ok) {
            EXPECT_EQ(std::string(buffer), c.text) << c.size;
        } else {
            EXPECT_EQ(buffer[0], '#') << c.size;
        }
        EXPECT_EQ(buffer[std::max(c.size, 0)], '#') << c.size; // nothing past the buffer
    }
}

TEST_F(ListViewTest, ColumnsKeepTheirCellsThroughInsertAndDelete) {
    EXPECT_EQ(list.GetColumnCount(), 0);
    // With no columns, a row still holds a cell 0.
    AddRows({{"lonely"}});
    char text[16];
    EXPECT_TRUE(list.GetItemText(0, 0, text, sizeof text)); // one cell without columns
    list.DeleteAllItems();

    AddColumns({"A", "B", "C"});
    AddRows({{"a0", "b0", "c0"}, {"a1", "b1", "c1"}});
    // Deleting column 0 shifts the others left, and their property ids are renumbered from 1, so B
    // becomes 1 and C becomes 2.
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(Shown(), (Rows{{"b0", "c0"}, {"b1", "c1"}}));
    auto columns = tb::GetDataBrowserColumns(*list.GetControlRef());
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].title, "B");
    EXPECT_EQ(columns[0].propertyID, 1u);
    EXPECT_EQ(columns[1].propertyID, 2u);

    _ZR_LVCOLUMN front;
    front.flags = kZR_LVCF_TEXT;
    front.format = kZR_LVCFMT_RIGHT;
    front.title = "Front";
    // A column inserted at 0 starts with empty cells in every row; the right format gives it a
    // nonzero justification.
    EXPECT_EQ(list.InsertColumn(0, &front), 0);
    EXPECT_EQ(Shown(), (Rows{{"", "b0", "c0"}, {"", "b1", "c1"}}));
    columns = tb::GetDataBrowserColumns(*list.GetControlRef());
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].title, "Front");
    EXPECT_NE(columns[0].justification, 0);

    // Indexes past the last column or below zero fail and leave three columns.
    EXPECT_FALSE(list.DeleteColumn(3));
    EXPECT_FALSE(list.DeleteColumn(-1));
    EXPECT_EQ(list.InsertColumn(-1, &front), -1);
    EXPECT_EQ(list.GetColumnCount(), 3);
}

TEST_F(ListViewTest, ColumnDescriptionsGiveWidthAndTitle) {
    struct Case {
        uint32_t flags;
        int width;
        const char* title;
        int shownWidth;
        std::string shownTitle;
    } cases[] = {
        {kZR_LVCF_TEXT, 410, "Name", 100, "Name"},
        {kZR_LVCF_TEXT | kZR_LVCF_WIDTH, 410, "Name", 410, "Name"},
        {kZR_LVCF_WIDTH, 0x10000 + 160, "Type", 160, ""}, // low 16 bits; no title flag
        {kZR_LVCF_TEXT, 0, "100% %s %n", 100, "100% %s %n"},
        {kZR_LVCF_TEXT, 0, nullptr, 100, ""}, // no title and no text for the number
        {kZR_LVCF_TEXT, 0, nullptr, 100, std::string(255, 't')}, // title set below
    };
    // A 300-character title is shown cut to 255 characters.
    std::string longTitle(300, 't');
    cases[5].title = longTitle.c_str();
    // Without kZR_LVCF_WIDTH the maximum width is 100. With it only the low 16 bits count, so
    // 0x10000 + 160 shows 160. Without kZR_LVCF_TEXT the title is empty. Titles are shown
    // literally, format signs included, and a null title with string id 4242, which yields no
    // text, shows empty.
    for (const Case& c : cases) {
        _ZR_LVCOLUMN column;
        column.flags = c.flags;
        column.width = c.width;
        column.title = c.title;
        column.titleStringId = 4242;
        int index = list.AddColumn(&column, true);
        ASSERT_GE(index, 0);
        auto shown = tb::GetDataBrowserColumns(*list.GetControlRef());
        EXPECT_EQ(shown.back().maximumWidth, c.shownWidth);
        EXPECT_EQ(shown.back().title, c.shownTitle);
    }
    // A null column is refused with -1.
    EXPECT_EQ(list.AddColumn(nullptr, true), -1);
}

TEST_F(ListViewTest, SelectingRowsFiresOnceForTheRowAndColumnZero) {
    AddColumns({"Name"});
    AddRows({{"a"}, {"b"}, {"c"}});
    EXPECT_EQ(list.GetSelectedItem(), -1);
    // Selecting notifies once, with the row and column 0, and selecting another row replaces the
    // selection. Deselecting notifies nothing, and a missing row clears the selection while still
    // answering true.
    EXPECT_TRUE(list.SelectItem(2, true));
    EXPECT_EQ(fired, (std::vector<int>{20}));
    EXPECT_EQ(list.GetSelectedItem(), 2);
    EXPECT_TRUE(list.SelectItem(1, true));
    EXPECT_EQ(list.GetSelectedItems(nullptr), 1); // only the new row
    EXPECT_TRUE(list.SelectItem(1, false));
    EXPECT_EQ(list.GetSelectedItem(), -1);
    EXPECT_TRUE(list.SelectItem(7, true)); // no such row: nothing selected
    EXPECT_EQ(list.GetSelectedItem(), -1);
    EXPECT_EQ(fired, (std::vector<int>{20, 10}));

    fired.clear();
    // ClickRow takes the browser item id, so 1 is row 0.
    harness.ClickRow({Code("lvFl"), kUser}, 1).QuitApplication();
    harness.Run();
    EXPECT_EQ(fired, (std::vector<int>{0}));
    EXPECT_EQ(list.GetSelectedItem(), 0);
}

TEST_F(ListViewTest, SeveralRowsAreReportedInOrder) {
    AddColumns({"Name"});
    AddRows({{"a"}, {"b"}, {"c"}, {"d"}});
    tb::ControlRef c = *list.GetControlRef();
    // Browser ids 4 and 2 are rows 3 and 1. The list reports them in ascending order, and only
    // counts them when given null.
    tb::SetDataBrowserSelectedItems(c, {4, 2}, tb::kDataBrowserItemsAssign);
    ASSERT_EQ(list.GetSelectedItems(nullptr), 2);
    int rows[2] = {};
    EXPECT_EQ(list.GetSelectedItems(rows), 2);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1], 3);
    EXPECT_TRUE(list.DeselectAll());
    EXPECT_EQ(list.GetSelectedItems(nullptr), 0);

    // With single selection the browser keeps one of the two ids assigned; turning it off allows
    // both again.
    EXPECT_TRUE(list.SetSingleSelection(true));
    tb::SetDataBrowserSelectedItems(c, {1, 3}, tb::kDataBrowserItemsAssign);
    EXPECT_EQ(list.GetSelectedItems(nullptr), 1);
    EXPECT_TRUE(list.SetSingleSelection(false));
    tb::SetDataBrowserSelectedItems(c, {1, 3}, tb::kDataBrowserItemsAssign);
    EXPECT_EQ(list.GetSelectedItems(nullptr), 2);
}

TEST_F(ListViewTest, SelectionStaysOnItsPositionWhenRowsMove) {
    AddColumns({"Name"});
    AddRows({{"a"}, {"b"}, {"c"}});
    list.SelectItem(1, true);
    _ZR_LVITEM item;
    item.flags = kZR_LVIF_TEXT;
    item.row = 0;
    item.text = const_cast<char*>("new");
    list.InsertItem(&item);
    EXPECT_EQ(list.GetSelectedItem(), 1);
    char text[8];
    list.GetItemText(list.GetSelectedItem(), 0, text, sizeof text);
    EXPECT_STREQ(text, "a");

    EXPECT_TRUE(list.SwapItems(0, 3));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"c", "a", "b", "new"}));
    EXPECT_FALSE(list.SwapItems(0, 5));
    EXPECT_FALSE(list.SwapItems(-1, 0));

    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "new"}));
    EXPECT_FALSE(list.DeleteItem(3));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSelectedItem(), -1);
    EXPECT_TRUE(list.DeleteAllItems());
}

TEST_F(ListViewTest, SortingOrdersBytewiseWithEmptyCellsFirst) {
    AddColumns({"Name", "Type"});
    AddRows({{"b", "2"}, {"a", "1"}, {"B", ""}, {"", "3"}, {"ab", "0"}});
    // SetSortColumn numbers columns from 1. Comparison is bytewise, so "" sorts before "B", "B"
    // before "a", and "a" before "ab".
    ASSERT_TRUE(list.SetSortColumn(1));
    EXPECT_EQ(Shown(), (Rows{{"", "3"}, {"B", ""}, {"a", "1"}, {"ab", "0"}, {"b", "2"}}));
    ASSERT_TRUE(list.SetSortColumn(2));
    EXPECT_EQ(Shown(), (Rows{{"B", ""}, {"ab", "0"}, {"a", "1"}, {"b", "2"}, {"", "3"}}));
    // Positions stay the caller's order: sorting changes only what is shown.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a", "B", "", "ab"}));
    // The first selected row is the first one shown.
    tb::SetDataBrowserSelectedItems(*list.GetControlRef(), {1, 3}, tb::kDataBrowserItemsAssign);
    // Ids 1 and 3 are rows 0, "b", and 2, "B". "B" is shown first under the Type sort, so the
    // answer is 2.
    EXPECT_EQ(list.GetSelectedItem(), 2);
}

TEST_F(ListViewTest, UserSelectionsAndHeaderClicksArriveAsInput) {
    AddColumns({"Name"});
    AddRows({{"b"}, {"c"}, {"a"}});
    tb::ControlRef c = *list.GetControlRef();
    // Each selected row notifies separately, with column 0: rows 0 and 2 give 0 and 20.
    tb::input::SelectDataBrowserItems(c, {1, 3});
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(fired, (std::vector<int>{0, 20}));
    int rows[2] = {};
    EXPECT_EQ(list.GetSelectedItems(rows), 2);

    // The first click on a header sorts by that column in ascending order.
    tb::input::ClickDataBrowserHeader(c, 1);
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(Shown(), (Rows{{"a"}, {"b"}, {"c"}}));
    tb::input::ClickDataBrowserHeader(c, 1); // the same column again: the order turns
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(Shown(), (Rows{{"c"}, {"b"}, {"a"}}));
    EXPECT_EQ(list.GetSelectedItem(), 0); // "b", the first selected row shown
}

// Answers "before" both ways round, and differently each time it is asked.
bool g_flip = false;
bool Inconsistent(tb::ControlRef, tb::DataBrowserItemID, tb::DataBrowserItemID,
                  tb::DataBrowserPropertyID) {
    g_flip = !g_flip;
    return g_flip;
}

TEST_F(ListViewTest, AnInconsistentSortOrderNeitherCrashesNorHangs) {
    AddColumns({"Name"});
    Rows rows;
    // 200 rows over only seven distinct texts give many equal keys for the comparator to disagree
    // on.
    for (int i = 0; i < 200; ++i)
        rows.push_back({std::to_string(i % 7)});
    AddRows(rows);
    tb::ControlRef c = *list.GetControlRef();
    tb::DataBrowserCallbacks callbacks;
    tb::GetDataBrowserCallbacks(c, &callbacks);
    // The comparator is replaced through the browser's own callbacks, which keeps the other
    // callbacks the list installed.
    callbacks.itemCompareCallback = Inconsistent;
    tb::SetDataBrowserCallbacks(c, callbacks);
    list.SetSortColumn(1);
    list.SelectItem(5, true);
    EXPECT_EQ(list.GetSelectedItem(), 5);
    std::vector<tb::DataBrowserItemID> shown;
    tb::GetDataBrowserItems(c, 0, false, tb::kDataBrowserItemAnyState, &shown);
    // Once sorted back, the shown ids must be exactly 1 to 200.
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(shown.size(), 200u);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], i + 1); // every row shown exactly once
}

TEST_F(ListViewTest, ListMadeInCodeAndDestroyedListsStopCallingBack) {
    tb::Rect bounds = tb::MakeRect(10, 10, 200, 100);
    tb::ControlRef made;
    {
        CZR_ControlListView own;
        // A list made in code owns its control and stores its own address as the control
        // reference.
        ASSERT_TRUE(own.Create(&dialog, Code("lvNw"), &bounds));
        made = *own.GetControlRef();
        _ZR_LVCOLUMN column;
        // A column with default fields is accepted as the first column, index 0.
        EXPECT_EQ(own.AddColumn(&column, true), 0);
        EXPECT_EQ(tb::GetControlReference(made), reinterpret_cast<intptr_t>(&own));
    }
    EXPECT_FALSE(tb::IsValidControlHandle(made)); // an own control goes with its object

    tb::ControlRef nibList = *list.GetControlRef();
    AddColumns({"Name"});
    AddRows({{"a"}, {"b"}});
    // Destroy leaves the nib control in place but removes the list's callbacks from it.
    list.Destroy();
    // The nib control outlives the object: selecting or drawing it calls nothing of it.
    tb::SetDataBrowserSelectedItems(nibList, {1}, tb::kDataBrowserItemsAssign);
    std::string text;
    // Without the list's callbacks the browser has no cell text to give, and selecting notifies
    // nothing.
    EXPECT_NE(tb::GetDataBrowserCellText(nibList, 1, 1, &text), tb::noErr);
    EXPECT_TRUE(fired.empty());
}

} // namespace
} // namespace zr::ui_test
