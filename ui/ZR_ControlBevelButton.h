#pragma once

// The bevel button (a title and an optional icon from the resources) and the button menu: a bevel
// button carrying a pop-up menu, submenus allowed. Choosing an item fires commandEvent with the
// item's command, found through the submenu the choice was made in; the hit then goes on to the
// dialog. A command from a menu that reaches the button fires the event and ends there.

#include "ui/ZR_Control.h"
#include "ui/ZR_Event.h"
#include "ui/ZR_HandlerHolder.h"
#include "ui/ZR_Icon.h"

class CZR_ControlBevelButton : public CZR_Control {
public:
    CZR_ControlBevelButton() : icon(1) {}
    ~CZR_ControlBevelButton() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    int GetLayoutHeight() override { return 17; }
    bool SetText(const char* title, bool redraw);
    // *size: in the buffer's size, out the title's length. A title that needs size - 1 bytes or
    // more is refused with nothing copied.
    bool GetText(char* buffer, int* size);
    bool SetIcon(short resourceId, zr::tb::OSType creator);

private:
    CZR_Icon icon;
};

class CZR_ControlButtonMenu : public CZR_Control {
public:
    ~CZR_ControlButtonMenu() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    bool Destroy() override;
    bool OnAttach() override;

    // Installs the menu (the button does not own it); answers the one it replaces, null when
    // refused (nothing changes then).
    zr::tb::MenuRef SetMenu(zr::tb::MenuRef* newMenu, bool flag);
    bool SetText(const char* title, bool redraw);
    bool SetText(int stringId, bool redraw);

    // The command of item `item` of the submenu with ID `menuId`, searched depth first below
    // `menu`; 0 when there is none.
    static zr::tb::UInt32 FindMenuCommand(zr::tb::SInt16 menuId, zr::tb::SInt16 item,
                                          zr::tb::MenuRef menu);
    zr::tb::UInt32 FindCommand(zr::tb::SInt16 menuId, zr::tb::SInt16 item);
    bool FireCommand(zr::tb::UInt32 command);
    // Fires the chosen item's command; answers false so the hit goes on.
    bool OnControlHit(zr::tb::EventRef* event);

    TZR_Event<unsigned long> commandEvent;

private:
    zr::tb::OSStatus OnEvent(zr::tb::EventHandlerCallRef next, zr::tb::EventRef event);

    zr::tb::MenuRef menu;
    ZR_HandlerHolder hitHandler;
};
