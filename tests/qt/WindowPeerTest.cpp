// A window's peer follows model changes without being hidden and shown again (on a real display
// that unmaps and maps the window, and a window manager may leave it unmapped), keeps the
// window's minimum size, shows the model's shape as the native window's mask rectangle for
// rectangle, and radio buttons of one parent make one Tab stop.
#include "platform/qt/QtWindowWidget.h"
#include "platform/toolbox/Menus.h"
#include "tests/qt/QtTestFixture.h"

#include <QEvent>
#include <QRadioButton>
#include <QWindow>

#include <functional>

namespace zr::qt {
namespace {

// Counts the hide events of one widget.
class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

class WindowPeerTest : public QtTestFixture {
protected:
    static tb::WindowRef NewWindow() {
        return QtTestFixture::NewWindow(
            tb::kDocumentWindowClass, tb::kWindowCloseBoxAttribute | tb::kWindowResizableAttribute);
    }
};

TEST_F(WindowPeerTest, ModelChangesNeverHideAShownWindow) {
    tb::WindowRef w = NewWindow();
    tb::WindowRef other = NewWindow();
    Pump();
    QWidget* peer = WindowPeer(w);
    ASSERT_TRUE(peer && peer->isVisible());
    HideCounter counter;
    peer->installEventFilter(&counter);

    tb::SetWindowTitle(w, "Saved");
    tb::MoveWindow(w, 60, 70, false);
    tb::SizeWindow(w, 420, 330, true);
    tb::SelectWindow(w);
    // A menu that changes (a recent-files list after a save) rebuilds every window's bar.
    tb::MenuRef menu = tb::NewMenu(1000, "File");
    tb::MenuBarHandle bar = tb::NewMenuBar();
    tb::AddMenuToMenuBar(bar, menu);
    tb::SetMenuBar(bar);
    tb::AppendMenuItemText(menu, "Recent", 0, tb::FourCC("rcnt"), nullptr);
    tb::HideWindow(other);
    Pump();

    EXPECT_EQ(counter.hides, 0);
    EXPECT_TRUE(peer->isVisible());
    EXPECT_EQ(peer->windowTitle(), "Saved");
    EXPECT_FALSE(WindowPeer(other)->isVisible());
    peer->removeEventFilter(&counter);
}

TEST_F(WindowPeerTest, TheMinimumSizeHoldsTheWindowsContent) {
    tb::WindowRef w = NewWindow();
    ASSERT_EQ(tb::SetWindowMinimumSize(w, 300, 200), tb::noErr);
    Pump();
    QWidget* peer = WindowPeer(w);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->minimumWidth(), 300);
    EXPECT_EQ(peer->minimumHeight(), 200);
    int width = 0;
    int height = 0;
    ASSERT_EQ(tb::GetWindowMinimumSize(w, &width, &height), tb::noErr);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
}

// A mask of the pixels `dark` picks.
tb::PixelMask MaskOf(int width, int height, const std::function<bool(int, int)>& dark) {
    const size_t perRow = tb::PixelMask::WordsPerRow(width);
    std::vector<uint64_t> words(perRow * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (dark(x, y))
                words[size_t(y) * perRow + size_t(x) / 64] |= uint64_t(1) << (x % 64);
        }
    }
    return tb::PixelMask(width, height, std::move(words));
}

// Shapes of thousands of rectangles (yet within an X server's budget, which would coarsen them):
// the native mask holds the model's rectangles, in its form, below the menu bar.
TEST_F(WindowPeerTest, TheNativeMaskIsTheShapeRectangleForRectangle) {
    const auto checker = [](int x, int y) { return (x + y) % 2 == 0; };
    const struct {
        const char* name;
        std::function<void(tb::WindowRef)> set;
    } cases[] = {
        {"one-pixel checkerboard of the content's size, its top rows",
         [&](tb::WindowRef w) {
             tb::SetWindowShapeScaled(
                 w, MaskOf(400, 300, [&](int x, int y) { return y < 60 && checker(x, y); }));
         }},
        {"checkerboard scaled onto the content",
         [&](tb::WindowRef w) { tb::SetWindowShapeScaled(w, MaskOf(97, 61, checker)); }},
        {"columns of every row, one band",
         [&](tb::WindowRef w) {
             tb::SetWindowShapeScaled(w, MaskOf(400, 300, [](int x, int) { return x % 3 == 0; }));
         }},
        {"region of rows of growing width",
         [&](tb::WindowRef w) {
             std::vector<tb::Rect> rows;
             for (int y = 0; y < 300; ++y)
                 rows.push_back(tb::MakeRect(0, y, 1 + y, 1));
             tb::SetWindowShape(w, tb::Region::FromRects(std::move(rows)));
         }},
    };
    tb::WindowRef w = NewWindow();
    Pump();
    QWidget* peer = WindowPeer(w);
    ASSERT_TRUE(peer);
    for (const auto& c : cases) {
        c.set(w);
        Pump();
        tb::Region shape;
        ASSERT_EQ(tb::GetWindowShape(w, &shape), tb::noErr) << c.name;
        ASSERT_GT(shape.Rects().size(), 100u) << c.name;
        const int bar = peer->height() - ContentBounds(w).Height();
        std::vector<QRect> rects;
        for (const tb::Rect& r : shape.Rects())
            rects.emplace_back(r.left, r.top + bar, r.Width(), r.Height());
        QRegion expected;
        expected.setRects(rects.data(), int(rects.size()));
        EXPECT_EQ(peer->windowHandle()->mask(), expected) << c.name;
    }
}

// Tab from the control before the group stops once in the group, at its checked button.
TEST_F(WindowPeerTest, RadioButtonsOfOneParentAreOneTabStop) {
    tb::WindowRef w = NewWindow();
    tb::ControlRef radios[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(tb::CreateRadioButtonControl(w, tb::MakeRect(10, 10 + 24 * i, 200, 20), "Choice",
                                               0, false, &radios[i]),
                  tb::noErr);
    }
    Pump();
    auto tabStops = [&] {
        int stops = 0;
        for (tb::ControlRef radio : radios) {
            if (ControlPeer(radio)->focusPolicy() & Qt::TabFocus)
                ++stops;
        }
        return stops;
    };
    EXPECT_EQ(tabStops(), 3) << "while none is checked each can take the focus";
    tb::SetControl32BitValue(radios[1], 1);
    Pump();
    EXPECT_EQ(tabStops(), 1);
    EXPECT_TRUE(ControlPeer(radios[1])->focusPolicy() & Qt::TabFocus);
    tb::SetControl32BitValue(radios[1], 0);
    tb::SetControl32BitValue(radios[2], 1);
    Pump();
    EXPECT_EQ(tabStops(), 1);
    EXPECT_TRUE(ControlPeer(radios[2])->focusPolicy() & Qt::TabFocus);
    // Still clickable: the others take the focus by a click.
    EXPECT_TRUE(ControlPeer(radios[0])->focusPolicy() & Qt::ClickFocus);
}

} // namespace
} // namespace zr::qt
