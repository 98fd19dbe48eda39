// The replace sheet and the relocate prompt as real dialogs: the nib windows shown by the Qt
// backend, answered by clicking their widgets.
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"
#include "ui/ZR_FileReplaceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zr::qt {
namespace {

// Notes the prompt's window once it is made.
template <typename Base> class Seen : public Base {
public:
    using Base::Base;
    // Runs once the prompt's window exists inside DoModal. Noting its WindowRef here is the test's
    // only way to reach the prompt's controls, because the window is made after WhenShown has
    // already returned.
    bool OnInitDialog() override {
        seen = *this->GetWindowRef();
        return Base::OnInitDialog();
    }
    // WhenShown reads this as a boolean to learn whether OnInitDialog has run yet.
    tb::WindowRef seen;
};

class FilePromptPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        // Nib loading is pointed at the source tree's resources before any prompt is made, so the
        // prompts' nib windows can be built from them.
        tb::SetNibResourceFolderForTesting(ZR_TEST_NIB_DIR "/../../resources");
        // The document window every prompt is run modal over in DoModal(parent).
        tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(30, 50, 500, 300), &parent);
        tb::ShowWindow(parent);
    }
    void TearDown() override { StopTestBackend(); }
    // Runs `act` once the prompt's peers stand; gives up (ending the prompt) after a while.
    template <typename Prompt> void WhenShown(Prompt& prompt, std::function<void()> act) {
        // The timer is parented to the application object and ticks every 5 ms from whatever loop
        // is running, including the prompt's modal loop. This is how `act` gets to run inside
        // DoModal.
        auto* timer = new QTimer(QApplication::instance());
        // Shared by the copied lambda across ticks: 200 tries at 5 ms gives the prompt about a
        // second to show.
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, &prompt, act] {
            tb::ControlRef ok;
            // Ready means three things: the window has been noted, its OK control is found under
            // the prompt's user value, and that control's Qt peer is visible.
            bool ready = prompt.seen &&
                         tb::GetControlByID(prompt.seen, {Code("ok  "), kZR_PromptUserValue},
                                            &ok) == tb::noErr &&
                         ControlPeer(ok) && ControlPeer(ok)->isVisible();
            // Not ready with tries left: wait for the next tick. The 200th failing tick falls
            // through.
            if (!ready && ++*tries < 200)
                return;
            // deleteLater frees the timer only after this slot returns, so the timer is not
            // destroyed while its own timeout is being handled.
            timer->deleteLater();
            timer->stop();
            // If the peers never appear, the prompt is ended with -2, an answer no case expects.
            // DoModal then returns and the expectation fails instead of the test hanging.
            if (ready)
                act();
            else
                prompt.EndDialog(-2);
        });
        timer->start(5);
    }
    // Finds a control by its four-letter signature under the prompt's user value. It gives null
    // when no control has that ID or when the peer is not a T, so callers test the pointer.
    template <class T> static T* PeerOf(tb::WindowRef w, const char (&sig)[5]) {
        tb::ControlRef c;
        if (tb::GetControlByID(w, {Code(sig), kZR_PromptUserValue}, &c) != tb::noErr)
            return nullptr;
        return dynamic_cast<T*>(ControlPeer(c));
    }
    tb::WindowRef parent;
};

