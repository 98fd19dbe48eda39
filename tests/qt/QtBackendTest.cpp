/*
 * Checks the Qt backend of the toolbox layer from both sides. Model calls such as titles, values,
 * bounds, menus, window state and port drawing must show in the Qt peers after a Pump without
 * sending events back. Qt input such as clicks, keys, drops, close and quit requests must reach
 * the model as toolbox events. The fixture records each subscribed event as a short string in
 * `events`, and tests compare that list. Tests that open an alert or a file panel first queue a
 * `QTimer::singleShot(0, …)`, which runs inside the blocking call's modal loop to inspect and
 * answer the dialog.
 */
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Services.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zr::qt {
namespace {

// Subscribes to a fixed list of event kinds and turns each one that arrives into a readable string
// in `events`, so a test can state what reached the model as a plain list.
class QtBackendTest : public QtTestFixture {
protected:
    // The base SetUp must finish first. An ASSERT inside it only returns from that function, so
    // the fatal-failure check stops this one too instead of subscribing on a half-made fixture.
    void SetUp() override {
        QtTestFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Besides the usual control, command, key, mouse and window kinds, this list subscribes to
        // the 'test' event posted from another thread and to the 'drag' kinds 1 and 4 that a file
        // drop produces.
        static constexpr tb::EventTypeSpec kRecorded[] = {
            {tb::kEventClassControl, tb::kEventControlHit},
            {tb::kEventClassCommand, tb::kEventCommandProcess},
            {tb::kEventClassKeyboard, tb::kEventRawKeyDown},
            {tb::kEventClassMouse, tb::kEventMouseDown},
            {tb::kEventClassWindow, tb::kEventWindowClose},
            {tb::kEventClassWindow, tb::kEventWindowBoundsChanged},
            {tb::FourCC("test"), 1},
            {tb::FourCC("drag"), 1},
            {tb::FourCC("drag"), 4},
        };
        RecordEvents(kRecorded);
    }

    // The return value decides whether the event goes on. Control hits and raw keys answer
    // eventNotHandledErr so later handlers still see them (typed keys still change a field's
    // text), while commands, mouse, window and drag events stop here with noErr.
    tb::OSStatus Record(tb::EventRef e) override {
        switch (tb::GetEventClass(e)) {
        case tb::kEventClassControl: {
            tb::ControlRef c;
            tb::GetEventParameter(e, tb::kEventParamDirectObject, &c);
            // Yields strings such as "hit pshB" for a control tagged "pshB" by Tag, which is the
            // form the click test expects.
            events.push_back("hit " + Sig(c));
            return tb::eventNotHandledErr;
        }
        case tb::kEventClassCommand: {
            tb::HICommand cmd;
            tb::GetEventParameter(e, tb::kEventParamDirectObject, &cmd);
            events.push_back("command " + tb::FourCCString(cmd.commandID));
            return tb::noErr;
        }
        case tb::kEventClassKeyboard: {
            tb::UInt32 code = 0;
            char ch = 0;
            tb::GetEventParameter(e, tb::kEventParamKeyCode, &code);
            tb::GetEventParameter(e, tb::kEventParamKeyMacCharCodes, &ch);
            // Records the key code, then the Mac character code, both in decimal; Escape, for
            // example, records as "key 53 27".
            events.push_back("key " + std::to_string(code) + " " + std::to_string(int(ch)));
            return tb::eventNotHandledErr;
        }
        case tb::kEventClassMouse: {
            tb::Point where;
            tb::UInt16 button = 0;
            tb::GetEventParameter(e, tb::kEventParamMouseLocation, &where);
            tb::GetEventParameter(e, tb::kEventParamMouseButton, &button);
            // Records the button number, then the position in h,v order; a right click on the
            // content records as "mouse 2 x,y" at the global point.
            events.push_back("mouse " + std::to_string(button) + " " + std::to_string(where.h) +
                             "," + std::to_string(where.v));
            return tb::noErr;
        }
        // Only close and bounds-changed are subscribed in this class, so any window event that is
        // not a close is recorded as "bounds".
        case tb::kEventClassWindow:
            events.push_back(tb::GetEventKind(e) == tb::kEventWindowClose ? "close" : "bounds");
            return tb::noErr;
        // The dropped paths come from the 'fils' parameter, listed after the event kind, e.g.
        // "drag 1 /tmp/a.swf /tmp/B.swf".
        case tb::FourCC("drag"): {
            std::vector<std::string> paths;
            tb::GetEventParameter(e, tb::FourCC("fils"), &paths);
            std::string entry = "drag " + std::to_string(tb::GetEventKind(e));
            for (const std::string& path : paths)
                entry += " " + path;
            events.push_back(entry);
            return tb::noErr;
        }
        // The only subscribed kind left to land here is the 'test' event that another thread
        // posts.
        default:
            events.push_back("posted");
            return tb::noErr;
        }
    }

    // Gives the control the ID (signature, 1) and returns the same control, so a call can be
    // wrapped in place, as in `SetControlCommandID(Tag(push, "pshB"), …)`.
    static tb::ControlRef Tag(tb::ControlRef c, const char* sig) {
        tb::SetControlID(c, tb::ControlID{Code(sig), 1});
        return c;
    }
};

// Null when the control has no peer or its peer is not a T, so a wrong widget type fails the
// checks that follow.
template <class T> T* As(tb::ControlRef c) {
    return dynamic_cast<T*>(ControlPeer(c));
}

// A tabs control's peer is a container widget; its tab strip is a child QTabBar found by type.
QTabBar* TabBar(tb::ControlRef tabs) {
    return ControlPeer(tabs)->findChild<QTabBar*>();
}

// Every model change must show in its widget after one Pump and produce no recorded event.
// Mirroring that fed back as hits or bounds changes would leave `events` non-empty.
TEST_F(QtBackendTest, ModelChangesShowInTheWidgetsWithoutEventsComingBack) {
    tb::WindowRef w = NewWindow();
    tb::ControlRef push, check, radio, group, label, field, popup, tabs, progress, slider, list;
    tb::CreatePushButtonControl(w, tb::MakeRect(10, 10, 80, 20), "Push", &push);
    tb::CreateCheckBoxControl(w, tb::MakeRect(10, 40, 80, 20), "Check", 0, true, &check);
    tb::CreateRadioButtonControl(w, tb::MakeRect(10, 70, 80, 20), "Radio", 0, false, &radio);
    tb::CreateGroupBoxControl(w, tb::MakeRect(200, 10, 150, 100), "Group", true, &group);
    tb::CreateStaticTextControl(w, tb::MakeRect(10, 100, 80, 16), "Static", nullptr, &label);
    tb::CreateEditTextControl(w, tb::MakeRect(10, 130, 120, 22), "edit", false, false, nullptr,
                              &field);
    tb::CreatePopupButtonControl(w, tb::MakeRect(10, 160, 120, 20), "Pop", -1, false, 0, &popup);
    tb::MenuRef menu = tb::NewMenu(300, "Pop");
    tb::AppendMenuItemText(menu, "One", 0, 0, nullptr);
    tb::AppendMenuItemText(menu, "Two", 0, 0, nullptr);
    // The menu is attached first and the range 1..2 set after it, so the popup's value counts the
    // menu's items from one: value 2 is "Two", which is combo index 1.
    tb::SetControlData(popup, 0, tb::kControlPopupButtonMenuRefTag, menu);
    tb::SetControl32BitMaximum(popup, 2);
    tb::SetControl32BitMinimum(popup, 1);
    tb::CreateTabsControl(w, tb::MakeRect(200, 120, 180, 24), {"A", "B", "C"}, &tabs);
    tb::CreateProgressBarControl(w, tb::MakeRect(10, 190, 200, 12), 10, 0, 100, false, &progress);
    tb::CreateSliderControl(w, tb::MakeRect(10, 210, 200, 20), 1, 0, 10, 0, &slider);
    tb::ControlRef scroll, bevel, well, pane;
    tb::CreateScrollBarControl(w, tb::MakeRect(10, 240, 200, 15), 0, 0, 50, 10, &scroll);
    tb::CreateBevelButtonControl(w, tb::MakeRect(300, 260, 40, 20), "Bev", nullptr, &bevel);
    tb::CreateImageWellControl(w, tb::MakeRect(350, 260, 32, 32), nullptr, &well);
    tb::CreateUserPaneControl(w, tb::MakeRect(220, 10, 100, 60), 0, &pane);
    tb::CreateDataBrowserControl(w, tb::MakeRect(200, 150, 180, 100), 0, &list);
    tb::DataBrowserListViewColumnDesc column;
    column.propertyID = 1;
    column.title = "Name";
    tb::AddDataBrowserListViewColumn(list, column, 0);
    // Creating the controls may itself post events; pumping and clearing here keeps those out of
    // the first case.
    Pump();
    events.clear();

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    // The cases share one set of controls and run in order, so later ones build on earlier state:
    // "list selection" needs the three rows from "list rows", and "push hidden" acts on a button
    // already deactivated.
    const Case cases[] = {
        {"push title", [&] { tb::SetControlTitle(push, "Pressed"); },
         [&] { return As<QPushButton>(push)->text() == "Pressed"; }},
        {"push bounds", [&] { tb::MoveControl(push, 15, 12); },
         [&] { return As<QPushButton>(push)->geometry() == QRect(15, 12, 80, 20); }},
        {"push deactivated", [&] { tb::DeactivateControl(push); },
         [&] { return !As<QPushButton>(push)->isEnabled(); }},
        {"push hidden", [&] { tb::HideControl(push); },
         [&] { return As<QPushButton>(push)->isHidden(); }},
        {"check value", [&] { tb::SetControl32BitValue(check, 1); },
         [&] { return As<QCheckBox>(check)->checkState() == Qt::Checked; }},
        {"check mixed", [&] { tb::SetControl32BitValue(check, 2); },
         [&] { return As<QCheckBox>(check)->checkState() == Qt::PartiallyChecked; }},
        {"radio value", [&] { tb::SetControl32BitValue(radio, 1); },
         [&] { return As<QRadioButton>(radio)->isChecked(); }},
        {"group title", [&] { tb::SetControlTitle(group, "Box"); },
         [&] { return As<QGroupBox>(group)->title() == "Box"; }},
        {"static text", [&] { tb::SetControlText(label, "Changed"); },
         [&] { return As<QLabel>(label)->text() == "Changed"; }},
        {"edit text", [&] { tb::SetControlText(field, "typed"); },
         [&] { return As<QLineEdit>(field)->text() == "typed"; }},
        {"popup value", [&] { tb::SetControl32BitValue(popup, 2); },
         [&] {
             // Besides the current text, the count checks that the combo holds exactly the two
             // menu items and no leftovers.
             auto* combo = As<QComboBox>(popup);
             return combo->count() == 2 && combo->currentText() == "Two";
         }},
        {"tab value", [&] { tb::SetControl32BitValue(tabs, 3); },
         [&] {
             // Model tab values count from one, so value 3 must select Qt index 2 of the three
             // tabs.
             auto* bar = TabBar(tabs);
             return bar->currentIndex() == 2 && bar->count() == 3;
         }},
        {"progress value", [&] { tb::SetControl32BitValue(progress, 60); },
         [&] { return As<QProgressBar>(progress)->value() == 60; }},
        {"slider value", [&] { tb::SetControl32BitValue(slider, 8); },
         [&] { return As<QSlider>(slider)->value() == 8; }},
        {"list rows",
         [&] {
             // Adds items with IDs 1, 2 and 3; the tree's model must then hold one row per item.
             tb::AddDataBrowserItems(list, 0, {1, 2, 3}, 0);
         },
         [&] { return As<QTreeView>(list)->model()->rowCount() == 3; }},
        {"scroll bar value", [&] { tb::SetControl32BitValue(scroll, 30); },
         [&] { return As<QScrollBar>(scroll)->value() == 30; }},
        {"bevel title", [&] { tb::SetControlTitle(bevel, "B"); },
         [&] { return As<QToolButton>(bevel)->text() == "B"; }},
        {"image well hidden", [&] { tb::HideControl(well); },
         [&] { return As<QLabel>(well)->isHidden(); }},
        {"user pane moved", [&] { tb::MoveControl(pane, 230, 20); },
         [&] { return ControlPeer(pane)->geometry() == QRect(230, 20, 100, 60); }},
        {"list selection", [&] { tb::SetDataBrowserSelectedItems(list, {2}, 0); },
         [&] {
             // Selecting item ID 2 must select Qt row 1 without adding rows.
             auto* tree = As<QTreeView>(list);
             return tree->model()->rowCount() == 3 &&
                    tree->selectionModel()->isRowSelected(1, QModelIndex());
         }},
        {"control disposed", [&] { tb::DisposeControl(radio); },
         [&] { return ControlPeer(radio) == nullptr; }},
    };
    // After each change, the widget check and the "no events" check run; `events` is cleared so a
    // stray event is charged only to the case that caused it.
    for (const Case& c : cases) {
        c.change();
        Pump();
        EXPECT_TRUE(c.shown()) << c.what;
        // The message is streamed only when the check fails, that is when `events` holds
        // something, so `front()` always has an element to show.
        EXPECT_TRUE(events.empty()) << c.what << ": " << events.front();
        events.clear();
    }
}

// The reverse direction: input on the Qt widgets must reach the model as hits, commands and key or
// mouse events, and the model's values must follow.
TEST_F(QtBackendTest, ClicksAndKeysOnPeersReachTheModelAsEvents) {
    tb::WindowRef w = NewWindow();
    tb::ControlRef push, check, radio, field, popup, tabs, slider;
    tb::CreatePushButtonControl(w, tb::MakeRect(10, 10, 80, 20), "Push", &push);
    // Tag returns the control, so the command ID goes onto the tagged button in one expression; a
    // click then records the hit first and the command after it.
    tb::SetControlCommandID(Tag(push, "pshB"), tb::FourCC("doIt"));
    tb::CreateCheckBoxControl(w, tb::MakeRect(10, 40, 80, 20), "Check", 0, true, &check);
    Tag(check, "chkB");
    tb::CreateRadioButtonControl(w, tb::MakeRect(10, 70, 80, 20), "Radio", 0, false, &radio);
    Tag(radio, "radB");
    tb::CreateEditTextControl(w, tb::MakeRect(10, 130, 120, 22), "", false, false, nullptr, &field);
    tb::CreatePopupButtonControl(w, tb::MakeRect(10, 160, 120, 20), "Pop", -1, false, 0, &popup);
    Tag(popup, "popB");
    tb::MenuRef menu = tb::NewMenu(300, "Pop");
    tb::AppendMenuItemText(menu, "One", 0, 0, nullptr);
    tb::AppendMenuItemText(menu, "Two", 0, 0, nullptr);
    tb::SetControlData(popup, 0, tb::kControlPopupButtonMenuRefTag, menu);
    tb::SetControl32BitMaximum(popup, 2);
    tb::SetControl32BitMinimum(popup, 1);
    tb::CreateTabsControl(w, tb::MakeRect(200, 120, 180, 24), {"A", "B"}, &tabs);
    Tag(tabs, "tabB");
    tb::CreateSliderControl(w, tb::MakeRect(10, 210, 200, 20), 1, 0, 10, 0, &slider);
    Tag(slider, "sldB");
    tb::ControlRef list;
    tb::CreateDataBrowserControl(w, tb::MakeRect(200, 150, 180, 100), 0, &list);
    Tag(list, "lstB");
    tb::AddDataBrowserItems(list, 0, {1, 2, 3}, 0);
    Pump();
    // QTest clicks go to widgets on screen, so the window peer must already be visible.
    ASSERT_TRUE(WindowPeer(w)->isVisible());

    QTest::mouseClick(As<QPushButton>(push), Qt::LeftButton);
    Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"hit pshB", "command doIt"}));
    events.clear();

    // After the click, the model's value is 1 and the widget agrees, showing that the toggle went
    // through the model.
    QTest::mouseClick(As<QCheckBox>(check), Qt::LeftButton);
    Pump();
    EXPECT_EQ(tb::GetControl32BitValue(check), 1);
    EXPECT_TRUE(As<QCheckBox>(check)->isChecked());
    // A radio button without auto-toggle: the hit arrives and the widget keeps the model's value.
    QTest::mouseClick(As<QRadioButton>(radio), Qt::LeftButton);
    Pump();
    // The model keeps 0 and the widget is held unchecked even though Qt would otherwise toggle it.
    EXPECT_EQ(tb::GetControl32BitValue(radio), 0);
    EXPECT_FALSE(As<QRadioButton>(radio)->isChecked());

    // These calls emit the widgets' signals directly instead of opening pop-ups. activated(1)
    // picks the second item (model value 2), tabBarClicked(1) picks the second tab (value 2), and
    // setValue(7) moves the slider.
    emit As<QComboBox>(popup)->activated(1);
    emit TabBar(tabs)->tabBarClicked(1);
    As<QSlider>(slider)->setValue(7);
    auto* tree = As<QTreeView>(list);
    // Qt row 2 of the list is the item with ID 3, which both the model and the tree must then show
    // as selected.
    emit tree->clicked(Row(tree, 2));
    Pump();
    EXPECT_TRUE(tb::IsDataBrowserItemSelected(list, 3));
    EXPECT_TRUE(As<QTreeView>(list)->selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_EQ(tb::GetControl32BitValue(popup), 2);
    EXPECT_EQ(tb::GetControl32BitValue(tabs), 2);
    EXPECT_EQ(tb::GetControl32BitValue(slider), 7);
    // Exactly one hit per control, in the order the input was given.
    EXPECT_EQ(events, (std::vector<std::string>{"hit chkB", "hit radB", "hit popB", "hit tabB",
                                                "hit sldB", "hit lstB"}));
    events.clear();

    // Keys typed in a field go through the model, which mirrors the text back.
    QTest::keyClicks(As<QLineEdit>(field), "hi");
    Pump();
    EXPECT_EQ(tb::GetControlText(field), "hi");
    EXPECT_EQ(As<QLineEdit>(field)->text(), "hi");
    // One raw key event per typed character, each with its key code and its ASCII code (104 'h',
    // 105 'i').
    EXPECT_EQ(events, (std::vector<std::string>{"key 4 104", "key 34 105"}));
    events.clear();

    // Escape sent to the window and a right click on its content both reach the model. The click's
    // expected position is content point (5, 6) mapped to global coordinates, because the mouse
    // event carries a global point.
    QTest::keyClick(WindowPeer(w), Qt::Key_Escape);
    QTest::mouseClick(ContentPeer(w), Qt::RightButton, {}, QPoint(5, 6));
    Pump();
    QPoint origin = ContentPeer(w)->mapToGlobal(QPoint(5, 6));
    EXPECT_EQ(events,
              (std::vector<std::string>{"key 53 27", "mouse 2 " + std::to_string(origin.x()) + "," +
                                                         std::to_string(origin.y())}));
    events.clear();

    // The recording handler answers the close with noErr, so the request is consumed and the
    // window survives.
    WindowPeer(w)->close();
    Pump();
    EXPECT_EQ(events, std::vector<std::string>{"close"});
    EXPECT_TRUE(tb::IsValidWindowPtr(w)); // the handler kept it
}

