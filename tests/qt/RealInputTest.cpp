// Input as a person gives it: mouse and keys sent to the top-level window at the places of the
// widgets, so that Qt's hit testing, focus, shortcuts and tooltips decide who gets them. Controls
// embedded in panes of a tab take clicks, keys and show help tags; panes that start hidden show
// their controls with the pane; menu keys, F10 and Alt+letter reach the menus from any control;
// a toolbar of radio buttons with icons looks and acts as tool buttons; sheets are framed,
// titled dialogs.
#include "platform/qt/peers/QtRadioButtonPeer.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/qt/QtTestWaits.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zr::qt {
namespace {

using Log = std::vector<std::string>;

class RealInputTest : public QtTestFixture {
protected:
    void SetUp() override {
        QtTestFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        static constexpr tb::EventTypeSpec kRecorded[] = {
            {tb::kEventClassControl, tb::kEventControlHit},
            {tb::kEventClassCommand, tb::kEventCommandProcess},
            {tb::kEventClassMouse, tb::kEventMouseDown},
        };
        RecordEvents(kRecorded);
    }

    tb::OSStatus Record(tb::EventRef e) override {
        if (tb::GetEventClass(e) == tb::kEventClassControl) {
            tb::ControlRef c;
            tb::GetEventParameter(e, tb::kEventParamDirectObject, &c);
            events.push_back("hit " + Sig(c));
            return tb::eventNotHandledErr;
        }
        if (tb::GetEventClass(e) == tb::kEventClassMouse) {
            events.push_back("mouse");
            return tb::noErr;
        }
        tb::HICommand cmd;
        tb::GetEventParameter(e, tb::kEventParamDirectObject, &cmd);
        events.push_back("command " + tb::FourCCString(cmd.commandID));
        return tb::noErr;
    }

    tb::ControlRef Make(tb::ControlRef c, const char* sig, const char* command = nullptr) {
        tb::SetControlID(c, tb::ControlID{Code(sig), 1});
        if (command)
            tb::SetControlCommandID(c, Code(command));
        return c;
    }
    tb::ControlRef Pane(tb::WindowRef w, tb::ControlRef in, const tb::Rect& r, bool visible) {
        tb::ControlRef pane;
        tb::CreateUserPaneControl(w, r, 0, &pane);
        tb::EmbedControl(pane, in);
        if (!visible)
            tb::HideControl(pane);
        return pane;
    }

    // A window like the program's main window: a tab whose first pane holds a list, a button
    // and a field, its second pane (hidden, as the nib has it) a check box.
    void BuildTabbedWindow() {
        tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute,
                            tb::MakeRect(40, 60, 420, 320), &w);
        tb::CreateTabsControl(w, tb::MakeRect(10, 10, 400, 300), {"List", "More"}, &tabs);
        Make(tabs, "tabs");
        first = Pane(w, tabs, tb::MakeRect(20, 40, 380, 260), true);
        second = Pane(w, tabs, tb::MakeRect(20, 40, 380, 260), false);
        tb::CreateDataBrowserControl(w, tb::MakeRect(30, 50, 200, 150), 0, &list);
        Make(list, "list");
        tb::DataBrowserListViewColumnDesc column;
        column.propertyID = 1;
        column.title = "Name";
        tb::AddDataBrowserListViewColumn(list, column, tb::kDataBrowserListViewAppendColumn);
        tb::SetDataBrowserSelectionFlags(list, tb::kDataBrowserSelectOnlyOne);
        tb::AddDataBrowserItems(list, 0, {1, 2, 3}, 0);
        tb::CreatePushButtonControl(w, tb::MakeRect(250, 50, 90, 24), "Add", &add);
        Make(add, "bAdd", "bAdd");
        tb::SetControlHelpText(add, "Adds a row.");
        tb::CreateEditTextControl(w, tb::MakeRect(30, 220, 200, 24), "", false, false, nullptr,
                                  &field);
        Make(field, "eNam");
        tb::CreateCheckBoxControl(w, tb::MakeRect(30, 60, 160, 22), "Option", 0, true, &check);
        Make(check, "cOpt");
        for (tb::ControlRef c : {list, add, field})
            tb::EmbedControl(c, first);
        tb::EmbedControl(check, second);
        tb::ShowWindow(w);
        Pump();
        ShowAndActivate(w);
    }

