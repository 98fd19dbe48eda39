// The progress bar and the pointer calls of the ui layer, shown through the Qt backend.
#include "platform/toolbox/QuickDraw.h"
#include "tests/qt/QtTestFixture.h"
#include "ui/ZR_ControlProgress.h"
#include "ui/ZR_ControlTextBox.h"
#include "ui/ZR_Cursor.h"
#include "ui/ZR_Dialog.h"

#include <QCursor>
#include <QProgressBar>

namespace zr::qt {
namespace {

// Adds to the shared Qt fixture only a way to read which cursor shape Qt is showing as the
// application-wide override.
class PeerTest : public QtTestFixture {
protected:
    // With no override cursor set this reports ArrowCursor, so "nothing overridden" and "arrow"
    // compare equal; the "shown" step and the check after the wait cursor's scope both rely on
    // this.
    static Qt::CursorShape OverrideShape() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    }
};

// The model's range and position must reach the QProgressBar peer, and the model's own position
// must agree with what the peer shows after each step.
TEST_F(PeerTest, ProgressBarPeerShowsTheModelsRangeAndPosition) {
    CZR_Dialog dialog;
    ASSERT_TRUE(dialog.Create(20, 40, 300, 100, 0, nullptr, 1));
    tb::ShowWindow(*dialog.GetWindowRef());
    CZR_ControlProgressBar bar;
    const tb::Rect bounds = tb::MakeRect(10, 10, 200, 16);
    ASSERT_TRUE(bar.Create(&dialog, tb::FourCC("prog"), &bounds, nullptr));
    Pump();
    // The control's peer must be a QProgressBar; a null result means the backend made some other
    // widget or none at all.
    auto* peer = dynamic_cast<QProgressBar*>(ControlPeer(*bar.GetControlRef()));
    ASSERT_NE(peer, nullptr);

    // The steps run in order on one bar, so each expectation depends on the steps before it. For
    // example "step" gives 201 only because the range change to 200..300 left the position at the
    // new minimum.
    struct Step {
        const char* name;
        std::function<void()> act;
        int minimum, maximum, value;
    } steps[] = {
        {"new", [] {}, 0, 100, 0},
        {"position", [&] { (void)bar.SetPos(42, true); }, 0, 100, 42},
        {"pinned", [&] { (void)bar.SetPos(150, true); }, 0, 100, 100},
        {"range above the old maximum", [&] { (void)bar.SetRange(200, 300, true); }, 200, 300, 200},
        {"step", [&] { (void)bar.StepIt(); }, 200, 300, 201},
        {"to the maximum", [&] { (void)bar.SetPosToMax(); }, 200, 300, 300},
    };
    // SCOPED_TRACE tags any failure with the step's name; Pump lets the peer mirror the change
    // before it is read.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        Pump();
        EXPECT_EQ(peer->minimum(), s.minimum);
        EXPECT_EQ(peer->maximum(), s.maximum);
        EXPECT_EQ(peer->value(), s.value);
        EXPECT_EQ(bar.GetPos(), s.value);
    }
}

// The steps run in order because hiding the pointer outlasts later shape changes: "arrow while
// hidden" still shows BlankCursor, and only showing the pointer again brings back the arrow.
TEST_F(PeerTest, CursorsAndTheHiddenPointerShowAsQtCursors) {
    struct Step {
        const char* name;
        std::function<bool()> act;
        Qt::CursorShape shape;
    } steps[] = {
        {"watch", [] { return ZR_SetWatchCursor(); }, Qt::WaitCursor},
        {"i-beam", [] { return ZR_SetIBeamCursor(); }, Qt::IBeamCursor},
        {"hidden", [] { return ZR_HideMouseCursor(); }, Qt::BlankCursor},
        {"arrow while hidden", [] { return ZR_SetArrowCursor(); }, Qt::BlankCursor},
        {"shown", [] { return ZR_ShowMouseCursor(); }, Qt::ArrowCursor},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(s.act()) << s.name;
        EXPECT_EQ(OverrideShape(), s.shape) << s.name;
    }
    {
        // The wait cursor holds for the object's lifetime only; once the scope ends, the shape
        // must be back to the arrow.
        CZR_WaitCursor busy;
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
}

TEST_F(PeerTest, MovingThePointerMovesTheQtCursor) {
    EXPECT_EQ(ZR_SetMousePosition(123, 45), tb::kCGErrorSuccess);
    EXPECT_EQ(QCursor::pos(), QPoint(123, 45));
    // tb::Point lists v before h, so {67, 89} is v = 67, h = 89, which Qt reports as x = 89, y =
    // 67.
    const tb::Point where{67, 89}; // v, h
    EXPECT_EQ(ZR_SetMousePositionPt(&where), tb::kCGErrorSuccess);
    EXPECT_EQ(QCursor::pos(), QPoint(89, 67));
}

// Counts the pixels of the rectangle that are not white.
int InkIn(tb::GrafPtr port, const tb::Rect& r) {
    // Each pixel adds one when its 32-bit value is anything but 0xFFFFFFFF, so opaque white counts
    // as no ink and any other colour or alpha counts.
    int ink = 0;
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h)
            ink += tb::GetPixel32(port, h, v) != 0xFFFFFFFFu;
    return ink;
}

TEST_F(PeerTest, TextBoxTextIsDrawnWithQtFonts) {
    CZR_Dialog dialog;
    ASSERT_TRUE(dialog.Create(20, 40, 300, 200, 0, nullptr, 1));
    tb::ShowWindow(*dialog.GetWindowRef());
    CZR_ControlTextBox box;
    const tb::Rect bounds = tb::MakeRect(10, 10, 200, 100);
    ASSERT_TRUE(box.Create(&dialog, tb::FourCC("text"), &bounds, ""));
    const tb::GrafPtr port = tb::GetWindowPort(*dialog.GetWindowRef());
    // A box created with empty text must leave its whole bounds untouched white.
    EXPECT_EQ(InkIn(port, bounds), 0);
    ASSERT_TRUE(box.SetText("Hello\nWorld", true));
    // MakeRect takes left, top, width, height. The first band covers rows 10 to 25 and the second
    // rows 26 to 39, one for each line of "Hello\nWorld"; the band from row 60 down must stay
    // empty.
    const tb::Rect firstLine = tb::MakeRect(10, 10, 200, 16);
    const tb::Rect secondLine = tb::MakeRect(10, 26, 200, 14);
    EXPECT_GT(InkIn(port, firstLine), 0);
    EXPECT_GT(InkIn(port, secondLine), 0);
    const tb::Rect below = tb::MakeRect(10, 60, 200, 50);
    EXPECT_EQ(InkIn(port, below), 0);
    // TextWidth measures in the current port, so the port is made current first and the previous
    // one put back afterwards.
    const tb::GrafPtr saved = tb::QDSwapPort(port);
    EXPECT_GT(tb::TextWidth("WWWW"), tb::TextWidth("ii"));
    tb::SetPort(saved);
    Pump();
}

} // namespace
} // namespace zr::qt
