// Real mouse and key input on the peers of the scroll bar and the other toolkit controls reaches
// the model's tracking, and the peers show what the model decided.
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/QuickDraw.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_ControlBevelButton.h"
#include "ui/ZR_ControlComboBox.h"
#include "ui/ZR_ControlFontButton.h"
#include "ui/ZR_ControlGradient.h"
#include "ui/ZR_ControlHotKeyEditBox.h"
#include "ui/ZR_ControlPicture.h"
#include "ui/ZR_ControlPictureDrag.h"
#include "ui/ZR_ControlScrollBar.h"
#include "ui/ZR_ControlTree.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Nib.h"
#include "ui/ZR_Splitter.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zr::qt {
namespace {

// Each test works in one dialog made without a nib; the hand-built controls later attach to it
// under the same 70 passed here.
class ToolkitPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        ASSERT_TRUE(dialog.Create(60, 80, 420, 320, 0, nullptr, 70));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        Pump();
    }
    static void Pump() { PumpEvents(6); }
    // Pumps first so the window gets mapped, then waits until Qt reports it exposed, so the
    // geometry and pixel checks that follow run against a shown window.
    void Shown() {
        Pump();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowPeer(w)));
    }
    template <class T> T* Peer(CZR_Control& control) {
        return dynamic_cast<T*>(ControlPeer(*control.GetControlRef()));
    }
    // The pointer moving over a widget with no button down (QTest moves only with one down).
    static void Hover(QWidget* widget, QPoint at) {
        // The global position is mapped from the widget so both coordinates agree; sendEvent
        // delivers it at once, before the Pump that lets the model react.
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    // A press held over a few moves and released, queued whole before the model tracks it.
    static void Drag(QWidget* widget, QPoint from, std::initializer_list<QPoint> through) {
        // With an empty list only a press and a release are sent, both at from.
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QPoint last = from;
        for (QPoint p : through) {
            QTest::mouseMove(widget, p);
            last = p;
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {}, last);
    }
    // Acts on the next pop-up menu once it is shown (the model pops it up inside a pump); a menu
    // that never comes stops the waiting after a bounded number of checks.
    void AnswerPopup(std::function<void(QMenu*)> act) {
        // Started before the click, so it is already running in whatever event loop shows the
        // menu; parented to the application so it outlives this call, and it checks every 5 ms.
        auto* timer = new QTimer(QApplication::instance());
        // The count lives on the heap because the lambda captures by value and is not mutable;
        // 1000 checks at 5 ms give up after roughly five seconds.
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!shown && ++*tries < 1000)
                return;
            // The timer stops and is deleted on the first menu seen or on the last try, so act
            // runs at most once.
            timer->stop();
            timer->deleteLater();
            if (shown)
                act(shown);
        });
        timer->start(5);
    }
    CZR_Dialog dialog;
    tb::WindowRef w;
};

// Collects what a control reports, in order; command codes are stored as long so both kinds of
// event share one vector.
class ValueLog {
public:
    void Record(long value) { values.push_back(value); }
    void RecordCommand(unsigned long command) { values.push_back(long(command)); }
    std::vector<long> values;
};

TEST_F(ToolkitPeersTest, ScrollBarArrowsPagesAndThumbTrackRealPresses) {
    CZR_ControlScrollBar bar;
    const tb::Rect bounds = tb::MakeRect(20, 20, 248, 16);
    // MakeRect takes left, top, width, height, as the geometry check below shows; 248 wide and 16
    // high, the bar comes out horizontal.
    ASSERT_TRUE(bar.CreateFromStringId(&dialog, Code("scrl"), &bounds, 0));
    ValueLog log;
    bar.valueEvent.Connect(TZR_EventHandler<long>::FromMember(&log, &ValueLog::Record));
    Shown();
    auto* peer = Peer<QScrollBar>(bar);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->orientation(), Qt::Horizontal);
    EXPECT_EQ(peer->geometry(), QRect(20, 20, 248, 16));

    // The press and its one move are two inputs, so the value steps 1 then 2; the release adds no
    // step.
    Drag(peer, QPoint(240, 8), {QPoint(240, 8)}); // down arrow: one step per mouse input
    Pump();
    EXPECT_EQ(log.values, (std::vector<long>{1, 2}));
    EXPECT_EQ(peer->value(), 2);

    log.values.clear();
    bar.SetPageDivisor(2);
    // The page step is the bar's height 16 over the divisor 2, i.e. 8, so from 2 the value jumps
    // once, to 10, on the press alone.
    Drag(peer, QPoint(200, 8), {}); // page area right of the thumb: the height over 2
    Pump();
    EXPECT_EQ(log.values, (std::vector<long>{10}));

    log.values.clear();
    // The thumb of value 10 lies at 16 + 20 = 36..51; 100 pixels right is +50.
    Drag(peer, QPoint(44, 8), {QPoint(94, 8), QPoint(144, 8)});
    Pump();
    EXPECT_EQ(log.values, (std::vector<long>{35, 60}));
    EXPECT_EQ(bar.GetPos(), 60);
    EXPECT_EQ(peer->value(), 60);
}

