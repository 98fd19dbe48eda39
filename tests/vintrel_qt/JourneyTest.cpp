// The authoring program as a person uses it: started whole, in process, with the Qt backend, from
// its assembled bundle, and driven only by real mouse and key input at the places of its widgets.
// After each step the test checks what the model holds and what is on screen.
#include "JourneySupport.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_Application.h"
#include "authoring/ZR_MainDialog.h"
#include "authoring/ZR_UndoList.h"
#include "authoring/ZR_WindowListPane.h"
#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_XmlWriter.h"
#include "platform/cf/CFBundle.h"
#include "platform/files/FileErrors.h"
#include "platform/files/Preferences.h"
#include "platform/qt/QtBackend.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Menus.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PlainMovie.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XDesktop.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zr::vintrel_qt_test {
namespace {

namespace fs = std::filesystem;

// The project copies an undo step takes, counted from a mark.
int64_t g_copiesAtMark = 0;
void MarkCopies() {
    g_copiesAtMark = CZR_UndoSnapshot::CopiesTaken();
}
bool ProjectCopied() {
    return CZR_UndoSnapshot::CopiesTaken() != g_copiesAtMark;
}

int g_argc = 1;
char g_name[] = "Vintrel";
char* g_argv[] = {g_name, nullptr};

constexpr int kMain = 2001;
constexpr int kWindowsPane = 2200;
constexpr int kOutputPane = 2201;
constexpr int kSettings = 2000;
constexpr int kFilesPane = 2100;
constexpr int kWindowPane = 2101;
constexpr int kInputPane = 2102;
constexpr int kFlashPane = 2103;
constexpr int kSelector = 2002;
constexpr int kPrefs = 2003;

tb::UInt32 RowCount(const char* sig, int id) {
    tb::UInt32 count = 0;
    tb::GetDataBrowserItemCount(FindControl(sig, id), 0, false, tb::kDataBrowserItemAnyState,
                                &count);
    return count;
}

std::string TextOf(const char* sig, int id) {
    return tb::GetControlText(FindControl(sig, id));
}

bool Enabled(const char* sig, int id) {
    tb::ControlRef c = FindControl(sig, id);
    QWidget* peer = PeerOf(sig, id);
    return c && tb::IsControlEnabled(c) && peer && peer->isEnabled();
}

// Shown in the model and on screen.
bool Visible(const char* sig, int id) {
    tb::ControlRef c = FindControl(sig, id);
    return c && tb::IsControlVisible(c) && Shown(PeerOf(sig, id));
}

QTabBar* TabsOf(const char* sig, int id) {
    QWidget* peer = PeerOf(sig, id);
    return peer ? peer->findChild<QTabBar*>() : nullptr;
}

void ClickTab(const char* sig, int id, int index) {
    QTabBar* bar = TabsOf(sig, id);
    ClickAt(bar, bar->tabRect(index).center());
}

bool TabChosen(const char* sig, int id, int index) {
    QTabBar* bar = TabsOf(sig, id);
    return bar && bar->currentIndex() == index &&
           tb::GetControl32BitValue(FindControl(sig, id)) == index + 1;
}

// A point on the row's first cell, inside the list's visible width.
QPoint RowPoint(const char* sig, int id, int row) {
    auto* tree = qobject_cast<QTreeView*>(PeerOf(sig, id));
    QRect cell = tree->visualRect(tree->model()->index(row, 0));
    return QPoint(cell.left() + 12, cell.center().y()) + tree->viewport()->mapTo(tree, QPoint());
}

bool ReadyForInput(const char* sig, int id) {
    return Visible(sig, id) && MadeActive(PeerOf(sig, id)) && !QApplication::activePopupWidget();
}

template <class T> T* Modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// A file panel, answered by typing the path into its name field and pressing Return.
bool PanelOpen() {
    auto* panel = Modal<QFileDialog>();
    return panel && MadeActive(panel) && panel->findChild<QLineEdit*>("fileNameEdit");
}
void AnswerPanel(const std::string& path) {
    auto* field = Modal<QFileDialog>()->findChild<QLineEdit*>("fileNameEdit");
    ClickAt(field);
    field->selectAll();
    Type(QString::fromStdString(path));
    Key(Qt::Key_Return);
}

bool BoxSaying(const QString& text) {
    auto* box = Modal<QMessageBox>();
    return box && MadeActive(box) &&
           (box->text().contains(text) || box->informativeText().contains(text));
}
void Press(const QString& button) {
    ClickAt(ButtonNamed(QApplication::activeModalWidget(), button));
}

bool RowSelected(const char* sig, int id, tb::DataBrowserItemID item) {
    return tb::IsDataBrowserItemSelected(FindControl(sig, id), item);
}

// The menu bar taking the keys (after a menu closed by Escape): a second Escape gives them back.
bool BarHasKeys() {
    QWidget* focus = QApplication::focusWidget();
    return QApplication::activePopupWidget() || (focus && focus->inherits("QMenuBar"));
}

QWidget* MainWindow() {
    QWidget* peer = PeerOf("lvFl", kWindowsPane);
    return peer ? peer->window() : nullptr;
}

bool UndoEnabled() {
    for (tb::MenuRef m : tb::GetCurrentMenuBarMenus()) {
        if (tb::IsMenuCommandEnabled(m, tb::FourCC("undV")))
            return true;
    }
    return false;
}

// The list of an open drop list, and a click on its entry.
QAbstractItemView* PopupList() {
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup->findChild<QAbstractItemView*>() : nullptr;
}
void ChooseInPopupList(const QString& text) {
    QAbstractItemView* view = PopupList();
    QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text,
                                                 1, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    ClickAt(view->viewport(), view->visualRect(found.first()).center());
}

// The open menu (the deepest one) and what it shows.
QMenu* OpenMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}
bool OpenMenuTitled(const QString& title) {
    QMenu* menu = OpenMenu();
    return menu && menu->title().remove('&') == title;
}
bool OpenMenuHas(const QString& text) {
    QMenu* menu = OpenMenu();
    if (!menu)
        return false;
    for (QAction* item : menu->actions()) {
        if (item->text().remove('&').contains(text))
            return true;
    }
    return false;
}
// A click on the open menu's item of that text.
void ClickMenuItem(const QString& text) {
    QMenu* menu = OpenMenu();
    for (QAction* item : menu ? menu->actions() : QList<QAction*>()) {
        if (item->text().remove('&').startsWith(text))
            return ClickAt(menu, menu->actionGeometry(item).center());
    }
    ADD_FAILURE() << "no item " << text.toStdString();
}
// Ctrl+Q once the main window has the keys.
void QuitFromTheMainWindow(Script& s) {
    s.Step(
        "Quit", [] { return MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Q, Qt::ControlModifier); });
}
// The About box on screen with its picture: more than one colour in what it shows.
bool AboutBoxDrawn() {
    QWidget* about = TopLevelTitled("About");
    if (!about || !MadeActive(about))
        return false;
    QImage shown = about->grab().toImage();
    const QRgb first = shown.pixel(0, 0);
    for (int y = 0; y < shown.height(); y += 3) {
        for (int x = 0; x < shown.width(); x += 3) {
            if (shown.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

QTreeView* WindowsList() {
    return qobject_cast<QTreeView*>(PeerOf("lvFl", kWindowsPane));
}

std::string RowText(int row) {
    QTreeView* list = WindowsList();
    return row < list->model()->rowCount()
               ? list->model()->index(row, 0).data().toString().toStdString()
               : "";
}

// The rows the widget holds selected.
std::vector<int> SelectedRows(QTreeView* list) {
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows the window shows highlighted on screen: the right end of a row's name cell, where no
// text reaches, painted in another colour than the list's background. Rows scrolled out of the
// list are not shown.
std::vector<int> PaintedRows(QTreeView* list) {
    QWidget* top = list->window();
    const QImage shown = top->screen()->grabWindow(top->winId()).toImage();
    const QRgb background = list->viewport()->palette().color(QPalette::Base).rgb();
    const int x = list->header()->sectionViewportPosition(0) + list->header()->sectionSize(0) - 4;
    std::vector<int> rows;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const int y = list->visualRect(list->model()->index(i, 0)).center().y();
        if (y < 0 || y >= list->viewport()->height())
            continue;
        const QPoint at = list->viewport()->mapTo(top, QPoint(x, y)) * shown.devicePixelRatio();
        if (shown.valid(at) && shown.pixel(at) != background)
            rows.push_back(i);
    }
    return rows;
}

// The list's row of the item the model holds selected; -1 for none or more.
int ModelSelectedRow() {
    std::vector<tb::DataBrowserItemID> items;
    tb::GetDataBrowserItems(FindControl("lvFl", kWindowsPane), 0, false,
                            tb::kDataBrowserItemIsSelected, &items);
    QTreeView* list = WindowsList();
    for (int i = 0; items.size() == 1 && i < list->model()->rowCount(); ++i) {
        if (list->model()->index(i, 0).data(Qt::UserRole).toUInt() == items[0])
            return i;
    }
    return -1;
}

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        ASSERT_TRUE(fs::is_directory(ZR_VINTREL_APP_DIR "/Contents/Resources/pr_tmp"));
        cf::setMainBundleFolder(ZR_VINTREL_APP_DIR "/");
        ASSERT_TRUE(qt::StartQtBackend(g_argc, g_argv));
        // No update check from a test.
        CZR_AppPreferences& preferences = ZR_GetAppPreferences();
        preferences = CZR_AppPreferences{};
        preferences.check_software_updates = false;
        ASSERT_TRUE(preferences.Save());
        preferences = CZR_AppPreferences{};
    }
    void TearDown() override {
        qt::StopQtBackend();
        cf::setMainBundleFolder("");
        ZR_GetAppPreferences() = CZR_AppPreferences{};
    }

    int Run(Script& script) {
        script.Start();
        return ZR_VintrelMain(g_argc, g_argv);
    }
    // Runs the program through the script: it ends of itself with every step taken.
    void RunToTheEnd(Script& script) {
        EXPECT_EQ(Run(script), 0);
        EXPECT_TRUE(script.Done()) << script.Left() << " steps left";
    }
    // The same with a project file given at start.
    void RunWithProject(Script& script, std::string file) {
        char* argv[] = {g_name, file.data(), nullptr};
        script.Start();
        EXPECT_EQ(ZR_VintrelMain(2, argv), 0);
        EXPECT_TRUE(script.Done()) << script.Left() << " steps left";
    }

    test::TempDir dir;
};

TEST_F(JourneyTest, NewProjectEditedSavedBuiltReopenedAndQuitByRealInput) {
    const std::string movie = (fs::path(ZR_SWF_CORPUS) / "DefineBitsLossless.swf").string();
    const std::string project = (dir.path() / "harbour.vntl").string();
    const std::string output = (dir.path() / "out").string();
    fs::create_directories(output);
    std::string savedBeforeQuit;
    Script s;

    // The selector: a new project from a movie, the movie chosen in the panel.
    s.Step(
        "the project selector", [] { return ReadyForInput("rNwf", kSelector); },
        [] { ClickAt(PeerOf("rNwf", kSelector)); });
    s.Step(
        "new from a movie chosen",
        [] { return tb::GetControl32BitValue(FindControl("rNwf", kSelector)) == 1; },
        [] { ClickAt(PeerOf("ok  ", kSelector)); });
    s.Step("the movie panel", PanelOpen, [movie] { AnswerPanel(movie); });

    // The main window with the project's one window in the list, selected: the settings show it
    // with the movie.
    s.Step(
        "the main window", [] { return Visible("lvFl", kWindowsPane) && !Modal<QWidget>(); },
        [] {
            EXPECT_EQ(RowCount("lvFl", kWindowsPane), 1u);
            EXPECT_EQ(ModelSelectedRow(), 0);
            EXPECT_EQ(SelectedRows(WindowsList()), std::vector<int>{0});
            EXPECT_TRUE(Enabled("eNam", kWindowsPane));
            EXPECT_EQ(TextOf("eNam", kWindowsPane), "MainWindow");
            EXPECT_TRUE(Enabled("bBrw", kFilesPane));
            EXPECT_NE(TextOf("sPth", kFilesPane).find("DefineBitsLossless.swf"), std::string::npos)
                << TextOf("sPth", kFilesPane);
            EXPECT_TRUE(Visible("bAfl", kWindowsPane));
            MarkCopies();
            ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0));
        });
    s.Step(
        "the main window's row selected",
        [] { return Enabled("eNam", kWindowsPane) && MadeActive(MainWindow()); },
        [] {
            auto* tree = qobject_cast<QTreeView*>(PeerOf("lvFl", kWindowsPane));
            EXPECT_TRUE(tree->selectionModel()->isRowSelected(0, QModelIndex()));
            // The click changed nothing: no undo copy of the project was taken.
            EXPECT_FALSE(ProjectCopied());
            // Tab goes from the list to the next control, Shift+Tab back.
            Key(Qt::Key_Tab);
        });
    s.Step(
        "Tab to Add", [] { return PeerOf("bAfl", kWindowsPane)->hasFocus(); },
        [] { Key(Qt::Key_Tab, Qt::ShiftModifier); });
    s.Expect("Shift+Tab to the list", [] { return PeerOf("lvFl", kWindowsPane)->hasFocus(); });

    // Each tab of the main window shows its controls.
    s.Step(
        "the Output tab", [] { return true; }, [] { ClickTab("tbSt", kMain, 1); });
    s.Expect(
        "the output pane shown",
        [] { return TabChosen("tbSt", kMain, 1) && Visible("cDef", kOutputPane); },
        [] {
            EXPECT_TRUE(Visible("bOut", kOutputPane));
            EXPECT_TRUE(Visible("cPpc", kOutputPane));
            EXPECT_FALSE(Visible("lvFl", kWindowsPane));
            EXPECT_FALSE(Visible("cWin", kOutputPane)); // never offered
            ClickTab("tbSt", kMain, 0);
        });
    s.Expect(
        "the windows pane back",
        [] { return TabChosen("tbSt", kMain, 0) && Visible("lvFl", kWindowsPane); },
        [] { EXPECT_FALSE(Visible("cDef", kOutputPane)); });

    // Each tab of the settings window shows its controls.
    struct SettingsTab {
        int index;
        const char* sig;
        int pane;
    };
    static const SettingsTab kTabs[] = {{1, "eTit", kWindowPane},
                                        {2, "cEsc", kInputPane},
                                        {3, "cBgc", kFlashPane},
                                        {0, "bBrw", kFilesPane}};
    for (const SettingsTab& tab : kTabs) {
        const std::string name = "settings tab " + std::to_string(tab.index);
        s.Step(
            name, [] { return Visible("tbSt", kSettings); },
            [tab] { ClickTab("tbSt", kSettings, tab.index); });
        s.Expect(name + " shown", [tab] {
            return TabChosen("tbSt", kSettings, tab.index) && Visible(tab.sig, tab.pane);
        });
    }

    // The title, typed into the Window tab's field and committed by Return.
    s.Step(
        "the Window tab", [] { return Visible("tbSt", kSettings); },
        [] { ClickTab("tbSt", kSettings, 1); });
    s.Step(
        "the title field", [] { return Visible("eTit", kWindowPane); },
        [] { ClickAt(PeerOf("eTit", kWindowPane)); });
    s.Step(
        "typing the title", [] { return PeerOf("eTit", kWindowPane)->hasFocus() && KeyWindow(); },
        [] {
            Key(Qt::Key_A, Qt::ControlModifier);
            Type("Harbour Lights");
            Key(Qt::Key_Return);
        });
    s.Expect(
        "the title taken",
        [] { return TextOf("eTit", kWindowPane) == "Harbour Lights" && UndoEnabled(); },
        [] {
            EXPECT_EQ(qobject_cast<QLineEdit*>(PeerOf("eTit", kWindowPane))->text(),
                      "Harbour Lights");
        });

    // The size: "Custom" chosen in the size menu, then the width typed and left by Tab.
    s.Step(
        "the size menu", [] { return Visible("mSiz", kWindowPane); },
        [] { ClickAt(PeerOf("mSiz", kWindowPane)); });
    s.Step(
        "the size menu's list", [] { return PopupList() != nullptr; },
        [] { ChooseInPopupList("Custom"); });
    s.Step(
        "the width field", [] { return Enabled("eWid", kWindowPane); },
        [] { ClickAt(PeerOf("eWid", kWindowPane)); });
    s.Step(
        "typing the width", [] { return PeerOf("eWid", kWindowPane)->hasFocus(); },
        [] {
            Key(Qt::Key_A, Qt::ControlModifier);
            Type("640");
            Key(Qt::Key_Tab);
        });
    s.Expect("the width taken and the focus on the height", [] {
        return TextOf("eWid", kWindowPane) == "640" && PeerOf("eHei", kWindowPane)->hasFocus();
    });

    // A sub-window added, selected and removed in the main window.
    s.Step(
        "Add", [] { return Visible("bAfl", kWindowsPane); },
        [] { ClickAt(PeerOf("bAfl", kWindowsPane)); });
    s.Step(
        "the sub-window's row", [] { return RowCount("lvFl", kWindowsPane) == 2; },
        [] {
            EXPECT_EQ(qobject_cast<QTreeView*>(PeerOf("lvFl", kWindowsPane))->model()->rowCount(),
                      2);
            ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 1));
        });
    s.Step(
        "Remove", [] { return Enabled("bRem", kWindowsPane); },
        [] { ClickAt(PeerOf("bRem", kWindowsPane)); });
    s.Expect(
        "the sub-window removed", [] { return RowCount("lvFl", kWindowsPane) == 1; },
        [] {
            EXPECT_EQ(qobject_cast<QTreeView*>(PeerOf("lvFl", kWindowsPane))->model()->rowCount(),
                      1);
        });

    // Undo brings it back, Redo removes it again.
    s.Step(
        "Undo", [] { return MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Z, Qt::ControlModifier); });
    s.Step(
        "Redo", [] { return RowCount("lvFl", kWindowsPane) == 2 && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    s.Expect("redone", [] { return RowCount("lvFl", kWindowsPane) == 1; });

    // Save As through the panel.
    s.Step(
        "Save As", [] { return MadeActive(MainWindow()); },
        [] { Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); });
    s.Step("the save panel", PanelOpen, [project] { AnswerPanel(project); });
    s.Expect(
        "saved", [project] { return fs::is_regular_file(project) && !Modal<QWidget>(); },
        [project] {
            EXPECT_NE(test::readFile(project).find("Harbour Lights"), std::string::npos);
            EXPECT_TRUE(MainWindow()->windowTitle().contains("harbour"));
        });

    // The output folder chosen in the Output tab, one output on, then Build.
    s.Step(
        "the Output tab again", [] { return !Modal<QWidget>(); },
        [] { ClickTab("tbSt", kMain, 1); });
    s.Step(
        "Choose the output folder", [] { return Visible("bOut", kOutputPane); },
        [] { ClickAt(PeerOf("bOut", kOutputPane)); });
    s.Step("the folder panel", PanelOpen, [output] { AnswerPanel(output); });
    s.Step(
        "an output on", [] { return !Modal<QWidget>() && Visible("cUni", kOutputPane); },
        [] {
            if (tb::GetControl32BitValue(FindControl("cUni", kOutputPane)) == 0)
                ClickAt(PeerOf("cUni", kOutputPane));
        });
    s.Step(
        "Build",
        [] {
            return tb::GetControl32BitValue(FindControl("cUni", kOutputPane)) &&
                   MadeActive(MainWindow());
        },
        [] { Key(Qt::Key_B, Qt::ControlModifier); });
    s.Step(
        "the build finished", [] { return BoxSaying("The build finished."); }, [] { Press("OK"); });
    s.Expect("the projector built",
             [output] { return !Modal<QWidget>() && !fs::is_empty(output); });

    // Built again: the replace prompt, a framed and titled dialog whose controls all fit.
    s.Step(
        "Build again", [] { return MadeActive(MainWindow()); },
        [] { Key(Qt::Key_B, Qt::ControlModifier); });
    s.Step(
        "the replace prompt", [] { return ReadyForInput("ok  ", 20000); },
        [] {
            QWidget* prompt = PeerOf("ok  ", 20000)->window();
            EXPECT_FALSE(prompt->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_FALSE(prompt->windowTitle().isEmpty());
            for (const char* sig : {"sMsg", "cAll", "bDnt", "bStp", "ok  "}) {
                QWidget* peer = PeerOf(sig, 20000);
                EXPECT_TRUE(TextFits(peer)) << sig;
                EXPECT_TRUE(
                    prompt->rect().contains(QRect(peer->mapTo(prompt, QPoint()), peer->size())))
                    << sig;
            }
            ClickAt(PeerOf("ok  ", 20000));
        });
    s.Step(
        "built again", [] { return BoxSaying("The build finished."); }, [] { Press("OK"); });

    // A new project, then the saved one again from File > Open Recent, by the menu keys.
    s.Step(
        "New", [] { return !Modal<QWidget>() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_N, Qt::ControlModifier); });
    // The build noted its answers in the project: the question comes first.
    s.Step(
        "the question before New", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    // New offers the selector again: the saved project from its recent list.
    s.Step(
        "the selector again", [] { return ReadyForInput("rOpn", kSelector); },
        [] { ClickAt(PeerOf("rOpn", kSelector), QPoint(8, 9)); });
    s.Step(
        "the recent project", [] { return Enabled("lRec", kSelector); },
        [] {
            auto* list = qobject_cast<QTreeView*>(PeerOf("lRec", kSelector));
            ASSERT_GE(list->model()->rowCount(), 1);
            EXPECT_TRUE(list->model()->index(0, 0).data().toString().contains("harbour.vntl"));
            ClickAt(list, RowPoint("lRec", kSelector, 0));
        });
    s.Step(
        "open it", [] { return RowSelected("lRec", kSelector, 1); },
        [] { ClickAt(PeerOf("ok  ", kSelector)); });
    s.Step(
        "reopened",
        [] {
            return Visible("lvFl", kWindowsPane) && MainWindow()->windowTitle().contains("harbour");
        },
        [] {
            EXPECT_EQ(RowCount("lvFl", kWindowsPane), 1u);
            ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0));
        });
    s.Expect("the saved title", [] { return TextOf("eTit", kWindowPane) == "Harbour Lights"; });

    // F10 opens the bar's first menu; Preferences from the Edit menu by its letters: each tab
    // shows its controls; Cancel.
    s.Step(
        "F10", [] { return !QApplication::activePopupWidget() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_F10); });
    s.Step(
        "the first menu open", [] { return OpenMenu() != nullptr; },
        [] {
            auto* bar = MainWindow()->findChild<QMenuBar*>();
            EXPECT_EQ(OpenMenu(), bar->actions().first()->menu());
            Key(Qt::Key_Escape); // the menu closes, the bar keeps the keys
        });
    s.Step(
        "leaving the bar", [] { return !QApplication::activePopupWidget(); },
        [] { Key(Qt::Key_Escape); });
    s.Step(
        "Edit by Alt+E", [] { return !BarHasKeys() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_E, Qt::AltModifier); });
    // Without the item the steps of the preferences are passed over, the gap reported.
    auto noPreferences = std::make_shared<bool>(false);
    s.Step(
        "Preferences…", [] { return OpenMenuTitled("Edit"); },
        [noPreferences] {
            if (OpenMenuHas("Preferences")) {
                Key(Qt::Key_P);
                return;
            }
            ADD_FAILURE() << "the Edit menu has no Preferences… item";
            *noPreferences = true;
            Key(Qt::Key_Escape);
        });
    s.Step(
        "the preferences",
        [noPreferences] {
            return *noPreferences ? !QApplication::activePopupWidget()
                                  : ReadyForInput("tbPf", kPrefs);
        },
        [noPreferences] {
            if (*noPreferences)
                return Key(Qt::Key_Escape);     // out of the bar
            EXPECT_TRUE(Visible("cPth", 4000)); // the General tab first
            ClickTab("tbPf", kPrefs, 1);
        });
    s.Expect(
        "the Updates tab",
        [noPreferences] {
            return *noPreferences || (TabChosen("tbPf", kPrefs, 1) && Visible("cUpd", 4001));
        },
        [noPreferences] {
            if (*noPreferences)
                return;
            EXPECT_TRUE(Visible("bUpd", 4001));
            EXPECT_FALSE(Visible("cPth", 4000));
            ClickAt(ButtonNamed(PeerOf("tbPf", kPrefs)->window(), "Cancel"));
        });

    // The About box shows its picture; a click closes it.
    s.Step(
        "back into the window",
        [] {
            return !Modal<QWidget>() && !QApplication::activePopupWidget() &&
                   MadeActive(MainWindow());
        },
        [] { ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0)); });
    s.Step(
        "Help > About", [] { return !BarHasKeys(); }, [] { Key(Qt::Key_H, Qt::AltModifier); });
    s.Step(
        "About", [] { return OpenMenuTitled("Help"); }, [] { Key(Qt::Key_A); });
    s.Step(
        "the About box", [] { return AboutBoxDrawn(); }, [] { ClickAt(TopLevelTitled("About")); });

    // A change, then Quit by Ctrl+Q: the save question, answered Yes, saves it.
    s.Step(
        "a change before quitting",
        [] { return !TopLevelTitled("About") && MadeActive(MainWindow()); },
        [&] {
            savedBeforeQuit = test::readFile(project);
            ClickAt(PeerOf("bAfl", kWindowsPane));
        });
    s.Step(
        "Quit", [] { return RowCount("lvFl", kWindowsPane) == 2 && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Q, Qt::ControlModifier); });
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("Yes"); });
    RunToTheEnd(s);
    // The answer to the question saved the project with its second window.
    const std::string saved = test::readFile(project);
    EXPECT_NE(saved, savedBeforeQuit);
    EXPECT_NE(saved.find("Harbour Lights"), std::string::npos);
}

