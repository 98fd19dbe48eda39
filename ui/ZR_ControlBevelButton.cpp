/*
 * Implements the plain bevel button and the button menu over shared helpers that create a bevel
 * control and set its title. Both Create methods check their arguments, ask the base whether
 * creation is allowed, build the control in the dialog's window and then finish through
 * FinishCreate. The button menu also reads the control's menu and installs one handler for control
 * hits and for command processing; Destroy must remove that handler before the control goes, since
 * the handler holds this object. A hit in the menu part is mapped to a command and fired on
 * commandEvent.
 */
#include "ui/ZR_ControlBevelButton.h"

#include "platform/toolbox/Menus.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlText.h"
#include "ui/ZR_Dialog.h"

#include <cstring>

namespace tb = zr::tb;

namespace {

constexpr size_t kTitleLimit = 255;

bool CreateBevel(CZR_Dialog* parent, const tb::Rect* bounds, const char* title,
                 tb::ControlRef* out) {
    // A null title is created as an empty one; only noErr counts as success.
    return tb::CreateBevelButtonControl(*parent->GetWindowRef(), *bounds, title ? title : "",
                                        nullptr, out) == tb::noErr;
}

bool SetTitle(tb::ControlRef c, const char* title, bool redraw) {
    if (tb::SetControlTitle(c, title ? title : "") != tb::noErr)
        return false;
    if (redraw)
        (void)tb::Draw1Control(c);
    return true;
}

} // namespace

// ---- Bevel button ----

CZR_ControlBevelButton::~CZR_ControlBevelButton() {
    // The control goes before the icon it shows.
    Destroy();
}

bool CZR_ControlBevelButton::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                    const char* title) {
    // Arguments are checked before the base Create, which refuses when a control is already held,
    // so a second Create leaves the existing control untouched.
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    if (!CreateBevel(parent, bounds, title, &control)) {
        // The stored error is paramErr whatever the model reported, and the handle is cleared so
        // no half-made control is treated as held.
        lastError = tb::paramErr;
        control = nullptr;
        return false;
    }
    return FinishCreate(parent, code);
}

bool CZR_ControlBevelButton::SetText(const char* title, bool redraw) {
    return SetTitle(control, title, redraw);
}

bool CZR_ControlBevelButton::GetText(char* buffer, int* size) {
    std::string title;
    if (!buffer || !size || tb::CopyControlTitle(control, &title) != tb::noErr)
        return false;
    // ZR_Utf8Prefix keeps at most kTitleLimit bytes of the title, so longer titles are reported
    // cut.
    title.resize(ZR_Utf8Prefix(title, kTitleLimit));
    const int length = int(title.size());
    // With *size 10, a 9-byte title is refused (9 + 1 >= 10) with nothing copied, while an 8-byte
    // title is copied with its NUL and *size becomes 8.
    if (length + 1 >= *size)
        return false;
    std::memcpy(buffer, title.data(), title.size());
    buffer[length] = 0;
    *size = length;
    return true;
}

bool CZR_ControlBevelButton::SetIcon(short resourceId, tb::OSType creator) {
    // If the icon cannot be loaded the button's content stays as it was.
    if (!icon.Load(resourceId, creator))
        return false;
    tb::ControlButtonContentInfo content;
    content.contentType = tb::kControlContentIconRef;
    content.iconRef = icon.GetIcon();
    return tb::SetControlData(control, 0, tb::kControlBevelButtonContentTag, content) == tb::noErr;
}

// ---- Button menu ----

CZR_ControlButtonMenu::~CZR_ControlButtonMenu() {
    // Destroy removes the event handler first, so no event reaches the object while its
    // commandEvent handlers are being dropped.
    Destroy();
    commandEvent.DeleteAllHandlers();
}

bool CZR_ControlButtonMenu::Create(CZR_Dialog* parent, tb::OSType code, const tb::Rect* bounds,
                                   const char* title) {
    if (!parent || !bounds || !CZR_Control::Create(parent, code, bounds, title))
        return false;
    if (!CreateBevel(parent, bounds, title, &control)) {
        lastError = tb::paramErr;
        control = nullptr;
        return false;
    }
    (void)FinishCreate(parent, code);
    (void)OnAttach();
    return true;
}

bool CZR_ControlButtonMenu::Destroy() {
    // The handler goes before the control so no hit reaches this object afterwards; the menu is
    // only forgotten, never disposed.
    hitHandler.Remove();
    menu = nullptr;
    return CZR_Control::Destroy();
}

bool CZR_ControlButtonMenu::OnAttach() {
    tb::MenuRef owned;
    // The menu is read back from the control; a failed read leaves the field null, and FindCommand
    // then answers 0.
    menu =
        tb::GetControlData(control, 0, tb::kControlBevelButtonOwnedMenuRefTag, &owned) == tb::noErr
            ? owned
            : tb::MenuRef();
    static constexpr tb::EventTypeSpec kTypes[] = {
        {tb::kEventClassControl, tb::kEventControlHit},
        {tb::kEventClassCommand, tb::kEventCommandProcess},
    };
    return hitHandler.Install(
        tb::GetControlEventTarget(control),
        [this](tb::EventHandlerCallRef next, tb::EventRef event) { return OnEvent(next, event); },
        kTypes);
}

