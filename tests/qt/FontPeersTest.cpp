// The font button with the system's fonts: real clicks run the font dialog (lists of the font
// database's families and faces, a typed size, OK) or show the font panel (a font dialog whose
// choices reach the button).
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/FontMenu.h"
#include "platform/toolbox/FontPanel.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"
#include "tests/qt/QtTestWaits.h"
#include "ui/ZR_CarbonFunctions.h"
#include "ui/ZR_ControlFontButton.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_Font.h"
#include "ui/ZR_FontDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zr::qt {
namespace {

class FontPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestBackend());
        // The toolbox font panel is registered before the button is made, so a click can show the
        // panel.
        ZR_RegisterToolboxFontPanel();
        ASSERT_TRUE(host.Create(60, 80, 360, 120, 0, nullptr, 0));
        const tb::Rect r = tb::MakeRect(20, 40, 300, 28);
        ASSERT_TRUE(button.Create(&host, Code("fBtn"), &r, ""));
        host.Show(true);
        // Clicks only reach a window that is active.
        ASSERT_TRUE(WaitForActiveWindow(WindowPeer(*host.GetWindowRef())));
    }
    void TearDown() override {
        // This undoes state that outlives a test: the panel closed through the class-wide call,
        // panel use turned back on, and the three Carbon entry points unregistered and forgotten.
        CZR_ControlFontButton::CloseFontPanel();
        ZR_SetUseFontPanel(true);
        for (const char* name :
             {"FPShowHideFontPanel", "FPIsFontPanelVisible", "SetFontInfoForSelection"})
            ZR_RegisterCarbonFunction(name, nullptr);
        ZR_ForgetCarbonFunctions();
    }

    std::string Title() {
        // A missing or non-button peer yields "<no peer>", so a failed lookup shows up in the
        // failure message rather than crashing.
        auto* peer = qobject_cast<QPushButton*>(ControlPeer(*button.GetControlRef()));
        return peer ? peer->text().toStdString() : std::string("<no peer>");
    }
    void ClickButton() {
        QWidget* peer = ControlPeer(*button.GetControlRef());
        ASSERT_NE(peer, nullptr);
        QTest::mouseClick(peer, Qt::LeftButton, {}, peer->rect().center());
    }

    // A bare dialog that only hosts the font button; its OnInitDialog does nothing but report
    // success.
    class Host : public CZR_Dialog {
    public:
        bool OnInitDialog() override { return true; }
    } host;
    CZR_ControlFontButton button;
};

// Unlike the prompt test's lookup, the ID's second part is 0 and the peer comes back untyped. The
// result is null when no control has that ID.
QWidget* PeerOf(tb::WindowRef w, const char* code) {
    tb::ControlRef c;
    if (tb::GetControlByID(w, tb::ControlID{Code(code), 0}, &c) != tb::noErr)
        return nullptr;
    return ControlPeer(c);
}

// Scrolls the row into view (as the wheel would) and clicks it.
void ClickRow(QAbstractItemView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    // The view scrolls once its pending layout is done.
    auto shown = [&] {
        const QRect rect = view->visualRect(index);
        // The row counts as shown only when it lies wholly within the viewport's height.
        return rect.top() >= 0 && rect.bottom() < view->viewport()->height();
    };
    // EXPECT rather than ASSERT: the click below is still tried if the row never scrolls into
    // view.
    EXPECT_TRUE(WaitUntil(shown));
    // A column may be wider than the list: the click lands near the row's left end.
    const QRect rect = view->visualRect(index);
    // 8 pixels in from the row's left edge, so the click stays on the row even when the column
    // runs past the list's right side.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 8, rect.center().y()));
}