// The keyboard alone: the arrow keys choose in the selector, Tab leaves every edit box for the
// controls after it, F1 and Ctrl+? show help, Escape ends the About box, and a name typed
// without an extension is saved with the project's.
TEST_F(JourneyTest, TheKeyboardReachesEveryControl) {
    const fs::path typed = dir.path() / "proj1";
    Script s;

    s.Step(
        "the project selector", [] { return ReadyForInput("rNwf", kSelector); },
        [] { ClickAt(PeerOf("rNwf", kSelector)); });
    s.Step(
        "the first choice checked and focused",
        [] {
            return tb::GetControl32BitValue(FindControl("rNwf", kSelector)) == 1 &&
                   PeerOf("rNwf", kSelector)->hasFocus();
        },
        [] { Key(Qt::Key_Down); });
    s.Step(
        "Down checks the next choice",
        [] {
            return tb::GetControl32BitValue(FindControl("rNwe", kSelector)) == 1 &&
                   PeerOf("rNwe", kSelector)->hasFocus();
        },
        [] {
            EXPECT_EQ(tb::GetControl32BitValue(FindControl("rNwf", kSelector)), 0);
            Key(Qt::Key_Down);
        });
    s.Step(
        "Down again checks the last",
        [] {
            return tb::GetControl32BitValue(FindControl("rOpn", kSelector)) == 1 &&
                   PeerOf("rOpn", kSelector)->hasFocus();
        },
        [] { Key(Qt::Key_Up); });
    s.Step(
        "Up goes back",
        [] {
            return tb::GetControl32BitValue(FindControl("rNwe", kSelector)) == 1 &&
                   PeerOf("rNwe", kSelector)->hasFocus();
        },
        [] { Key(Qt::Key_Return); });

    // The empty project's main window: its row selected, a name typed and left by Tab.
    s.Step(
        "the main window", [] { return Visible("lvFl", kWindowsPane) && !Modal<QWidget>(); },
        [] { ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0)); });
    s.Step(
        "the name box", [] { return Enabled("eNam", kWindowsPane) && MadeActive(MainWindow()); },
        [] { ClickAt(PeerOf("eNam", kWindowsPane)); });
    s.Step(
        "typing the name", [] { return PeerOf("eNam", kWindowsPane)->hasFocus(); },
        [] {
            Key(Qt::Key_A, Qt::ControlModifier);
            Type("Lobby");
            Key(Qt::Key_Tab);
        });
    s.Expect(
        "Tab commits the name and leaves the box",
        [] {
            QWidget* focus = QApplication::focusWidget();
            return TextOf("eNam", kWindowsPane) == "Lobby" && focus &&
                   focus != PeerOf("eNam", kWindowsPane) && focus->window() == MainWindow();
        },
        [] {
            EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            ClickAt(PeerOf("eNam", kWindowsPane));
        });
    // A window keeps its name: the box emptied and left shows it again.
    s.Step(
        "emptying the name", [] { return PeerOf("eNam", kWindowsPane)->hasFocus(); },
        [] {
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_Backspace);
            Key(Qt::Key_Tab);
        });
    s.Expect(
        "the kept name shown again", [] { return !PeerOf("eNam", kWindowsPane)->hasFocus(); },
        [] {
            EXPECT_EQ(qobject_cast<QLineEdit*>(PeerOf("eNam", kWindowsPane))->text(), "Lobby");
            EXPECT_EQ(TextOf("eNam", kWindowsPane), "Lobby");
            EXPECT_EQ(RowText(0), "Lobby");
        });

    // Settings > Window: from the title, Tab reaches a control that is no edit box.
    s.Step(
        "the Window tab", [] { return Visible("tbSt", kSettings); },
        [] { ClickTab("tbSt", kSettings, 1); });
    s.Step(
        "the title box", [] { return Visible("eTit", kWindowPane); },
        [] { ClickAt(PeerOf("eTit", kWindowPane)); });
    auto tabs = std::make_shared<int>(0);
    s.Expect("Tab from the title reaches a control that is no edit box", [tabs] {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != PeerOf("eTit", kWindowPane)->window())
            return false;
        if (!qobject_cast<QLineEdit*>(focus))
            return *tabs > 0;
        if (*tabs < 12) {
            ++*tabs;
            Key(Qt::Key_Tab);
        }
        return false;
    });

    // The program brings the main window forward (raised, not activated) while the person types
    // into the settings window the desktop shows active: the keys still reach the title.
    s.Step(
        "the title box again", [] { return ReadyForInput("eTit", kWindowPane); },
        [] { ClickAt(PeerOf("eTit", kWindowPane)); });
    s.Step(
        "the main window brought forward by the program",
        [] { return PeerOf("eTit", kWindowPane)->hasFocus(); },
        [] { tb::BringToFront(tb::GetControlOwner(FindControl("lvFl", kWindowsPane))); });
    s.Step(
        "typing into the settings window", [] { return IsActive(PeerOf("eTit", kWindowPane)); },
        [] {
            Key(Qt::Key_A, Qt::ControlModifier);
            Type("Bay");
            Key(Qt::Key_Return);
        });
    s.Expect("the typed title taken", [] { return TextOf("eTit", kWindowPane) == "Bay"; });

    // Help by F1 and by Ctrl+? (Shift typing the "?"): no help file here, and the box says so.
    s.Step(
        "F1", [] { return MadeActive(MainWindow()); }, [] { Key(Qt::Key_F1); });
    s.Step(
        "help after F1", [] { return BoxSaying("VintrelHelp.pdf"); }, [] { Press("OK"); });
    s.Step(
        "Ctrl+?", [] { return !Modal<QWidget>() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier); });
    s.Step(
        "help after Ctrl+?", [] { return BoxSaying("VintrelHelp.pdf"); }, [] { Press("OK"); });

    // The About box ends on Escape.
    s.Step(
        "Help > About", [] { return !Modal<QWidget>() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_H, Qt::AltModifier); });
    s.Step(
        "About", [] { return OpenMenuTitled("Help"); }, [] { Key(Qt::Key_A); });
    s.Step(
        "the About box", [] { return AboutBoxDrawn(); }, [] { Key(Qt::Key_Escape); });

    // Save As with a name without extension.
    s.Step(
        "Save As",
        [] { return !TopLevelTitled("About") && !Modal<QWidget>() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); });
    s.Step("the save panel", PanelOpen, [typed] { AnswerPanel(typed.string()); });
    s.Expect(
        "saved with the extension",
        [typed] { return fs::is_regular_file(typed.string() + ".vntl") && !Modal<QWidget>(); },
        [typed] { EXPECT_FALSE(fs::exists(typed)); });
    QuitFromTheMainWindow(s);
    RunToTheEnd(s);
}

