// The drop list, tab and list view peers: what a person does to them with the mouse and the keys
// reaches the model as the control's own input, once.
#include "platform/toolbox/Menus.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/qt/QtTestWaits.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <string>
#include <vector>

namespace zr::qt {
namespace {

using Ids = std::vector<tb::DataBrowserItemID>;

// Each test gets its own document window and a count of the control-hit events the model sends, so
// a test can check that one gesture on a peer reached the model exactly once.
class ListPeersTest : public QtTestFixture {
protected:
    void SetUp() override {
        RowSuffix().clear();
        QtTestFixture::SetUp();
        // An ASSERT inside the base SetUp only leaves that function; checking here keeps this
        // SetUp from recording events and opening a window on a failed fixture.
        ASSERT_FALSE(HasFatalFailure());
        static constexpr tb::EventTypeSpec kHit[] = {
            {tb::kEventClassControl, tb::kEventControlHit}};
        RecordEvents(kHit);
        w = NewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(30, 50, 420, 320));
        // The wait for the window to be active comes before any test input, so synthetic clicks
        // and keys land in a focused window.
        Pump();
        ASSERT_TRUE(WaitForActiveWindow(WindowPeer(w)));
    }
    // Returning eventNotHandledErr lets the event go on to its usual handling, so counting it
    // doesn't change what the control does.
    tb::OSStatus Record(tb::EventRef) override {
        ++hits;
        return tb::eventNotHandledErr;
    }
    template <class T> T* Peer(tb::ControlRef c) { return dynamic_cast<T*>(ControlPeer(c)); }

    // The numbered list holds items 1 to 4, with row 0 showing "row 1"; the flags are set before
    // Pump so the peer has them before the first click.
    tb::ControlRef NewList(tb::DataBrowserSelectionFlags flags) {
        tb::ControlRef list = NewNumberedList(w, 200);
        tb::SetDataBrowserSelectionFlags(list, flags);
        Pump();
        return list;
    }
    // Item views take mouse input on their viewport, so the click goes there, at the centre of the
    // row's rectangle; the Pump lets the selection and the hit reach the model before the caller
    // reads them.
    void ClickRow(QTreeView* tree, int row, Qt::KeyboardModifiers modifiers = {}) {
        QRect rect = tree->visualRect(Row(tree, row));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, rect.center());
        Pump();
    }
    // Reads the selection back from the model, not from the Qt view, so each expectation checks
    // what the gesture did to the model.
    static Ids Selected(tb::ControlRef list) {
        Ids ids;
        tb::GetDataBrowserItems(list, 0, false, tb::kDataBrowserItemIsSelected, &ids);
        return ids;
    }
    static Ids Shown(QTreeView* tree) { return ShownRows(tree); }

    tb::WindowRef w;
    int hits = 0;
};

// The menu's items are numbered 1 to 5, with 2 a separator and 4 disabled; the combo holds all
// five, so its index is the item number minus one, and arrow keys must step over items 2 and 4.
TEST_F(ListPeersTest, DropListChoicesByMouseAndKeysSkipSeparatorsAndDisabledItems) {
    tb::ControlRef popup;
    tb::CreatePopupButtonControl(w, tb::MakeRect(10, 10, 160, 20), "", -1, false, 0, &popup);
    tb::MenuRef menu = tb::NewMenu(300, "");
    tb::AppendMenuItemText(menu, "One", 0, 0, nullptr);
    tb::AppendMenuItemText(menu, "", tb::kMenuItemAttrSeparator, 0, nullptr);
    tb::AppendMenuItemText(menu, "Two", 0, 0, nullptr);
    tb::AppendMenuItemText(menu, "Off", tb::kMenuItemAttrDisabled, 0, nullptr);
    tb::AppendMenuItemText(menu, "Three", 0, 0, nullptr);
    tb::SetControlData(popup, 0, tb::kControlPopupButtonMenuRefTag, menu);
    tb::SetControl32BitMinimum(popup, 1);
    tb::SetControl32BitMaximum(popup, 5);
    tb::SetControl32BitValue(popup, 1);
    Pump();
    auto* combo = Peer<QComboBox>(popup);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentText(), "One");

    struct Step {
        Qt::Key key;
        int value; // the model's value afterwards: a menu item number
        std::string shown;
    } steps[] = {
        {Qt::Key_Down, 3, "Two"},   // over the separator
        {Qt::Key_Down, 5, "Three"}, // over the disabled item
        {Qt::Key_Up, 3, "Two"},
        {Qt::Key_Up, 1, "One"},
    };
    // Raised by one per key, so each key must cause exactly one hit: a change reported twice, or
    // not at all, fails the step.
    int expectedHits = 0;
    for (const Step& s : steps) {
        QTest::keyClick(combo, s.key);
        Pump();
        EXPECT_EQ(tb::GetControl32BitValue(popup), s.value);
        EXPECT_EQ(combo->currentText().toStdString(), s.shown);
        EXPECT_EQ(hits, ++expectedHits);
    }
    // Emitting activated stands for picking an entry in the open popup without opening it;
    // findText gives index 4, which the model must see as item 5.
    emit combo->activated(combo->findText("Three"));
    Pump();
    EXPECT_EQ(tb::GetControl32BitValue(popup), 5);
    EXPECT_EQ(hits, ++expectedHits);
}