TEST_F(ToolkitPeersTest, AVerticalBarWithoutAnObjectTracksOnItsOwn) {
    tb::ControlRef raw;
    // The 3 is the view size the page step below uses: one arrow step then one page give 1 + 3 =
    // 4.
    ASSERT_EQ(tb::CreateScrollBarControl(w, tb::MakeRect(300, 20, 16, 200), 0, 0, 10, 3, &raw),
              tb::noErr);
    Shown();
    // With no control object the raw ControlRef still gets a peer, vertical because it is 16 wide
    // and 200 high, and the toolkit's own tracking moves its value.
    auto* peer = dynamic_cast<QScrollBar*>(ControlPeer(raw));
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->orientation(), Qt::Vertical);
    // y 195 is within the last 16 pixels of the 200-high bar.
    Drag(peer, QPoint(8, 195), {}); // down arrow
    Drag(peer, QPoint(8, 150), {}); // page down: the view size
    Pump();
    EXPECT_EQ(tb::GetControl32BitValue(raw), 4);
    EXPECT_EQ(peer->value(), 4);
}

TEST_F(ToolkitPeersTest, SliderFollowsAKeyAndADrag) {
    CZR_ControlSlider slider;
    const tb::Rect bounds = tb::MakeRect(20, 60, 200, 24);
    ASSERT_TRUE(slider.Create(&dialog, Code("sldr"), &bounds, "Slider"));
    Shown();
    auto* peer = Peer<QSlider>(slider);
    ASSERT_NE(peer, nullptr);
    peer->setFocus();
    // End drives the slider to its maximum, 100 here.
    QTest::keyClick(peer, Qt::Key_End);
    Pump();
    EXPECT_EQ(slider.GetPos(), 100);
    // The press lands 90 pixels right of centre, near the right end, and drags to x 2; the value
    // only has to fall, and the peer must then show the same value.
    Drag(peer, peer->rect().center() + QPoint(90, 0), {QPoint(2, 12)});
    Pump();
    EXPECT_LT(slider.GetPos(), 100);
    EXPECT_EQ(peer->value(), slider.GetPos());
}

TEST_F(ToolkitPeersTest, ComboBoxTakesTypedTextAndAChosenItemReplacesIt) {
    CZR_ControlComboBox box;
    const tb::Rect bounds = tb::MakeRect(20, 100, 200, 24);
    ASSERT_TRUE(box.Create(&dialog, Code("cmbo"), &bounds, ""));
    for (const char* item : {"Red", "Green", "Blue"})
        box.AddString(item);
    ASSERT_TRUE(box.SetCurSel(0));
    Shown();
    auto* field = Peer<QLineEdit>(*box.GetEdit());
    auto* popup = Peer<QComboBox>(box);
    ASSERT_TRUE(field && popup);
    EXPECT_EQ(field->text(), "Red");
    // QRect::right() is left + width - 1, hence the +1: the edit field ends exactly where the
    // pop-up part begins, and the pop-up ends at 220, the right edge of the 20 + 200 bounds.
    EXPECT_EQ(field->geometry().right() + 1, popup->geometry().left());
    EXPECT_EQ(popup->geometry().right() + 1, 220);

    QTest::mouseClick(field, Qt::LeftButton);
    // Ctrl+A selects the field's text so the typed word replaces Red rather than joining it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "Teal");
    Pump();
    EXPECT_EQ(box.GetEdit()->GetString(), "Teal");
    popup->setFocus();
    // Down on the pop-up moves the choice from item 0 to item 1, and the chosen text overwrites
    // what was typed, in the peer and in the model's edit alike.
    QTest::keyClick(popup, Qt::Key_Down);
    Pump();
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_EQ(field->text(), "Green");
    EXPECT_EQ(box.GetEdit()->GetString(), "Green");
}