// A drop of URLs on a window must reach the model as 'drag' events carrying only the local file
// paths.
TEST_F(QtBackendTest, FilesDroppedOnAWindowReachTheModel) {
    tb::WindowRef w = NewWindow();
    Pump();
    QMimeData mime;
    // A non-file URL sits between two local files, so the check shows it is dropped while the
    // order of the others is kept.
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.swf"), QUrl("https://example.invalid/x"),
                  QUrl::fromLocalFile("/tmp/B.swf")});
    // Qt delivers a drop only after the drag-enter was accepted, so that acceptance is checked
    // before the drop is sent.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(WindowPeer(w), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(WindowPeer(w), &drop);
    Pump();
    // Only local files travel; the drop itself is queued like any input.
    EXPECT_EQ(events, (std::vector<std::string>{"drag 1 /tmp/a.swf /tmp/B.swf",
                                                "drag 4 /tmp/a.swf /tmp/B.swf"}));
}

// A window built from a nib must take its title, bounds and controls from the nib; grabbing it
// must give an image exactly the window's size.
TEST_F(QtBackendTest, NibWindowIsShownAndGrabbedAtItsBounds) {
    tb::NibRef nib;
    // On failure, the streamed message shows the nib layer's last error text.
    ASSERT_EQ(tb::CreateNibReferenceInFolder(ZR_TEST_NIB_DIR, "qt_tests", &nib), tb::noErr)
        << tb::GetLastNibError();
    tb::WindowRef w;
    ASSERT_EQ(tb::CreateWindowFromNib(nib, "IDD_QT_TEST", &w), tb::noErr);
    tb::ShowWindow(w);
    Pump();
    QWidget* peer = WindowPeer(w);
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->isVisible());
    EXPECT_EQ(peer->windowTitle(), "Qt Test");
    EXPECT_EQ(peer->geometry(), QRect(40, 60, 360, 240));
    QImage image = peer->grab().toImage();
    EXPECT_EQ(image.size(), QSize(360, 240));
    EXPECT_EQ(ContentPeer(w)->grab().size(), QSize(360, 240));
    tb::ControlRef label;
    tb::GetControlByID(w, tb::ControlID{tb::FourCC("sLbl"), 1}, &label);
    EXPECT_EQ(As<QLabel>(label)->text(), "Label");
    tb::ControlRef edit;
    tb::GetControlByID(w, tb::ControlID{tb::FourCC("eTxt"), 1}, &edit);
    // The edit field keeps the position and size that the nib gives it.
    EXPECT_EQ(As<QLineEdit>(edit)->geometry(), QRect(10, 70, 160, 22));
    EXPECT_EQ(tb::DisposeNibReference(nib), tb::noErr);
}

