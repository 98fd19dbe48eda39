// Menus a movie builds, as a person sees them through the Qt backend: the movie's menus in the
// bar of each projector window, their texts as written, a chosen item heard by the movie that
// built it, and the menus of a closed window gone from the bars.

#include "foundation/ZR_Base64.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/EventLoop.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/support/ScriptRequests.h"
#include "tests/support/TestEnvironment.h"
#include "tests/vistrobe_qt/QtProjectorTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace tb = zr::tb;

std::string B64(const std::string& text) {
    CZR_Base64 coder;
    if (!coder.Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size())))
        return "";
    return std::string(coder.result.begin(), coder.result.end());
}

class MenuPeers : public zr::vistrobe_qt_test::QtProjectorTest {
protected:
    void SetUp() override {
        QtProjectorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* name : {"first", "second"}) {
            zr::test::writeStandinMovie(resources_, std::string(name) + ".swf", 100, 100, 0x336699,
                                        std::string("#standin\non call onMenuCommand\neval "
                                                    "\"heard by ") +
                                            name + "\"\n");
        }
        CZR_VistrobeData& main = *app_->GetProject().main_data;
        Describe(main, "first");
        Describe(*main.AddSubWindow(), "second");
        ZR_RegisterMovieCallbacks();
        ASSERT_TRUE(app_->Start(&app_->GetProject()));
        ASSERT_EQ(app_->GetWindows().size(), 2u);
    }
    static void Describe(CZR_VistrobeData& data, const char* name) {
        data.swf = CZR_Path(std::string(name) + ".swf");
        data.window_name = name;
        data.window_width = 200;
        data.window_height = 100;
        data.window_is_visible = true;
    }
    std::optional<std::string> Request(size_t window, const std::string& name,
                                       const std::vector<std::string>& args) {
        return zr::test::RequestAnswer(*app_->GetWindows().at(window), name, args);
    }
    QMenuBar* Bar(size_t window) {
        QWidget* peer = zr::qt::WindowPeer(app_->GetWindows().at(window)->GetWindowRef());
        return peer ? peer->findChild<QMenuBar*>() : nullptr;
    }
    // A menu or item text as a person reads it: "&&" is an "&", a lone "&" marks the letter
    // that picks it.
    static std::string Shown(const QString& text) {
        std::string shown;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('&') && ++i == text.size())
                break;
            shown += text.mid(i, 1).toStdString();
        }
        return shown;
    }
    // The titles of a bar's menus after the application menu.
    static std::vector<std::string> Titles(QMenuBar* bar) {
        std::vector<std::string> titles;
        const auto actions = bar->actions();
        for (qsizetype i = 1; i < actions.size(); ++i)
            titles.push_back(Shown(actions[i]->text()));
        return titles;
    }
    static QMenu* MenuOf(QMenuBar* bar, const std::string& title) {
        for (QAction* action : bar->actions()) {
            if (Shown(action->text()) == title)
                return action->menu();
        }
        return nullptr;
    }
    std::vector<std::string> Heard() const {
        std::vector<std::string> heard;
        for (const auto& line : log_.linesOf("NPN_Evaluate")) {
            const std::string script = line.value("script", "");
            if (script.rfind("heard by ", 0) == 0)
                heard.push_back(script);
        }
        return heard;
    }
};

TEST_F(MenuPeers, EveryWindowShowsTheMoviesMenusAndAChoiceReachesTheirMovie) {
    const std::string file = B64("R&D");
    ASSERT_FALSE(Request(0, "Menu.MenuBar.new", {"bar"}));
    ASSERT_EQ(Request(0, "Menu.MenuBar.addMenu", {"bar", file}), "<true/>");
    ASSERT_EQ(Request(0, "Menu.MenuBar.addItem", {"bar", file, B64("Open")}), "<true/>");
    ASSERT_EQ(Request(0, "Menu.MenuBar.addSeparator", {"bar", file}), "<true/>");
    ASSERT_EQ(Request(0, "Menu.MenuBar.addItem", {"bar", file, B64("Save\tall")}), "<true/>");
    ASSERT_EQ(Request(0, "Menu.MenuBar.checkItem", {"bar", file, B64("Open")}), "<true/>");
    ASSERT_EQ(Request(0, "Menu.MenuBar.disableItem", {"bar", file, B64("Save\tall")}), "<true/>");
    ASSERT_FALSE(Request(1, "Menu.MenuBar.new", {"bar"}));
    ASSERT_EQ(Request(1, "Menu.MenuBar.addMenu", {"bar", B64("Tools")}), "<true/>");
    Pump();

    for (size_t window : {0u, 1u}) {
        SCOPED_TRACE(window);
        QMenuBar* bar = Bar(window);
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isHidden());
        // "&" shows as itself, not as a mnemonic.
        EXPECT_EQ(Titles(bar), (std::vector<std::string>{"R&D", "Tools"}));
        QMenu* menu = MenuOf(bar, "R&D");
        ASSERT_NE(menu, nullptr);
        const auto items = menu->actions();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(Shown(items[0]->text()), "Open");
        EXPECT_TRUE(items[0]->isChecked());
        EXPECT_TRUE(items[1]->isSeparator());
        // A tab in the movie's text would start the key column.
        EXPECT_EQ(Shown(items[2]->text()), "Save all");
        EXPECT_FALSE(items[2]->isEnabled());
    }

    // Chosen in the other window's bar, the item reaches the movie of the first.
    tb::SelectWindow(app_->GetWindows().at(1)->GetWindowRef());
    Pump();
    ASSERT_EQ(tb::GetUserFocusWindow(), app_->GetWindows().at(1)->GetWindowRef());
    log_.clear();
    MenuOf(Bar(1), "R&D")->actions()[0]->trigger();
    Pump();
    EXPECT_EQ(Heard(), std::vector<std::string>{"heard by first"});
}

TEST_F(MenuPeers, AClosedWindowsMenusLeaveEveryBar) {
    ASSERT_FALSE(Request(0, "Menu.MenuBar.new", {"bar"}));
    ASSERT_EQ(Request(0, "Menu.MenuBar.addMenu", {"bar", B64("File")}), "<true/>");
    ASSERT_FALSE(Request(1, "Menu.MenuBar.new", {"bar"}));
    ASSERT_EQ(Request(1, "Menu.MenuBar.addMenu", {"bar", B64("Tools")}), "<true/>");
    Pump();
    ASSERT_NE(Bar(0), nullptr);
    EXPECT_EQ(Titles(Bar(0)), (std::vector<std::string>{"File", "Tools"}));

    app_->GetWindows().at(1)->Close();
    Pump();
    ASSERT_NE(Bar(0), nullptr);
    EXPECT_EQ(Titles(Bar(0)), std::vector<std::string>{"File"});

    ASSERT_EQ(Request(0, "Menu.MenuBar.removeAllMenus", {"bar"}), "<true/>");
    Pump();
    // With no menus of the movie's left, the window carries no bar.
    EXPECT_EQ(Bar(0), nullptr);
}

} // namespace
