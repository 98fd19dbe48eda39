// The drop list, tab and list view peers: what a person does to them with the mouse and the keys
// reaches the model as the control's own input, once.
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestWaits.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::qt {
namespace {

int g_argc = 1;
char g_name[] = "zr_qt_tests";
char* g_argv[] = {g_name, nullptr};

using Ids = std::vector<tb::DataBrowserItemID>;

// Item texts "row 1", "row 2", ...; rows sort by their number.
tb::OSStatus RowText(tb::ControlRef, tb::DataBrowserItemID item, tb::DataBrowserPropertyID,
                     tb::DataBrowserItemDataRef data, bool setValue) {
    if (!setValue)
        tb::SetDataBrowserItemDataText(data, "row " + std::to_string(item));
    return tb::noErr;
}
bool ByNumber(tb::ControlRef, tb::DataBrowserItemID a, tb::DataBrowserItemID b,
              tb::DataBrowserPropertyID) {
    return a < b;
}

class ListPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        tb::ResetToolbox();
        ASSERT_TRUE(StartQtBackend(g_argc, g_argv));
        static constexpr tb::EventTypeSpec kHit[] = {
            {tb::kEventClassControl, tb::kEventControlHit}};
        tb::InstallEventHandler(
            tb::GetApplicationEventTarget(),
            [this](tb::EventHandlerCallRef, tb::EventRef) {
                ++hits;
                return tb::eventNotHandledErr;
            },
            kHit, nullptr);
        tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(30, 50, 420, 320), &w);
        tb::ShowWindow(w);
        Pump();
        ASSERT_TRUE(WaitForActiveWindow(WindowPeer(w)));
    }
    void TearDown() override {
        StopQtBackend();
        tb::ResetToolbox();
    }
    void Pump() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            tb::RunPendingEvents();
        }
    }
    template <class T> T* Peer(tb::ControlRef c) { return dynamic_cast<T*>(ControlPeer(c)); }

    tb::ControlRef NewList(tb::DataBrowserSelectionFlags flags) {
        tb::ControlRef list;
        tb::CreateDataBrowserControl(w, tb::MakeRect(10, 10, 400, 200), 0, &list);
        tb::DataBrowserCallbacks callbacks;
        callbacks.itemDataCallback = RowText;
        callbacks.itemCompareCallback = ByNumber;
        tb::SetDataBrowserCallbacks(list, callbacks);
        tb::DataBrowserListViewColumnDesc column;
        column.propertyID = 1;
        column.title = "Name";
        column.maximumWidth = 200;
        tb::AddDataBrowserListViewColumn(list, column, tb::kDataBrowserListViewAppendColumn);
        tb::AddDataBrowserItems(list, 0, {1, 2, 3, 4}, 0);
        tb::SetDataBrowserSelectionFlags(list, flags);
        Pump();
        return list;
    }
    void ClickRow(QTreeWidget* tree, int row, Qt::KeyboardModifiers modifiers = {}) {
        QRect rect = tree->visualItemRect(tree->topLevelItem(row));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, rect.center());
        Pump();
    }
    static Ids Selected(tb::ControlRef list) {
        Ids ids;
        tb::GetDataBrowserItems(list, 0, false, tb::kDataBrowserItemIsSelected, &ids);
        return ids;
    }
    static Ids Shown(QTreeWidget* tree) {
        Ids ids;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            ids.push_back(tree->topLevelItem(i)->data(0, Qt::UserRole).toUInt());
        return ids;
    }

    tb::WindowRef w;
    int hits = 0;
};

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
    int expectedHits = 0;
    for (const Step& s : steps) {
        QTest::keyClick(combo, s.key);
        Pump();
        EXPECT_EQ(tb::GetControl32BitValue(popup), s.value);
        EXPECT_EQ(combo->currentText().toStdString(), s.shown);
        EXPECT_EQ(hits, ++expectedHits);
    }
    emit combo->activated(combo->findText("Three"));
    Pump();
    EXPECT_EQ(tb::GetControl32BitValue(popup), 5);
    EXPECT_EQ(hits, ++expectedHits);
}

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
    bar->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return bar->hasFocus(); }));
    QTest::keyClick(bar, Qt::Key_Left);
    Pump();
    EXPECT_EQ(tb::GetControl32BitValue(tabs), 2);
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(hits, 3);
}

TEST_F(ListPeersTest, ListRowsAreSelectedByClicksExtendingClicksAndArrowKeys) {
    tb::ControlRef list = NewList(0);
    auto* tree = Peer<QTreeWidget>(list);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "row 1");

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

    tree->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return tree->hasFocus(); }));
    QTest::keyClick(tree, Qt::Key_Down);
    Pump();
    EXPECT_EQ(Selected(list), (Ids{2}));
    QTest::keyClick(tree, Qt::Key_Down);
    Pump();
    EXPECT_EQ(Selected(list), (Ids{3}));
    EXPECT_EQ(hits, 7);
    EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
}

TEST_F(ListPeersTest, SingleSelectionListsKeepOneRow) {
    tb::ControlRef list = NewList(tb::kDataBrowserSelectOnlyOne);
    auto* tree = Peer<QTreeWidget>(list);
    ASSERT_TRUE(tree);
    ClickRow(tree, 0);
    ClickRow(tree, 2, Qt::ControlModifier);
    EXPECT_EQ(Selected(list), (Ids{3}));
    EXPECT_EQ(tree->selectedItems().size(), 1);
}

TEST_F(ListPeersTest, HeaderClicksSortTheModelAndTurnTheOrder) {
    tb::ControlRef list = NewList(0);
    auto* tree = Peer<QTreeWidget>(list);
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

} // namespace
} // namespace zr::qt
