// The file panels and message boxes a movie opens, as a person sees them through the Qt backend:
// each belongs to the projector window whose movie asked and comes up centred over it (as far as
// the screen allows), not where a window of no one's would go.

#include "foundation/ZR_Base64.h"
#include "platform/qt/QtPeers.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/support/ScriptRequests.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vistrobe_qt/QtProjectorTest.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

class FilePanelPlacement : public zr::vistrobe_qt_test::QtProjectorTest {
protected:
    void SetUp() override {
        QtProjectorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        zr::test::writeStandinMovie(resources_, "main.swf", 100, 100, 0x336699, "#standin\n");
        CZR_VistrobeData& main = *app_->GetProject().main_data;
        main.swf = CZR_Path("main.swf");
        main.window_name = "main";
        main.window_width = 200;
        main.window_height = 100;
        main.window_is_visible = true;
        // Near the screen's bottom right corner (offscreen the screen is 800 by 600), away from
        // its centre, where a panel of no one's would go.
        main.window_position = 0;
        main.window_x = 560;
        main.window_y = 460;
        ZR_RegisterMovieCallbacks();
        ASSERT_TRUE(app_->Start(&app_->GetProject()));
        ASSERT_EQ(app_->GetWindows().size(), 1u);
    }

    std::optional<std::string> Request(const std::string& name,
                                       const std::vector<std::string>& args) {
        return zr::test::RequestAnswer(*app_->GetWindows().at(0), name, args);
    }

    QWidget* Window() { return zr::qt::WindowPeer(app_->GetWindows().at(0)->GetWindowRef()); }
};

// How far a panel may be from where it is centred, for the frame Qt leaves room for.
constexpr int kFrameRoom = 50;

// Where a panel of that size centred over `window` lands once kept inside the screen.
QPoint CentredOver(const QRect& window, QSize panel, const QRect& screen) {
    const QPoint centred = window.center() - QPoint(panel.width() / 2, panel.height() / 2);
    return {std::clamp(centred.x(), screen.left(), screen.right() + 1 - panel.width()),
            std::clamp(centred.y(), screen.top(), screen.bottom() + 1 - panel.height())};
}

struct Seen {
    QWidget* owner = nullptr;
    QRect geometry;
};

// Shows the dialog through the movie's request and reads it once it is up, then cancels it.
template <class Dialog> Seen WhileUp(const std::function<void()>& show) {
    Seen seen;
    QTimer poll;
    poll.setInterval(20);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (panel && panel->isVisible()) {
            seen.owner = panel->parentWidget() ? panel->parentWidget()->window() : nullptr;
            seen.geometry = panel->geometry();
            panel->reject();
        } else if (++tries > 250) {
            poll.stop();
        }
    });
    poll.start();
    show();
    return seen;
}

TEST_F(FilePanelPlacement, EachPanelOfAMovieComesUpOverItsWindow) {
    Pump();
    QWidget* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    const QRect screen = window->screen()->availableGeometry();
    for (const std::string kind : {"ChooseFile.", "SaveFile.", "ChooseFolder."}) {
        SCOPED_TRACE(kind);
        const std::optional<std::string> made = Request("Dialogs." + kind + "new", {});
        ASSERT_TRUE(made && made->rfind("<number>", 0) == 0);
        const std::string handle = made->substr(8, made->find('<', 8) - 8);
        const Seen seen =
            WhileUp<QFileDialog>([&] { Request("Dialogs." + kind + "show", {handle}); });
        ASSERT_FALSE(seen.geometry.isEmpty()) << "no panel came up";
        EXPECT_EQ(seen.owner, window);
        const QPoint expected = CentredOver(window->geometry(), seen.geometry.size(), screen);
        const QPoint off = seen.geometry.topLeft() - expected;
        EXPECT_TRUE(std::abs(off.x()) <= kFrameRoom && std::abs(off.y()) <= kFrameRoom)
            << seen.geometry.x() << "," << seen.geometry.y() << " instead of " << expected.x()
            << "," << expected.y();
    }
}

std::string B64(const std::string& text) {
    CZR_Base64 coder;
    EXPECT_TRUE(
        coder.Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size())));
    return std::string(coder.result.begin(), coder.result.end());
}

// A movie's message box is wide enough for its text, and sits over its window.
TEST_F(FilePanelPlacement, EachMessageBoxOfAMovieComesUpOverItsWindow) {
    Pump();
    QWidget* window = Window();
    ASSERT_NE(window, nullptr);
    const QRect screen = window->screen()->availableGeometry();
    for (const std::string method : {"messageBox", "errorBox", "warningBox"}) {
        SCOPED_TRACE(method);
        const Seen seen = WhileUp<QMessageBox>([&] {
            Request("Dialogs." + method, {B64("Saved"), B64("Your score was saved."), B64("ok")});
        });
        ASSERT_FALSE(seen.geometry.isEmpty()) << "no message box came up";
        EXPECT_EQ(seen.owner, window);
        EXPECT_GE(seen.geometry.width(), 400);
        const QPoint expected = CentredOver(window->geometry(), seen.geometry.size(), screen);
        const QPoint off = seen.geometry.topLeft() - expected;
        EXPECT_TRUE(std::abs(off.x()) <= kFrameRoom && std::abs(off.y()) <= kFrameRoom)
            << seen.geometry.x() << "," << seen.geometry.y() << " instead of " << expected.x()
            << "," << expected.y();
    }
}

} // namespace