    // Shown, exposed and active: only then do keys go where a person would type them.
    static void ShowAndActivate(tb::WindowRef window) {
        ASSERT_TRUE(WaitForActiveWindow(WindowPeer(window)));
    }

    // A click at the widget's place, given to its top-level window.
    static void ClickAt(QWidget* widget, QPoint local = QPoint(-1, -1)) {
        if (local == QPoint(-1, -1))
            local = widget->rect().center();
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, local));
    }
    static void KeyToWindow(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = {},
                            const QString& text = QString()) {
        QWindow* window = widget->window()->windowHandle();
        if (text.isNull())
            QTest::keyClick(window, key, mods);
        else
            QTest::sendKeyEvent(QTest::Click, window, key, text, mods);
    }

    void InstallMenuBar() {
        tb::MenuRef file = tb::NewMenu(1000, "File");
        tb::AppendMenuItemText(file, "New", 0, tb::FourCC("new "), nullptr);
        tb::SetMenuItemCommandKey(file, 1, false, 'N');
        tb::AppendMenuItemText(file, "Save As…", 0, tb::FourCC("svas"), nullptr);
        tb::SetMenuItemCommandKey(file, 2, false, 'S');
        tb::SetMenuItemModifiers(file, 2, tb::kMenuShiftModifier);
        tb::AppendMenuItemText(file, "Save", 0, tb::FourCC("save"), nullptr);
        tb::SetMenuItemCommandKey(file, 3, false, 'S');
        tb::InsertMenu(file, 0);
        tb::MenuRef edit = tb::NewMenu(1001, "Edit");
        tb::AppendMenuItemText(edit, "Undo", 0, tb::FourCC("undV"), nullptr);
        tb::InsertMenu(edit, 0);
    }

    tb::WindowRef w;
    tb::ControlRef tabs, first, second, list, add, field, check;
};

TEST_F(RealInputTest, ControlsInsidePanesOfATabTakeClicksKeysAndHelpTags) {
    BuildTabbedWindow();
    auto* tree = dynamic_cast<QTreeView*>(ControlPeer(list));
    ASSERT_NE(tree, nullptr);
    ClickAt(tree->viewport(), tree->visualRect(Row(tree, 1)).center());
    ASSERT_TRUE(WaitUntil([&] { return tb::IsDataBrowserItemSelected(list, 2); }));
    EXPECT_TRUE(tree->selectionModel()->isRowSelected(1, QModelIndex()));
    events.clear();

    ClickAt(ControlPeer(add));
    ASSERT_TRUE(WaitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (Log{"hit bAdd", "command bAdd"}));
    events.clear();

    // The pane's own area belongs to the window's content: the model hears a mouse down there.
    ClickAt(ControlPeer(list)->parentWidget(), QPoint(300, 200));
    ASSERT_TRUE(WaitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, Log{"mouse"});

    auto* edit = dynamic_cast<QLineEdit*>(ControlPeer(field));
    ClickAt(edit);
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    for (char ch : std::string("ab"))
        KeyToWindow(edit, Qt::Key(Qt::Key_A + (ch - 'a')), {}, QString(QChar(ch)));
    ASSERT_TRUE(WaitUntil([&] { return tb::GetControlText(field) == "ab"; }));
    EXPECT_EQ(edit->text(), "ab");

    // Resting the pointer on the button shows its help tag.
    QWidget* button = ControlPeer(add);
    QWidget* top = button->window();
    QTest::mouseMove(top->windowHandle(), button->mapTo(top, QPoint(10, 10)));
    QTest::mouseMove(top->windowHandle(), button->mapTo(top, button->rect().center()));
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "Adds a row.");
}