TEST_F(FilePromptPeersTest, ReplaceSheetIsAnsweredByClickingItsWidgets) {
    // Nonzero `several` shows the all-files check box. `check` says whether to click that box
    // before `button`, and `answer` is what DoModal must return.
    struct Case {
        int several;
        bool check;
        const char* button;
        int answer;
    } cases[] = {
        {0, false, "ok  ", kZR_ReplaceThis},
        {1, true, "bDnt", kZR_DontReplaceAll},
        {1, true, "ok  ", kZR_ReplaceAll},
        {1, false, "bStp", kZR_ReplaceStop},
    };
    CZR_Path path("/out/Show.app");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A new sheet for each case, with its own window and its own `seen`.
        Seen<CZR_FileReplaceDialog> sheet(&path, c.several);
        std::string shownMessage;
        bool checkShown = false;
        // Captures by reference: the lambda runs inside sheet.DoModal below, while these locals
        // are still alive.
        WhenShown(sheet, [&] {
            auto* label = PeerOf<QLabel>(sheet.seen, "sMsg");
            auto* check = PeerOf<QCheckBox>(sheet.seen, "cAll");
            shownMessage = label ? label->text().toStdString() : "";
            checkShown = check && check->isVisible();
            // Clicking the box first turns the same buttons into their all-files answers. For
            // example, "bDnt" gives kZR_DontReplaceAll instead of the single answer.
            if (c.check && check)
                QTest::mouseClick(check, Qt::LeftButton);
            tb::ControlRef button;
            tb::GetControlByID(sheet.seen, {Code(c.button), kZR_PromptUserValue}, &button);
            if (auto* push = dynamic_cast<QPushButton*>(ControlPeer(button)))
                QTest::mouseClick(push, Qt::LeftButton);
        });
        // DoModal blocks in its own loop; the timer's act runs within it, and the button click
        // ends it.
        EXPECT_EQ(sheet.DoModal(parent), c.answer);
        // The path is split into its last name and its folder: "/out/Show.app" is shown as
        // "Show.app" in /out.
        EXPECT_EQ(shownMessage, "The item \"Show.app\" in /out already exists. Replace it?");
        EXPECT_EQ(checkShown, c.several != 0);
    }
}

// Keys at the sheet's window: Escape cancels (Stop with several files, where Don't Replace would
// go on with the others), and each button shows a letter of its own title and answers it, with
// Alt or alone, as a message box's buttons do.
TEST_F(FilePromptPeersTest, ReplaceSheetAnswersEscapeAndItsButtonLetters) {
    struct Case {
        int several;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int answer;
    } cases[] = {
        {1, Qt::Key_Escape, {}, kZR_ReplaceStop},
        {0, Qt::Key_Escape, {}, kZR_DontReplaceThis},
        {1, Qt::Key_D, Qt::AltModifier, kZR_DontReplaceThis},
        {1, Qt::Key_S, Qt::AltModifier, kZR_ReplaceStop},
        {1, Qt::Key_R, Qt::AltModifier, kZR_ReplaceThis},
        {1, Qt::Key_D, {}, kZR_DontReplaceThis},
        {1, Qt::Key_S, {}, kZR_ReplaceStop},
        {0, Qt::Key_R, {}, kZR_ReplaceThis},
        {0, Qt::Key_R, Qt::ShiftModifier, kZR_ReplaceThis},
    };
    CZR_Path path("/out/Show.app");
    for (const Case& c : cases) {
        // The trace names the key the way Qt writes it, for example "Alt+D several".
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString() +
                     (c.several ? " several" : " single"));
        Seen<CZR_FileReplaceDialog> sheet(&path, c.several);
        QStringList titles;
        WhenShown(sheet, [&] {
            QWidget* window = WindowPeer(sheet.seen);
            // Titles are gathered in the order Don't Replace, Stop, Replace. A missing button
            // leaves a shorter list, which fails the titles check.
            for (QPushButton* push :
                 {PeerOf<QPushButton>(sheet.seen, "bDnt"), PeerOf<QPushButton>(sheet.seen, "bStp"),
                  PeerOf<QPushButton>(sheet.seen, "ok  ")}) {
                if (push)
                    titles << push->text();
            }
            // The key is sent to the window's handle, and only once the window is active, since
            // key events go to the active window.
            window->activateWindow();
            if (QTest::qWaitForWindowActive(window))
                QTest::keyClick(window->windowHandle(), c.key, c.mods);
        });
        EXPECT_EQ(sheet.DoModal(parent), c.answer);
        // "&" marks each title's letter: D, S and R are the keys the cases press.
        EXPECT_EQ(titles, QStringList({"&Don't Replace", "&Stop", "&Replace"}));
    }
}