// From the project selector to a new empty project.
void NewEmptyProject(Script& s) {
    s.Step(
        "the project selector", [] { return ReadyForInput("rNwe", kSelector); },
        [] { ClickAt(PeerOf("rNwe", kSelector), QPoint(8, 9)); });
    s.Step(
        "a new empty project",
        [] { return tb::GetControl32BitValue(FindControl("rNwe", kSelector)) == 1; },
        [] { ClickAt(PeerOf("ok  ", kSelector)); });
}

// The new project's main window is up and takes input.
bool NewProjectReady() {
    return Visible("lvFl", kWindowsPane) && !Modal<QWidget>() && MadeActive(MainWindow());
}

// Save As of a new project: the file carries the output names the new name derives, the ones
// the output pane shows and a reopen derives again, not those of "Untitled".
TEST_F(JourneyTest, SaveAsOfANewProjectStoresTheNamesItsNewNameDerives) {
    const fs::path project = dir.path() / "Demo.vntl";
    Script s;
    NewEmptyProject(s);
    s.Step("Save As", NewProjectReady,
           [] { Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); });
    s.Step("the save panel", PanelOpen, [&] { AnswerPanel((dir.path() / "Demo").string()); });
    s.Expect(
        "saved", [&] { return fs::is_regular_file(project) && !Modal<QWidget>(); },
        [&] {
            const std::string saved = test::readFile(project.string());
            static const std::pair<const char*, const char*> kNames[] = {
                {"output_macppc_filename", "DemoPPC.app"},
                {"output_macintel_filename", "DemoIntel.app"},
                {"output_macuniversal_filename", "Demo.app"},
                {"output_win_filename", "Demo.exe"},
                {"output_linux_filename", "Demorh"},
            };
            for (const auto& [attribute, name] : kNames) {
                EXPECT_NE(saved.find(std::string(attribute) + "=\"" + name + "\""),
                          std::string::npos)
                    << attribute;
            }
            EXPECT_EQ(saved.find("Untitled"), std::string::npos);
            // The recent list is on disk before the program quits: a second program finds it.
            const std::string settings =
                test::readFile(prefs::DomainFilePath("com.orvane.vintrel", prefs::User::Current));
            EXPECT_NE(settings.find(project.string()), std::string::npos) << settings;
            ClickTab("tbSt", kMain, 1);
        });
    s.Expect(
        "the output pane shows the saved names", [] { return Visible("eUni", kOutputPane); },
        [] {
            EXPECT_EQ(qobject_cast<QLineEdit*>(PeerOf("eUni", kOutputPane))->text(), "Demo.app");
            EXPECT_EQ(qobject_cast<QLineEdit*>(PeerOf("ePpc", kOutputPane))->text(), "DemoPPC.app");
        });
    QuitFromTheMainWindow(s);
    RunToTheEnd(s);
}