TEST_F(RealInputTest, APaneThatStartsHiddenShowsItsControlsWithIt) {
    BuildTabbedWindow();
    QWidget* box = ControlPeer(check);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    QTabBar* bar = ControlPeer(tabs)->findChild<QTabBar*>();
    ClickAt(bar, bar->tabRect(1).center());
    ASSERT_TRUE(WaitUntil([&] { return tb::GetControl32BitValue(tabs) == 2; }));
    // The tab's owner switches the panes, as the program does.
    tb::HideControl(first);
    tb::ShowControl(second);
    ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }));
    EXPECT_FALSE(ControlPeer(list)->isVisible());
    events.clear();
    ClickAt(box, QPoint(8, box->height() / 2));
    ASSERT_TRUE(WaitUntil([&] { return tb::GetControl32BitValue(check) == 1; }));
    EXPECT_EQ(events, Log{"hit cOpt"});
    // Hidden again with its pane, shown again with it.
    tb::HideControl(second);
    ASSERT_TRUE(WaitUntil([&] { return !box->isVisible(); }));
    tb::ShowControl(second);
    ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }));
}

TEST_F(RealInputTest, MenuKeysReachTheMenusFromWhereverTheFocusIs) {
    InstallMenuBar();
    BuildTabbedWindow();
    auto* tree = dynamic_cast<QTreeView*>(ControlPeer(list));
    ASSERT_NE(tree, nullptr);
    ClickAt(tree->viewport(), tree->visualRect(Row(tree, 0)).center());
    ASSERT_TRUE(
        WaitUntil([&] { return tree->hasFocus() && tb::IsDataBrowserItemSelected(list, 1); }));
    events.clear();
    // What an X server gives with Ctrl held: the control character as the key's text.
    KeyToWindow(tree, Qt::Key_N, Qt::ControlModifier, QString(QChar(0x0E)));
    ASSERT_TRUE(WaitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, Log{"command new "});
    events.clear();

    auto* edit = dynamic_cast<QLineEdit*>(ControlPeer(field));
    ClickAt(edit);
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    KeyToWindow(edit, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x13)));
    KeyToWindow(edit, Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13)));
    ASSERT_TRUE(WaitUntil([&] { return events.size() >= 2; }));
    KeyToWindow(edit, Qt::Key_Q, Qt::ControlModifier, QString(QChar(0x11)));
    ASSERT_TRUE(WaitUntil([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (Log{"command svas", "command save", "command quit"}));
    EXPECT_EQ(tb::GetControlText(field), ""); // no key went into the field
    events.clear();

    // F10 opens the first menu of the bar, Escape closes it.
    auto* bar = WindowPeer(w)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    KeyToWindow(edit, Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    EXPECT_EQ(QApplication::activePopupWidget(), bar->actions()[0]->menu());
    QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([] { return !QApplication::activePopupWidget(); }));

    // Alt and a menu's letter open it; the item's letter picks the item.
    KeyToWindow(edit, Qt::Key_E, Qt::AltModifier, QStringLiteral("e"));
    ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(menu->title(), "&Edit");
    QTest::keyClick(menu->windowHandle(), Qt::Key_U);
    ASSERT_TRUE(WaitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, Log{"command undV"});
    // Each item of a menu has a letter of its own.
    QStringList fileItems;
    for (QAction* item : bar->actions()[1]->menu()->actions())
        fileItems << item->text().section('\t', 0, 0);
    EXPECT_EQ(fileItems, (QStringList{"&New", "&Save As…", "S&ave"}));
}

TEST_F(RealInputTest, ToolbarRadioButtonsWithIconsAreToolButtonsNamedByTheirMenuItems) {
    InstallMenuBar();
    tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute,
                        tb::MakeRect(40, 60, 300, 120), &w);
    tb::IconImage image{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0x80)};
    tb::IconRef icon = 0;
    ASSERT_EQ(tb::RegisterIconRefFromImage(tb::FourCC("test"), tb::FourCC("icon"), image, &icon),
              tb::noErr);
    tb::ControlButtonContentInfo content;
    content.contentType = tb::kControlContentIconRef;
    content.iconRef = icon;
    tb::ControlRef newButton, saveButton, labelled;
    tb::CreateRadioButtonControl(w, tb::MakeRect(10, 10, 32, 32), "", 0, false, &newButton);
    tb::CreateRadioButtonControl(w, tb::MakeRect(46, 10, 32, 32), "", 0, false, &saveButton);
    tb::CreateRadioButtonControl(w, tb::MakeRect(10, 60, 120, 24), "Labelled", 0, false, &labelled);
    Make(newButton, "new ", "new ");
    Make(saveButton, "save", "save");
    for (tb::ControlRef c : {newButton, saveButton, labelled})
        tb::SetControlData(c, 0, tb::kControlBevelButtonContentTag, content);
    tb::SetControlHelpText(saveButton, "Saves the project.");
    tb::SetControl32BitValue(saveButton, 1);
    tb::ShowWindow(w);
    Pump();
    ShowAndActivate(w);

    auto* peer = dynamic_cast<QtRadioButtonPeer*>(ControlPeer(newButton));
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->IsToolButton());
    EXPECT_FALSE(dynamic_cast<QtRadioButtonPeer*>(ControlPeer(labelled))->IsToolButton());
    // The icon fills the button; no radio circle is drawn beside it.
    EXPECT_GE(peer->iconSize().width(), 20);
    // The help tag, or else the menu item of the button's command.
    EXPECT_EQ(peer->toolTip(), "New");
    EXPECT_EQ(ControlPeer(saveButton)->toolTip(), "Saves the project.");
    EXPECT_TRUE(ControlPeer(saveButton)->property("checked").toBool());
    EXPECT_EQ(peer->focusPolicy(), Qt::NoFocus);

    // The whole button takes the click, even its corner far from where a circle would be.
    ClickAt(peer, QPoint(peer->width() - 3, peer->height() - 3));
    ASSERT_TRUE(WaitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, (Log{"hit new ", "command new "}));
    EXPECT_EQ(tb::GetControl32BitValue(newButton), 0); // the owner decides the check
}