// Closing the sheet by its frame (the desktop's close, as Qt hands it on) is a cancel: the answer
// Escape gives, never Don't Replace where Escape means Stop.
TEST_F(FilePromptPeersTest, ReplaceSheetClosedByItsFrameAnswersAsEscapeDoes) {
    struct Case {
        int several;
        int answer;
    } cases[] = {{1, kZR_ReplaceStop}, {0, kZR_DontReplaceThis}};
    CZR_Path path("/out/Show.app");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.several ? "several" : "single");
        // Each case runs twice, once with Escape and once with a frame close, and both must give
        // the same answer.
        for (bool byEscape : {true, false}) {
            SCOPED_TRACE(byEscape ? "Escape" : "closed");
            Seen<CZR_FileReplaceDialog> sheet(&path, c.several);
            WhenShown(sheet, [&] {
                QWidget* window = WindowPeer(sheet.seen);
                window->activateWindow();
                if (!QTest::qWaitForWindowActive(window))
                    sheet.EndDialog(-2);
                else if (byEscape)
                    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
                else
                    window->close();
            });
            EXPECT_EQ(sheet.DoModal(parent), c.answer);
        }
    }
}

// A button's title within its frame, a check box's box and title within its bounds.
bool TextFits(QWidget* peer) {
    if (auto* push = qobject_cast<QPushButton*>(peer)) {
        // The space the style keeps around a button's label, added to the title's width.
        const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
        // The shown title: the letter's marker takes no room.
        const QString shown = QString(push->text()).replace(QRegularExpression("&(.)"), "\\1");
        // For example, "&Stop" is measured as "Stop". A title 40 pixels wide with a margin of 6
        // fits a button at least 46 wide.
        return push->fontMetrics().horizontalAdvance(shown) + margin <= push->width();
    }
    // Check boxes and labels: the minimum size hint covers the box and the whole text.
    return peer->minimumSizeHint().width() <= peer->width();
}

// Shown over its window as a dialog of its own: framed, titled, every text whole.
TEST_F(FilePromptPeersTest, ReplaceSheetIsAFramedTitledDialogWhoseTextsFit) {
    CZR_Path path("/out/Show.app");
    // `several` is 1, so the check box is shown and measured too.
    Seen<CZR_FileReplaceDialog> sheet(&path, 1);
    QString title;
    bool framed = false;
    std::vector<std::string> cut;
    WhenShown(sheet, [&] {
        QWidget* window = WindowPeer(sheet.seen);
        title = window->windowTitle();
        // A top-level window of its own, not a child widget drawn inside the parent, and not
        // frameless.
        framed = window->isWindow() && !(window->windowFlags() & Qt::FramelessWindowHint);
        for (const char* sig : {"sMsg", "cAll", "bDnt", "bStp", "ok  "}) {
            tb::ControlRef c;
            tb::GetControlByID(sheet.seen, {Code(sig), kZR_PromptUserValue}, &c);
            QWidget* peer = ControlPeer(c);
            const bool fits =
                peer && TextFits(peer) &&
                window->rect().contains(QRect(peer->mapTo(window, QPoint(0, 0)), peer->size()));
            if (!fits)
                cut.push_back(sig);
        }
        // Ends the sheet as soon as it has been measured; the answer is not checked.
        sheet.EndDialog(kZR_ReplaceStop);
    });
    sheet.DoModal(parent);
    EXPECT_EQ(title, "Replace");
    EXPECT_TRUE(framed);
    // gtest evaluates the streamed message only when the expectation fails, so front() is reached
    // only when `cut` has an entry.
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST_F(FilePromptPeersTest, RelocatePromptIsAnsweredByClickingItsWidgets) {
    // The window title comes first, then the message.
    ZR_PROMPTTEXT text{"Missing File", "Where is intro.swf?"};
    Seen<CZR_FileRelocatePromptDialog> prompt(&text);
    std::string title;
    WhenShown(prompt, [&] {
        title = WindowPeer(prompt.seen)->windowTitle().toStdString();
        if (auto* push = PeerOf<QPushButton>(prompt.seen, "bDnt"))
            QTest::mouseClick(push, Qt::LeftButton);
    });
    EXPECT_EQ(prompt.DoModal(parent), kZR_DontRelocate);
    EXPECT_EQ(title, "Missing File");
}

} // namespace
} // namespace zr::qt
