// The list view peer mirrors what the model reports as changed: its rows follow their items in
// the model's order (appends insert rows, nothing resets), with the model's selection and cell
// texts. Qt's model checker watches every change the peer's rows report.
#include "tests/qt/QtTestFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zr::qt {
namespace {

using Ids = std::vector<tb::DataBrowserItemID>;

class ListMirrorTest : public QtTestFixture {
protected:
    void SetUp() override {
        // The row suffix is cleared before the base SetUp builds anything, so a suffix left by
        // another test does not appear in this list's texts.
        RowSuffix().clear();
        QtTestFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The numbered list starts with items 1 to 4, shown as "row 1" to "row 4".
        w = NewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(30, 50, 420, 320));
        list = NewNumberedList(w);
        // The peer exists only after the pump, so it is looked up afterwards.
        Pump();
        view = dynamic_cast<QTreeView*>(ControlPeer(list));
        ASSERT_TRUE(view);
        // In Fatal mode, any inconsistency the checker finds in the peer's model stops the test at
        // once.
        checker = std::make_unique<QAbstractItemModelTester>(
            view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        // The checker is dropped while the model it watches still exists, before the base TearDown
        // removes the window.
        checker.reset();
        QtTestFixture::TearDown();
    }
    Ids Shown() const { return ShownRows(view); }
    // Sorted, so that comparisons do not depend on the order of the selected rows.
    Ids ShownSelected() const {
        Ids ids;
        for (const QModelIndex& row : view->selectionModel()->selectedRows())
            ids.push_back(row.data(Qt::UserRole).toUInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The model's own order of every item at the top level (container 0), in any state.
    Ids ModelOrder() const {
        Ids ids;
        tb::GetDataBrowserItems(list, 0, false, tb::kDataBrowserItemAnyState, &ids);
        return ids;
    }
    Ids ModelSelected() const {
        Ids ids;
        tb::GetDataBrowserItems(list, 0, false, tb::kDataBrowserItemIsSelected, &ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void AddRows(tb::DataBrowserItemID first, tb::DataBrowserItemID last) {
        AddRows(list, first, last);
    }
    // Static, so the case lambdas, which only get a ControlRef, can call it. It adds first to last
    // inclusive in one call; if first > last it adds an empty list.
    static void AddRows(tb::ControlRef l, tb::DataBrowserItemID first, tb::DataBrowserItemID last) {
        Ids more;
        for (tb::DataBrowserItemID id = first; id <= last; ++id)
            more.push_back(id);
        tb::AddDataBrowserItems(l, 0, more, 0);
    }

    tb::WindowRef w;
    tb::ControlRef list;
    QTreeView* view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> checker;
};

TEST_F(ListMirrorTest, RowsFollowTheirItemsThroughAddsRemovalsAndSorting) {
    // The spies record every reset and insert from here on.
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(view->model(), &QAbstractItemModel::rowsInserted);
    // Persistent indexes follow their items through inserts, removals and moves, so they show
    // whether rows were moved or rebuilt.
    const QPersistentModelIndex first(Row(view, 0));
    const QPersistentModelIndex third(Row(view, 2));
    Ids expected = {1, 2, 3, 4};
    // One at a time, as a list fills up.
    for (tb::DataBrowserItemID id = 5; id <= 300; ++id) {
        tb::AddDataBrowserItems(list, 0, {id}, 0);
        expected.push_back(id);
    }
    Pump();
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(first.row(), 0);
    EXPECT_EQ(RowText(view, 299), "row 300");
    EXPECT_FALSE(inserts.isEmpty());

    // Items 3 and 300 are selected, then 300 is removed along with 2, so only 3 is left selected.
    tb::SetDataBrowserSelectedItems(list, {3, 300}, tb::kDataBrowserItemsAssign);
    tb::RemoveDataBrowserItems(list, 0, {2, 300}, 0);
    tb::SetDataBrowserSortProperty(list, 1);
    tb::SetDataBrowserSortOrder(list, tb::kDataBrowserOrderDecreasing);
    Pump();
    expected.clear();
    // With 2 and 300 gone and a decreasing sort, the order is 299 down to 3, then 1: 298 rows.
    for (tb::DataBrowserItemID id = 299; id >= 3; --id)
        expected.push_back(id);
    expected.push_back(1);
    EXPECT_EQ(Shown(), expected);
    // Rows 0 to 296 hold 299 down to 3, so item 3 sits at row 296 and item 1 at row 297.
    EXPECT_EQ(third.row(), 296);
    EXPECT_EQ(first.row(), 297);
    EXPECT_EQ(view->selectionModel()->selectedRows(), QModelIndexList{third});

    // An empty ID list removes every item.
    tb::RemoveDataBrowserItems(list, 0, {}, 0);
    Pump();
    EXPECT_EQ(view->model()->rowCount(), 0);
    // Item 1 is gone, so its persistent index has become invalid.
    EXPECT_FALSE(first.isValid());
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    // Even removing every row is reported as a removal, never as a reset.
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ListMirrorTest, CellsShowTheirNewTextsOnceTheModelReportsThem) {
    // The data callback appends the suffix, but a row shows it only after an update names that
    // row.
    RowSuffix() = " changed";
    tb::UpdateDataBrowserItems(list, 0, {2}, 0, tb::kDataBrowserItemNoProperty);
    Pump();
    EXPECT_EQ(RowText(view, 1), "row 2 changed");
    // An empty ID list reports every item as updated.
    tb::UpdateDataBrowserItems(list, 0, {}, 0, tb::kDataBrowserItemNoProperty);
    Pump();
    for (int i = 0; i < view->model()->rowCount(); ++i)
        EXPECT_EQ(RowText(view, i).toStdString(), "row " + std::to_string(i + 1) + " changed");

    // A new column fills every row.
    tb::DataBrowserListViewColumnDesc column;
    column.propertyID = 2;
    column.title = "More";
    tb::AddDataBrowserListViewColumn(list, column, tb::kDataBrowserListViewAppendColumn);
    Pump();
    ASSERT_EQ(view->model()->columnCount(), 2);
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal), "More");
    // The new column's cells take their text from the same data callback, suffix included.
    EXPECT_EQ(RowText(view, 3, 1), "row 4 changed");
}

// The view is told of exactly the rows whose cells changed, shown or not, and paints the new
// text once scrolled to.
TEST_F(ListMirrorTest, CellsOfRowsNotShownAreToldAndPaintedWhenScrolledTo) {
    // 500 rows, so row 449 starts out of view.
    AddRows(5, 500);
    Pump();
    QSignalSpy changed(view->model(), &QAbstractItemModel::dataChanged);
    RowSuffix() = " changed";
    // The items are reported as 450, 3, 4. The view hears them in row order as runs: items 3 and 4
    // are rows 2 to 3 in one signal, and item 450 is row 449 alone.
    tb::UpdateDataBrowserItems(list, 0, {450, 3, 4}, 0, tb::kDataBrowserItemNoProperty);
    Pump();
    std::vector<std::pair<int, int>> told;
    for (const QList<QVariant>& signal : changed)
        told.emplace_back(signal[0].toModelIndex().row(), signal[1].toModelIndex().row());
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{2, 3}, {449, 449}}));
    view->scrollTo(Row(view, 449));
    Pump();
    // Taking the index under the row's painted center checks that the view actually draws row 449
    // there.
    const QModelIndex shown = view->indexAt(view->visualRect(Row(view, 449)).center());
    EXPECT_EQ(shown.row(), 449);
    EXPECT_EQ(shown.data().toString(), "row 450 changed");
}