// Save As into a folder that refuses the new file: the box says why in the system's words, and
// the project stays unsaved. (Root ignores a folder's mode, so the folder's refusal is also
// given as the system gives it to others.)
TEST_F(JourneyTest, SaveAsIntoAReadOnlyFolderSaysWhy) {
    const fs::path locked = dir.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string inside = locked.string() + "/";
    const ZR_ScopedFileFault readOnly([inside](ZR_FileOp op, const std::string& path) {
        return op == ZR_FileOp::Create && path.rfind(inside, 0) == 0 ? EACCES : 0;
    });
    const std::string expected =
        std::string("The project file cannot be created (") + std::strerror(EACCES) + ").";
    Script s;
    NewEmptyProject(s);
    s.Step("a change", NewProjectReady, [] { ClickAt(PeerOf("bAfl", kWindowsPane)); });
    s.Step(
        "Save As", [] { return RowCount("lvFl", kWindowsPane) == 2 && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); });
    s.Step("the save panel", PanelOpen, [locked] { AnswerPanel((locked / "Demo").string()); });
    s.Expect(
        "the reason", [] { return BoxSaying("cannot be created"); },
        [expected] {
            auto* box = Modal<QMessageBox>();
            EXPECT_EQ(box->text().toStdString(), "Vintrel");
            EXPECT_EQ(box->informativeText().toStdString(), expected);
            Press("OK");
        });
    s.Expect(
        "still unsaved", [] { return !Modal<QWidget>() && MadeActive(MainWindow()); },
        [locked] {
            EXPECT_TRUE(fs::is_empty(locked));
            EXPECT_TRUE(MainWindow()->windowTitle().contains("Untitled"));
            EXPECT_TRUE(UndoEnabled());
        });
    QuitFromTheMainWindow(s);
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunToTheEnd(s);
    fs::permissions(locked, fs::perms::owner_all);
}

// The settings commands, by their keys and from the menu, switch the settings window's tab and
// give it the keyboard: the keys that follow reach the tab chosen, not the main window.
TEST_F(JourneyTest, TheSettingsCommandsGiveTheSettingsWindowTheKeys) {
    Script s;
    NewEmptyProject(s);
    s.Step("Ctrl+2", NewProjectReady, [] { Key(Qt::Key_2, Qt::ControlModifier); });
    s.Expect("the Window tab has the keys",
             [] { return TabChosen("tbSt", kSettings, 1) && IsActive(PeerOf("tbSt", kSettings)); });
    s.Step(
        "the File menu from the main window", [] { return MadeActive(MainWindow()); },
        [] { Key(Qt::Key_F, Qt::AltModifier); });
    s.Step(
        "File > Input Settings", [] { return OpenMenuTitled("File"); },
        [] { ClickMenuItem("Input Settings"); });
    s.Expect("the Input tab has the keys", [] {
        return !QApplication::activePopupWidget() && TabChosen("tbSt", kSettings, 2) &&
               IsActive(PeerOf("tbSt", kSettings));
    });
    QuitFromTheMainWindow(s);
    RunToTheEnd(s);
}

