#pragma once

// A multi-column list of text cells on a Data Browser list view. Rows and columns are 0-based;
// every cell holds a text and a pointer-sized parameter (the caller's object, which the list never
// frees). Data Browser item ids are row positions + 1 and a column's property id is its
// position + 1, so inserting or deleting a row renumbers the rows after it. When a row becomes
// selected, by the user or by SelectItem, `selected` fires with the row (column 0).
// The browser hears of each change at once, naming only the rows it touched; between BeginBatch
// and EndBatch it hears of them together at the end (a selection call or DeleteAllItems brings it
// up to date earlier), so that filling many rows tells it, and what shows it, once.

#include "ui/ZR_Control.h"
#include "ui/ZR_Event.h"

#include "platform/toolbox/DataBrowser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kZR_LVIF_TEXT = 0x1;
constexpr uint32_t kZR_LVIF_PARAM = 0x10;
constexpr uint32_t kZR_LVCF_TEXT = 0x10;
constexpr uint32_t kZR_LVCF_WIDTH = 0x20;
constexpr uint32_t kZR_LVCFMT_RIGHT = 0x20;
constexpr int kZR_LVDefaultColumnWidth = 100;

// A cell access record. A text read copies into `text`, which holds `textSize` bytes: a text
// longer than that is cut (and NUL-terminated); a read without a size copies nothing and fails.
struct _ZR_LVITEM {
    uint32_t flags = 0;
    int row = 0;
    int column = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    char* text = nullptr;
    int textSize = 0;
    uint32_t reserved3 = 0;
    intptr_t param = 0;
};

struct _ZR_LVCOLUMN {
    uint32_t flags = 0;
    uint32_t format = 0;
    int width = 0;
    const char* title = nullptr; // null: the localized text of titleStringId
    int titleStringId = 0;
    uint32_t reserved = 0;
};

struct ZR_LVCELL {
    std::string text; // empty: no text
    intptr_t param = 0;
};

struct ZR_LVROW {
    int id = 0; // position + 1
    std::vector<std::unique_ptr<ZR_LVCELL>> cells;
};

class CZR_ControlListView : public CZR_Control {
public:
    CZR_ControlListView() = default;
    ~CZR_ControlListView() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds);
    // A list has no title: created through the base's interface, it is made the same way.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char*) override {
        return Create(parent, id, bounds);
    }
    bool OnAttach() override;
    bool Destroy() override;
    bool SetSingleSelection(bool single);
    bool SetSortColumn(int propertyId);

    int AddColumn(const _ZR_LVCOLUMN* column, bool keep);
    int InsertColumn(int index, const _ZR_LVCOLUMN* column);
    bool DeleteColumn(int index);
    int GetColumnCount() const { return int(columns.size()); }

    int InsertItem(const _ZR_LVITEM* item);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    bool GetItem(_ZR_LVITEM* item);
    bool SetItem(const _ZR_LVITEM* item);
    bool GetItemText(int row, int column, char* buffer, int size);
    bool SetItemText(int row, int column, const char* text);
    bool GetItemParam(int row, int column, void** out);
    bool SetItemParam(int row, int column, void* param);
    int GetItemCount();
    bool SwapItems(int a, int b);
    int UpdateAllItems();
    void BeginBatch();
    void EndBatch();

    bool SelectItem(int row, bool select);
    bool DeselectAll();
    int GetSelectedItem();
    // With `rows`, also writes the selected rows (call with null first to learn the count).
    int GetSelectedItems(int* rows);

    TZR_Event<_ZR_LVITEM*> selected;

private:
    struct StoredColumn {
        uint32_t flags = 0;
        uint32_t format = 0;
        int width = kZR_LVDefaultColumnWidth;
        std::string title;
    };

    static CZR_ControlListView* FromBrowser(zr::tb::ControlRef browser);
    static zr::tb::OSStatus ItemData(zr::tb::ControlRef browser, zr::tb::DataBrowserItemID item,
                                     zr::tb::DataBrowserPropertyID property,
                                     zr::tb::DataBrowserItemDataRef data, bool setValue);
    static void ItemNotification(zr::tb::ControlRef browser, zr::tb::DataBrowserItemID item,
                                 zr::tb::DataBrowserItemNotification message);
    static bool ItemCompare(zr::tb::ControlRef browser, zr::tb::DataBrowserItemID a,
                            zr::tb::DataBrowserItemID b, zr::tb::DataBrowserPropertyID property);

    ZR_LVCELL* Cell(int row, int column);
    bool AddBrowserColumn(const StoredColumn& column, int propertyId, bool rightJustified);
    void RebuildColumns();
    void FillRows();
    void RenumberRows(size_t from);
    void RowsChanged(size_t from, size_t to);
    void Changed();
    void TellBrowser();

    std::vector<std::unique_ptr<StoredColumn>> columns;
    std::vector<std::unique_ptr<ZR_LVROW>> rows;
    bool callbacksInstalled = false;
    size_t browserCount = 0;         // the browser holds the ids 1 ... browserCount
    std::vector<size_t> changedRows; // rows whose cells changed since the browser heard
    int batchDepth = 0;
};

// A batch of a list view for the holder's scope.
class CZR_ListViewBatch {
public:
    explicit CZR_ListViewBatch(CZR_ControlListView& list) : list_(list) { list_.BeginBatch(); }
    ~CZR_ListViewBatch() { list_.EndBatch(); }
    CZR_ListViewBatch(const CZR_ListViewBatch&) = delete;
    CZR_ListViewBatch& operator=(const CZR_ListViewBatch&) = delete;

private:
    CZR_ControlListView& list_;
};