TEST_F(FontPeersTest, DialogListsTheSystemFontsAndTakesAClickedFamilyAndATypedSize) {
    CZR_FontDialog dialog;
    // The dialog is movable-modal and resizable, but is shown here without being run modal.
    ASSERT_TRUE(dialog.Create(100, 100, 500, 320, kZR_DialogMovableModal | kZR_DialogResizable,
                              nullptr, 0));
    CZR_Font font;
    dialog.SelectFont(&font);
    dialog.Show(true);
    const tb::WindowRef w = *dialog.GetWindowRef();
    ASSERT_TRUE(WaitForActiveWindow(WindowPeer(w)));
    // The five controls are found by signature and cast to the Qt classes they must have; a
    // missing or differently typed peer fails the ASSERT below.
    auto* families = qobject_cast<QAbstractItemView*>(PeerOf(w, "lFnt"));
    auto* faces = qobject_cast<QAbstractItemView*>(PeerOf(w, "lStl"));
    auto* familyEdit = qobject_cast<QLineEdit*>(PeerOf(w, "eFnt"));
    auto* faceEdit = qobject_cast<QLineEdit*>(PeerOf(w, "eStl"));
    auto* sizeEdit = qobject_cast<QLineEdit*>(PeerOf(w, "eSiz"));
    ASSERT_TRUE(families && faces && familyEdit && faceEdit && sizeEdit);
    // The font database's families, the system font's selected.
    ASSERT_TRUE(WaitUntil([&] { return families->model()->rowCount() > 1; }));
    EXPECT_EQ(families->model()->rowCount(), int(dialog.GetFamilies().size()));
    EXPECT_FALSE(familyEdit->text().isEmpty());
    // The family is chosen from the list; its edit cannot be typed into.
    EXPECT_TRUE(familyEdit->isReadOnly() || !familyEdit->isEnabled());

    const auto selected = families->selectionModel()->selectedRows();
    // Picks the row after the selected one, wrapping to 0. With 50 rows and row 49 selected, the
    // target is row 0; with no selection it is row 0 too.
    const int target =
        selected.isEmpty() ? 0 : (selected.first().row() + 1) % families->model()->rowCount();
    const std::string family = families->model()->index(target, 0).data().toString().toStdString();
    ClickRow(families, target);
    ASSERT_TRUE(WaitUntil([&] { return familyEdit->text().toStdString() == family; }))
        << familyEdit->text().toStdString() << " / " << family;
    // The face list refills for the newly clicked family, and the face edit takes its first face.
    ASSERT_TRUE(WaitUntil([&] { return faces->model()->rowCount() > 0; }));
    EXPECT_EQ(faceEdit->text(), faces->model()->index(0, 0).data().toString());

    QTest::mouseClick(sizeEdit, Qt::LeftButton, {}, sizeEdit->rect().center());
    // Select all so that typing replaces the old size: "12" becomes "17", not "1217".
    sizeEdit->selectAll();
    QTest::keyClicks(sizeEdit, "17");
    // Waits until the dialog's own size edit holds the typed text before reading the choice.
    ASSERT_TRUE(WaitUntil([&] { return dialog.SizeEdit().GetString() == "17"; }));
    // Copies the dialog's family and size choices into `font`.
    dialog.ApplySelection(&font);
    EXPECT_EQ(font.GetSize(), 17);
    EXPECT_STREQ(font.GetFamilyName(), family.c_str());
}

// Steps acted out one by one inside a modal loop that the model runs: each waits for its
// condition on a timer tick, so the loop itself brings the model up to date between steps. A
// step that never becomes ready stops the script after a bounded number of ticks and ends the
// modal loop, so that a failure cannot hang the test.
class ModalScript {
public:
    // Each tick `ready` is polled; `act` runs once, on the first tick where `ready` returns true.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // The timer starts at construction, so the script must exist before the click that starts the
    // modal loop; its 5 ms ticks then run inside that loop.
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(5);
    }
    // Finished once every step has acted; an empty script is finished at once.
    bool Finished() const { return next_ == steps_.size(); }
    bool GaveUp() const { return gaveUp_; }
    size_t NextStep() const { return next_; }

private:
    void Tick() {
        if (Finished()) {
            timer_.stop();
            return;
        }
        if (!steps_[next_].ready()) {
            // 2000 ticks at 5 ms is about ten seconds for one step.
            if (++tries_ > 2000) {
                gaveUp_ = true;
                timer_.stop();
                // Ending the front window's modal loop, normally the dialog's, lets the call that
                // started it return.
                tb::QuitAppModalLoopForWindow(tb::FrontWindow());
            }
            return;
        }
        // Each step gets its own count of tries.
        tries_ = 0;
        // The index is advanced before `act` runs, so a tick reached from inside `act` works on
        // the following step.
        steps_[next_++].act();
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    int tries_ = 0;
    bool gaveUp_ = false;
    QTimer timer_;
};