// A FillRect into the window's port must appear both in the port image and in what the content
// widget actually paints.
TEST_F(QtBackendTest, PortDrawingShowsInTheWindow) {
    tb::WindowRef w = NewWindow();
    tb::SetPortWindowPort(w);
    tb::FillRect(tb::MakeRect(0, 0, 10, 10), tb::RGBColor{0xFFFF, 0, 0});
    Pump();
    QImage port = PortImage(w);
    // The fixture's default window has a 400x300 content, and the port matches it.
    EXPECT_EQ(port.size(), QSize(400, 300));
    EXPECT_EQ(QColor(port.pixel(5, 5)), QColor(255, 0, 0));
    QImage shown = ContentPeer(w)->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(50, 50)), QColor(255, 255, 255));
}

// A port nothing drew into shows white over the content colour, as its bytes would, without
// being made; drawn into, it shows its pixels.
TEST_F(QtBackendTest, ABlankPortShowsWhiteUntilDrawnInto) {
    // The content colour is set to blue, yet a port nothing has drawn into must show white over
    // it, as a port of blank bytes would.
    tb::WindowRef w = NewWindow();
    tb::SetWindowContentColor(w, tb::RGBColor{0, 0, 0xFFFF});
    Pump();
    const QImage blank = ContentPeer(w)->grab().toImage();
    // The port reports blank before any drawing.
    EXPECT_TRUE(tb::IsPortBlank(tb::GetWindowPort(w)));
    EXPECT_EQ(QColor(blank.pixel(0, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(blank.pixel(399, 299)), QColor(255, 255, 255));
    tb::SetPortWindowPort(w);
    tb::FillRect(tb::MakeRect(0, 0, 10, 10), tb::RGBColor{0xFFFF, 0, 0});
    Pump();
    const QImage drawn = ContentPeer(w)->grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(5, 5)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(drawn.pixel(50, 50)), QColor(255, 255, 255));
    // Drawing touched only the top-left 10x10 square, so from (20, 20) on, the drawn grab must
    // equal the blank one pixel for pixel.
    EXPECT_EQ(drawn.copy(20, 20, 380, 280), blank.copy(20, 20, 380, 280));
}

// Painting only part of the content must copy the port's pixels for exactly that part, with no
// shift and no byte order swapped.
TEST_F(QtBackendTest, APartOfTheWindowPaintsThePortsPixelsThere) {
    tb::WindowRef w = NewWindow();
    tb::SetPortWindowPort(w);
    // A pattern of colours whose channels all differ, so a byte out of place shows.
    for (int16_t y = 0; y < 40; y += 4) {
        for (int16_t x = 0; x < 60; x += 4) {
            // Red grows with x (x * 1000) and green with y (y * 1500), both 16-bit, and blue is
            // fixed at 0x1234, so each 4x4 block has its own colour.
            const tb::RGBColor colour{uint16_t(x * 1000), uint16_t(y * 1500), uint16_t(0x1234)};
            tb::FillRect(tb::MakeRect(x, y, int16_t(x + 4), int16_t(y + 4)), colour);
        }
    }
    Pump();
    const QImage port = PortImage(w);
    // Parts at odd places and of odd sizes, each painted on its own.
    for (const QRect part : {QRect(0, 0, 60, 40), QRect(7, 5, 13, 9), QRect(1, 33, 58, 1)}) {
        const QImage shown =
            ContentPeer(w)->grab(part).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), part.size());
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                ASSERT_EQ(QColor(shown.pixel(x, y)),
                          QColor(port.pixel(part.left() + x, part.top() + y)))
                    << part.x() << "," << part.y() << " at " << x << "," << y;
            }
        }
    }
    // Pixel (9, 6) lies in the block at x = 8, y = 4, whose 16-bit red is 8000 and green 6000. The
    // port keeps the top byte of each channel, giving 8000 >> 8 = 31, 6000 >> 8 = 23 and 0x1234 >>
    // 8 = 0x12.
    EXPECT_EQ(QColor(port.pixel(9, 6)), QColor(8000 >> 8, 6000 >> 8, 0x12));
}

// What the content shows of its port: the port's pixels drawn over the content colour, worked out
// here with Qt's own drawing of an unpremultiplied image.
QImage ExpectedContent(tb::WindowRef w, const QRect& part, QImage::Format format) {
    // Starts from white, which is used if GetWindowContentColor leaves the colour as it was.
    tb::RGBColor c{0xFFFF, 0xFFFF, 0xFFFF};
    tb::GetWindowContentColor(w, &c);
    QImage expected(part.size(), format);
    // The 16-bit content colour is reduced to 8 bits by its top byte, as the port's own pixels
    // are.
    expected.fill(QColor(c.red >> 8, c.green >> 8, c.blue >> 8));
    QPainter painter(&expected);
    // Qt composites the port image, alpha included, over the filled colour, giving the reference
    // the grab must match exactly.
    painter.drawImage(0, 0, PortImage(w).copy(part));
    painter.end();
    // Converted to ARGB32 so pixel values compare directly with the grab, which is converted to
    // the same format.
    return expected.convertToFormat(QImage::Format_ARGB32);
}