TEST_F(RealInputTest, SheetsAreFramedTitledWindowModalDialogs) {
    tb::WindowRef main;
    tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute,
                        tb::MakeRect(40, 60, 400, 300), &main);
    tb::SetWindowTitle(main, "Project");
    tb::ShowWindow(main);
    tb::WindowRef sheet, named;
    tb::CreateNewWindow(tb::kSheetWindowClass, 0, tb::MakeRect(60, 80, 300, 120), &sheet);
    tb::CreateNewWindow(tb::kSheetWindowClass, 0, tb::MakeRect(60, 80, 300, 120), &named);
    tb::SetWindowTitle(named, "Replace");
    tb::ShowSheetWindow(sheet, main);
    Pump();
    QWidget* peer = WindowPeer(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(peer));
    EXPECT_TRUE(peer->isWindow());
    EXPECT_FALSE(peer->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(peer->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_EQ(peer->windowModality(), Qt::WindowModal);
    EXPECT_EQ(peer->parentWidget(), WindowPeer(main));
    EXPECT_EQ(peer->windowTitle(), "Project"); // named after its window
    tb::HideSheetWindow(sheet);
    tb::ShowSheetWindow(named, main);
    Pump();
    EXPECT_EQ(WindowPeer(named)->windowTitle(), "Replace");
    EXPECT_FALSE(WindowPeer(named)->windowFlags() & Qt::FramelessWindowHint);
}

} // namespace
} // namespace zr::qt