// Tab indices count from 0 and the model value from 1: the third tab is index 2 and value 3. A
// click on the tab already current still reaches the model as a hit, though the value stays.
TEST_F(ListPeersTest, TabsChosenByClickOrArrowKeysTellTheModelOnce) {
    tb::ControlRef tabs;
    tb::CreateTabsControl(w, tb::MakeRect(10, 10, 300, 150), {"One", "Two", "Three"}, &tabs);
    tb::SetControl32BitMaximum(tabs, 3);
    tb::SetControl32BitMinimum(tabs, 1);
    tb::SetControl32BitValue(tabs, 1);
    Pump();
    QTabBar* bar = ControlPeer(tabs)->findChild<QTabBar*>();
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    Pump();
    EXPECT_EQ(tb::GetControl32BitValue(tabs), 3);
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_EQ(hits, 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center()); // the current tab
    Pump();
    EXPECT_EQ(hits, 2);
    // Arrow keys only reach a focused bar, and focus arrives through the event loop, hence the
    // wait; Left from index 2 gives index 1 and value 2.
    bar->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return bar->hasFocus(); }));
    QTest::keyClick(bar, Qt::Key_Left);
    Pump();
    EXPECT_EQ(tb::GetControl32BitValue(tabs), 2);
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(hits, 3);
}

// Rows 0 to 3 show items 1 to 4. Trace: a click on row 1 gives {2}; Ctrl on row 3 adds 4; Shift on
// row 0 extends from row 3 over all four; a plain click on row 0 leaves {1}. Five clicks, five
// hits.
TEST_F(ListPeersTest, ListRowsAreSelectedByClicksExtendingClicksAndArrowKeys) {
    tb::ControlRef list = NewList(0);
    auto* tree = Peer<QTreeView>(list);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->model()->rowCount(), 4);
    EXPECT_EQ(RowText(tree, 0), "row 1");

    ClickRow(tree, 1);
    EXPECT_EQ(Selected(list), (Ids{2}));
    EXPECT_EQ(hits, 1);
    ClickRow(tree, 3, Qt::ControlModifier);
    EXPECT_EQ(Selected(list), (Ids{2, 4}));
    EXPECT_EQ(hits, 2);
    ClickRow(tree, 0, Qt::ShiftModifier); // from the last clicked row
    EXPECT_EQ(Selected(list), (Ids{1, 2, 3, 4}));
    ClickRow(tree, 0);
    EXPECT_EQ(Selected(list), (Ids{1}));
    ClickRow(tree, 0); // the row that is the selection: still a click
    EXPECT_EQ(Selected(list), (Ids{1}));
    EXPECT_EQ(hits, 5);

    // Down moves from row 0 to row 1, then row 2, replacing the selection each time: {2}, then
    // {3}. The two keys bring the hits from 5 to 7, and the view's own selection must agree on row
    // 2.
    tree->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return tree->hasFocus(); }));
    QTest::keyClick(tree, Qt::Key_Down);
    Pump();
    EXPECT_EQ(Selected(list), (Ids{2}));
    QTest::keyClick(tree, Qt::Key_Down);
    Pump();
    EXPECT_EQ(Selected(list), (Ids{3}));
    EXPECT_EQ(hits, 7);
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(2, QModelIndex()));
}

// With kDataBrowserSelectOnlyOne, a Ctrl-click replaces the selection instead of adding to it: row
// 2 leaves only item 3, in the model and in the view.
TEST_F(ListPeersTest, SingleSelectionListsKeepOneRow) {
    tb::ControlRef list = NewList(tb::kDataBrowserSelectOnlyOne);
    auto* tree = Peer<QTreeView>(list);
    ASSERT_TRUE(tree);
    ClickRow(tree, 0);
    ClickRow(tree, 2, Qt::ControlModifier);
    EXPECT_EQ(Selected(list), (Ids{3}));
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
}