TEST_F(ToolkitPeersTest, ButtonMenuFiresTheCommandOfTheItemChosenInItsMenu) {
    CZR_ControlButtonMenu button;
    const tb::Rect bounds = tb::MakeRect(20, 140, 120, 24);
    ASSERT_TRUE(button.Create(&dialog, Code("bmnu"), &bounds, "Actions"));
    tb::MenuRef menu = tb::NewMenu(150, "");
    tb::AppendMenuItemText(menu, "Open", 0, tb::FourCC("open"), nullptr);
    tb::AppendMenuItemText(menu, "Close", 0, tb::FourCC("clos"), nullptr);
    EXPECT_FALSE(button.SetMenu(&menu, false)); // it had none
    ValueLog log;
    button.commandEvent.Connect(
        TZR_EventHandler<unsigned long>::FromMember(&log, &ValueLog::RecordCommand));
    Shown();
    auto* peer = Peer<QToolButton>(button);
    ASSERT_NE(peer, nullptr);
    // The menu pops up under the button; the user goes down to the second item and takes it.
    bool sawMenu = false;
    AnswerPopup([&](QMenu* shown) {
        sawMenu = true;
        // Two Downs reach the second item, so Return takes Close and its code clos reaches
        // commandEvent.
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QTest::mouseClick(peer, Qt::LeftButton);
    Pump();
    EXPECT_TRUE(sawMenu);
    EXPECT_EQ(log.values, (std::vector<long>{long(tb::FourCC("clos"))}));
}

TEST_F(ToolkitPeersTest, HotKeyFieldShowsTheNameOfTheKeyPressedInIt) {
    CZR_ControlHotKeyEditBox hotKey;
    const tb::Rect bounds = tb::MakeRect(20, 180, 140, 22);
    ASSERT_TRUE(hotKey.Create(&dialog, Code("hKey"), &bounds, ""));
    Shown();
    auto* field = Peer<QLineEdit>(hotKey);
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    // Each case pairs a key with the code GetKey must then give and the name the field shows; each
    // press replaces the previous key, since the field holds just the newest name.
    struct Case {
        Qt::Key key;
        int code;
        const char* shown;
    } cases[] = {{Qt::Key_S, 1, "s"}, {Qt::Key_Return, 36, "Return"}, {Qt::Key_5, 23, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        QTest::keyClick(field, c.key);
        Pump();
        EXPECT_EQ(hotKey.GetKey(), c.code);
        EXPECT_EQ(field->text().toStdString(), c.shown);
    }
}

TEST_F(ToolkitPeersTest, PictureShowsItsImageAndTheCropPaneFollowsADrag) {
    tb::GWorldPtr source;
    // A 200 x 100 source filled with grey 0x40 feeds both the picture and the crop pane.
    ASSERT_TRUE(ZR_NewGWorld(&source, 200, 100, 32));
    ZR_GrayGWorldPixels(source, 200, 100, 0x40);
    CZR_ControlPicture picture;
    const tb::Rect bounds = tb::MakeRect(300, 20, 100, 50);
    ASSERT_TRUE(picture.Create(&dialog, Code("pict"), &bounds, ""));
    ASSERT_TRUE(picture.SetPicture(&source));
    tb::ControlRef raw;
    // The crop pane attaches to a plain user pane found by its ID, signature crop and 70.
    ASSERT_EQ(tb::CreateUserPaneControl(w, tb::MakeRect(20, 20, 200, 200), 0, &raw), tb::noErr);
    ASSERT_EQ(tb::SetControlID(raw, tb::ControlID{Code("crop"), 70}), tb::noErr);
    CZR_ControlPictureCrop crop;
    ASSERT_TRUE(crop.Attach(Code("crop"), &w, 70));
    const tb::Rect size = tb::MakeRect(0, 0, 200, 100);
    const tb::Rect start = tb::MakeRect(50, 25, 100, 50); // the view: (50, 0, 150, 200)
    ASSERT_TRUE(crop.SetPicture(&source, &size, &size, &start));
    std::vector<tb::Rect> reported;
    crop.SetCropCallback(
        [](const tb::Rect* r, void* user) {
            static_cast<std::vector<tb::Rect>*>(user)->push_back(*r);
        },
        &reported);
    crop.SetCropEnabled(true);
    Shown();
    auto* label = Peer<QLabel>(picture);
    ASSERT_NE(label, nullptr);
    ASSERT_FALSE(label->pixmap().isNull());
    EXPECT_EQ(label->pixmap().toImage().pixel(10, 10), qRgb(0x40, 0x40, 0x40));

    // The whole rectangle dragged 30 right and 10 down through the window's content.
    Drag(ContentPeer(w), QPoint(20 + 100, 20 + 100),
         {QPoint(20 + 115, 20 + 105), QPoint(20 + 130, 20 + 110)});
    Pump();
    ASSERT_FALSE(reported.empty());
    // The 200 x 100 picture sits in the 200 x 200 pane from pane y 50 at scale 1, so the start
    // rectangle spans window x 70..170, y 95..145 and the press at (120, 120) is its middle;
    // moving 30 right and 10 down gives (80, 35) in picture coordinates.
    EXPECT_EQ(reported.back(), tb::MakeRect(80, 35, 100, 50));
    const QImage shown = PortImage(w);
    // The new top edge, picture y 35, lands at window y 20 + 50 + 35 = 105; that row is inverted,
    // 0x40 becoming 0xBF, while the row below shows the image.
    EXPECT_EQ(shown.pixel(20 + 100, 20 + 85), qRgb(0xBF, 0xBF, 0xBF)); // the inverted frame
    EXPECT_EQ(shown.pixel(20 + 100, 20 + 86), qRgb(0x40, 0x40, 0x40));
    ZR_DisposeGWorld(&source);
}

TEST_F(ToolkitPeersTest, PictureDragPanePansWithTheMouse) {
    tb::GWorldPtr source;
    // A 400 x 300 source in a 200 x 200 pane is shown at scale 0.5, 200 x 150, and the pane's peer
    // shrinks to that height.
    ASSERT_TRUE(ZR_NewGWorld(&source, 400, 300, 32));
    ZR_GrayGWorldPixels(source, 400, 300, 0x80);
    tb::ControlRef raw;
    ASSERT_EQ(tb::CreateUserPaneControl(w, tb::MakeRect(20, 20, 200, 200), 0, &raw), tb::noErr);
    ASSERT_EQ(tb::SetControlID(raw, tb::ControlID{Code("drag"), 70}), tb::noErr);
    CZR_ControlPictureDrag pane;
    ASSERT_TRUE(pane.Attach(Code("drag"), &w, 70));
    const tb::Rect size = tb::MakeRect(0, 0, 400, 300);
    ASSERT_TRUE(pane.SetPicture(&source, &size, &size)); // 200 x 150 at scale 0.5
    std::vector<std::pair<int, bool>> pans;
    pane.SetPanCallback(
        [](int dx, int, bool done, void* user) {
            static_cast<std::vector<std::pair<int, bool>>*>(user)->push_back({dx, done});
        },
        &pans);
    pane.SetDragEnabled(true);
    pane.DrawPane();
    Shown();
    EXPECT_EQ(ControlPeer(raw)->geometry(), QRect(20, 20, 200, 150));
    // The pointer moves 10 window pixels right; at scale 0.5 that is dx 20 in source pixels, and
    // the last report marks the pan done.
    Drag(ContentPeer(w), QPoint(100, 80), {QPoint(105, 80), QPoint(110, 80)});
    Pump();
    ASSERT_FALSE(pans.empty());
    EXPECT_EQ(pans.back(), std::make_pair(20, true));
    const QImage shown = PortImage(w);
    // With the image shifted 10 pixels right, pane columns 0..9 are bare, so x 25 shows a zero
    // pixel while x 35 already shows the grey.
    EXPECT_EQ(shown.pixel(20 + 5, 40), 0u); // uncovered on the left: the window shows
    EXPECT_EQ(shown.pixel(20 + 15, 40), qRgb(0x80, 0x80, 0x80));
    ZR_DisposeGWorld(&source);
}

TEST_F(ToolkitPeersTest, GradientControlTakesClicksAndMarkerDrags) {
    CZR_ControlGradient gradient;
    const tb::Rect bounds = tb::MakeRect(20, 200, 200, 16); // the control: 284 x 32
    ASSERT_TRUE(gradient.Create(&dialog, Code("grad"), &bounds, ""));
    Shown();
    // The bar starts 42 pixels into the control and is 200 wide, so x 20 + 42 + 100 is its middle.
    EXPECT_EQ(ControlPeer(*gradient.GetControlRef())->geometry(), QRect(20, 200, 284, 32));
    QWidget* content = ContentPeer(w);
    // A click in the marker row at the middle of the bar adds a stop there.
    const int row = 200 + 24;
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(20 + 42 + 100, row));
    Pump();
    // Three stops: the two the gradient starts with and the new one, which sits at index 1 between
    // them.
    ASSERT_EQ(gradient.GetGradient().stops.size(), 3u);
    EXPECT_NEAR(gradient.GetGradient().stops[1]->position, 0.5f, 0.01f);
    // Its marker dragged right to three quarters.
    Drag(content, QPoint(20 + 42 + 100, row),
         {QPoint(20 + 42 + 130, row), QPoint(20 + 42 + 150, row)});
    Pump();
    // 150 of the bar's 200 pixels gives 0.75.
    EXPECT_NEAR(gradient.GetGradient().stops[1]->position, 0.75f, 0.01f);
    const QImage shown = PortImage(w);
    EXPECT_EQ(shown.pixel(20 + 42 + 150, 200 + 18 + 10), qRgb(0x7F, 0x7F, 0x7F)); // its colour
}

class SelectingTree : public CZR_ControlTree {
public:
    // Keeps the text of each item reported selected, in order.
    void OnItemSelected(ZR_TVITEM* item) override { selected.push_back(item->text); }
    std::vector<std::string> selected;
};

TEST_F(ToolkitPeersTest, TreeOpensClosesAndSelectsByKeysAndClicks) {
    tb::ControlRef list;
    ASSERT_EQ(tb::CreateDataBrowserControl(w, tb::MakeRect(20, 20, 260, 200), 0, &list), tb::noErr);
    ASSERT_EQ(tb::SetControlID(list, tb::ControlID{Code("tree"), 70}), tb::noErr);
    SelectingTree tree;
    ASSERT_TRUE(tree.Attach(Code("tree"), &w, 70));
    ZR_TVITEM* fruit = tree.AddItem("Fruit", nullptr, nullptr, 0, 0);
    tree.AddItem("Pear", fruit, nullptr, 0, 0);
    tree.AddItem("Apple", fruit, nullptr, 0, 0);
    tree.AddItem("Bread", nullptr, nullptr, 0, 0);
    Shown();
    auto* view = dynamic_cast<QTreeView*>(ControlPeer(list));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 2);
    // Rows come out sorted by text: Bread is row 0 and Fruit row 1, and under Fruit Apple comes
    // before Pear although added after it.
    QModelIndex fruitRow = Row(view, 1);
    EXPECT_EQ(fruitRow.data().toString(), "Fruit");
    EXPECT_TRUE(view->model()->hasChildren(fruitRow)); // its indicator, while closed

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fruitRow).center());
    Pump();
    EXPECT_EQ(tree.selected, (std::vector<std::string>{"Fruit"}));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right); // opens the current row
    Pump();
    EXPECT_TRUE(tree.IsExpanded(fruit));
    fruitRow = Row(view, 1);
    EXPECT_TRUE(view->isExpanded(fruitRow));
    ASSERT_EQ(view->model()->rowCount(fruitRow), 2);
    EXPECT_EQ(Row(view, 0, fruitRow).data().toString(), "Apple");
    EXPECT_EQ(tree.GetItemCount(), 5); // four rows shown and the one open container

    // Row 1 under Fruit is Pear, so this click adds Pear to the selections seen.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(Row(view, 1, fruitRow)).center());
    Pump();
    EXPECT_EQ(tree.selected, (std::vector<std::string>{"Fruit", "Pear"}));
    EXPECT_STREQ(tree.GetSelectedItem()->text, "Pear");
    EXPECT_EQ(view->selectionModel()->selectedRows(), QModelIndexList{Row(view, 1, fruitRow)});
    QTest::keyClick(view, Qt::Key_Left); // to the parent row
    QTest::keyClick(view, Qt::Key_Left); // closes it
    Pump();
    EXPECT_FALSE(tree.IsExpanded(fruit));
    EXPECT_EQ(view->model()->rowCount(Row(view, 1)), 0);
    // Closing drops the two children from the count, leaving the two top-level rows.
    EXPECT_EQ(tree.GetItemCount(), 2);
}