TEST_F(ListMirrorTest, TheCurrentRowStaysThroughAReorder) {
    // NoUpdate makes row 1 (item 2) current without selecting it.
    view->selectionModel()->setCurrentIndex(Row(view, 1), QItemSelectionModel::NoUpdate);
    tb::SetDataBrowserSortProperty(list, 1);
    tb::SetDataBrowserSortOrder(list, tb::kDataBrowserOrderDecreasing);
    Pump();
    EXPECT_EQ(Shown(), (Ids{4, 3, 2, 1}));
    ASSERT_TRUE(view->currentIndex().isValid());
    // The current index follows item 2 to row 2 of the reversed order.
    EXPECT_EQ(view->currentIndex().data(Qt::UserRole).toUInt(), 2u);
}

// A sort that moves the current row far down scrolls it into view: the user's place in the list.
TEST_F(ListMirrorTest, TheCurrentRowStaysInViewThroughASort) {
    AddRows(5, 500);
    Pump();
    view->selectionModel()->setCurrentIndex(Row(view, 1), QItemSelectionModel::NoUpdate);
    view->scrollToTop();
    Pump();
    tb::SetDataBrowserSortProperty(list, 1);
    tb::SetDataBrowserSortOrder(list, tb::kDataBrowserOrderDecreasing);
    Pump();
    // A decreasing sort of 500 items puts item 2 at row 498.
    ASSERT_EQ(view->currentIndex().row(), 498);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
}