// Every channel differs from its neighbours' and from the other channels, and a few pixels are
// partly or wholly transparent, so a byte out of place or a missed premultiplication shows.
void FillPortWithPattern(tb::WindowRef w, int seed) {
    // The pattern covers the port's current bounds, so it follows each resize.
    const tb::GrafPtr port = tb::GetWindowPort(w);
    const tb::Rect bounds = tb::GetPortBounds(port);
    for (int y = 0; y < bounds.Height(); ++y) {
        for (int x = 0; x < bounds.Width(); ++x) {
            const uint32_t r = (x * 7 + seed) & 0xFF;
            const uint32_t g = (y * 11 + seed) & 0xFF;
            const uint32_t b = ((x + y) * 3 + 0x40) & 0xFF;
            // Every pixel in the loop is opaque, with alpha 0xFF in the top byte.
            tb::SetPixel32(port, x, y, 0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    // Three pixels then replace the pattern: (1, 2) is 0xC04020 at alpha 0x80, (2, 2) is fully
    // transparent white, and (3, 2) has alpha 1.
    tb::SetPixel32(port, 1, 2, 0x80C04020);
    tb::SetPixel32(port, 2, 2, 0x00FFFFFF);
    tb::SetPixel32(port, 3, 2, 0x01020304);
    // The whole content is invalidated so the next paint draws every pixel that was just set.
    tb::InvalWindowRect(w, tb::MakeRect(0, 0, bounds.Width(), bounds.Height()));
}

// The shown pixels must track the port across repaints with new content and across growing and
// shrinking, not only on the first paint.
TEST_F(QtBackendTest, ShownPixelsFollowThePortAcrossPaintsAndResizes) {
    // MakeRect(30, 50, 37, 23) gives a content of 37x23, which matches the first step's size.
    tb::WindowRef w = NewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute,
                                tb::MakeRect(30, 50, 37, 23));
    const struct Step {
        QSize size;
        int seed;
    } steps[] = {{{37, 23}, 0}, {{37, 23}, 90}, {{53, 41}, 17}, {{19, 13}, 200}};
    for (const Step& step : steps) {
        // Resizing the window must resize the port as well, which the size check after the Pump
        // confirms.
        ASSERT_EQ(tb::SizeWindow(w, step.size.width(), step.size.height(), true), tb::noErr);
        FillPortWithPattern(w, step.seed);
        Pump();
        ASSERT_EQ(PortImage(w).size(), step.size);
        const QRect whole(QPoint(0, 0), step.size);
        // The whole content, then parts at odd places painted on their own.
        for (const QRect part : {whole, QRect(1, 2, 5, 3), QRect(7, 5, 11, 7), whole}) {
            // The grab's own format is passed to ExpectedContent, so the reference is composited
            // in that format and rounds the same way.
            const QImage grabbed = ContentPeer(w)->grab(part).toImage();
            const QImage shown = grabbed.convertToFormat(QImage::Format_ARGB32);
            const QImage expected = ExpectedContent(w, part, grabbed.format());
            ASSERT_EQ(shown.size(), part.size());
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x) {
                    ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y))
                        << step.size.width() << "x" << step.size.height() << " part " << part.x()
                        << "," << part.y() << " at " << x << "," << y;
                }
            }
        }
        // Known colours: an opaque pixel, and half of 0xC04020 over the white content.
        const QImage shown =
            ContentPeer(w)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // At (9, 6) the red is (9 * 7 + seed) & 0xFF = 63 + seed, the green is (6 * 11 + seed) &
        // 0xFF = 66 + seed, and the blue is (15 * 3 + 0x40) & 0xFF; even the smallest step, 19x13,
        // contains this pixel.
        EXPECT_EQ(QColor(shown.pixel(9, 6)),
                  QColor((63 + step.seed) & 0xFF, (66 + step.seed) & 0xFF, 0x40 + 45));
        // Alpha 0x80 is about half, so each channel lands near the midpoint between the colour and
        // white; the tolerance of 1 absorbs rounding.
        const QColor blended(shown.pixel(1, 2));
        EXPECT_NEAR(blended.red(), (0xC0 + 0xFF) / 2, 1);
        EXPECT_NEAR(blended.green(), (0x40 + 0xFF) / 2, 1);
        EXPECT_NEAR(blended.blue(), (0x20 + 0xFF) / 2, 1);
        // A fully transparent pixel shows only the white content beneath it.
        EXPECT_EQ(QColor(shown.pixel(2, 2)), QColor(255, 255, 255));
    }
}

// Title, opacity, position, shape, full screen, hiding, window classes, sheets and disposal set on
// the model must show on the peers.
TEST_F(QtBackendTest, WindowStateIsMirrored) {
    tb::WindowRef w = NewWindow();
    Pump();
    QWidget* peer = WindowPeer(w);
    tb::SetWindowTitle(w, "Titled");
    tb::SetWindowAlpha(w, 0.5f);
    tb::MoveWindow(w, 70, 80, false);
    Pump();
    EXPECT_EQ(peer->windowTitle(), "Titled");
    EXPECT_NEAR(peer->windowOpacity(), 0.5, 0.01);
    EXPECT_EQ(peer->geometry().topLeft(), QPoint(70, 80));
    // Moving the window from the model must not come back as a recorded bounds-changed event.
    EXPECT_TRUE(events.empty());

    // A window shape becomes the Qt window mask, and an empty region clears the mask again.
    tb::SetWindowShape(w, tb::Region(tb::MakeRect(0, 0, 50, 40)));
    Pump();
    EXPECT_EQ(peer->windowHandle()->mask(), QRegion(0, 0, 50, 40));
    tb::SetWindowShape(w, tb::Region());
    Pump();
    EXPECT_TRUE(peer->windowHandle()->mask().isEmpty());

    // Full screen: no title bar and the screen's bounds.
    tb::ChangeWindowAttributes(w, tb::kWindowNoTitleBarAttribute, 0);
    // Removing the title bar and giving the content the main screen's bounds is what must make the
    // peer full screen.
    tb::SetWindowBounds(w, tb::kWindowContentRgn, tb::GetMainScreenBounds());
    Pump();
    EXPECT_TRUE(peer->isFullScreen());
    tb::HideWindow(w);
    Pump();
    EXPECT_FALSE(peer->isVisible());

    // Overlay windows must be translucent and have no frame.
    tb::WindowRef overlay = NewWindow(tb::kOverlayWindowClass);
    Pump();
    EXPECT_TRUE(WindowPeer(overlay)->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(WindowPeer(overlay)->windowFlags() & Qt::FramelessWindowHint);

    tb::WindowRef parent = NewWindow();
    tb::WindowRef sheet;
    // A sheet's peer becomes a child of the parent window's peer.
    tb::CreateNewWindow(tb::kSheetWindowClass, 0, tb::MakeRect(0, 0, 200, 100), &sheet);
    tb::ShowSheetWindow(sheet, parent);
    Pump();
    EXPECT_EQ(WindowPeer(sheet)->parentWidget(), WindowPeer(parent));
    EXPECT_TRUE(WindowPeer(sheet)->isVisible());

    // Disposing removes the peer, while other windows keep their native windows.
    tb::DisposeWindow(w);
    Pump();
    EXPECT_EQ(WindowPeer(w), nullptr);
    EXPECT_NE(NativeWindowId(parent), 0u);
}

// A modal loop must wait inside Qt yet still run timers and take events posted from another
// thread.
TEST_F(QtBackendTest, ModalLoopsWaitInQtWhileTimersAndOtherThreadsEndThem) {
    tb::WindowRef w = NewWindow();
    // This thread posts a 'test' event while the main thread may already be inside the modal loop;
    // it is recorded as "posted".
    std::thread poster([] { tb::PostEventToQueue(tb::CreateEvent(tb::FourCC("test"), 1)); });
    tb::EventLoopTimerRef timer;
    int ticks = 0;
    // The timer ends itself with the loop: one left repeating would tick on in the checks below.
    tb::InstallEventLoopTimer(
        0.02, 0.02,
        [&](tb::EventLoopTimerRef self) {
            if (++ticks < 3)
                return;
            tb::RemoveEventLoopTimer(self);
            tb::QuitAppModalLoopForWindow(w);
        },
        &timer);
    // Returns only after the timer has ended the loop.
    EXPECT_EQ(tb::RunAppModalLoopForWindow(w), tb::noErr);
    // The poster is joined and the queue pumped, so its event is recorded by the time the list is
    // checked.
    poster.join();
    Pump();
    EXPECT_FALSE(tb::IsValidEventLoopTimer(timer));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(events, std::vector<std::string>{"posted"});
}

// Standard alerts must be QMessageBoxes, first free-standing and then as sheets on a window, and
// the button that is clicked decides the answer.
TEST_F(QtBackendTest, AlertsAreQtMessageBoxesAnsweredByTheirButtons) {
    tb::WindowRef parent = NewWindow();
    Pump();
    for (bool sheet : {false, true}) {
        QString seenText;
        QWidget* seenParent = nullptr;
        // Queued before RunStandardAlert so it runs inside the alert's loop, when the box is the
        // active modal widget. It records the texts and the parent, then clicks the button whose
        // text is "No".
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seenText = box->text() + "|" + box->informativeText();
            seenParent = box->parentWidget();
            for (QAbstractButton* b : box->buttons()) {
                // Removing '&' strips Qt's mnemonic markers, so "&No" matches "No".
                if (b->text().remove('&') == "No")
                    b->click();
            }
        });
        tb::AlertRequest request;
        request.title = "Save?";
        request.text = "100% sure";
        request.defaultText = "Yes";
        request.cancelText = "No";
        request.parent = sheet ? parent : tb::WindowRef();
        tb::DialogItemIndex item = tb::DialogItemIndex(0);
        EXPECT_EQ(tb::RunStandardAlert(request, &item), tb::noErr);
        // "No" is the request's cancel text, so clicking it answers with the cancel item.
        EXPECT_EQ(item, tb::kAlertStdAlertCancelButton);
        // The title becomes the box's main text and the request's text becomes the informative
        // text; the "%" must come through unchanged.
        EXPECT_EQ(seenText, "Save?|100% sure");
        // A free-standing alert has no parent, while a sheet's box is a child of the parent
        // window's peer.
        EXPECT_EQ(seenParent, sheet ? WindowPeer(parent) : nullptr);
    }
    // A sheet on a window that is not shown cannot be carried: the service says so.
    tb::HideWindow(parent);
    Pump();
    tb::AlertRequest request;
    request.parent = parent;
    tb::DialogItemIndex item = tb::DialogItemIndex(0);
    // With the parent hidden, the sheet has no window to attach to, so the call must answer with
    // an error instead of noErr.
    EXPECT_NE(tb::RunStandardAlert(request, &item), tb::noErr);
}