tb::MenuRef CZR_ControlButtonMenu::SetMenu(tb::MenuRef* newMenu, bool) {
    if (!newMenu)
        return tb::MenuRef();
    tb::MenuRef previous;
    // A failed read of the previous menu does not stop the new one from being set; the caller then
    // gets null back even though the change succeeded.
    if (tb::GetControlData(control, 0, tb::kControlBevelButtonOwnedMenuRefTag, &previous) !=
        tb::noErr)
        previous = tb::MenuRef();
    if (tb::SetControlData(control, 0, tb::kControlBevelButtonOwnedMenuRefTag, *newMenu) !=
        tb::noErr)
        return tb::MenuRef();
    // The field follows the control only after the control accepted the new menu.
    menu = *newMenu;
    return previous;
}

bool CZR_ControlButtonMenu::SetText(const char* title, bool redraw) {
    return SetTitle(control, title, redraw);
}

bool CZR_ControlButtonMenu::SetText(int stringId, bool redraw) {
    return SetText(ZR_LocalizedOrEmpty(stringId).c_str(), redraw);
}

tb::UInt32 CZR_ControlButtonMenu::FindMenuCommand(tb::SInt16 menuId, tb::SInt16 item,
                                                  tb::MenuRef menu) {
    // An invalid or null menu answers 0, which also ends the recursion at the leaves.
    if (!tb::IsValidMenu(menu))
        return 0;
    const int count = tb::CountMenuItems(menu);
    // Menu items are numbered from 1.
    for (int i = 1; i <= count; ++i) {
        tb::MenuRef sub;
        if (tb::GetMenuItemHierarchicalMenu(menu, tb::MenuItemIndex(i), &sub) != tb::noErr || !sub)
            continue;
        tb::UInt32 command = 0;
        // If a submenu has the wanted ID but the item has no command, the search goes on below
        // that submenu and then through the remaining items.
        if (tb::GetMenuID(sub) == menuId &&
            tb::GetMenuItemCommandID(sub, tb::MenuItemIndex(item), &command) == tb::noErr)
            return command;
        // A nonzero answer from deeper down stops the search; 0 means both no match and a zero
        // command.
        if (tb::UInt32 found = FindMenuCommand(menuId, item, sub))
            return found;
    }
    return 0;
}

tb::UInt32 CZR_ControlButtonMenu::FindCommand(tb::SInt16 menuId, tb::SInt16 item) {
    return FindMenuCommand(menuId, item, menu);
}

bool CZR_ControlButtonMenu::FireCommand(tb::UInt32 command) {
    commandEvent.Fire(command);
    return true;
}

bool CZR_ControlButtonMenu::OnControlHit(tb::EventRef* event) {
    tb::ControlRef hit;
    // Only hits on this button's own control are handled.
    if (!event || tb::GetEventParameter(*event, tb::kEventParamDirectObject, &hit) != tb::noErr ||
        hit != control)
        return false;
    tb::SInt16 lastMenu = 0;
    (void)tb::GetControlData(control, 0, tb::kControlBevelButtonLastMenuTag, &lastMenu);
    tb::ControlPartCode part = tb::kControlNoPart;
    tb::SInt16 item = 0;
    // Clicks outside the menu part, such as on the button body, fire nothing.
    if (tb::GetEventParameter(*event, tb::kEventParamControlPart, &part) != tb::noErr ||
        part != tb::kControlMenuPart ||
        tb::GetControlData(control, 0, tb::kControlBevelButtonMenuValueTag, &item) != tb::noErr)
        return false;
    tb::UInt32 command = FindCommand(lastMenu, item);
    // When no submenu matches, for example a choice of item 3 in the top menu, the command of item
    // 3 of the button's own menu is used; if that also fails, 0 is fired.
    if (command == 0 &&
        (!tb::IsValidMenu(menu) ||
         tb::GetMenuItemCommandID(menu, tb::MenuItemIndex(item), &command) != tb::noErr))
        command = 0;
    commandEvent.Fire(command);
    // Always false, and OnEvent ignores the answer anyway, so the hit always goes on to the next
    // handler.
    return false;
}

tb::OSStatus CZR_ControlButtonMenu::OnEvent(tb::EventHandlerCallRef next, tb::EventRef event) {
    // A command coming from a menu fires commandEvent and is consumed with noErr; any other
    // command is passed on unchanged.
    if (tb::GetEventClass(event) == tb::kEventClassCommand) {
        tb::HICommand command;
        if (tb::GetEventParameter(event, tb::kEventParamDirectObject, &command) == tb::noErr &&
            (command.attributes & tb::kHICommandFromMenu)) {
            commandEvent.Fire(command.commandID);
            return tb::noErr;
        }
        return tb::CallNextEventHandler(next, event);
    }
    (void)OnControlHit(&event);
    return tb::CallNextEventHandler(next, event);
}