// The click lands 10 pixels into the first section, at half the header's height. The first click
// sorts by property 1 ascending and the second turns it descending; neither counts as a hit.
TEST_F(ListPeersTest, HeaderClicksSortTheModelAndTurnTheOrder) {
    tb::ControlRef list = NewList(0);
    auto* tree = Peer<QTreeView>(list);
    ASSERT_TRUE(tree);
    QHeaderView* header = tree->header();
    int x = header->sectionViewportPosition(0) + 10;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    Pump();
    tb::DataBrowserPropertyID property = 0;
    tb::GetDataBrowserSortProperty(list, &property);
    EXPECT_EQ(property, 1u);
    EXPECT_EQ(Shown(tree), (Ids{1, 2, 3, 4}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    Pump();
    EXPECT_EQ(Shown(tree), (Ids{4, 3, 2, 1}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(hits, 0); // sorting is no click on the list
}

// Items 1 and 3 are selected before sorting; in the descending order 4, 3, 2, 1 they sit at shown
// rows 1 and 3, so the view must mark those rows and only those.
TEST_F(ListPeersTest, ClickedRowsStaySelectedThroughAHeaderSort) {
    tb::ControlRef list = NewList(0);
    auto* tree = Peer<QTreeView>(list);
    ASSERT_TRUE(tree);
    ClickRow(tree, 0);
    ClickRow(tree, 2, Qt::ControlModifier);
    ASSERT_EQ(Selected(list), (Ids{1, 3}));
    QHeaderView* header = tree->header();
    const QPoint section(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
    Pump();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section);
    Pump();
    ASSERT_EQ(Shown(tree), (Ids{4, 3, 2, 1}));
    // A row counts as selected only when both its first cell and the whole row are, so a
    // half-selected row reads as false.
    const auto rowsShownSelected = [tree] {
        std::vector<bool> rows;
        for (int i = 0; i < tree->model()->rowCount(); ++i)
            rows.push_back(tree->selectionModel()->isSelected(Row(tree, i)) &&
                           tree->selectionModel()->isRowSelected(i, QModelIndex()));
        return rows;
    };
    EXPECT_EQ(rowsShownSelected(), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 2);
    // A plain click after the sort selects only the row under it.
    ClickRow(tree, 0);
    EXPECT_EQ(Selected(list), (Ids{4}));
    EXPECT_EQ(rowsShownSelected(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
}

// Columns that fit the view show no horizontal scroll bar, whatever rows and vertical bar the list
// has; columns wider than the view do.
TEST_F(ListPeersTest, HorizontalScrollBarOnlyWhenTheColumnsDoNotFit) {
    // The first width belongs to the list's own column, and each further one is appended with that
    // maximum width. Rows gives the highest item ID, so 4 is the list as made and 60 adds items 5
    // to 60; only the 60-row cases should show a vertical bar.
    struct Case {
        const char* name;
        std::vector<tb::UInt16> widths;
        tb::DataBrowserItemID rows;
        bool scrolls;
    } cases[] = {
        {"one column as wide as the list", {390}, 4, false},
        {"two columns as wide as the list", {240, 150}, 4, false},
        {"two columns beside a vertical bar", {240, 150}, 60, false},
        {"a last column wider than the list", {120, 900}, 60, false},
        {"a first column wider than the list", {500, 100}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb::ControlRef list = NewNumberedList(w, c.widths.front());
        for (size_t i = 1; i < c.widths.size(); ++i) {
            tb::DataBrowserListViewColumnDesc column;
            column.propertyID = tb::DataBrowserPropertyID(i + 1);
            column.title = "Column " + std::to_string(i + 1);
            column.maximumWidth = c.widths[i];
            tb::AddDataBrowserListViewColumn(list, column, tb::kDataBrowserListViewAppendColumn);
        }
        Ids more;
        // IDs 1 to 4 exist already; with rows at 4 the loop adds nothing and an empty vector is
        // passed.
        for (tb::DataBrowserItemID id = 5; id <= c.rows; ++id)
            more.push_back(id);
        tb::AddDataBrowserItems(list, 0, more, 0);
        Pump();
        auto* tree = Peer<QTreeView>(list);
        ASSERT_TRUE(tree);
        // Scroll bars are judged only once the view is shown and a further Pump has run, since
        // their visibility follows the view's layout.
        ASSERT_TRUE(WaitUntil([&] { return tree->isVisible(); }));
        Pump();
        EXPECT_EQ(tree->verticalScrollBar()->isVisible(), c.rows > 10);
        EXPECT_EQ(tree->horizontalScrollBar()->isVisible(), c.scrolls)
            << "columns " << tree->header()->length() << " in " << tree->viewport()->width();
        tb::DisposeControl(list);
        Pump();
    }
}

} // namespace
} // namespace zr::qt