TEST_F(FontPeersTest, WithoutThePanelAClickRunsTheDialogAndOkRetitlesTheButton) {
    // With the panel off, a click runs the font dialog. TearDown turns the panel back on.
    ZR_SetUseFontPanel(false);
    const std::string before = Title();
    // The button's first title ends in the default face and size.
    EXPECT_NE(before.find(" Regular 12 pt"), std::string::npos) << before;
    tb::WindowRef dialog;
    QAbstractItemView* families = nullptr;
    QLineEdit* familyEdit = nullptr;
    QLineEdit* sizeEdit = nullptr;
    QWidget* ok = nullptr;
    std::string family;
    ModalScript script({
        {[&] {
             dialog = tb::FrontWindow();
             // The host window itself does not count: the dialog must be a new front window with a
             // visible peer.
             QWidget* peer = dialog != *host.GetWindowRef() ? WindowPeer(dialog) : nullptr;
             if (!peer || !peer->isVisible())
                 return false;
             // Without a window manager nothing activates a new window on its own.
             if (!peer->isActiveWindow())
                 peer->activateWindow();
             // The step is ready only once the dialog is active, so the clicks that follow land.
             return peer->isActiveWindow();
         },
         [&] {
             // The lookups may give null; the next step's `ready` checks them before anything is
             // clicked.
             families = qobject_cast<QAbstractItemView*>(PeerOf(dialog, "lFnt"));
             familyEdit = qobject_cast<QLineEdit*>(PeerOf(dialog, "eFnt"));
             sizeEdit = qobject_cast<QLineEdit*>(PeerOf(dialog, "eSiz"));
             ok = PeerOf(dialog, "ok  ");
         }},
        {[&] {
             return families && familyEdit && sizeEdit && ok && families->model()->rowCount() > 1;
         },
         [&] {
             const auto rows = families->selectionModel()->selectedRows();
             // The same wrapped next-row choice as in the dialog test.
             const int target =
                 rows.isEmpty() ? 0 : (rows.first().row() + 1) % families->model()->rowCount();
             family = families->model()->index(target, 0).data().toString().toStdString();
             ClickRow(families, target);
         }},
        {[&] { return familyEdit->text().toStdString() == family; },
         [&] {
             // Click, select all and type, so that "17" replaces the current size.
             QTest::mouseClick(sizeEdit, Qt::LeftButton, {}, sizeEdit->rect().center());
             sizeEdit->selectAll();
             QTest::keyClicks(sizeEdit, "17");
         }},
        {[&] { return sizeEdit->text() == "17"; },
         [&] { QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center()); }},
    });
    // The click runs the dialog's modal loop; the script's steps act inside it, and the OK click
    // ends it.
    ClickButton();
    ASSERT_TRUE(WaitUntil([&] { return script.Finished() || script.GaveUp(); }, 15000));
    // The message names the step that never became ready.
    ASSERT_FALSE(script.GaveUp()) << "at step " << script.NextStep();
    ASSERT_TRUE(WaitUntil([&] { return Title() != before; }));
    // An rfind from position 0 tests that the title starts with the chosen family.
    EXPECT_EQ(Title().rfind(family, 0), 0u) << Title();
    EXPECT_NE(Title().find(" 17 pt"), std::string::npos) << Title();
    EXPECT_EQ(button.GetFont()->GetSize(), 17);
}

TEST_F(FontPeersTest, PanelShowsOnAClickAndItsChoicesReachTheButton) {
    // With the panel in use, the click shows the panel instead of running a dialog.
    ClickButton();
    QFontDialog* panel = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        // The panel is found among the top-level widgets by its object name, and only once it is
        // visible.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "zrFontPanel" && top->isVisible())
                panel = qobject_cast<QFontDialog*>(top);
        return panel != nullptr;
    }));
    EXPECT_TRUE(tb::FPIsFontPanelVisible());
    // The button that opened the panel is recorded as its owner, and the panel's choices go to
    // that button.
    EXPECT_EQ(CZR_ControlFontButton::GetPanelOwner(), &button);
    ASSERT_TRUE(WaitForActiveWindow(panel));
    // The size list is the panel's third list; a click on "24" is a choice.
    const QList<QAbstractItemView*> lists = panel->findChildren<QAbstractItemView*>();
    ASSERT_GE(lists.size(), 3);
    // Relies on the order of the panel's child lists: index 2 is the size list.
    QAbstractItemView* sizes = lists[2];
    // The first exact match for "24", searched from row 0.
    const QModelIndexList found = sizes->model()->match(sizes->model()->index(0, 0),
                                                        Qt::DisplayRole, "24", 1, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    ClickRow(sizes, found.first().row());
    // A size clicked in the panel reaches the button's font with no OK.
    ASSERT_TRUE(WaitUntil([&] { return button.GetFont()->GetSize() == 24; }));
    EXPECT_NE(Title().find(" 24 pt"), std::string::npos) << Title();
    // Escape closes the panel; the model hears it.
    QTest::keyClick(panel, Qt::Key_Escape);
    // The toolbox's panel state follows Qt's closing of the panel.
    ASSERT_TRUE(WaitUntil([&] { return !tb::FPIsFontPanelVisible(); }));
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
} // namespace zr::qt