// The main window's buttons, tabs and name label answer their Alt+letters, each marked in what
// the window shows; a letter belongs to what shows, so the Name label's N is the output pane's
// check box once that pane shows.
TEST_F(JourneyTest, TheMainWindowAnswersTheAltLettersItShows) {
    struct Letter {
        const char* name;
        Qt::Key letter;
        std::function<bool()> done; // null: the check box `box` turned over
        const char* box;
    };
    const Letter kLetters[] = {
        {"Alt+N: the name box", Qt::Key_N, [] { return PeerOf("eNam", kWindowsPane)->hasFocus(); },
         nullptr},
        {"Alt+A: Add", Qt::Key_A, [] { return RowCount("lvFl", kWindowsPane) == 2; }, nullptr},
        {"Alt+R: Remove", Qt::Key_R, [] { return RowCount("lvFl", kWindowsPane) == 1; }, nullptr},
        {"Alt+A: Add again", Qt::Key_A, [] { return RowCount("lvFl", kWindowsPane) == 2; },
         nullptr},
        {"Alt+L: Remove All", Qt::Key_L, [] { return RowCount("lvFl", kWindowsPane) == 1; },
         nullptr},
        {"Alt+O: the Output tab", Qt::Key_O, [] { return TabChosen("tbSt", kMain, 1); }, nullptr},
        {"Alt+N: the names", Qt::Key_N, nullptr, "cDef"},
        {"Alt+P: PowerPC", Qt::Key_P, nullptr, "cPpc"},
        {"Alt+I: Intel", Qt::Key_I, nullptr, "cInt"},
        {"Alt+U: Universal", Qt::Key_U, nullptr, "cUni"},
        {"Alt+U: Universal again", Qt::Key_U, nullptr, "cUni"},
        {"Alt+T: a custom icon", Qt::Key_T, nullptr, "cMic"},
        {"Alt+S: the icon's panel", Qt::Key_S, PanelOpen, nullptr},
        {"Alt+C: the folder panel", Qt::Key_C, PanelOpen, nullptr},
        {"Alt+W: the Windows tab", Qt::Key_W, [] { return TabChosen("tbSt", kMain, 0); }, nullptr},
    };
    Script s;
    NewEmptyProject(s);
    s.Step("the main window's row", NewProjectReady, [] {
        ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0));
        // What shows: the letters marked.
        EXPECT_EQ(qobject_cast<QPushButton*>(PeerOf("bAfl", kWindowsPane))->text(), "&Add");
        EXPECT_EQ(qobject_cast<QPushButton*>(PeerOf("bRma", kWindowsPane))->text(), "Remove A&ll");
        EXPECT_EQ(TabsOf("tbSt", kMain)->tabText(1), "&Output");
        auto* label = qobject_cast<QLabel*>(PeerOf("tNam", kWindowsPane));
        EXPECT_EQ(label->text(), "&Name:");
        EXPECT_EQ(label->buddy(), PeerOf("eNam", kWindowsPane));
    });
    for (const Letter& press : kLetters) {
        auto before = std::make_shared<tb::SInt32>(0);
        const auto value = [box = press.box] {
            return tb::GetControl32BitValue(FindControl(box, kOutputPane));
        };
        s.Step(
            press.name,
            [] {
                return Enabled("eNam", kWindowsPane) && !Modal<QWidget>() &&
                       MadeActive(MainWindow());
            },
            [press, before, value] {
                if (press.box)
                    *before = value();
                Key(press.letter, Qt::AltModifier);
            });
        s.Expect(
            std::string(press.name) + ": done",
            [press, before, value] { return press.box ? value() != *before : press.done(); },
            [] {
                if (Modal<QFileDialog>())
                    Key(Qt::Key_Escape);
            });
    }
    QuitFromTheMainWindow(s);
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunToTheEnd(s);
}

// Ctrl+Tab and Ctrl+PgDn choose the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the one before, going
// round, from the list, from an edit box, and in the settings window.
TEST_F(JourneyTest, CtrlTabAndCtrlPageKeysSwitchTabs) {
    struct Switch {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* tabs;
        int id;
        int chosen;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Switch kSwitches[] = {
        {"Ctrl+Tab", Qt::Key_Tab, ctrl, "tbSt", kMain, 1},
        {"Ctrl+Tab round", Qt::Key_Tab, ctrl, "tbSt", kMain, 0},
        // Shift+Tab comes as Backtab.
        {"Ctrl+Shift+Tab round", Qt::Key_Backtab, ctrlShift, "tbSt", kMain, 1},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, ctrlShift, "tbSt", kMain, 0},
        {"Ctrl+PgDn", Qt::Key_PageDown, ctrl, "tbSt", kMain, 1},
        {"Ctrl+PgUp", Qt::Key_PageUp, ctrl, "tbSt", kMain, 0},
        {"Ctrl+PgUp round", Qt::Key_PageUp, ctrl, "tbSt", kMain, 1},
    };
    Script s;
    NewEmptyProject(s);
    s.Step("the main window's row", NewProjectReady,
           [] { ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0)); });
    s.Step(
        "the list has the keys",
        [] { return Enabled("eNam", kWindowsPane) && PeerOf("lvFl", kWindowsPane)->hasFocus(); },
        [] {});
    for (const Switch& sw : kSwitches) {
        s.Step(
            sw.name, [] { return MadeActive(MainWindow()); }, [sw] { Key(sw.key, sw.mods); });
        s.Expect(std::string(sw.name) + ": switched",
                 [sw] { return TabChosen(sw.tabs, sw.id, sw.chosen); });
    }
    // From the name box, which takes Tab itself.
    s.Step(
        "back to the windows", [] { return MadeActive(MainWindow()); },
        [] { ClickTab("tbSt", kMain, 0); });
    s.Step(
        "the name box", [] { return TabChosen("tbSt", kMain, 0); },
        [] { ClickAt(PeerOf("eNam", kWindowsPane)); });
    s.Step(
        "Ctrl+Tab from the name box", [] { return PeerOf("eNam", kWindowsPane)->hasFocus(); },
        [] { Key(Qt::Key_Tab, Qt::ControlModifier); });
    s.Expect("the Output tab from the name box", [] { return TabChosen("tbSt", kMain, 1); });
    // The settings window's own tabs.
    s.Step(
        "Ctrl+2", [] { return MadeActive(MainWindow()); },
        [] { Key(Qt::Key_2, Qt::ControlModifier); });
    s.Step(
        "Ctrl+PgDn in the settings",
        [] { return TabChosen("tbSt", kSettings, 1) && IsActive(PeerOf("tbSt", kSettings)); },
        [] { Key(Qt::Key_PageDown, Qt::ControlModifier); });
    s.Expect(
        "the Input tab", [] { return TabChosen("tbSt", kSettings, 2); },
        [] { EXPECT_TRUE(TabChosen("tbSt", kMain, 1)); });
    QuitFromTheMainWindow(s);
    RunToTheEnd(s);
}

// A title changed, a window added and renamed, the three steps undone and redone, each key once
// the one before took effect: the list shows the selected row highlighted, and no other.
TEST_F(JourneyTest, AfterUndoAndRedoTheListHighlightsTheSelectedRowAlone) {
    Script s;
    NewEmptyProject(s);
    s.Step("the main window's row", NewProjectReady, [] {
        MarkCopies();
        ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0));
    });
    s.Step(
        "Ctrl+2", [] { return Enabled("eNam", kWindowsPane) && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_2, Qt::ControlModifier); });
    s.Step(
        "the title box",
        [] { return TabChosen("tbSt", kSettings, 1) && IsActive(PeerOf("tbSt", kSettings)); },
        [] { ClickAt(PeerOf("eTit", kWindowPane)); });
    s.Step(
        "a new title", [] { return PeerOf("eTit", kWindowPane)->hasFocus(); },
        [] {
            Key(Qt::Key_A, Qt::ControlModifier);
            Type("Bay");
            Key(Qt::Key_Tab);
        });
    s.Step(
        "Add", [] { return TextOf("eTit", kWindowPane) == "Bay" && MadeActive(MainWindow()); },
        [] { ClickAt(PeerOf("bAfl", kWindowsPane)); });
    s.Step(
        "the new window's name box", [] { return RowCount("lvFl", kWindowsPane) == 2; },
        [] { ClickAt(PeerOf("eNam", kWindowsPane)); });
    s.Step(
        "a new name", [] { return PeerOf("eNam", kWindowsPane)->hasFocus(); },
        [] {
            Key(Qt::Key_A, Qt::ControlModifier);
            Type("Dock");
            Key(Qt::Key_Tab);
        });
    struct Turn {
        const char* name;
        Qt::Key key;
        std::function<bool()> before;
    };
    const Turn kTurns[] = {
        {"undo the name", Qt::Key_Z, [] { return RowText(1) == "Dock"; }},
        {"undo the window", Qt::Key_Z, [] { return RowText(1) == "SubWindow"; }},
        {"undo the title", Qt::Key_Z, [] { return RowCount("lvFl", kWindowsPane) == 1; }},
        {"redo the title", Qt::Key_Y, [] { return !UndoEnabled(); }},
        {"redo the window", Qt::Key_Y, [] { return UndoEnabled(); }},
        {"redo the name", Qt::Key_Y, [] { return RowText(1) == "SubWindow"; }},
    };
    for (const Turn& turn : kTurns) {
        s.Step(
            turn.name, [turn] { return turn.before() && MadeActive(MainWindow()); },
            [turn] { Key(turn.key, Qt::ControlModifier); });
    }
    s.Expect(
        "the list shows the selection",
        [] {
            return RowText(1) == "Dock" &&
                   PaintedRows(WindowsList()) == SelectedRows(WindowsList());
        },
        [] {
            QTreeView* list = WindowsList();
            EXPECT_EQ(ModelSelectedRow(), 1);
            EXPECT_EQ(SelectedRows(list), std::vector<int>{1});
            EXPECT_TRUE(!list->currentIndex().isValid() || list->currentIndex().row() == 1);
            EXPECT_EQ(TextOf("eNam", kWindowsPane), "Dock");
            // The title, the window and the name each took a step of their own, no project copy.
            EXPECT_FALSE(ProjectCopied());
        });
    QuitFromTheMainWindow(s);
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunToTheEnd(s);
}

