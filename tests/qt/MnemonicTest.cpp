// One Alt+letter rule for every widget: a word's first letter before any other, no letter twice
// in one menu or window. The menus the backend builds mark the letters the buttons of alerts get.
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtMnemonic.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Windows.h"
#include "tests/qt/QtTestFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::qt {
namespace {

struct Sample {
    const char* name;
    std::vector<std::string> texts; // of one menu or window, in order
    QStringList marked;
};

const Sample kSamples[] = {
    {"a later word's start before an earlier letter",
     {"Save", "Show Info"},
     {"&Save", "Show &Info"}},
    {"any letter once every word's start is taken",
     {"New", "Save As…", "Save"},
     {"&New", "&Save As…", "S&ave"}},
    {"a button row", {"Don't Replace", "Stop", "Replace"}, {"&Don't Replace", "&Stop", "&Replace"}},
    {"a word's start after a space and a dash",
     {"Open", "Open Recent", "Read", "Re-do"},
     {"&Open", "Open &Recent", "R&ead", "Re-&do"}},
    {"an ampersand shows as itself", {"R&D", "Run"}, {"&R&&D", "R&un"}},
    {"nothing left to mark", {"ab", "ba", "a"}, {"&ab", "&ba", "a"}},
    {"digits count as letters", {"Tab 1", "Tab 2"}, {"&Tab 1", "Tab &2"}},
};

TEST(MnemonicTest, TheRuleMarksEachTextOfASample) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        QString taken;
        QStringList marked;
        for (const std::string& text : sample.texts)
            marked << WithMnemonic(QString::fromStdString(text), taken);
        EXPECT_EQ(marked, sample.marked);
    }
}

class MenuMnemonicTest : public QtTestFixture {};

// The menu bar's menus and their items take their letters by the same rule, menu by menu.
TEST_F(MenuMnemonicTest, MenuItemsGetTheLettersOfTheRule) {
    for (size_t i = 0; i < std::size(kSamples); ++i) {
        tb::MenuRef menu = tb::NewMenu(tb::MenuID(1000 + i), "Menu " + std::to_string(i));
        for (const std::string& text : kSamples[i].texts)
            tb::AppendMenuItemText(menu, text, 0, 0, nullptr);
        tb::InsertMenu(menu, 0);
    }
    tb::WindowRef w;
    tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(40, 60, 300, 120), &w);
    tb::ShowWindow(w);
    Pump();
    auto* bar = WindowPeer(w)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The bar's titles: the first of each word, "Menu" once; the items menu by menu.
    QStringList titles;
    for (QAction* menu : bar->actions())
        titles << menu->text();
    EXPECT_TRUE(titles.contains("&Menu 0")) << titles.join(' ').toStdString();
    EXPECT_TRUE(titles.contains("Menu &1")) << titles.join(' ').toStdString();
    for (size_t i = 0; i < std::size(kSamples); ++i) {
        SCOPED_TRACE(kSamples[i].name);
        const QString title = "Menu " + QString::number(i);
        QStringList marked;
        for (QAction* menu : bar->actions()) {
            if (menu->text().remove('&') != title)
                continue;
            for (QAction* item : menu->menu()->actions())
                marked << item->text();
        }
        EXPECT_EQ(marked, kSamples[i].marked);
    }
}

} // namespace
} // namespace zr::qt
