#pragma once

// A tab control of a nib window whose pages are other controls of that window (user panes found
// by ControlID {0, pane number}), pane i belonging to tab i. Selecting a tab shows its pane, hides
// every other one and fires `changed`. Clicks on the tabs are taken here and do not reach the
// dialog; clicks on controls inside the panes pass on to it.

#include "ui/ZR_Control.h"
#include "ui/ZR_Event.h"

#include <vector>

class CZR_ControlTab : public CZR_Control {
public:
    CZR_ControlTab() = default;
    ~CZR_ControlTab() override;

    bool OnAttach() override;
    bool Destroy() override;

    int AddPane(zr::tb::WindowRef window, int paneId);
    // -1 and nothing added when the title number has no localized text; the tab keeps the title
    // its nib gives it.
    int AddPaneWithTitle(zr::tb::WindowRef window, int paneId, int titleStringId);
    int GetPaneCount() const { return int(panes.size()); }
    zr::tb::ControlRef GetPaneControl(int index);
    int GetCurSel();
    // Always runs in full and fires `changed`, also for the current index; an index without a
    // pane hides every pane.
    bool SetCurSel(int index, bool redraw);

    TZR_Event<CZR_ControlTab&> changed;

private:
    static zr::tb::OSStatus HitHandler(zr::tb::EventHandlerCallRef next, zr::tb::EventRef event,
                                       void* tab);

    zr::tb::EventHandlerRef hitHandler;
    std::vector<zr::tb::ControlID> panes;
};