// The settings window's panes as they show: the Files list's columns side by side in its width,
// the Window pane of a masked window without an empty row between its check boxes and the size.
TEST_F(JourneyTest, TheSettingsPanesShowWithoutGaps) {
    Script s;
    NewEmptyProject(s);
    s.Step("the main window's row", NewProjectReady,
           [] { ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0)); });
    // Both columns inside the list's width once it is laid out; no horizontal bar.
    s.Expect(
        "the Files list's columns side by side",
        [] {
            auto* list = qobject_cast<QTreeView*>(PeerOf("lvFl", kFilesPane));
            return list && Visible("lvFl", kFilesPane) && list->header()->count() == 2 &&
                   list->header()->sectionViewportPosition(1) + list->header()->sectionSize(1) <=
                       list->viewport()->width();
        },
        [] {
            auto* list = qobject_cast<QTreeView*>(PeerOf("lvFl", kFilesPane));
            EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
            EXPECT_GE(list->header()->sectionSize(1), list->header()->sectionSizeHint(1));
            ClickTab("tbSt", kSettings, 1);
        });
    s.Step(
        "the type menu", [] { return Visible("mTyp", kWindowPane); },
        [] { ClickAt(PeerOf("mTyp", kWindowPane)); });
    s.Step(
        "the type menu's list", [] { return PopupList() != nullptr; },
        [] { ChooseInPopupList("Mask"); });
    s.Expect(
        "the masked window's rows",
        [] { return Visible("bMsk", kWindowPane) && !Visible("cMax", kWindowPane); },
        [] {
            QWidget* style = PeerOf("mSet", kWindowPane);
            QWidget* shown = PeerOf("cVis", kWindowPane);
            QWidget* size = PeerOf("mSiz", kWindowPane);
            // The check boxes in the first row below the style, the size in the row after.
            EXPECT_LT(shown->y() - style->y(), 2 * style->height() + 10);
            EXPECT_LT(size->y() - shown->y(), 3 * shown->height() + 10);
            EXPECT_EQ(PeerOf("cFul", kWindowPane)->y(), shown->y());
        });
    QuitFromTheMainWindow(s);
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunToTheEnd(s);
}

// Tab from one control to the next until the focus is on the peer; false once it went round.
bool TabTo(QWidget* peer, Qt::KeyboardModifiers mods, const std::shared_ptr<int>& tabs) {
    if (QApplication::focusWidget() == peer)
        return true;
    if (++*tabs > 40)
        return false;
    Key(Qt::Key_Tab, mods);
    return false;
}

// A name box reached by Tab or Shift+Tab is left by one more, as one clicked into is: the main
// window's name box, and an output's once the outputs are named by hand.
TEST_F(JourneyTest, ANameBoxReachedByTabIsLeftByOneTab) {
    struct Box {
        const char* sig;
        int pane;
        Qt::KeyboardModifiers mods;
    };
    static const Box kBoxes[] = {
        {"eNam", kWindowsPane, {}},
        {"eNam", kWindowsPane, Qt::ShiftModifier},
        {"eUni", kOutputPane, {}},
        {"eUni", kOutputPane, Qt::ShiftModifier},
    };
    Script s;
    NewEmptyProject(s);
    s.Step("the main window's row", NewProjectReady,
           [] { ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0)); });
    for (const Box& box : kBoxes) {
        const std::string name = std::string(box.sig) + (box.mods ? " by Shift+Tab" : " by Tab");
        if (box.pane == kOutputPane && !box.mods) {
            s.Step(
                "the Output tab", [] { return MadeActive(MainWindow()); },
                [] { ClickTab("tbSt", kMain, 1); });
            s.Step(
                "the output names typed by hand", [] { return Visible("cDef", kOutputPane); },
                [] {
                    if (!Enabled("eUni", kOutputPane))
                        ClickAt(PeerOf("cDef", kOutputPane));
                });
        }
        auto tabs = std::make_shared<int>(0);
        s.Step(
            name + ": reached",
            [box, tabs] {
                return Enabled(box.sig, box.pane) && MadeActive(MainWindow()) &&
                       TabTo(PeerOf(box.sig, box.pane), box.mods, tabs);
            },
            [box] { Key(Qt::Key_Tab, box.mods); });
        s.Expect(name + ": left by one Tab", [box] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus != PeerOf(box.sig, box.pane) && focus->window() == MainWindow();
        });
    }
    QuitFromTheMainWindow(s);
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunToTheEnd(s);
}

// The detail columns of the shown panel: each header whole and inside the view, the panel taking
// most of a small screen.
std::string CutPanelColumns() {
    auto* panel = Modal<QFileDialog>();
    const QRect screen = panel->screen()->availableGeometry();
    if (panel->width() < std::min(800, screen.width() * 85 / 100) ||
        panel->height() < std::min(500, screen.height() * 85 / 100))
        return "a small panel";
    auto* view = panel->findChild<QTreeView*>("treeView");
    if (!view || !view->isVisible())
        return "no detail view";
    QHeaderView* header = view->header();
    std::string cut;
    for (int i = 0; i < header->count(); ++i) {
        const QString title = view->model()->headerData(i, Qt::Horizontal).toString();
        const int needed = header->sectionSizeHint(i);
        const int right = header->sectionViewportPosition(i) + header->sectionSize(i);
        if (header->sectionSize(i) < needed || right > view->viewport()->width())
            cut += title.toStdString() + " " + std::to_string(header->sectionSize(i)) + "/" +
                   std::to_string(needed) + " at " + std::to_string(right) + "; ";
    }
    return cut;
}

// How far a panel may be from where it is centred, for the frame Qt leaves room for.
constexpr int kFrameRoom = 50;

// Where a panel of that size centred over `window` lands once kept inside the screen.
QPoint CentredOver(const QRect& window, QSize panel, const QRect& screen) {
    const QPoint centred = window.center() - QPoint(panel.width() / 2, panel.height() / 2);
    return {std::clamp(centred.x(), screen.left(), screen.right() + 1 - panel.width()),
            std::clamp(centred.y(), screen.top(), screen.bottom() + 1 - panel.height())};
}

// The open panel belongs to the window and is centred over it as far as the screen allows.
void ExpectPanelOver(QWidget* window) {
    auto* panel = Modal<QFileDialog>();
    ASSERT_TRUE(panel && window);
    window = window->window();
    ASSERT_TRUE(panel->parentWidget()) << "a panel of no window";
    EXPECT_EQ(panel->parentWidget()->window(), window)
        << panel->parentWidget()->window()->windowTitle().toStdString();
    const QRect screen = window->screen()->availableGeometry();
    const QPoint expected = CentredOver(window->geometry(), panel->size(), screen);
    const QPoint at = panel->geometry().topLeft();
    const QPoint off = at - expected;
    EXPECT_TRUE(std::abs(off.x()) <= kFrameRoom && std::abs(off.y()) <= kFrameRoom)
        << at.x() << "," << at.y() << " instead of " << expected.x() << "," << expected.y();
}

// Into the screen's bottom right corner, away from its centre and its top left, where a panel
// of no window (or of a hidden one) would go.
void IntoTheCorner(QWidget* window) {
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.right() - window->width() - 4, screen.bottom() - window->height() - 4);
}

QWidget* SettingsWindow() {
    QWidget* peer = PeerOf("tbSt", kSettings);
    return peer ? peer->window() : nullptr;
}

// Every file panel of the program, opened by its menu key or button, comes up over the window it
// was opened from.
TEST_F(JourneyTest, EveryFilePanelComesUpOverItsWindow) {
    Script s;
    s.Step(
        "the project selector", [] { return ReadyForInput("rNwf", kSelector); },
        [] {
            IntoTheCorner(PeerOf("rNwf", kSelector)->window());
            ClickAt(PeerOf("rNwf", kSelector));
        });
    s.Step(
        "new from a movie",
        [] { return tb::GetControl32BitValue(FindControl("rNwf", kSelector)) == 1; },
        [] { ClickAt(PeerOf("ok  ", kSelector)); });
    s.Step("the movie panel over the selector", PanelOpen, [] {
        ExpectPanelOver(PeerOf("rNwf", kSelector));
        Key(Qt::Key_Escape);
    });
    // Each panel, opened by its key or button, then cancelled.
    struct Opening {
        const char* name;
        std::function<QWidget*()> window;
        std::function<bool()> ready;
        std::function<void()> open;
    };
    const auto button = [](const char* sig, int pane) {
        return [sig, pane] { return Visible(sig, pane) && Enabled(sig, pane); };
    };
    const auto click = [](const char* sig, int pane) {
        return [sig, pane] { ClickAt(PeerOf(sig, pane)); };
    };
    const Opening kOpenings[] = {
        {"File > Open", MainWindow, [] { return true; },
         [] { Key(Qt::Key_O, Qt::ControlModifier); }},
        {"File > Save As", MainWindow, [] { return true; },
         [] { Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"the movie", SettingsWindow, button("bBrw", kFilesPane), click("bBrw", kFilesPane)},
        {"Add Files", SettingsWindow, button("bAfl", kFilesPane), click("bAfl", kFilesPane)},
        {"Add Folder", SettingsWindow, button("bAfd", kFilesPane), click("bAfd", kFilesPane)},
        {"the mask", SettingsWindow, button("bMsk", kWindowPane), click("bMsk", kWindowPane)},
        {"the output folder", MainWindow, button("bOut", kOutputPane), click("bOut", kOutputPane)},
        {"the Mac icon", MainWindow, button("bMic", kOutputPane), click("bMic", kOutputPane)},
    };
    s.Step("the main window's row", NewProjectReady, [] {
        IntoTheCorner(MainWindow());
        IntoTheCorner(SettingsWindow());
        ClickAt(PeerOf("lvFl", kWindowsPane), RowPoint("lvFl", kWindowsPane, 0));
    });
    for (const Opening& opening : kOpenings) {
        const std::string name = opening.name;
        if (name == "the mask") {
            // The mask is chosen for a masked window.
            s.Step(
                "the Window tab", [] { return !Modal<QWidget>() && Visible("tbSt", kSettings); },
                [] { ClickTab("tbSt", kSettings, 1); });
            s.Step(
                "the type menu", [] { return Visible("mTyp", kWindowPane); },
                [] { ClickAt(PeerOf("mTyp", kWindowPane)); });
            s.Step(
                "the type menu's list", [] { return PopupList() != nullptr; },
                [] { ChooseInPopupList("Mask"); });
        }
        if (name == "the output folder") {
            s.Step(
                "the Output tab", [] { return !Modal<QWidget>() && MadeActive(MainWindow()); },
                [] { ClickTab("tbSt", kMain, 1); });
        }
        if (name == "the Mac icon") {
            s.Step(
                "a Mac icon wanted",
                [] {
                    return !Modal<QWidget>() && Visible("cMic", kOutputPane) &&
                           Enabled("cMic", kOutputPane);
                },
                [] { ClickAt(PeerOf("cMic", kOutputPane), QPoint(8, 9)); });
        }
        s.Step(
            name,
            [opening] {
                return !Modal<QWidget>() && !QApplication::activePopupWidget() &&
                       MadeActive(opening.window()) && opening.ready();
            },
            opening.open);
        s.Step(name + ": the panel over its window", PanelOpen, [opening] {
            ExpectPanelOver(opening.window());
            Key(Qt::Key_Escape);
        });
    }
    s.Step(
        "Quit", [] { return !Modal<QWidget>() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Q, Qt::ControlModifier); });
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunToTheEnd(s);
}

