/*
 * Checks a data browser's container handling: opening a container asks the owner to add its
 * children, and closing or removing it takes the whole subtree. The data callback uses kChildren
 * to report which items are containers and labels each item with its number. The notification
 * callback records every notification except item-added in g_heard. On a container-opened
 * notification it also adds that item's children. SetUp installs both callbacks, adds items 2 and
 * 1 at the top, then clears g_heard so each test hears only its own notifications.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Windows.h"

#include <map>

namespace zr::tb {
namespace {

using testing::ToolboxTest;

// Items 1 and 2 at the top; 1 holds 10 and 11, 11 holds 110. The owner adds children on opening.
const std::map<DataBrowserItemID, std::vector<DataBrowserItemID>> kChildren = {{1, {10, 11}},
                                                                               {11, {110}}};
// Global because both callbacks are plain functions that carry no state of their own.
std::vector<std::pair<DataBrowserItemID, DataBrowserItemNotification>> g_heard;

OSStatus ItemData(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property,
                  DataBrowserItemDataRef data, bool) {
    // Only items with an entry in kChildren, 1 and 11, report as containers.
    if (property == kDataBrowserItemIsContainerProperty)
        return SetDataBrowserItemDataBooleanValue(data, kChildren.count(item) != 0);
    return SetDataBrowserItemDataText(data, std::to_string(item));
}

void Notification(ControlRef c, DataBrowserItemID item, DataBrowserItemNotification message) {
    if (message != kDataBrowserItemAdded)
        g_heard.push_back({item, message});
    // kChildren.at would throw for an item without an entry; the test expects opening leaf 2 to
    // fail before any notification is sent.
    if (message == kDataBrowserContainerOpened)
        AddDataBrowserItems(c, item, kChildren.at(item), 0);
}

class DataBrowserContainerTest : public ToolboxTest {
protected:
    void SetUp() override {
        CreateNewWindow(kDocumentWindowClass, 0, MakeRect(100, 100, 300, 200), &window);
        ASSERT_EQ(CreateDataBrowserControl(window, MakeRect(0, 0, 200, 200), 0, &list), noErr);
        DataBrowserCallbacks callbacks;
        callbacks.itemDataCallback = &ItemData;
        callbacks.itemNotificationCallback = &Notification;
        ASSERT_EQ(SetDataBrowserCallbacks(list, callbacks), noErr);
        // Top-level items keep the order given, 2 before 1.
        ASSERT_EQ(AddDataBrowserItems(list, 0, {2, 1}, 0), noErr);
        g_heard.clear();
    }
    // Lists the items under container in display order. recurse includes the contents of opened
    // descendants, while false gives direct children only.
    std::vector<DataBrowserItemID> Shown(DataBrowserItemID container = 0, bool recurse = true) {
        std::vector<DataBrowserItemID> items;
        GetDataBrowserItems(list, container, recurse, kDataBrowserItemAnyState, &items);
        return items;
    }
    WindowRef window;
    ControlRef list;
};

TEST_F(DataBrowserContainerTest, OpeningAsksTheOwnerAndClosingTakesEverythingBelow) {
    using Ids = std::vector<DataBrowserItemID>;
    // A closed container accepts no children.
    EXPECT_EQ(AddDataBrowserItems(list, 1, {10}, 0), errDataBrowserItemNotFound); // closed
    EXPECT_EQ(OpenDataBrowserContainer(list, 2), errDataBrowserItemNotFound);     // a leaf
    // Opening 1 adds 10 and 11 through Notification, which makes 11 available to open and fill
    // with 110.
    ASSERT_EQ(OpenDataBrowserContainer(list, 1), noErr);
    ASSERT_EQ(OpenDataBrowserContainer(list, 11), noErr);
    // Each item's descendants follow it directly: 2, then 1 with 10, 11 and 110 beneath it.
    EXPECT_EQ(Shown(), (Ids{2, 1, 10, 11, 110}));
    EXPECT_EQ(Shown(1, false), (Ids{10, 11}));
    DataBrowserItemID parent = 0;
    ASSERT_EQ(GetDataBrowserItemParent(list, 110, &parent), noErr);
    EXPECT_EQ(parent, 11u);
    DataBrowserItemState state = 0;
    ASSERT_EQ(SetDataBrowserSelectedItems(list, {110}, kDataBrowserItemsAssign), noErr);
    ASSERT_EQ(GetDataBrowserItemState(list, 11, &state), noErr);
    // The state is exactly the open flag; selecting the child 110 adds nothing to 11's state.
    EXPECT_EQ(state, kDataBrowserContainerIsOpen);
    g_heard.clear();
    // Closing 1 removes 10, 11 and 110 entirely. 110 loses its selection, and 11 no longer has a
    // state to read.
    ASSERT_EQ(CloseDataBrowserContainer(list, 1), noErr);
    EXPECT_EQ(Shown(), (Ids{2, 1}));
    EXPECT_FALSE(IsDataBrowserItemSelected(list, 110));
    EXPECT_EQ(GetDataBrowserItemState(list, 11, &state), errDataBrowserItemNotFound);
    ASSERT_EQ(GetDataBrowserItemState(list, 1, &state), noErr);
    EXPECT_EQ(state, 0u);
    // Only the last notification is checked, and it must be the close of 1 itself.
    EXPECT_EQ(g_heard.back(), std::make_pair(DataBrowserItemID(1), kDataBrowserContainerClosed));
    // Opening again shows the children, the grandchildren's container closed again.
    ASSERT_EQ(OpenDataBrowserContainer(list, 1), noErr);
    EXPECT_EQ(Shown(), (Ids{2, 1, 10, 11}));
    // Removing a container removes what it holds.
    ASSERT_EQ(RemoveDataBrowserItems(list, 0, {1}, 0), noErr);
    EXPECT_EQ(Shown(), (Ids{2}));
    UInt32 count = 0;
    // Counting recursively from the top confirms that only 2 remains.
    ASSERT_EQ(GetDataBrowserItemCount(list, 0, true, kDataBrowserItemAnyState, &count), noErr);
    EXPECT_EQ(count, 1u);
}

} // namespace
} // namespace zr::tb