// The widget that shows the informative text of the message box: a read-only editor of its own,
// in the label's place.
QTextEdit* InformativeText(const QMessageBox& box) {
    // Returns the visible read-only editor whose plain text equals the informative text, or null
    // if none does.
    for (QTextEdit* text : box.findChildren<QTextEdit*>())
        if (text->isVisible() && text->isReadOnly() &&
            text->document()->toPlainText() == box.informativeText())
            return text;
    return nullptr;
}

// Where the lines of the text start, as it is laid out, counted in the text.
std::vector<int> LineStarts(const QTextDocument& document) {
    // Each line's textStart is counted within its block, so the block's position is added to get
    // an offset in the whole text; blocks and lines come in order, so the list is ascending.
    std::vector<int> starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            starts.push_back(block.position() + layout->lineAt(i).textStart());
    }
    return starts;
}

// Whether every line of the text lies inside what its widget shows.
bool AllLinesShown(const QTextEdit& text) {
    // The line rectangles are taken in the viewport's coordinates, and the viewport's size is what
    // the widget shows.
    const QRectF shown(QPointF(0, 0), QSizeF(text.viewport()->size()));
    const QTextDocument& document = *text.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line's box starts at the layout's position plus the line's position and is as wide
            // as its natural text and as tall as the line.
            const QRectF rect(layout->position() + line.position(),
                              QSizeF(line.naturalTextWidth(), line.height()));
            // Half a pixel of slack on every side lets fractional line positions at the edges
            // count as shown.
            if (!shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
                return false;
        }
    }
    return true;
}

// A message box is wide enough to read, and its text breaks only where a line may break: a path
// in it is never cut inside a name.
TEST_F(QtBackendTest, MessageBoxTextBreaksOnlyBetweenWords) {
    // A long path with long directory names, which cannot fit on one line, so the text must break
    // somewhere.
    const QString path = "/home/someone/Documents/QuarterlyPresentationsOfTheRegionalOffice/"
                         "FinalVersionAfterReview/presentation.vntl";
    // A waiting alert is looked at from a timer inside its loop; a notice that does not wait
    // returns at once and is looked at after a Pump.
    for (bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "alert" : "notice");
        QRect frame;
        std::vector<int> starts;
        QString text;
        int labelWidth = 0;
        auto look = [&] {
            QMessageBox* box = nullptr;
            // Takes the last visible QMessageBox among the top-level widgets.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            ASSERT_NE(box, nullptr);
            const QTextEdit* shown = InformativeText(*box);
            ASSERT_NE(shown, nullptr);
            frame = box->frameGeometry();
            text = shown->document()->toPlainText();
            labelWidth = shown->width();
            starts = LineStarts(*shown->document());
            // The box is closed after reading, which ends the waiting alert's loop.
            box->close();
        };
        tb::AlertRequest request;
        request.type = tb::kAlertStopAlert;
        request.title = "Error";
        request.text = "The project " + path.toStdString() + " could not be opened.";
        request.waits = waits;
        tb::DialogItemIndex item = tb::DialogItemIndex(0);
        if (waits)
            QTimer::singleShot(0, look);
        EXPECT_EQ(tb::RunStandardAlert(request, &item), tb::noErr);
        if (!waits) {
            Pump();
            look();
        }
        // The box must be at least 400 wide and still fit inside the screen's available area.
        EXPECT_GE(frame.width(), 400);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.width() << " wide";
        ASSERT_FALSE(starts.empty());
        // The Unicode line-break rules judge each line start, using Qt's boundary finder over the
        // shown text.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (int start : starts) {
            breaks.setPosition(start);
            // The layout breaks after a space also where the rules of Unicode would not (before
            // the slash that starts a path).
            EXPECT_TRUE(breaks.isAtBoundary() || (start > 0 && text[start - 1].isSpace()))
                << "a line starts inside \"" << text.mid(start - 8, 16).toStdString() << "\" in "
                << labelWidth << " pixels";
        }
    }
}

// The line of the laid-out text that holds the character at `index`.
int LineOf(const std::vector<int>& starts, qsizetype index) {
    return int(std::upper_bound(starts.begin(), starts.end(), int(index)) - starts.begin()) - 1;
}

// A path in a message box that fits on a line of its own is laid out whole, on one line, not
// broken at a slash; one longer than any line breaks after a slash, and one longer than the
// screen still shows whole. The text shows as written, markup characters and all, and the mouse
// or Ctrl+A then Ctrl+C copies exactly what was given.
TEST_F(QtBackendTest, APathInAMessageBoxIsWholeWhereALineHoldsIt) {
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    // The number of repeats grows with the screen's width; at 1920 pixels it is 32 copies of a
    // 26-character segment.
    const QString screenLong =
        "/srv/" + QStringLiteral("HarbourLightsPresentation/").repeated(screenWidth / 60) +
        "a.vntl";
    // The field `whole` says whether the path must fit on one line; `before` and `after` surround
    // the path in the text.
    const struct {
        const char* name;
        QString before, path, after;
        bool whole;
    } cases[] = {
        {"after a few words", "The project file ",
         "/home/someone/Documents/Presentations/2026/harbour-lights.vntl", " could not be opened.",
         true},
        {"first", "", "/media/usb/Harbour.app/Contents/Resources/_mask_/mask-large.png",
         " is missing or is no picture.", true},
        {"markup characters", "The file <i>named</i> & ",
         "/home/someone/<b>x</b>&amp;&lt;/\"lights\"/final.vntl",
         "\ncould not be read:  it is <u>locked</u>.", true},
        {"longer than a line", "The project ",
         "/home/someone/" + QStringLiteral("Presentations/").repeated(16) + "final.vntl",
         " could not be opened.", false},
        {"longer than the screen", "The project ", screenLong, " could not be opened.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text handed to the alert is the three parts joined. The path starts at
        // before.size(), which both the mouse selection and the line checks use.
        const QString given = c.before + c.path + c.after;
        std::vector<int> starts;
        QString shown;
        QString bold;
        QString byMouse;
        QString byKeys;
        QRect frame;
        bool allShown = false;
        // Runs inside the alert's loop. The box is activated and waited on, so the key clicks sent
        // later go to it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            QTextEdit* text = InformativeText(*box);
            ASSERT_NE(text, nullptr);
            const QTextDocument* document = text->document();
            shown = document->toPlainText();
            // Collects all text drawn heavier than normal; with the markup shown as written,
            // nothing may be bold.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().fontWeight() > QFont::Normal)
                        bold += it.fragment().text();
            starts = LineStarts(*document);
            frame = box->frameGeometry();
            allShown = AllLinesShown(*text);
            // The path alone, dragged over by the mouse where it is laid out, then copied.
            const QTextBlock block = document->findBlock(int(c.before.size()));
            const QTextLayout* layout = block.layout();
            // Gives a point in the viewport at the caret before `index`. Net of the added and
            // subtracted line x, it lies at the layout's x plus cursorToX, and at the layout's y
            // plus the line's y plus half the line's height.
            const auto at = [&](qsizetype index) {
                const int inBlock = int(index) - block.position();
                const QTextLine line = layout->lineForTextPosition(inBlock);
                const QPointF point = layout->position() + line.position() +
                                      QPointF(line.cursorToX(inBlock), line.height() / 2) -
                                      QPointF(line.position().x(), 0);
                return point.toPoint();
            };
            const QPoint from = at(c.before.size());
            const QPoint to = at(c.before.size() + c.path.size());
            QWidget* surface = text->viewport();
            // Pressing at the path's start, dragging, and releasing at its end selects exactly the
            // path; Ctrl+C then copies it.
            QTest::mousePress(surface, Qt::LeftButton, {}, from);
            QTest::mouseMove(surface, to);
            QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
            QTest::keyClick(box->windowHandle(), Qt::Key_C, Qt::ControlModifier);
            byMouse = QGuiApplication::clipboard()->text();
            // All of it, by the keyboard, once the text has the focus.
            QTest::mouseClick(surface, Qt::LeftButton, {}, from);
            QTest::keyClick(box->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box->windowHandle(), Qt::Key_C, Qt::ControlModifier);
            byKeys = QGuiApplication::clipboard()->text();
            // Clicking the first button ends the alert, and the answer must be OK.
            QTest::mouseClick(box->buttons().at(0), Qt::LeftButton);
        });
        tb::AlertRequest request;
        request.type = tb::kAlertStopAlert;
        request.title = "Error";
        request.text = given.toStdString();
        tb::DialogItemIndex item = tb::DialogItemIndex(0);
        EXPECT_EQ(tb::RunStandardAlert(request, &item), tb::noErr);
        EXPECT_EQ(item, tb::kAlertStdAlertOKButton);

        ASSERT_FALSE(starts.empty());
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame));
        EXPECT_TRUE(allShown) << "a line of the text lies outside the label";
        EXPECT_EQ(shown.toStdString(), given.toStdString());
        EXPECT_EQ(bold.toStdString(), "");
        const qsizetype first = c.before.size();
        // `last` is the path's final character, so a line starting right after the path does not
        // count as inside it.
        const qsizetype last = first + c.path.size() - 1;
        if (c.whole) {
            // A path that fits must begin and end on the same laid-out line; a longer one must end
            // on a later line than it starts.
            EXPECT_EQ(LineOf(starts, first), LineOf(starts, last))
                << "the path is broken over lines in \"" << shown.toStdString() << "\"";
        } else {
            EXPECT_LT(LineOf(starts, first), LineOf(starts, last));
        }
        for (int start : starts) {
            // Any line start inside the path must come directly after a slash, so no name is ever
            // cut.
            if (start > first && start <= last) {
                EXPECT_EQ(shown[start - 1], u'/') << "a line starts inside a name at " << start;
            }
        }
        // The mouse copies only the path, while select-all copies the whole given text, markup and
        // blank line included.
        EXPECT_EQ(byMouse.toStdString(), c.path.toStdString());
        EXPECT_EQ(byKeys.toStdString(), given.toStdString());
    }
}

