// The list view peer mirrors what the model reports as changed: rows keep their widget items
// while their items stay, in the model's order, with the model's selection and cell texts.
#include "tests/qt/QtTestFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zr::qt {
namespace {

using Ids = std::vector<tb::DataBrowserItemID>;

class ListMirrorTest : public QtTestFixture {
protected:
    void SetUp() override {
        RowSuffix().clear();
        QtTestFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        w = NewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(30, 50, 420, 320));
        list = NewNumberedList(w);
        Pump();
        tree = dynamic_cast<QTreeWidget*>(ControlPeer(list));
        ASSERT_TRUE(tree);
    }
    Ids Shown() const { return ShownRows(tree); }

    tb::WindowRef w;
    tb::ControlRef list;
    QTreeWidget* tree = nullptr;
};

TEST_F(ListMirrorTest, RowsKeepTheirWidgetItemsThroughAddsRemovalsAndSorting) {
    QTreeWidgetItem* first = tree->topLevelItem(0);
    QTreeWidgetItem* third = tree->topLevelItem(2);
    Ids expected = {1, 2, 3, 4};
    // One at a time, as a list fills up.
    for (tb::DataBrowserItemID id = 5; id <= 300; ++id) {
        tb::AddDataBrowserItems(list, 0, {id}, 0);
        expected.push_back(id);
    }
    Pump();
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(tree->topLevelItem(0), first);
    EXPECT_EQ(tree->topLevelItem(299)->text(0), "row 300");

    tb::SetDataBrowserSelectedItems(list, {3, 300}, tb::kDataBrowserItemsAssign);
    tb::RemoveDataBrowserItems(list, 0, {2, 300}, 0);
    tb::SetDataBrowserSortProperty(list, 1);
    tb::SetDataBrowserSortOrder(list, tb::kDataBrowserOrderDecreasing);
    Pump();
    expected.clear();
    for (tb::DataBrowserItemID id = 299; id >= 3; --id)
        expected.push_back(id);
    expected.push_back(1);
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(tree->topLevelItem(296), third);
    EXPECT_EQ(tree->topLevelItem(297), first);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{third});

    tb::RemoveDataBrowserItems(list, 0, {}, 0);
    Pump();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(tree->selectedItems().isEmpty());
}

TEST_F(ListMirrorTest, CellsShowTheirNewTextsOnceTheModelReportsThem) {
    RowSuffix() = " changed";
    tb::UpdateDataBrowserItems(list, 0, {2}, 0, tb::kDataBrowserItemNoProperty);
    Pump();
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "row 2 changed");
    tb::UpdateDataBrowserItems(list, 0, {}, 0, tb::kDataBrowserItemNoProperty);
    Pump();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_EQ(tree->topLevelItem(i)->text(0).toStdString(),
                  "row " + std::to_string(i + 1) + " changed");

    // A new column fills every row.
    tb::DataBrowserListViewColumnDesc column;
    column.propertyID = 2;
    column.title = "More";
    tb::AddDataBrowserListViewColumn(list, column, tb::kDataBrowserListViewAppendColumn);
    Pump();
    ASSERT_EQ(tree->columnCount(), 2);
    EXPECT_EQ(tree->topLevelItem(3)->text(1), "row 4 changed");
}

TEST_F(ListMirrorTest, TheCurrentRowStaysThroughAReorder) {
    tree->setCurrentItem(tree->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    tb::SetDataBrowserSortProperty(list, 1);
    tb::SetDataBrowserSortOrder(list, tb::kDataBrowserOrderDecreasing);
    Pump();
    EXPECT_EQ(Shown(), (Ids{4, 3, 2, 1}));
    ASSERT_TRUE(tree->currentItem());
    EXPECT_EQ(tree->currentItem()->data(0, Qt::UserRole).toUInt(), 2u);
}

// The rows shown selected, by the widget's item flags and by its selection model, must both be the
// model's selection, whether rows were reordered in between (taken out and put back) or not.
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
        tb::SetDataBrowserSelectedItems(list, c.after, tb::kDataBrowserItemsAssign);
        Pump();
        EXPECT_EQ(Shown(), decreasing ? (Ids{4, 3, 2, 1}) : (Ids{1, 2, 3, 4}));
        Ids flagged, modelSelected;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            const tb::DataBrowserItemID id = row->data(0, Qt::UserRole).toUInt();
            if (row->isSelected())
                flagged.push_back(id);
            if (tree->selectionModel()->isRowSelected(i, QModelIndex()))
                modelSelected.push_back(id);
        }
        std::sort(flagged.begin(), flagged.end());
        std::sort(modelSelected.begin(), modelSelected.end());
        EXPECT_EQ(flagged, c.after);
        EXPECT_EQ(modelSelected, c.after);
        EXPECT_EQ(size_t(tree->selectedItems().size()), c.after.size());
    }
}

} // namespace
} // namespace zr::qt
