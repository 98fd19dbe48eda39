#pragma once

// A tree of items with icons on a Data Browser list view whose one column carries the disclosure
// triangles. Items are addressed by their nodes (ZR_TVITEM), which the tree owns: deleting a node
// deletes what it holds. A node's children reach the list when the user opens it; a child added
// under a closed node waits there. Rows are kept in the order of their texts. Parameters are
// pointer-sized values of the caller's that the tree never reads.

#include "platform/toolbox/DataBrowser.h"
#include "ui/ZR_Control.h"
#include "ui/ZR_Event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr unsigned kZR_TVIF_Text = 0x01;
constexpr unsigned kZR_TVIF_Icon = 0x02;
constexpr unsigned kZR_TVIF_Param = 0x04;
constexpr unsigned kZR_TVIF_SelectedIcon = 0x20;

// Expand actions.
constexpr int kZR_TVE_Collapse = 1;
constexpr int kZR_TVE_Expand = 2;
constexpr int kZR_TVE_Toggle = 4;

// A node of the tree, and the record that reads one (`item` names the node).
struct ZR_TVITEM {
    unsigned flags = 0;
    ZR_TVITEM* item = nullptr;
    const char* text = nullptr; // a node's points to its own copy, valid while the node lives
    int textSize = 0;
    int icon = -1; // into the tree's icons; negative: none
    int selectedIcon = -1;
    intptr_t param = 0;
    int id = 0;
    ZR_TVITEM* parent = nullptr;
    std::vector<ZR_TVITEM*> children;
    std::string ownText;
};

struct ZR_TVINSERTSTRUCT {
    ZR_TVITEM* parent = nullptr; // null: top level
    int insertAfter = 0;         // not used: rows keep the order of their texts
    ZR_TVITEM item;
};

class CZR_ControlTree : public CZR_Control {
public:
    static constexpr zr::tb::DataBrowserPropertyID kColumn = 2048;

    ~CZR_ControlTree() override;

    // Adds the tree's column with its triangles and the callbacks to an attached Data Browser.
    bool OnAttach() override;

    // Null when the list refuses the item or the parent is not a node of this tree.
    ZR_TVITEM* InsertItem(const ZR_TVINSERTSTRUCT* insert);
    // Icon numbers start at 1; 0 is none.
    ZR_TVITEM* AddItem(const char* text, ZR_TVITEM* parent, void* param, int icon,
                       int selectedIcon);
    int AddIcon(uint64_t iconRef);
    bool DeleteItem(ZR_TVITEM* item);
    bool DeleteAllItems();
    // With kZR_TVIF_Text the record gets the node's text pointer, with kZR_TVIF_Param its param.
    bool GetItem(ZR_TVITEM* record);
    // At most size - 1 bytes and a NUL.
    bool GetItemText(char* buffer, int size, ZR_TVITEM* item);
    ZR_TVITEM* GetChildItem(ZR_TVITEM* item);
    ZR_TVITEM* GetParentItem(ZR_TVITEM* item);
    ZR_TVITEM* GetPrevSiblingItem(ZR_TVITEM* item);
    ZR_TVITEM* GetNextSiblingItem(ZR_TVITEM* item);
    // Null clears the selection and answers false.
    bool SelectItem(ZR_TVITEM* item);
    ZR_TVITEM* GetSelectedItem();
    bool Expand(ZR_TVITEM* item, int action);
    bool IsExpanded(ZR_TVITEM* item);
    bool SortItems();
    // The rows the list shows, open containers' included.
    // The rows shown plus one for each open container; 0 when the list cannot tell.
    int GetItemCount();

    virtual bool OnReserved28() { return true; }
    virtual void OnItemSelected(ZR_TVITEM*) {}
    virtual void OnReserved30() {}

    TZR_Event<ZR_TVITEM*> itemEvent;

private:
    static zr::tb::OSStatus ItemData(zr::tb::ControlRef c, zr::tb::DataBrowserItemID item,
                                     zr::tb::DataBrowserPropertyID property,
                                     zr::tb::DataBrowserItemDataRef data, bool setValue);
    static void ItemNotification(zr::tb::ControlRef c, zr::tb::DataBrowserItemID item,
                                 zr::tb::DataBrowserItemNotification message);
    static bool CompareItems(zr::tb::ControlRef c, zr::tb::DataBrowserItemID one,
                             zr::tb::DataBrowserItemID two, zr::tb::DataBrowserPropertyID);
    static CZR_ControlTree* FromControl(zr::tb::ControlRef c);

    ZR_TVITEM* Node(ZR_TVITEM* item) const;
    ZR_TVITEM* NodeById(zr::tb::DataBrowserItemID id) const;
    std::vector<ZR_TVITEM*>& SiblingsOf(ZR_TVITEM* node);
    bool IsShown(const ZR_TVITEM* node) const;
    void Forget(ZR_TVITEM* node);

    std::vector<ZR_TVITEM*> rootItems;
    std::unordered_map<ZR_TVITEM*, std::unique_ptr<ZR_TVITEM>> nodes;
    std::unordered_map<zr::tb::DataBrowserItemID, ZR_TVITEM*> byId;
    std::vector<uint64_t> icons;
    int nextItemId = 1;
    int lastSelectedId = 0;
    bool suppressSelection = false;
    int columnMinWidth = 20;
    int columnMaxWidth = 400;
};