// Each button has a letter of its own, pressed with Alt (or alone, as a message box takes it);
// Escape is Cancel when there is one. The texts shown stay the request's.

// The text shows on the box's own background, with neither frame nor field of an editor, and the
// box's buttons keep the keyboard: the text takes the focus only when clicked.
TEST_F(QtBackendTest, AMessageBoxTextLooksAsALabelsText) {
    // `background` is the shown colour where the text lies, and `window` is the box's own window
    // colour.
    QColor background;
    QColor window;
    // Starts true, so a timer that never ran fails the check.
    bool textHasFocus = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        const QTextEdit* text = InformativeText(*box);
        ASSERT_NE(text, nullptr);
        textHasFocus = text->hasFocus();
        window = box->palette().color(QPalette::Window);
        // A corner of the text's place holds no glyph: only what is painted beneath shows there.
        const QImage picture = box->grab().toImage();
        const QWidget* surface = text->viewport();
        // A pixel near the viewport's top-right corner, where a one-word text draws no glyph,
        // mapped into the box's grab.
        background = picture.pixelColor(surface->mapTo(box, QPoint(surface->width() - 2, 1)));
        QTest::mouseClick(box->buttons().at(0), Qt::LeftButton);
    });
    tb::AlertRequest request;
    request.type = tb::kAlertNoteAlert;
    request.title = "Saved";
    request.text = "Short.";
    tb::DialogItemIndex item = tb::DialogItemIndex(0);
    EXPECT_EQ(tb::RunStandardAlert(request, &item), tb::noErr);
    // Colours are compared by their #rrggbb names, so the text's place must show exactly the box's
    // window colour.
    EXPECT_EQ(background.name().toStdString(), window.name().toStdString());
    EXPECT_FALSE(textHasFocus);
}

// Each button must answer its own letter with Alt, the default button also answers its letter
// alone, and Escape must answer Cancel.
TEST_F(QtBackendTest, AlertButtonsAnswerTheirLettersAndEscapeCancels) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // Alt+D picks "Don't Save" (the other button), Alt+C picks Cancel, S alone picks Save
        // (OK), and Escape picks Cancel.
        tb::DialogItemIndex item;
    } cases[] = {
        {"Alt+D: Don't Save", Qt::Key_D, Qt::AltModifier, tb::kAlertStdAlertOtherButton},
        {"Alt+C: Cancel", Qt::Key_C, Qt::AltModifier, tb::kAlertStdAlertCancelButton},
        {"S alone: Save", Qt::Key_S, {}, tb::kAlertStdAlertOKButton},
        {"Escape: Cancel", Qt::Key_Escape, {}, tb::kAlertStdAlertCancelButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                shown << QString(b->text()).replace(QRegularExpression("&(.)"), "\\1");
            box->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            // The key goes to the box's window after it is active, so the box itself handles it.
            QTest::keyClick(box->windowHandle(), c.key, c.mods);
        });
        tb::AlertRequest request;
        request.title = "Save changes?";
        request.defaultText = "Save";
        request.cancelText = "Cancel";
        request.otherText = "Don't Save";
        tb::DialogItemIndex item = tb::DialogItemIndex(0);
        EXPECT_EQ(tb::RunStandardAlert(request, &item), tb::noErr);
        EXPECT_EQ(item, c.item);
        // Sorting makes the check independent of the order Qt lays the buttons out in.
        shown.sort();
        EXPECT_EQ(shown, QStringList({"Cancel", "Don't Save", "Save"}));
    }
}

// Open and save panels must be QFileDialogs, whose choice fills the result, and closing the dialog
// must answer not accepted.
TEST_F(QtBackendTest, FilePanelsAreQtFileDialogs) {
    zr::test::TempDir dir;
    zr::test::writeFile(dir.path() / "a.swf", "x");
    zr::test::writeFile(dir.path() / "b.txt", "x");
    // Queues, for the next panel's loop, a selection of `file` followed by acceptance.
    auto answer = [](const QString& file) {
        QTimer::singleShot(0, [file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(file);
            // Called through QDialog, so plain dialog acceptance ends the panel.
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    tb::FilePanelRequest open;
    open.mode = tb::FilePanelMode::Open;
    open.startFolder = dir.str();
    // The first filter, "Movies", shows swf files, and the result must report filter index 0.
    open.filters = {{"Movies", {"swf"}}, {"All", {}}};
    open.objectFilter = [](const std::string&, bool) { return true; };
    answer(QString::fromStdString((dir.path() / "a.swf").string()));
    tb::FilePanelResult opened;
    ASSERT_TRUE(tb::RunFilePanel(open, &opened));
    EXPECT_TRUE(opened.accepted);
    EXPECT_EQ(opened.paths, std::vector<std::string>{(dir.path() / "a.swf").string()});
    // The chosen file comes back as its full path.
    EXPECT_EQ(opened.selectedFilter, 0);

    tb::FilePanelRequest save;
    save.mode = tb::FilePanelMode::Save;
    save.startFolder = dir.str();
    save.saveFileName = "Untitled.vntl";
    answer(QString::fromStdString((dir.path() / "new.vntl").string()));
    tb::FilePanelResult saved;
    ASSERT_TRUE(tb::RunFilePanel(save, &saved));
    EXPECT_TRUE(saved.accepted);
    // A save reports the folder in `paths` and the chosen name separately in `saveFileName`.
    EXPECT_EQ(saved.paths, std::vector<std::string>{dir.str(true)});
    EXPECT_EQ(saved.saveFileName, "new.vntl");

    // Closing the panel without a choice still returns true, but with accepted false.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    tb::FilePanelResult cancelled;
    ASSERT_TRUE(tb::RunFilePanel(open, &cancelled));
    EXPECT_FALSE(cancelled.accepted);
}

// A panel belongs to its window and comes up centred over it; asked for by a hidden window (or by
// none), it goes over the active window instead of the hidden window's place.
TEST_F(QtBackendTest, FilePanelsComeUpOverTheirWindowOrTheActiveOne) {
    // Panels for a shown window, for a hidden one, and for none must all come up over the shown,
    // active window.
    tb::WindowRef shown = NewWindow();
    tb::WindowRef hidden = NewWindow();
    tb::HideWindow(hidden);
    Pump();
    QWidget* window = WindowPeer(shown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    // The window is moved to the screen's bottom-right corner, so a panel centred on it would run
    // off screen and must be kept on screen.
    window->move(screen.right() - window->width(), screen.bottom() - window->height());
    // The allowance for Qt's room for a window frame when it keeps the panel on screen.
    constexpr int kFrameRoom = 50;
    for (tb::WindowRef parent : {shown, hidden, tb::WindowRef()}) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* owner = nullptr;
        QRect at;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            owner = dialog->parentWidget();
            at = dialog->geometry();
            dialog->reject();
        });
        tb::FilePanelRequest request;
        request.mode = tb::FilePanelMode::ChooseFolder;
        request.parent = parent;
        tb::FilePanelResult result;
        ASSERT_TRUE(tb::RunFilePanel(request, &result));
        // In all three cases the panel's parent is the shown window's peer.
        EXPECT_EQ(owner, window);
        // The panel's centre is put on the window's centre and then clamped to the screen. Since
        // QRect's right and bottom are inclusive, the last allowed left edge is right() + 1 -
        // width.
        const QPoint centred =
            window->geometry().center() - QPoint(at.width() / 2, at.height() / 2);
        const QPoint expected(
            std::clamp(centred.x(), screen.left(), screen.right() + 1 - at.width()),
            std::clamp(centred.y(), screen.top(), screen.bottom() + 1 - at.height()));
        // Qt keeps room for a window frame when it keeps a panel on screen.
        const QPoint off = at.topLeft() - expected;
        EXPECT_TRUE(std::abs(off.x()) <= kFrameRoom && std::abs(off.y()) <= kFrameRoom)
            << at.x() << "," << at.y() << " instead of " << expected.x() << "," << expected.y();
    }
}

// A window disposed of while its panel is up takes the panel with it: the panel answers cancelled.
TEST_F(QtBackendTest, AFilePanelWhoseWindowGoesAnswersCancelled) {
    // Disposing a window while its panel is up must end the panel with a cancelled answer and no
    // paths.
    tb::WindowRef window = NewWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowPeer(window)));
    bool disposed = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()), nullptr);
        // Runs inside the panel's loop, so the window goes while the panel is still up.
        disposed = tb::DisposeWindow(window) == tb::noErr;
    });
    tb::FilePanelRequest request;
    request.mode = tb::FilePanelMode::Open;
    request.parent = window;
    tb::FilePanelResult result;
    ASSERT_TRUE(tb::RunFilePanel(request, &result));
    EXPECT_TRUE(disposed);
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.paths.empty());
}