// A row the model selects after an edit (a row added, the rows refilled, an undone removal) is
// the current row, scrolled into view, and Down goes on from it, whether the list is sorted or
// not and wherever the row lands.
TEST_F(ListMirrorTest, ARowTheModelSelectsIsCurrentAndInView) {
    struct Case {
        const char* name;
        bool sorted;
        Ids before;                               // the rows before the edit
        std::function<void(tb::ControlRef)> edit; // changes the rows, or not
        tb::DataBrowserItemID chosen;
        tb::DataBrowserItemID afterDown;
    };
    // Returns an edit that adds one item.
    const auto add = [](tb::DataBrowserItemID id) {
        return [id](tb::ControlRef l) { tb::AddDataBrowserItems(l, 0, {id}, 0); };
    };
    // Appends first to last to `ids`: numbers(32, 61, numbers(1, 30)) gives 1 to 30 then 32 to 61,
    // leaving out 31.
    const auto numbers = [](tb::DataBrowserItemID first, tb::DataBrowserItemID last, Ids ids = {}) {
        for (tb::DataBrowserItemID id = first; id <= last; ++id)
            ids.push_back(id);
        return ids;
    };
    // In the sorted case 31 lands between 30 and 32, so Down gives 32. Added at the end, 61 is the
    // last row, so Down stays on 61.
    const Case cases[] = {
        {"added at the end", false, numbers(1, 60), add(61), 61, 61},
        {"added in the middle of a sorted list", true, numbers(32, 61, numbers(1, 30)), add(31), 31,
         32},
        {"chosen far down, the rows as they were", false, numbers(1, 60), [](tb::ControlRef) {}, 45,
         46},
        {"every row replaced, one far down chosen", false, numbers(1, 60),
         [](tb::ControlRef l) {
             tb::RemoveDataBrowserItems(l, 0, {}, 0);
             // The rows become 61, 60, 59, then 1 to 58: item 50 is at row 52, and Down gives 51.
             tb::AddDataBrowserItems(l, 0, {61, 60, 59}, 0);
             AddRows(l, 1, 58);
         },
         50, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb::RemoveDataBrowserItems(list, 0, {}, 0);
        // Sort property 0 leaves the items in the order they were added.
        tb::SetDataBrowserSortProperty(list, c.sorted ? 1 : 0);
        tb::AddDataBrowserItems(list, 0, c.before, 0);
        // The first item is selected and the list scrolled to the top, so the chosen item is a
        // real change of selection and of position.
        tb::SetDataBrowserSelectedItems(list, {c.before.front()}, tb::kDataBrowserItemsAssign);
        Pump();
        view->scrollToTop();
        Pump();
        c.edit(list);
        tb::SetDataBrowserSelectedItems(list, {c.chosen}, tb::kDataBrowserItemsAssign);
        Pump();
        EXPECT_EQ(ShownSelected(), Ids{c.chosen});
        ASSERT_EQ(view->currentIndex().data(Qt::UserRole).toUInt(), c.chosen);
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));

        // Focus on the view, so the Down key goes to the view.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        Pump();
        // The Down key moves the model's selection through the peer, not only the view's.
        EXPECT_EQ(ModelSelected(), Ids{c.afterDown});
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
    }
}

