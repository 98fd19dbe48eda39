// Builds a tree from the input: each operation is a byte (what to do and on which node) and, for
// an insert, a text up to the next NUL. Whatever the texts and the order of inserts, opens,
// closes and deletes, the list shows exactly the nodes whose containers are all open (its count
// adds each open container once more), and texts read back into small buffers stay inside them.
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_ControlTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace tb = zr::tb;

// The tree's count: the rows shown, and each open container once more.
int Counted(CZR_ControlTree& tree, ZR_TVITEM* first) {
    int count = 0;
    for (ZR_TVITEM* node = first; node; node = tree.GetNextSiblingItem(node)) {
        ++count;
        if (tree.IsExpanded(node))
            count += 1 + Counted(tree, tree.GetChildItem(node));
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tb::ResetToolbox();
    tb::WindowRef w;
    tb::ControlRef list;
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(10, 40, 300, 200), &w) !=
            tb::noErr ||
        tb::CreateDataBrowserControl(w, tb::MakeRect(0, 0, 300, 200), 0, &list) != tb::noErr ||
        tb::SetControlID(list, tb::ControlID{tb::FourCC("tree"), 1}) != tb::noErr)
        std::abort();
    {
        CZR_ControlTree tree;
        if (!tree.Attach(tb::FourCC("tree"), &w, 1))
            std::abort();
        std::vector<ZR_TVITEM*> made; // may hold deleted nodes: the tree must refuse them
        for (size_t i = 0; i < size;) {
            const uint8_t op = data[i++];
            ZR_TVITEM* target = made.empty() ? nullptr : made[(op >> 3) % made.size()];
            switch (op & 7) {
            case 0:
            case 1: {
                const size_t end = std::min(size, i + 64);
                size_t n = 0;
                while (i + n < end && data[i + n])
                    ++n;
                const std::string text(reinterpret_cast<const char*>(data + i), n);
                i += n + 1;
                if (ZR_TVITEM* node = tree.AddItem(text.c_str(), (op & 1) ? target : nullptr,
                                                   nullptr, op >> 6, 0))
                    made.push_back(node);
                break;
            }
            case 2:
            case 3:
                (void)tree.Expand(target, (op & 1) ? kZR_TVE_Toggle : kZR_TVE_Expand);
                break;
            case 4:
                (void)tree.DeleteItem(target);
                break;
            case 5:
                (void)tree.SelectItem(target);
                (void)tree.GetSelectedItem();
                break;
            case 6: {
                char small[5];
                std::memset(small, 'x', sizeof small);
                if (tree.GetItemText(small, 4, target) && small[4] != 'x')
                    std::abort();
                break;
            }
            default:
                (void)tree.SortItems();
                break;
            }
        }
        if (tree.GetItemCount() != Counted(tree, tree.GetChildItem(nullptr)))
            std::abort();
    }
    tb::ResetToolbox();
    return 0;
}