// What a person sees: the bar along the top of the window, the content beneath it untouched.
void ExpectBarAboveContent(tb::WindowRef w, const char* when) {
    // All failures inside are tagged with whether the bar was set before or after the window was
    // shown.
    SCOPED_TRACE(when);
    QWidget* peer = WindowPeer(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(peer));
    auto* bar = peer->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The bar starts at the window's top-left corner and has real height.
    EXPECT_EQ(bar->geometry().topLeft(), QPoint(0, 0));
    EXPECT_GT(bar->height(), 0);
    ASSERT_EQ(bar->actions().size(), 2);           // the application menu and "File"
    EXPECT_EQ(bar->actions()[1]->text(), "&File"); // Alt+F opens it
    QWidget* content = ContentPeer(w);
    // The content sits right under the bar at its full 400x300, so the window grows by the bar's
    // height instead of the content shrinking.
    EXPECT_EQ(content->geometry(), QRect(0, bar->height(), 400, 300));
    EXPECT_EQ(peer->size(), QSize(400, 300 + bar->height()));
}

// The bar must sit above the content whether the menu was added after the window was shown or
// before.
TEST_F(QtBackendTest, MenuBarSitsAboveTheContentWhetherSetBeforeOrAfterShowing) {
    tb::WindowRef shownFirst = NewWindow();
    Pump();
    tb::MenuRef file = tb::NewMenu(1000, "File");
    tb::AppendMenuItemText(file, "Open", 0, tb::FourCC("open"), nullptr);
    // Inserting before ID 0 adds the menu at the end of the bar.
    tb::InsertMenu(file, 0);
    Pump();
    ExpectBarAboveContent(shownFirst, "bar set after showing");

    // The usual order: the bar exists before the window is shown.
    tb::WindowRef hidden;
    // This window is created after the menu exists and shown only afterwards, the usual order.
    tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute,
                        tb::MakeRect(60, 80, 400, 300), &hidden);
    Pump();
    tb::ShowWindow(hidden);
    Pump();
    ExpectBarAboveContent(hidden, "bar set before showing");

    // Dialogs carry no bar.
    tb::WindowRef dialog = NewWindow(tb::kMovableModalWindowClass);
    Pump();
    EXPECT_EQ(WindowPeer(dialog)->findChild<QMenuBar*>(), nullptr);
}

// Changes to menus and controls are mirrored once they are done; a window shown before the event
// loop runs again shows them all the same, its bar in place and its controls as last set.
TEST_F(QtBackendTest, AWindowShowsTheMenusAndControlsAsLastSetBeforeTheEventLoopRuns) {
    tb::WindowRef w;
    tb::CreateNewWindow(tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute,
                        tb::MakeRect(60, 80, 400, 300), &w);
    tb::ControlRef push;
    tb::CreatePushButtonControl(w, tb::MakeRect(10, 10, 80, 20), "Push", &push);
    // Kept from before the changes, so reading through it later does not go through the peer
    // lookup.
    const QPointer<QPushButton> button = As<QPushButton>(push);
    ASSERT_TRUE(button);
    tb::SetControlTitle(push, "Pressed");
    tb::MoveControl(push, 15, 12);
    tb::MenuRef file = tb::NewMenu(1000, "File");
    tb::AppendMenuItemText(file, "Open", 0, tb::FourCC("open"), nullptr);
    tb::InsertMenu(file, 0);
    tb::ShowWindow(w);

    // Read through the pointer kept from before: handing out a peer would mirror it first.
    EXPECT_EQ(button->text(), "Pressed");
    EXPECT_EQ(button->geometry(), QRect(15, 12, 80, 20));
    EXPECT_FALSE(button->isHidden());
    QWidget* peer = WindowPeer(w);
    auto* bar = peer->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2); // the application menu and "File"
    // The content's y offset is the bar's height, and the window must be exactly that much taller
    // than the content.
    const int barHeight = ContentPeer(w)->y();
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(peer->size(), QSize(400, 300 + barHeight));
}

// Menus wider than the window go behind the bar's overflow button, which shows the style's own
// icon, made only once the button is there to show it.
TEST_F(QtBackendTest, MenusPastTheWindowsWidthShowTheStylesOverflowButton) {
    tb::WindowRef w = NewWindow();
    for (int i = 0; i < 12; ++i) {
        tb::MenuRef menu = tb::NewMenu(int16_t(1000 + i), "Menu number " + std::to_string(i));
        tb::AppendMenuItemText(menu, "Item", 0, 0, nullptr);
        tb::InsertMenu(menu, 0);
    }
    Pump();
    QWidget* peer = WindowPeer(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(peer));
    auto* bar = peer->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QToolButton* overflow = nullptr;
    // Picks the last visible tool button in the bar; if the menus had all fitted, there would be
    // none.
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->isVisible())
            overflow = button;
    }
    ASSERT_NE(overflow, nullptr) << "the menus did not overflow the bar";

    // The application style is a proxy, so the expected icon comes from its base style.
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QIcon expected =
        style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon shown = overflow->icon();
    const QSize size = overflow->iconSize();
    EXPECT_EQ(shown.actualSize(size), expected.actualSize(size));
    // Beyond the size used, the icons must offer the same sizes and draw the same pixels in the
    // normal, disabled and active modes.
    EXPECT_EQ(shown.availableSizes(), expected.availableSizes());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
        EXPECT_EQ(shown.pixmap(size, mode).toImage(), expected.pixmap(size, mode).toImage())
            << int(mode);
}

// A pop-up button's menu is in no bar: filling it (a drop list's strings, one by one) keeps every
// bar as it was, while a change to a menu of the bar, or to a submenu of one, shows in the bar.
TEST_F(QtBackendTest, OnlyAChangeToAMenuInTheBarRebuildsIt) {
    // Filling a pop-up's menu must leave the bar alone, while a change to a bar menu or to one of
    // its submenus must show in the bar.
    tb::WindowRef w = NewWindow();
    tb::MenuRef file = tb::NewMenu(1000, "File");
    tb::AppendMenuItemText(file, "Open", 0, tb::FourCC("open"), nullptr);
    tb::MenuRef recent = tb::NewMenu(1001, "Recent");
    tb::AppendMenuItemText(file, "Recent", 0, 0, nullptr);
    // The second item of File, "Recent", gets the Recent menu as its submenu.
    tb::SetMenuItemHierarchicalMenu(file, 2, recent);
    tb::InsertMenu(file, 0);
    // This menu is never inserted into the bar; it is only attached to the pop-up button.
    tb::MenuRef choices = tb::NewMenu(1002, "");
    tb::ControlRef popup;
    tb::CreatePopupButtonControl(w, tb::MakeRect(10, 10, 120, 20), "Pop", -1, false, 0, &popup);
    tb::SetControlData(popup, 0, tb::kControlPopupButtonMenuRefTag, choices);
    Pump();
    // A QPointer becomes null when its object is deleted, so if it is still set after filling the
    // pop-up, the bar was not rebuilt.
    const QPointer<QMenuBar> bar = WindowPeer(w)->findChild<QMenuBar*>();
    ASSERT_TRUE(bar);

    // Fifty items are added one by one, each followed by a maximum update, as a drop list is
    // filled.
    for (int i = 1; i <= 50; ++i) {
        tb::AppendMenuItemText(choices, "item " + std::to_string(i), 0, 0, nullptr);
        tb::SetControl32BitMaximum(popup, i);
    }
    Pump();
    EXPECT_EQ(As<QComboBox>(popup)->count(), 50);
    EXPECT_TRUE(bar) << "filling a pop-up button's menu built the bar again";

    // The bar's menus shown now: the application menu's, then File's with its submenu.
    auto fileMenu = [&] {
        auto* shown = WindowPeer(w)->findChild<QMenuBar*>();
        return shown && shown->actions().size() == 2 ? shown->actions()[1]->menu() : nullptr;
    };
    // A change to the submenu and a change to a File item must both show after one Pump.
    tb::AppendMenuItemText(recent, "a.vntl", 0, 0, nullptr);
    tb::SetMenuItemText(file, 1, "Open Project");
    Pump();
    QMenu* menu = fileMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text().remove('&'), "Open Project");
    QMenu* submenu = menu->actions()[1]->menu();
    ASSERT_NE(submenu, nullptr);
    ASSERT_EQ(submenu->actions().size(), 1);
    EXPECT_EQ(submenu->actions()[0]->text().remove('&'), "a.vntl");
}