// The rows shown selected, by the selection model's rows and by each cell, must be the model's
// selection, whether rows were reordered in between or not.
TEST_F(ListMirrorTest, TheSelectionShownIsTheModelsThroughReorders) {
    struct Case {
        const char* name;
        Ids before;
        Ids after;
        bool reorder;
    };
    const Case cases[] = {
        {"none then two, reordered", {}, {2, 3}, true},
        {"two then none, reordered", {1, 2}, {}, true},
        {"overlapping, reordered", {1, 3}, {3, 4}, true},
        {"unchanged, reordered", {2}, {2}, true},
        {"every row then one, reordered", {1, 2, 3, 4}, {4}, true},
        {"moved, in place", {1, 4}, {2}, false},
        {"added to, in place", {2}, {2, 3}, false},
    };
    // Flipped on each reordering case, so every reorder really reverses the rows.
    bool decreasing = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb::SetDataBrowserSelectedItems(list, c.before, tb::kDataBrowserItemsAssign);
        Pump();
        if (c.reorder) {
            decreasing = !decreasing;
            tb::SetDataBrowserSortProperty(list, 1);
            tb::SetDataBrowserSortOrder(list, decreasing ? tb::kDataBrowserOrderDecreasing
                                                         : tb::kDataBrowserOrderIncreasing);
        }
        // The new selection comes in the same pump as the sort, so the peer must apply both
        // together.
        tb::SetDataBrowserSelectedItems(list, c.after, tb::kDataBrowserItemsAssign);
        Pump();
        EXPECT_EQ(Shown(), decreasing ? (Ids{4, 3, 2, 1}) : (Ids{1, 2, 3, 4}));
        Ids cellSelected, rowSelected;
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            const tb::DataBrowserItemID id = Row(view, i).data(Qt::UserRole).toUInt();
            // isSelected looks at the row's first cell, while isRowSelected needs every column of
            // the row selected.
            if (view->selectionModel()->isSelected(Row(view, i)))
                cellSelected.push_back(id);
            if (view->selectionModel()->isRowSelected(i, QModelIndex()))
                rowSelected.push_back(id);
        }
        std::sort(cellSelected.begin(), cellSelected.end());
        std::sort(rowSelected.begin(), rowSelected.end());
        EXPECT_EQ(cellSelected, c.after);
        EXPECT_EQ(rowSelected, c.after);
        EXPECT_EQ(ShownSelected(), c.after);
    }
}