// The folder panel opens in the output folder chosen before, wide enough for every column of its
// list.
TEST_F(JourneyTest, TheFolderPanelOpensInTheOutputFolderWithItsColumnsWhole) {
    const fs::path output = dir.path() / "builds";
    fs::create_directories(output);
    test::writeFile(output / "notes.txt", "x");
    Script s;
    NewEmptyProject(s);
    s.Step("the Output tab", NewProjectReady, [] { ClickTab("tbSt", kMain, 1); });
    s.Step(
        "Choose the output folder", [] { return Visible("bOut", kOutputPane); },
        [] { ClickAt(PeerOf("bOut", kOutputPane)); });
    s.Step("the folder panel", PanelOpen, [&] {
        EXPECT_EQ(CutPanelColumns(), "");
        AnswerPanel(output.string());
    });
    s.Step(
        "Choose again",
        [&] {
            return !Modal<QWidget>() && MadeActive(MainWindow()) &&
                   TextOf("sOut", kOutputPane).find("builds") != std::string::npos;
        },
        [] { ClickAt(PeerOf("bOut", kOutputPane)); });
    s.Step("the folder panel in the chosen folder", PanelOpen, [&] {
        EXPECT_EQ(fs::path(Modal<QFileDialog>()->directory().absolutePath().toStdString()), output);
        EXPECT_EQ(CutPanelColumns(), "");
        Key(Qt::Key_Escape);
    });
    s.Step(
        "Quit", [] { return !Modal<QWidget>() && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Q, Qt::ControlModifier); });
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunToTheEnd(s);
}

// A project opened, given at start or by Ctrl+O, shows the window its file selects; a file that
// selects none (saved after the selected window was removed) opens with the main window's row
// selected, so the settings show it.
struct OpenedProject {
    const char* name;
    bool atStart;  // named on the command line, else opened by Ctrl+O from a new project
    int32_t saved; // the window the file selects; -1 for none
    int row;       // the row selected once it is open
};

void PrintTo(const OpenedProject& c, std::ostream* out) {
    *out << c.name;
}

class OpenedProjectTest : public JourneyTest,
                          public ::testing::WithParamInterface<OpenedProject> {};

TEST_P(OpenedProjectTest, StartsWithARowSelectedAndTheSettingsShowingIt) {
    const OpenedProject& c = GetParam();
    const std::string file = (dir.path() / "lobby.vntl").string();
    CZR_VistrobeDataList project;
    project.main_data->SetWindowName("Lobby");
    project.AddSubWindow()->SetWindowName("Hall");
    project.AddSubWindow()->SetWindowName("Stairs");
    (void)project.SetCurrentDataIndex(c.saved);
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file), CZR_XmlWriterOptions(), true) &&
                ZR_WriteProjectRoot(writer, project) && writer.Close());

    Script s;
    if (!c.atStart) {
        NewEmptyProject(s);
        s.Step("Ctrl+O", NewProjectReady, [] { Key(Qt::Key_O, Qt::ControlModifier); });
        s.Step("the open panel", PanelOpen, [file] { AnswerPanel(file); });
    }
    const int row = c.row;
    s.Step(
        "the project open",
        [] {
            return RowCount("lvFl", kWindowsPane) == 3 && !Modal<QWidget>() &&
                   MainWindow()->windowTitle().contains("lobby") && MadeActive(MainWindow());
        },
        [row] {
            EXPECT_EQ(ModelSelectedRow(), row);
            EXPECT_EQ(SelectedRows(WindowsList()), std::vector<int>{row});
            EXPECT_EQ(TextOf("eNam", kWindowsPane), RowText(row));
            EXPECT_TRUE(Enabled("eNam", kWindowsPane));
            EXPECT_TRUE(Enabled("bBrw", kFilesPane)) << "the settings are grey";
            Key(Qt::Key_2, Qt::ControlModifier);
        });
    s.Step(
        "the Window tab", [] { return TabChosen("tbSt", kSettings, 1); },
        [] { EXPECT_TRUE(Enabled("eTit", kWindowPane)); });
    QuitFromTheMainWindow(s);

    std::string path = file;
    char* argv[] = {g_name, path.data(), nullptr};
    int argc = c.atStart ? 2 : 1;
    s.Start();
    EXPECT_EQ(ZR_VintrelMain(argc, c.atStart ? argv : g_argv), 0);
    EXPECT_TRUE(s.Done()) << s.Left() << " steps left";
}

INSTANTIATE_TEST_SUITE_P(Ways, OpenedProjectTest,
                         ::testing::Values(OpenedProject{"GivenAtStartSelectingNone", true, -1, 0},
                                           OpenedProject{"ByCtrlOSelectingNone", false, -1, 0},
                                           OpenedProject{"GivenAtStartSelectingTheLast", true, 2,
                                                         2},
                                           OpenedProject{"ByCtrlOSelectingTheLast", false, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A target's check box clicked in an opened project: the project takes the target (the saved
// file holds it) as one undo step that copies none of its windows, and counts as edited until it
// is saved; undone, it is edited again, and the quit asks whether to save.
TEST_F(JourneyTest, ATargetsCheckBoxClickChangesTheProjectAsOneEdit) {
    const std::string file = (dir.path() / "targets.vntl").string();
    CZR_VistrobeDataList project;
    project.main_data->SetWindowName("Lobby");
    project.AddSubWindow()->SetWindowName("Hall");
    project.AddSubWindow()->SetWindowName("Stairs");
    ASSERT_FALSE(project.output_macppc);
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file), CZR_XmlWriterOptions(), true) &&
                ZR_WriteProjectRoot(writer, project) && writer.Close());
    const auto checked = [] { return tb::GetControl32BitValue(FindControl("cPpc", kOutputPane)); };
    const auto saysTarget = [file](const char* value) {
        return test::readFile(file).find(std::string("output_macppc=\"") + value + "\"") !=
               std::string::npos;
    };

    Script s;
    s.Step(
        "the project open",
        [] {
            return RowCount("lvFl", kWindowsPane) == 3 && !Modal<QWidget>() &&
                   MadeActive(MainWindow());
        },
        [] { ClickTab("tbSt", kMain, 1); });
    s.Step(
        "the PowerPC box", [] { return ReadyForInput("cPpc", kOutputPane); },
        [checked] {
            EXPECT_EQ(checked(), 0);
            EXPECT_FALSE(UndoEnabled());
            MarkCopies();
            ClickAt(PeerOf("cPpc", kOutputPane), QPoint(8, 9));
        });
    s.Step(
        "the target taken", [checked] { return checked() == 1 && UndoEnabled(); },
        [] {
            EXPECT_FALSE(ProjectCopied());
            Key(Qt::Key_S, Qt::ControlModifier);
        });
    s.Step(
        "saved with the target", [saysTarget] { return saysTarget("true"); },
        [] {
            EXPECT_EQ(RowCount("lvFl", kWindowsPane), 3u);
            Key(Qt::Key_Z, Qt::ControlModifier);
        });
    s.Step(
        "undone", [checked] { return checked() == 0 && !UndoEnabled(); },
        [] { Key(Qt::Key_Q, Qt::ControlModifier); });
    s.Step(
        "the question at quit", [] { return BoxSaying("Save"); }, [] { Press("No"); });
    RunWithProject(s, file);
    EXPECT_TRUE(saysTarget("true"));
}

// A movie file replaced by one of another size while its project is open: choosing its window
// again shows the new size, in the Files pane's facts and in the Window pane's greyed fields.
TEST_F(JourneyTest, AMovieReplacedWhileOpenShowsItsNewSize) {
    const fs::path movie = dir.path() / "show.swf";
    ASSERT_TRUE(test::writeFile(movie, test::PlainMovie(6, 0, 8000, 0, 8000, 0x0C00)));
    const std::string file = (dir.path() / "sized.vntl").string();
    CZR_VistrobeDataList project;
    ASSERT_TRUE(project.main_data->SetSwf(CZR_Path(movie.string())));
    project.AddSubWindow()->SetWindowName("Hall");
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file), CZR_XmlWriterOptions(), true) &&
                ZR_WriteProjectRoot(writer, project) && writer.Close());

    const auto shows = [](const char* width, const char* height) {
        return TextOf("sWid", kFilesPane) == width && TextOf("sHei", kFilesPane) == height &&
               TextOf("eWid", kWindowPane) == width && TextOf("eHei", kWindowPane) == height;
    };
    Script s;
    s.Step(
        "the project open at the movie's size",
        [shows] {
            return RowCount("lvFl", kWindowsPane) == 2 && !Modal<QWidget>() &&
                   MadeActive(MainWindow()) && shows("400", "400");
        },
        [movie] {
            EXPECT_FALSE(Enabled("eWid", kWindowPane));
            ASSERT_TRUE(test::writeFile(movie, test::PlainMovie(6, 0, 11000, 0, 8000, 0x0C00)));
            ClickAt(WindowsList(), RowPoint("lvFl", kWindowsPane, 1));
        });
    s.Step(
        "the other window", [] { return ModelSelectedRow() == 1; },
        [] { ClickAt(WindowsList(), RowPoint("lvFl", kWindowsPane, 0)); });
    s.Expect(
        "the movie's new size", [shows] { return shows("550", "400"); },
        [] {
            EXPECT_FALSE(Enabled("eWid", kWindowPane));
            EXPECT_FALSE(Enabled("eHei", kWindowPane));
        });
    QuitFromTheMainWindow(s);

    RunWithProject(s, file);
}