// Qt close requests and the Qt quit event are decided by the model's handlers, not by Qt.
TEST_F(QtBackendTest, CloseAndQuitRequestsAreAnsweredByTheModel) {
    // The fixture's application handler keeps every window it is asked to close.
    tb::WindowRef kept = NewWindow();
    tb::WindowRef closes = NewWindow();
    tb::EventTypeSpec close{tb::kEventClassWindow, tb::kEventWindowClose};
    // This window's own handler disposes it and answers noErr, so its close stops there.
    tb::InstallEventHandler(
        tb::GetWindowEventTarget(closes),
        [closes](tb::EventHandlerCallRef, tb::EventRef) {
            tb::DisposeWindow(closes);
            return tb::noErr;
        },
        {&close, 1}, nullptr);
    Pump();
    // Qt's close() returns false when the model keeps the window, and the window stays visible.
    EXPECT_FALSE(WindowPeer(kept)->close());
    EXPECT_TRUE(WindowPeer(kept)->isVisible());
    EXPECT_TRUE(WindowPeer(closes)->close());
    EXPECT_FALSE(tb::IsValidWindowPtr(closes));
    // Only the kept window's request reached the recording handler, so exactly one "close" is
    // recorded.
    EXPECT_EQ(events, std::vector<std::string>{"close"});
    events.clear();

    // A window blocked by a modal loop does not hear the request and stays.
    tb::WindowRef modal = NewWindow(tb::kMovableModalWindowClass);
    bool closedWhileModal = true;
    // Runs inside the modal loop: a close asked of a window blocked by the modal must be refused
    // and record nothing.
    QTimer::singleShot(0, [&] {
        closedWhileModal = WindowPeer(kept)->close();
        tb::QuitAppModalLoopForWindow(modal);
    });
    EXPECT_EQ(tb::RunAppModalLoopForWindow(modal), tb::noErr);
    EXPECT_FALSE(closedWhileModal);
    EXPECT_TRUE(events.empty());

    struct Case {
        const char* what;
        bool programAgrees; // the program's 'quit' handler ends the application loop
        bool accepted;
    };
    // In each case, whether Qt's quit event is accepted must follow whether the program's quit
    // handler ended the application loop.
    const Case cases[] = {{"refused", false, false}, {"agreed", true, true}};
    for (const Case& c : cases) {
        events.clear();
        tb::EventTypeSpec command{tb::kEventClassCommand, tb::kEventCommandProcess};
        tb::EventHandlerRef handler;
        tb::InstallEventHandler(
            tb::GetApplicationEventTarget(),
            [&c](tb::EventHandlerCallRef, tb::EventRef e) {
                tb::HICommand cmd;
                tb::GetEventParameter(e, tb::kEventParamDirectObject, &cmd);
                // Ends the application loop only for a quit command, and only when the case says
                // the program agrees.
                if (cmd.commandID == tb::kHICommandQuit && c.programAgrees)
                    tb::QuitApplicationEventLoop();
                return tb::eventNotHandledErr; // on to the recording handler
            },
            {&command, 1}, &handler);
        // Starts as the opposite of the expected answer, so the check fails if the timer never
        // ran.
        bool accepted = !c.accepted;
        QTimer::singleShot(0, [&] {
            // The quit event is sent to the application object. It must end up accepted only when
            // the handler ended the loop.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            accepted = quit.isAccepted();
            // Ends the outer loop in both cases, so RunApplicationEventLoop returns even when the
            // quit was refused.
            tb::QuitApplicationEventLoop();
        });
        EXPECT_EQ(tb::RunApplicationEventLoop(), tb::noErr);
        tb::RemoveEventHandler(handler);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // Since the handler answers not handled, the quit command reaches the recorder in both
        // cases.
        EXPECT_EQ(events, std::vector<std::string>{"command quit"}) << c.what;
        EXPECT_TRUE(WindowPeer(kept)->isVisible()) << c.what; // Qt closed nothing itself
    }
}

TEST_F(QtBackendTest, TabControlShowsTabsAboveAPanelAndTheDefaultButtonAsDefault) {
    // A tab control in a dialog must show its tabs above its panel, and the window's default
    // button must show as Qt's default button.
    tb::WindowRef w = NewWindow(tb::kMovableModalWindowClass);
    tb::ControlRef tabs, inside, ok, cancel;
    tb::CreateTabsControl(w, tb::MakeRect(10, 10, 300, 200), {"General", "Advanced"}, &tabs);
    tb::CreateCheckBoxControl(w, tb::MakeRect(20, 50, 120, 20), "Inside", 0, true, &inside);
    // Embedding makes the check box a child of the tab control, which its peer's parent must then
    // reflect.
    tb::EmbedControl(inside, tabs);
    tb::CreatePushButtonControl(w, tb::MakeRect(230, 260, 70, 20), "OK", &ok);
    tb::CreatePushButtonControl(w, tb::MakeRect(150, 260, 70, 20), "Cancel", &cancel);
    tb::SetWindowDefaultButton(w, ok);
    // Model value 2 is the second tab, which is Qt index 1.
    tb::SetControl32BitValue(tabs, 2);
    Pump();

    QWidget* peer = ControlPeer(tabs);
    QTabBar* bar = TabBar(tabs);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(peer->geometry(), QRect(10, 10, 300, 200));
    EXPECT_EQ(bar->geometry().top(), 0);
    // The tab strip keeps its natural height and stays short, instead of stretching over the
    // panel.
    EXPECT_EQ(bar->height(), bar->sizeHint().height());
    EXPECT_LT(bar->height(), 40);
    EXPECT_EQ(bar->currentIndex(), 1);
    // The page's control lies inside the tab control, below the tabs and above the panel.
    QWidget* check = ControlPeer(inside);
    EXPECT_EQ(check->parentWidget(), peer);
    EXPECT_GT(check->geometry().top(), bar->geometry().bottom());
    // childAt at the check box's centre must find the check box itself, so nothing in the tab
    // control covers it.
    EXPECT_EQ(peer->childAt(check->geometry().center()), check);

    EXPECT_TRUE(As<QPushButton>(ok)->isDefault());
    EXPECT_FALSE(As<QPushButton>(cancel)->isDefault());
    // Moving the default to Cancel must take it away from OK and record no event.
    tb::SetWindowDefaultButton(w, cancel);
    Pump();
    EXPECT_FALSE(As<QPushButton>(ok)->isDefault());
    EXPECT_TRUE(As<QPushButton>(cancel)->isDefault());
    EXPECT_TRUE(events.empty());
}

// Each case in a fresh process: Qt's application object, once made, lives to the end.
TEST(QtBackendStart, NoDisplayAnswersFalseInsteadOfEndingTheProcess) {
    // The threadsafe style runs each death test in a fresh process, so every case starts before
    // any Qt application object exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* platform;
        const char* display;
    };
    // One case has a real platform and a display nobody serves; the other names a platform that
    // does not exist. In each, StartQtBackend must return false so the child exits with 0.
    const Case cases[] = {{"xcb", ":31999"}, {"no-such-platform", ":0"}};
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                setenv("QT_QPA_PLATFORM", c.platform, 1);
                setenv("DISPLAY", c.display, 1);
                unsetenv("WAYLAND_DISPLAY");
                std::exit(StartQtBackend(g_qtArgc, g_qtArgv) ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "")
            << c.platform;
    }
}

// The thread ID that calls StartQtBackend, and the number of forks made from that thread.
pid_t g_startingThread = 0;
int g_forksFromStartingThread = 0;

// Registered as a fork prepare handler, so it runs before every fork in the process but counts
// only those made on the starting thread.
void CountForkFromStartingThread() {
    if (gettid() == g_startingThread)
        ++g_forksFromStartingThread;
}

// On X11 the start asks the display and the platform plugin itself instead of starting the
// platform a second time in a child first (Qt's own threads may still start helpers of theirs).
TEST(QtBackendStart, XcbStartsWithoutAChildProcess) {
    // Runs only where the xcb platform and a display are both set.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || !qEnvironmentVariableIsSet("DISPLAY"))
        GTEST_SKIP() << "needs the xcb platform and a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only if the backend started and the starting thread never forked, so a
    // start that probes in a child process fails.
    EXPECT_EXIT(
        {
            unsetenv("QT_PLUGIN_PATH");
            unsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
            g_startingThread = gettid();
            pthread_atfork(&CountForkFromStartingThread, nullptr, nullptr);
            const bool started = StartQtBackend(g_qtArgc, g_qtArgv);
            std::exit(started && g_forksFromStartingThread == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(QtKeys, QtKeysMapToMacKeyAndCharacterCodes) {
    struct Case {
        int qt;
        char16_t text;
        uint32_t keyCode;
        char16_t charCode;
    };
    // Each case lists a Qt key and its text, then the expected Mac key code and character code.
    // Enter and Return share the text '\r' but must map to different codes, and arrows and F1 with
    // no text still get character codes.
    const Case cases[] = {
        {Qt::Key_A, u'a', 0, u'a'},
        {Qt::Key_Q, u'Q', 12, u'Q'},
        {Qt::Key_Return, u'\r', 36, 13},
        {Qt::Key_Enter, u'\r', 76, 3},
        {Qt::Key_Tab, u'\t', 48, 9},
        {Qt::Key_Backspace, 8, 51, 8},
        {Qt::Key_Escape, 27, 53, 27},
        {Qt::Key_Delete, 127, 117, 127},
        {Qt::Key_Left, 0, 123, 28},
        {Qt::Key_Right, 0, 124, 29},
        {Qt::Key_Up, 0, 126, 30},
        {Qt::Key_Down, 0, 125, 31},
        {Qt::Key_F1, 0, 122, 16},
        {Qt::Key_Comma, u',', 43, u','},
        {Qt::Key_Eacute, u'é', 0xFFFF, u'é'},
    };
    for (const Case& c : cases) {
        MacKey key = MacKeyFromQt(c.qt, c.text);
        EXPECT_EQ(key.keyCode, c.keyCode) << c.qt;
        EXPECT_EQ(key.charCode, c.charCode) << c.qt;
    }
    // Qt's Control maps to cmdKey and Shift to shiftKey, Alt to optionKey and Meta to controlKey.
    EXPECT_EQ(MacModifiersFromQt(Qt::ControlModifier | Qt::ShiftModifier),
              tb::cmdKey | tb::shiftKey);
    EXPECT_EQ(MacModifiersFromQt(Qt::AltModifier | Qt::MetaModifier),
              tb::optionKey | tb::controlKey);
}

} // namespace
} // namespace zr::qt