// A window whose presses start a splitter's drag, as its owner would.
class SplitDialog : public CZR_Dialog {
public:
    // The given coordinates go unused: GetMouse reads the pointer in the current port's local
    // coordinates, so the window's port is made current for the call and the previous port
    // restored before tracking starts.
    bool OnLButtonDown(int, int, tb::UInt32) override {
        tb::GrafPtr saved = tb::QDSwapPort(tb::GetWindowPort(*GetWindowRef()));
        tb::Point local;
        tb::GetMouse(&local);
        tb::SetPort(saved);
        return splitter.TrackDrag(local.h, local.v);
    }
    bool OnMouseMove(int, int, tb::UInt32) override {
        tb::GrafPtr saved = tb::QDSwapPort(tb::GetWindowPort(*GetWindowRef()));
        tb::Point local;
        tb::GetMouse(&local);
        tb::SetPort(saved);
        // Off the bar the arrow cursor is set, which the test sees as Qt's override cursor being
        // cleared.
        if (!splitter.UpdateCursor(local.h, local.v))
            (void)tb::SetThemeCursor(tb::kThemeArrowCursor);
        return true;
    }
    CZR_Splitter splitter;
};

TEST_F(ToolkitPeersTest, SplitterFollowsAMouseDragInTheWindow) {
    SplitDialog split;
    ASSERT_TRUE(split.Create(80, 90, 300, 200, 0, nullptr, 71));
    tb::WindowRef sw = *split.GetWindowRef();
    split.Show(true);
    // The bar starts at x 100, which the hover and the press at 104 fall on.
    ASSERT_TRUE(split.splitter.Init(100, 0, 200, false, sw));
    split.splitter.Draw(100, 0, tb::GetWindowPort(sw));
    Pump();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowPeer(sw)));
    QWidget* content = ContentPeer(sw);
    ASSERT_NE(content, nullptr);
    Hover(content, QPoint(104, 50)); // over the bar: the desktop's split cursor
    Pump();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(104, 50));
    QTest::mouseMove(content, QPoint(140, 52));
    QTest::mouseMove(content, QPoint(170, 55));
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(170, 55));
    Pump();
    // The bar moves by the pointer's travel, 170 - 104 = 66, so from 100 it ends at 166.
    EXPECT_EQ(split.splitter.GetX(), 166);
    const QImage shown = PortImage(sw);
    EXPECT_EQ(shown.pixel(170, 100), qRgb(0, 0, 0)); // the guide line where it was let go
    EXPECT_NE(shown.pixel(140, 100), qRgb(0, 0, 0)); // and none where it passed
    Hover(content, QPoint(20, 50));
    Pump();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ToolkitPeersTest, NibDialogWithEachOfTheseKindsLaysOutInsideItsBounds) {
    // The nib folder is process-wide; it points at the test folder only while the nib is opened
    // and the dialog built, then is put back.
    const std::string savedFolder = tb::GetNibResourceFolder();
    tb::SetNibResourceFolderForTesting(ZR_TEST_NIB_DIR);
    CZR_Nib nib;
    ASSERT_TRUE(nib.Open("qt_toolkit")) << tb::GetLastNibError();
    class NibDialog : public CZR_Dialog {
    public:
        bool OnInitDialog() override { return true; }
    } kinds;
    ASSERT_TRUE(kinds.CreateFromNib(&nib, "IDD_QT_TOOLKIT", nullptr, 91));
    tb::SetNibResourceFolderForTesting(savedFolder);
    tb::WindowRef kw = *kinds.GetWindowRef();
    CZR_ControlScrollBar bar;
    CZR_ControlSlider slider;
    CZR_ControlComboBox combo;
    CZR_ControlButtonMenu menu;
    CZR_ControlHotKeyEditBox hotKey;
    CZR_ControlListBox list;
    CZR_ControlTree tree;
    CZR_ControlPicture picture;
    CZR_ControlPictureCrop crop;
    CZR_ControlPictureDrag drag;
    CZR_ControlFontButton font;
    // Each control is paired with its signature in the nib; all attach under 91, the value the
    // dialog was built with.
    const std::pair<CZR_Control*, const char*> all[] = {
        {&bar, "sBar"},    {&slider, "sSld"}, {&combo, "cCmb"}, {&menu, "bMnu"},
        {&hotKey, "hKey"}, {&list, "lBox"},   {&tree, "tree"},  {&picture, "pict"},
        {&crop, "crop"},   {&drag, "drag"},   {&font, "fBtn"}};
    for (auto [control, sig] : all)
        ASSERT_TRUE(control->Attach(Code(sig), &kw, 91)) << sig;
    // Content is set before showing so each control has something to draw: item 1 chosen, key 36
    // (shown as Return in the hot key test), and a Basket holding Fruit, the inner AddItem's
    // result being the parent of the outer.
    ASSERT_TRUE(combo.SetCurSel(1));
    hotKey.SetKey(36);
    tree.AddItem("Fruit", tree.AddItem("Basket", nullptr, nullptr, 0, 0), nullptr, 0, 0);
    tb::GWorldPtr source;
    // One 380 x 112 grey source feeds the picture, the crop pane with its crop rectangle covering
    // the whole image, and the drag pane.
    ASSERT_TRUE(ZR_NewGWorld(&source, 380, 112, 32));
    ZR_GrayGWorldPixels(source, 380, 112, 0x60);
    const tb::Rect size = tb::MakeRect(0, 0, 380, 112);
    ASSERT_TRUE(picture.SetPicture(&source));
    ASSERT_TRUE(crop.SetPicture(&source, &size, &size, &size));
    crop.SetCropEnabled(true);
    ASSERT_TRUE(drag.SetPicture(&source, &size, &size));
    kinds.Show(true);
    crop.DrawPane();
    drag.DrawPane();
    Pump();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowPeer(kw)));
    QWidget* content = ContentPeer(kw);
    // The content is grabbed once and also saved as toolkit.png under the isolated test root for
    // viewing by eye; the colour two pixels in from the bottom-right corner is taken as the
    // background.
    const QImage shot = content->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString((test::isolatedRoot() / "toolkit.png").string()));
    const QColor background = shot.pixelColor(shot.width() - 2, shot.height() - 2);
    std::vector<tb::ControlRef> refs;
    for (auto [control, sig] : all)
        refs.push_back(*control->GetControlRef());
    // The combo box's edit field is a control of its own, so it is checked too.
    refs.push_back(*combo.GetEdit()->GetControlRef());
    for (tb::ControlRef c : refs) {
        tb::ControlID id;
        tb::GetControlID(c, &id);
        SCOPED_TRACE(tb::FourCCString(id.signature));
        tb::Rect r;
        tb::GetControlBounds(c, &r);
        QWidget* peer = ControlPeer(c);
        ASSERT_NE(peer, nullptr);
        EXPECT_TRUE(peer->isVisible());
        // The peer's origin is mapped into content coordinates, so it must equal the control's
        // bounds whatever widgets lie between.
        const QRect inContent(peer->mapTo(content, QPoint(0, 0)), peer->size());
        EXPECT_EQ(inContent, QRect(r.left, r.top, r.Width(), r.Height()));
        EXPECT_TRUE(content->rect().contains(inContent));
        // The widget needs no more room than the nib gives it (the combo box's arrow part is a
        // narrow pop-up by design).
        const QSize needed = peer->minimumSizeHint();
        if (c != *combo.GetControlRef()) {
            EXPECT_LE(needed.width(), r.Width());
            EXPECT_LE(needed.height(), r.Height());
        }
        bool drawn = false;
        // A control counts as drawn when any pixel inside its bounds differs from the background;
        // the scan stops at the first such pixel.
        for (int y = r.top; y < r.bottom && !drawn; ++y)
            for (int x = r.left; x < r.right && !drawn; ++x)
                drawn = shot.pixelColor(x, y) != background;
        EXPECT_TRUE(drawn);
    }
    // The font button is titled with its font (the system font at first).
    auto* fontPeer = qobject_cast<QPushButton*>(ControlPeer(*font.GetControlRef()));
    ASSERT_NE(fontPeer, nullptr);
    EXPECT_TRUE(fontPeer->text().endsWith(" Regular 12 pt")) << fontPeer->text().toStdString();
    ZR_DisposeGWorld(&source);
}

} // namespace
} // namespace zr::qt