// Clicks on rows of a long list: the row clicked is highlighted alone, the name box and the
// settings panes show its window at the size its movie has now (the file replaced before some
// clicks), every row keeps its name and movie, and no click fills the list again.
TEST_F(JourneyTest, ClicksInALongListShowTheirWindowWithoutARefill) {
    static constexpr int kWindows = 80;
    const fs::path movie = dir.path() / "show.swf";
    ASSERT_TRUE(test::writeFile(movie, test::PlainMovie(6, 0, 8000, 0, 8000, 0x0C00)));
    const std::string file = (dir.path() / "long.vntl").string();
    CZR_VistrobeDataList project;
    ASSERT_TRUE(project.main_data->SetSwf(CZR_Path(movie.string())));
    for (int i = 1; i < kWindows; ++i) {
        CZR_VistrobeData* window = project.AddSubWindow();
        window->SetWindowName(("Room" + std::to_string(i)).c_str());
        ASSERT_TRUE(window->SetSwf(CZR_Path(movie.string())));
    }
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file), CZR_XmlWriterOptions(), true) &&
                ZR_WriteProjectRoot(writer, project) && writer.Close());

    struct Click {
        int row;
        int32_t newWidth; // the movie's width in twips written before the click; 0 keeps it
        const char* width;
    };
    static const Click kClicks[] = {
        {3, 0, "400"}, {5, 11000, "550"}, {0, 0, "550"}, {5, 0, "550"}, {1, 6000, "300"},
    };
    static int64_t refills = 0;
    const auto name = [](int row) {
        return row == 0 ? std::string("MainWindow") : "Room" + std::to_string(row);
    };
    // The list and the panes show the click's window; the highlight waits for a paint.
    const auto shown = [name](const Click& click) {
        QTreeView* list = WindowsList();
        return ModelSelectedRow() == click.row && SelectedRows(list) == std::vector{click.row} &&
               PaintedRows(list) == std::vector{click.row} &&
               TextOf("eNam", kWindowsPane) == name(click.row) &&
               TextOf("sWid", kFilesPane) == click.width &&
               TextOf("eWid", kWindowPane) == click.width && MadeActive(MainWindow());
    };
    const auto rowsKept = [name] {
        QAbstractItemModel* rows = WindowsList()->model();
        EXPECT_EQ(rows->rowCount(), kWindows);
        for (int row = 0; row < rows->rowCount(); ++row) {
            EXPECT_EQ(rows->index(row, 0).data().toString().toStdString(), name(row)) << row;
            EXPECT_EQ(rows->index(row, 1).data().toString().toStdString(), "show.swf") << row;
        }
        EXPECT_EQ(CZR_WindowListPane::RefillsDone(), refills);
    };
    const auto click = [movie](const Click& c) {
        if (c.newWidth)
            ASSERT_TRUE(
                test::writeFile(movie, test::PlainMovie(6, 0, c.newWidth, 0, 8000, 0x0C00)));
        ClickAt(WindowsList(), RowPoint("lvFl", kWindowsPane, c.row));
    };

    Script s;
    s.Step(
        "the project open",
        [] {
            return RowCount("lvFl", kWindowsPane) == kWindows && !Modal<QWidget>() &&
                   MadeActive(MainWindow());
        },
        [click] {
            refills = CZR_WindowListPane::RefillsDone();
            click(kClicks[0]);
        });
    for (size_t i = 1; i < std::size(kClicks); ++i) {
        const Click before = kClicks[i - 1];
        const Click next = kClicks[i];
        s.Step(
            "row " + std::to_string(next.row) + " after row " + std::to_string(before.row),
            [shown, before] { return shown(before); },
            [rowsKept, click, next] {
                rowsKept();
                click(next);
            });
    }
    s.Expect(
        "the last row clicked", [shown] { return shown(std::end(kClicks)[-1]); }, rowsKept);
    QuitFromTheMainWindow(s);

    RunWithProject(s, file);
}

// In a long list sorted by name, Add and Redo of Add select the new row where the sort puts it,
// far below the rows shown: the row comes into view highlighted, the name box shows it, and Down
// goes on to the row after it.
TEST_F(JourneyTest, AnAddedRowComesIntoViewInALongSortedList) {
    const std::string file = (dir.path() / "crowd.vntl").string();
    CZR_VistrobeDataList project;
    for (int i = 0; i < 30; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        project.AddSubWindow()->SetWindowName(("A" + number).c_str());
        project.AddSubWindow()->SetWindowName(("Z" + number).c_str());
    }
    CZR_XmlWriter writer;
    ASSERT_TRUE(writer.Open(CZR_Path(file), CZR_XmlWriterOptions(), true) &&
                ZR_WriteProjectRoot(writer, project) && writer.Close());

    // Sorted by name: A00 to A29, MainWindow, the new SubWindow, then Z00 to Z29.
    constexpr int kNewRow = 31;
    const auto newRowShown = [] {
        QTreeView* list = WindowsList();
        return RowCount("lvFl", kWindowsPane) == 62 && RowText(kNewRow) == "SubWindow" &&
               ModelSelectedRow() == kNewRow && list->currentIndex().row() == kNewRow &&
               list->viewport()->rect().contains(list->visualRect(list->currentIndex())) &&
               PaintedRows(list) == std::vector<int>{kNewRow};
    };
    const auto downFromTheNewRow = [](Script& s, const std::string& when) {
        auto tabs = std::make_shared<int>(0);
        s.Step(
            when + ": the list has the keys",
            [tabs] { return MadeActive(MainWindow()) && TabTo(WindowsList(), {}, tabs); },
            [] {
                EXPECT_EQ(TextOf("eNam", kWindowsPane), "SubWindow");
                Key(Qt::Key_Down);
            });
        s.Expect(
            when + ": Down selects the row after it", [] { return ModelSelectedRow() == 32; },
            [] {
                EXPECT_EQ(RowText(32), "Z00");
                EXPECT_EQ(TextOf("eNam", kWindowsPane), "Z00");
            });
    };
    Script s;
    s.Step(
        "the project open",
        [] {
            return RowCount("lvFl", kWindowsPane) == 61 && !Modal<QWidget>() &&
                   MadeActive(MainWindow());
        },
        [] {
            QHeaderView* header = WindowsList()->header();
            ClickAt(header, QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
        });
    s.Step(
        "sorted by name", [] { return RowText(0) == "A00" && MadeActive(MainWindow()); },
        [] { ClickAt(WindowsList()->viewport(), QPoint(12, 5)); });
    s.Step(
        "a row clicked", [] { return WindowsList()->hasFocus() && ModelSelectedRow() >= 0; },
        [] { Key(Qt::Key_Home); });
    s.Step(
        "Add",
        [] {
            QTreeView* list = WindowsList();
            return ModelSelectedRow() == 0 && list->verticalScrollBar()->value() == 0 &&
                   MadeActive(MainWindow());
        },
        [] {
            QTreeView* list = WindowsList();
            // Where the new row goes is out of sight.
            EXPECT_FALSE(list->viewport()->rect().intersects(
                list->visualRect(list->model()->index(kNewRow, 0))));
            ClickAt(PeerOf("bAfl", kWindowsPane));
        });
    s.Expect("the added row in view", newRowShown);
    downFromTheNewRow(s, "after Add");
    // Back on the new window, which Redo then selects again.
    s.Step(
        "Up", [] { return WindowsList()->hasFocus(); }, [] { Key(Qt::Key_Up); });
    s.Step(
        "undo the window", [] { return ModelSelectedRow() == kNewRow && MadeActive(MainWindow()); },
        [] { Key(Qt::Key_Z, Qt::ControlModifier); });
    s.Step(
        "redo the window",
        [] {
            return RowCount("lvFl", kWindowsPane) == 61 && ModelSelectedRow() == 0 &&
                   MadeActive(MainWindow());
        },
        [] { Key(Qt::Key_Y, Qt::ControlModifier); });
    s.Expect("the window added again in view", newRowShown);
    downFromTheNewRow(s, "after Redo");
    QuitFromTheMainWindow(s);
    s.Step(
        "the save question", [] { return BoxSaying("Save"); }, [] { Press("No"); });

    RunWithProject(s, file);
}

// The journeys of an added row and of a refused save again on a private X desktop with a window
// manager, where the server and the manager place, show and activate the windows as a person
// meets them. This process's Qt application lives on the suite's screen for good, so a child of
// this program runs them on the desktop.
TEST(JourneyUnderAWindowManager, AddedRowsShowAndARefusedSaveSaysWhy) {
    const test::XDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb or openbox did not start";
    const pid_t child = test::spawnProgram(
        fs::read_symlink("/proc/self/exe"), {"QT_QPA_PLATFORM=xcb", desktop.displayEntry()},
        {"--gtest_filter=JourneyTest.AnAddedRowComesIntoViewInALongSortedList:"
         "JourneyTest.SaveAsIntoAReadOnlyFolderSaysWhy"});
    ASSERT_GT(child, 0);
    EXPECT_EQ(test::waitForExit(child, std::chrono::seconds(300)), 0)
        << "the journeys failed on the desktop; their report is above";
}

} // namespace
} // namespace zr::vintrel_qt_test