// Selected rows that leave or move keep the rows shown and shown selected the model's.
TEST_F(ListMirrorTest, SelectedRowsRemovedOrReorderedLeaveTheModelsSelection) {
    struct Case {
        const char* name;
        Ids selected;
        std::function<void(tb::ControlRef)> change;
    };
    const Case cases[] = {
        {"the selected row removed",
         {3},
         [](tb::ControlRef l) { tb::RemoveDataBrowserItems(l, 0, {3}, 0); }},
        {"a row above the selection removed",
         {3, 4},
         [](tb::ControlRef l) { tb::RemoveDataBrowserItems(l, 0, {1}, 0); }},
        {"the selection reordered",
         {1, 2},
         [](tb::ControlRef l) {
             tb::SetDataBrowserSortProperty(l, 1);
             tb::SetDataBrowserSortOrder(l, tb::kDataBrowserOrderDecreasing);
         }},
        {"rows added and one removed at once",
         {2},
         [](tb::ControlRef l) {
             // Two adds and a removal arrive before a single pump, so the peer mirrors them as one
             // batch.
             tb::AddDataBrowserItems(l, 0, {7, 8}, 0);
             tb::RemoveDataBrowserItems(l, 0, {1}, 0);
         }},
        {"every row removed and others added",
         {1, 4},
         [](tb::ControlRef l) {
             tb::RemoveDataBrowserItems(l, 0, {}, 0);
             // Item 1 comes back after everything is removed; the shown selection must still be
             // whatever the model reports.
             tb::AddDataBrowserItems(l, 0, {9, 1}, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tb::RemoveDataBrowserItems(list, 0, {}, 0);
        tb::SetDataBrowserSortProperty(list, 0);
        tb::AddDataBrowserItems(list, 0, {1, 2, 3, 4}, 0);
        tb::SetDataBrowserSelectedItems(list, c.selected, tb::kDataBrowserItemsAssign);
        Pump();
        // Row 2 (item 3) is made current before the change, so one case removes the current row
        // itself.
        view->selectionModel()->setCurrentIndex(Row(view, 2), QItemSelectionModel::NoUpdate);
        c.change(list);
        Pump();
        EXPECT_EQ(Shown(), ModelOrder());
        EXPECT_EQ(ShownSelected(), ModelSelected());
        // The current row is an item still shown, or none.
        const tb::DataBrowserItemID current = view->currentIndex().data(Qt::UserRole).toUInt();
        const Ids shown = Shown();
        // 0 stands for no current row: an invalid index's UserRole data converts to 0.
        EXPECT_TRUE(current == 0 || std::count(shown.begin(), shown.end(), current) == 1);
    }
}

// With a disclosure column the list is a tree: an open container's items show below its row,
// selectable, and leave with it when it closes; without the column the list is flat again.
TEST_F(ListMirrorTest, ContainersShowTheirItemsBelowTheirRowsWhileOpen) {
    // Only item 2 reports itself as a container; every other property gets the text "row N".
    constexpr auto data = [](tb::ControlRef, tb::DataBrowserItemID item,
                             tb::DataBrowserPropertyID property, tb::DataBrowserItemDataRef cell,
                             bool) {
        if (property == tb::kDataBrowserItemIsContainerProperty)
            return tb::SetDataBrowserItemDataBooleanValue(cell, item == 2);
        return tb::SetDataBrowserItemDataText(cell, "row " + std::to_string(item));
    };
    // Opening a container adds two children, item*10+1 and item*10+2: opening 2 adds 21 and 22.
    constexpr auto opened = [](tb::ControlRef browser, tb::DataBrowserItemID item,
                               tb::DataBrowserItemNotification message) {
        if (message == tb::kDataBrowserContainerOpened)
            tb::AddDataBrowserItems(browser, item, {item * 10 + 1, item * 10 + 2}, 0);
    };
    tb::DataBrowserCallbacks callbacks;
    callbacks.itemDataCallback = data;
    callbacks.itemNotificationCallback = opened;
    tb::SetDataBrowserCallbacks(list, callbacks);
    // Property 1 becomes the disclosure column, which turns the list into a tree.
    tb::SetDataBrowserListViewDisclosureColumn(list, 1, true);
    Pump();
    EXPECT_TRUE(view->rootIsDecorated());
    EXPECT_EQ(Shown(), (Ids{1, 2, 3, 4}));
    // Item 2 has children for the view even while closed, from its container property alone.
    EXPECT_TRUE(view->model()->hasChildren(Row(view, 1)));
    EXPECT_FALSE(view->model()->hasChildren(Row(view, 0)));

    tb::OpenDataBrowserContainer(list, 2);
    // Item 22 exists, and can be selected, only after its container is opened.
    tb::SetDataBrowserSelectedItems(list, {22}, tb::kDataBrowserItemsAssign);
    Pump();
    const QModelIndex container = Row(view, 1);
    EXPECT_TRUE(view->isExpanded(container));
    ASSERT_EQ(view->model()->rowCount(container), 2);
    const QModelIndex inside = Row(view, 1, container);
    EXPECT_EQ(inside.data().toString(), "row 22");
    EXPECT_EQ(inside.parent(), container);
    EXPECT_EQ(ShownSelected(), (Ids{22}));

    // Closing removes the children, and the selection of item 22 goes with them.
    tb::CloseDataBrowserContainer(list, 2);
    Pump();
    EXPECT_EQ(view->model()->rowCount(Row(view, 1)), 0);
    EXPECT_TRUE(ShownSelected().empty());

    // Clearing the disclosure column makes the list flat again.
    tb::SetDataBrowserListViewDisclosureColumn(list, 0, false);
    Pump();
    EXPECT_FALSE(view->rootIsDecorated());
    EXPECT_EQ(Shown(), (Ids{1, 2, 3, 4}));
    EXPECT_FALSE(view->model()->hasChildren(Row(view, 1)));
}

// A long list fills in one change and empties again: nothing of it is left behind.
TEST_F(ListMirrorTest, ALargeListFilledThenEmptied) {
    checker.reset(); // it visits every row on each change
    constexpr tb::DataBrowserItemID kRows = 100000;
    // Items 5 to 100000 are added in one call after the initial 1 to 4.
    AddRows(5, kRows);
    tb::SetDataBrowserSelectedItems(list, {7, kRows}, tb::kDataBrowserItemsAssign);
    Pump();
    ASSERT_EQ(view->model()->rowCount(), int(kRows));
    EXPECT_EQ(RowText(view, int(kRows) - 1), "row 100000");
    EXPECT_EQ(ShownSelected(), (Ids{7, kRows}));
    // Scrolled to the bottom, so the view has laid out the last rows before the list empties.
    view->scrollToBottom();
    Pump();
    tb::RemoveDataBrowserItems(list, 0, {}, 0);
    Pump();
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_TRUE(ShownSelected().empty());
    // Nothing is left under the view's top-left corner.
    EXPECT_FALSE(view->indexAt(QPoint(5, 5)).isValid());
    // With no sort, the new items keep the order they were added in.
    tb::AddDataBrowserItems(list, 0, {2, 1}, 0);
    Pump();
    EXPECT_EQ(Shown(), (Ids{2, 1}));
}

} // namespace
} // namespace zr::qt
