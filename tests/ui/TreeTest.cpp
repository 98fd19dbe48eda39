/*
 * Tests a tree wrapper that keeps its own linked nodes and mirrors them into a data browser list.
 * It checks ids, sibling and parent links, text order, opening and closing containers, deleting
 * subtrees, refused inserts, selection by click, text copying into buffers, and releasing the list
 * when the wrapper goes. SetUp creates a list with control ID ("tree", 60) in a shown dialog and
 * attaches the tree by that ID. Rows reads back what the list actually shows. Each test can then
 * compare the tree's answers with the visible rows.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/Input.h"
#include "ui/ZR_ControlTree.h"
#include "ui/ZR_Dialog.h"

#include <cstring>

namespace zr::ui_test {
namespace {

class RecordingTree : public CZR_ControlTree {
public:
    // Logs each item the tree reports selected, in order.
    void OnItemSelected(ZR_TVITEM* item) override { selected.push_back(item); }
    std::vector<ZR_TVITEM*> selected;
};

class TreeTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(20, 40, 400, 300, 0, nullptr, 60));
        w = *dialog.GetWindowRef();
        dialog.Show(true);
        ASSERT_EQ(tb::CreateDataBrowserControl(w, tb::MakeRect(10, 10, 300, 200),
                                               tb::kDataBrowserListView, &list),
                  tb::noErr);
        // The ID must be set before Attach, which finds the list by signature and id in the
        // window.
        ASSERT_EQ(tb::SetControlID(list, tb::ControlID{Code("tree"), 60}), tb::noErr);
        ASSERT_TRUE(tree.Attach(Code("tree"), &w, 60));
    }
    // The rows the list shows, by their texts, children indented by a dot per level.
    std::vector<std::string> Rows() {
        std::vector<tb::DataBrowserItemID> items;
        // With container 0 and recursive true this returns every row the list currently holds, in
        // the list's order.
        tb::GetDataBrowserItems(list, 0, true, tb::kDataBrowserItemAnyState, &items);
        std::vector<std::string> rows;
        for (tb::DataBrowserItemID id : items) {
            std::string text;
            tb::GetDataBrowserCellText(list, id, CZR_ControlTree::kColumn, &text);
            std::string indent;
            // Counts the parent hops up to the top, where the parent is 0. Red under Cherry under
            // Fruit makes two hops, so it is shown as "..Red".
            for (tb::DataBrowserItemID up = id;;) {
                tb::DataBrowserItemID container = 0;
                tb::GetDataBrowserItemParent(list, up, &container);
                if (!container)
                    break;
                indent += ".";
                up = container;
            }
            rows.push_back(indent + text);
        }
        return rows;
    }
    using Rows_ = std::vector<std::string>;
    CZR_Dialog dialog;
    tb::WindowRef w;
    tb::ControlRef list;
    RecordingTree tree;
};

TEST_F(TreeTest, ItemsGetIdsInOrderAndSiblingsLinkUp) {
    int params[3];
    ZR_TVITEM* a = tree.AddItem("Charlie", nullptr, &params[0], 0, 0);
    ZR_TVITEM* b = tree.AddItem("alpha", nullptr, &params[1], 2, 1);
    ZR_TVITEM* c = tree.AddItem("Bravo", nullptr, &params[2], 1, 0);
    ASSERT_TRUE(a && b && c);
    // Ids count from 1 in the order items are added, whatever their texts.
    EXPECT_EQ(std::vector<int>({a->id, b->id, c->id}), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(a->icon, -1); // icon 0: none
    EXPECT_EQ(b->icon, 1);
    // The tree's own links follow the order of adding (Charlie, alpha, Bravo), while the list
    // sorts by text.
    EXPECT_EQ(tree.GetChildItem(nullptr), a);
    EXPECT_EQ(tree.GetPrevSiblingItem(b), a);
    EXPECT_EQ(tree.GetPrevSiblingItem(a), nullptr);
    EXPECT_EQ(tree.GetNextSiblingItem(b), c);
    EXPECT_EQ(tree.GetNextSiblingItem(c), nullptr);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    // The list keeps them in the order of their texts, ignoring case.
    EXPECT_EQ(Rows(), (Rows_{"alpha", "Bravo", "Charlie"}));
    ZR_TVITEM record;
    // The flags choose which fields GetItem fills for the node named by record.item.
    record.flags = kZR_TVIF_Text | kZR_TVIF_Param;
    record.item = b;
    ASSERT_TRUE(tree.GetItem(&record));
    EXPECT_STREQ(record.text, "alpha");
    EXPECT_EQ(record.param, reinterpret_cast<intptr_t>(&params[1])); // pointer-sized
    record.item = nullptr;
    // A null item is refused.
    EXPECT_FALSE(tree.GetItem(&record));
}

TEST_F(TreeTest, ContainersOpenAndCloseTheirChildrenInTheList) {
    ZR_TVITEM* fruit = tree.AddItem("Fruit", nullptr, nullptr, 0, 0);
    ZR_TVITEM* apple = tree.AddItem("Apple", fruit, nullptr, 0, 0);
    ZR_TVITEM* cherry = tree.AddItem("Cherry", fruit, nullptr, 0, 0);
    ZR_TVITEM* red = tree.AddItem("Red", cherry, nullptr, 0, 0);
    ASSERT_TRUE(apple && cherry && red);
    tree.AddItem("Bread", nullptr, nullptr, 0, 0);
    EXPECT_EQ(tree.GetParentItem(red), cherry);
    EXPECT_EQ(tree.GetChildItem(fruit), apple);
    // Only nodes with children are marked as containers in the list, and only top-level rows show
    // until one is opened.
    EXPECT_TRUE(tb::IsDataBrowserItemContainer(list, tb::DataBrowserItemID(fruit->id)));
    EXPECT_FALSE(tb::IsDataBrowserItemContainer(list, tb::DataBrowserItemID(apple->id)));
    EXPECT_EQ(Rows(), (Rows_{"Bread", "Fruit"}));
    struct Step {
        ZR_TVITEM* item;
        int action;
        bool answer;
        Rows_ rows;
    } steps[] = {
        {fruit, kZR_TVE_Expand, true, {"Bread", "Fruit", ".Apple", ".Cherry"}},
        {cherry, kZR_TVE_Toggle, true, {"Bread", "Fruit", ".Apple", ".Cherry", "..Red"}},
        {fruit, kZR_TVE_Toggle, true, {"Bread", "Fruit"}},
        {fruit, 9, false, {"Bread", "Fruit"}},
        {fruit, 3, true, {"Bread", "Fruit", ".Apple", ".Cherry"}}, // closing forgot Cherry open
        {apple, kZR_TVE_Expand, false, {"Bread", "Fruit", ".Apple", ".Cherry"}}, // a leaf
        {nullptr, kZR_TVE_Expand, false, {"Bread", "Fruit", ".Apple", ".Cherry"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        // Unknown actions and leaves return false and change no rows. Action 3 opens a closed
        // container, as its rows show.
        EXPECT_EQ(tree.Expand(s.item, s.action), s.answer);
        EXPECT_EQ(Rows(), s.rows);
    }
    // The rows shown and the open containers: four rows, Fruit open.
    EXPECT_EQ(tree.GetItemCount(), 5);
    // A child added under an open node shows at once, under a closed one when it opens.
    tree.AddItem("Banana", fruit, nullptr, 0, 0);
    // Cherry is closed at this point, so Dark stays hidden until Cherry opens.
    tree.AddItem("Dark", cherry, nullptr, 0, 0);
    EXPECT_EQ(Rows(), (Rows_{"Bread", "Fruit", ".Apple", ".Banana", ".Cherry"}));
    ASSERT_TRUE(tree.Expand(cherry, kZR_TVE_Expand));
    EXPECT_EQ(Rows(), (Rows_{"Bread", "Fruit", ".Apple", ".Banana", ".Cherry", "..Dark", "..Red"}));
    // The count is rows shown plus open containers: seven rows plus Fruit and Cherry make 9. After
    // closing Fruit, two rows and none open make 2.
    EXPECT_EQ(tree.GetItemCount(), 9);
    ASSERT_TRUE(tree.Expand(fruit, kZR_TVE_Collapse));
    EXPECT_EQ(tree.GetItemCount(), 2);
    EXPECT_TRUE(tree.SortItems());
}

// Mid is both selected and open, so deleting it must also clear the selection and remove Low from
// the rows.
TEST_F(TreeTest, DeletingANodeTakesItsSubtreeAndNumbersRestartAfterDeletingAll) {
    ZR_TVITEM* top = tree.AddItem("Top", nullptr, nullptr, 0, 0);
    ZR_TVITEM* mid = tree.AddItem("Mid", top, nullptr, 0, 0);
    tree.AddItem("Low", mid, nullptr, 0, 0);
    ZR_TVITEM* other = tree.AddItem("Other", nullptr, nullptr, 0, 0);
    ASSERT_TRUE(tree.Expand(top, kZR_TVE_Expand));
    ASSERT_TRUE(tree.Expand(mid, kZR_TVE_Expand));
    ASSERT_TRUE(tree.SelectItem(mid));
    EXPECT_EQ(tree.GetSelectedItem(), mid);
    ASSERT_TRUE(tree.DeleteItem(mid));
    EXPECT_EQ(Rows(), (Rows_{"Other", "Top"}));
    EXPECT_EQ(tree.GetChildItem(top), nullptr);
    // Top lost its only child, so the list no longer marks it as a container.
    EXPECT_FALSE(tb::IsDataBrowserItemContainer(list, tb::DataBrowserItemID(top->id)));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_FALSE(tree.DeleteItem(mid)); // gone already: not even read
    EXPECT_FALSE(tree.DeleteItem(nullptr));
    EXPECT_EQ(tree.GetNextSiblingItem(top), other);
    ASSERT_TRUE(tree.DeleteAllItems());
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(tree.GetChildItem(nullptr), nullptr);
    // Deleting everything restarts the id count, so the next node gets 1 again.
    EXPECT_EQ(tree.AddItem("Again", nullptr, nullptr, 0, 0)->id, 1);
}

TEST_F(TreeTest, ARefusedInsertLeavesNoNodeBehind) {
    ZR_TVITEM* kept = tree.AddItem("Kept", nullptr, nullptr, 0, 0);
    ASSERT_TRUE(kept);
    ZR_TVITEM stranger;
    // A node that is not in the tree is refused as a parent.
    EXPECT_EQ(tree.AddItem("Lost", &stranger, nullptr, 0, 0), nullptr); // not a node of the tree
    // The list goes: every insert is refused and nothing stays reachable.
    ASSERT_EQ(tb::DisposeControl(list), tb::noErr);
    EXPECT_EQ(tree.AddItem("Orphan", nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(tree.AddItem("Orphan child", kept, nullptr, 0, 0), nullptr);
    EXPECT_EQ(tree.GetChildItem(nullptr), kept);
    EXPECT_EQ(tree.GetNextSiblingItem(kept), nullptr);
    EXPECT_EQ(tree.GetChildItem(kept), nullptr);
}

// A click on a row reaches OnItemSelected exactly once, with the node behind that row.
TEST_F(TreeTest, ClicksSelectThroughTheListAndTextsAreCutToTheBuffer) {
    ZR_TVITEM* one = tree.AddItem("One", nullptr, nullptr, 0, 0);
    ZR_TVITEM* two = tree.AddItem(std::string(300, 'w').c_str(), nullptr, nullptr, 0, 0);
    harness.ClickRow(tb::ControlID{Code("tree"), 60}, tb::DataBrowserItemID(two->id));
    harness.QuitApplication();
    harness.Run();
    EXPECT_EQ(tree.selected, (std::vector<ZR_TVITEM*>{two}));
    EXPECT_EQ(tree.GetSelectedItem(), two);
    char small[8];
    ASSERT_TRUE(tree.GetItemText(small, sizeof small, two));
    // An 8-byte buffer takes 7 characters plus the terminator of the 300-character text.
    EXPECT_EQ(std::strlen(small), 7u);
    // A buffer size of 0 is refused.
    EXPECT_FALSE(tree.GetItemText(small, 0, one));
    EXPECT_FALSE(tree.SelectItem(nullptr));
    // Selecting null returns false but still leaves nothing selected.
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    ZR_TVINSERTSTRUCT bare;
    // Without the text flag, the new node's text is empty.
    bare.item.flags = kZR_TVIF_Param; // no text
    ZR_TVITEM* plain = tree.InsertItem(&bare);
    ASSERT_TRUE(plain);
    EXPECT_STREQ(plain->text, "");
    EXPECT_EQ(tree.InsertItem(nullptr), nullptr);
}

// Destroying the tree at the end of the block must clear the list's data and notification
// callbacks and remove its rows.
TEST_F(TreeTest, AGoneTreeLeavesTheListWithoutCallbacks) {
    {
        RecordingTree other;
        tb::ControlRef second;
        ASSERT_EQ(tb::CreateDataBrowserControl(w, tb::MakeRect(10, 220, 100, 60), 0, &second),
                  tb::noErr);
        ASSERT_EQ(tb::SetControlID(second, tb::ControlID{Code("two "), 60}), tb::noErr);
        ASSERT_TRUE(other.Attach(Code("two "), &w, 60));
        other.AddItem("x", nullptr, nullptr, 0, 0);
        // Points the fixture at the second list, so the Rows call below reads it after the tree
        // attached to it is gone.
        list = second;
    }
    tb::DataBrowserCallbacks callbacks;
    ASSERT_EQ(tb::GetDataBrowserCallbacks(list, &callbacks), tb::noErr);
    EXPECT_EQ(callbacks.itemDataCallback, nullptr);
    EXPECT_EQ(callbacks.itemNotificationCallback, nullptr);
    EXPECT_TRUE(Rows().empty());
}

} // namespace
} // namespace zr::ui_test
