/*
 * Turns simulated user input (clicks, keys, menu picks, window moves and mouse presses) into
 * queued actions that later send toolbox events to the right targets. Where no handler takes an
 * event, the code falls back to default behaviour: menu shortcuts, the default and cancel buttons,
 * Tab focus cycling, editing the focused field, scroll-bar tracking and content clicks. Each
 * queued action re-checks that its control or window is still live when it runs. Handlers it calls
 * may dispose objects, so liveness is checked again after each send before anything further is
 * touched.
 */
#include "platform/toolbox/Input.h"

#include "platform/toolbox/State.h"

#include <algorithm>

namespace zr::tb::input {

using namespace detail;

namespace {

// Tags the action as input for the given window id; KeyPress passes 0 because keys go to whatever
// has the user focus.
void QueueInput(uint64_t window, std::function<void()> action) {
    QueueItem item;
    item.isInput = true;
    item.inputWindow = window;
    item.action = std::move(action);
    Enqueue(std::move(item));
}

// A control takes simulated clicks only when it is visible, enabled and active at once.
bool Clickable(ControlRef c) {
    return IsControlVisible(c) && IsControlEnabled(c) && IsControlActive(c);
}

// Simulated hits always report no modifier keys.
void SendHit(ControlRef c, ControlPartCode part) {
    Event hit = CreateEvent(kEventClassControl, kEventControlHit);
    hit.Set(kEventParamDirectObject, c);
    hit.Set(kEventParamControlPart, part);
    hit.Set(kEventParamKeyModifiers, EventModifiers(0));
    SendEventToEventTarget(&hit, GetControlEventTarget(c));
}

// A bevel button with a menu pops the menu up below itself; a choice is a hit on the menu part
// with the chosen menu and item kept in the button's data.
ControlPartCode BevelButtonMenuChoice(ControlRef c) {
    // The menu pops up at the button's bottom-left in global coordinates: window content origin
    // plus control bounds, top before left. The result packs the menu in the high 16 bits and the
    // item in the low 16, so 0x00800003 stores last menu 128 and item 3. No menu, no choice, or a
    // control disposed while the menu was open all give a plain button hit.
    MenuRef menu;
    Rect r;
    if (GetControlData(c, kControlEntireControl, kControlBevelButtonOwnedMenuRefTag, &menu) !=
            noErr ||
        !IsValidMenu(menu) || GetControlBounds(c, &r) != noErr)
        return kControlButtonPart;
    Rect content;
    GetWindowBounds(GetControlOwner(c), kWindowContentRgn, &content);
    const SInt32 choice =
        PopUpMenuSelect(menu, SInt16(content.top + r.bottom), SInt16(content.left + r.left), 0);
    if (choice == 0 || !LiveCtl(c))
        return kControlButtonPart;
    SetControlData(c, kControlEntireControl, kControlBevelButtonLastMenuTag, SInt16(choice >> 16));
    SetControlData(c, kControlEntireControl, kControlBevelButtonMenuValueTag,
                   SInt16(choice & 0xFFFF));
    return kControlMenuPart;
}

// What item means depends on the kind: the popup item, the tab number, or the slider or scroll
// value; other kinds ignore it. The value is set before SendHit so the hit handler already sees
// it.
void ActOutClick(ControlRef c, SInt32 item) {
    ControlObj* ctl = LiveCtl(c);
    if (!ctl || !Clickable(c))
        return;
    ControlPartCode part = kControlButtonPart;
    switch (ctl->kind) {
    case ControlKind::CheckBox:
        part = kControlCheckBoxPart;
        // Any nonzero value toggles to 0, and 0 toggles to 1.
        if (ctl->autoToggle)
            SetControl32BitValue(c, ctl->value == 0 ? 1 : 0);
        break;
    case ControlKind::RadioButton:
        part = kControlRadioButtonPart;
        if (ctl->autoToggle)
            SetControl32BitValue(c, 1);
        break;
    case ControlKind::PopupButton:
        part = kControlMenuPart;
        // Returning before SendHit means no hit event at all for an empty or disabled choice.
        if (item <= 0 || item > CountMenuItems(ctl->menu) || !IsMenuItemEnabled(ctl->menu, item))
            return; // the menu closed with nothing chosen
        SetControl32BitValue(c, item);
        break;
    case ControlKind::Tabs:
        part = ControlPartCode(item);
        if (item <= 0 || item > SInt32(ctl->tabTitles.size()))
            return;
        SetControl32BitValue(c, item);
        break;
    case ControlKind::Slider:
    case ControlKind::ScrollBar:
        part = kControlIndicatorPart;
        SetControl32BitValue(c, item);
        break;
    case ControlKind::BevelButton:
        part = BevelButtonMenuChoice(c);
        // The control may be gone after its menu closes; no hit is sent then.
        if (!LiveCtl(c))
            return;
        break;
    case ControlKind::EditText:
        SetKeyboardFocus(GetControlOwner(c), c, kControlFocusNextPart);
        part = kControlEntireControl;
        break;
    default:
        break;
    }
    SendHit(c, part);
}

// Controls of the window in tree order.
void Collect(ControlObj* c, std::vector<ControlObj*>& out) {
    // Depth-first, parent before children. A disposed child is skipped together with its whole
    // subtree.
    for (uint64_t id : c->children) {
        ControlObj* child = CtlById(id);
        if (!child || child->disposed)
            continue;
        out.push_back(child);
        Collect(child, out);
    }
}

void FocusNextField(WindowObj* w, bool backwards) {
    std::vector<ControlObj*> all;
    Collect(CtlById(w->root), all);
    std::vector<ControlObj*> fields;
    for (ControlObj* c : all) {
        ControlRef ref(c->id);
        if (c->kind == ControlKind::EditText && Clickable(ref))
            fields.push_back(c);
    }
    if (fields.empty())
        return;
    auto it = std::find_if(fields.begin(), fields.end(),
                           [&](ControlObj* c) { return c->id == w->focus; });
    size_t index = 0;
    if (it != fields.end()) {
        size_t pos = size_t(it - fields.begin());
        // Wraps around: with 3 fields and the focus on the first, backwards gives (0 + 3 − 1) % 3
        // = 2. A focus that is no field starts at the first field in either direction.
        index = backwards ? (pos + fields.size() - 1) % fields.size() : (pos + 1) % fields.size();
    }
    SetKeyboardFocus(WindowRef(w->id), ControlRef(fields[index]->id), kControlFocusNextPart);
}

// Encodes one UTF-16 unit as 1 to 3 UTF-8 bytes; U+00E9 becomes C3 A9.
std::string Utf8(char16_t ch) {
    std::string s;
    if (ch < 0x80) {
        s += char(ch);
    } else if (ch < 0x800) {
        s += char(0xC0 | (ch >> 6));
        s += char(0x80 | (ch & 0x3F));
    } else {
        s += char(0xE0 | (ch >> 12));
        s += char(0x80 | ((ch >> 6) & 0x3F));
        s += char(0x80 | (ch & 0x3F));
    }
    return s;
}

// The edit field takes a key that passed its filter.
void EditKey(ControlObj* c, SInt16 charCode) {
    std::string text = c->text;
    // The selection is clamped so that start ≤ end ≤ text size, whatever the stored values.
    size_t start = std::min<size_t>(c->selection.selStart, text.size());
    size_t end = std::clamp<size_t>(c->selection.selEnd, start, text.size());
    size_t caret = start;
    switch (charCode) {
    case 8: // backspace
        // With an empty selection, backspace widens it one position left; with a selection, it
        // removes just the selection.
        if (start == end && start > 0)
            --start;
        text.erase(start, end - start);
        caret = start;
        break;
    case 127: // forward delete
        if (start == end && end < text.size())
            ++end;
        text.erase(start, end - start);
        caret = start;
        break;
    case 28: // left arrow
        // The arrows only move the caret; with a selection, left lands on its start and right on
        // its end.
        caret = start == end && start > 0 ? start - 1 : start;
        break;
    case 29: // right arrow
        caret = start == end && end < text.size() ? end + 1 : end;
        break;
    default:
        // Other control characters are ignored without touching text or selection.
        if (charCode < 32)
            return;
        text.replace(start, end - start, Utf8(char16_t(charCode)));
        // Text "abc" with selection 1..2 and a typed "x" gives "axc" with the caret at 2.
        caret = start + Utf8(char16_t(charCode)).size();
        break;
    }
    ControlRef ref(c->id);
    // Only a real change goes through SetControlText, so arrows and deletes that remove nothing do
    // not rewrite the text.
    if (text != c->text)
        SetControlText(ref, text);
    // The caret is capped at 0x7FFF to fit the SInt16 selection record.
    SInt16 pos = SInt16(std::min<size_t>(caret, 0x7FFF));
    SetControlData(ref, kControlEntireControl, kControlEditTextSelectionTag,
                   ControlEditTextSelectionRec{pos, pos});
}

bool PickMenuKey(char16_t charCode, EventModifiers modifiers) {
    // Only Command-key combinations can pick menu items.
    if (!(modifiers & cmdKey) || !MenuInputAllowed())
        return false;
    auto upper = [](char16_t ch) { return ch >= 'a' && ch <= 'z' ? char16_t(ch - 32) : ch; };
    uint8_t wanted = kMenuNoModifiers;
    if (modifiers & shiftKey)
        wanted |= kMenuShiftModifier;
    if (modifiers & optionKey)
        wanted |= kMenuOptionModifier;
    if (modifiers & controlKey)
        wanted |= kMenuControlModifier;
    std::vector<MenuRef> roots{GetApplicationMenu()};
    for (MenuRef m : GetCurrentMenuBarMenus())
        roots.push_back(m);
    // An index loop rather than iterators, because submenus are appended to roots while it runs.
    // The application menu is searched first, then the menu bar menus, then the submenus in the
    // order they are found.
    for (size_t r = 0; r < roots.size(); ++r) {
        MenuObj* menu = Mnu(roots[r]);
        if (!menu)
            continue;
        for (size_t i = 0; i < menu->items.size(); ++i) {
            const MenuItem& it = menu->items[i];
            if (it.submenu)
                roots.push_back(it.submenu);
            if (it.virtualKey || it.key == 0 || upper(char16_t(it.key)) != upper(charCode))
                continue;
            // Shift may be what typed a character that is no letter ("?" on most keyboards):
            // it then picks the item whether the item asks for Shift or not.
            const uint8_t asked = it.modifiers & ~kMenuNoCommandModifier;
            const bool letter = upper(charCode) >= 'A' && upper(charCode) <= 'Z';
            // Letters need an exact modifier match. For a non-letter, Cmd-Shift-? also matches an
            // item that asks only for Command, since (Shift & ~Shift) equals the item's 0.
            if (asked != wanted && (letter || asked != (wanted & ~kMenuShiftModifier)))
                continue;
            // A matching but disabled item, or one without a command, still consumes the key so
            // nothing else acts on it.
            if (!IsMenuItemEnabled(roots[r], MenuItemIndex(i + 1)) || it.command == 0)
                return true;
            HICommand cmd;
            cmd.attributes = kHICommandFromMenu;
            cmd.commandID = it.command;
            cmd.menuRef = roots[r];
            cmd.menuItemIndex = MenuItemIndex(i + 1);
            ProcessHICommand(cmd);
            return true;
        }
    }
    return false;
}

// The keys this desktop uses for items the menus bind otherwise: F1 (and the Help key) for the
// item on Cmd-?, Cmd-Y for the one on Cmd-Shift-Z (Redo).
bool PickAlternateMenuKey(UInt32 keyCode, char16_t charCode, EventModifiers modifiers) {
    // Only Command, Shift, Option and Control count; F1 and Help qualify only with none of them
    // held.
    const EventModifiers held = modifiers & (cmdKey | shiftKey | optionKey | controlKey);
    if ((keyCode == kVK_F1 || keyCode == kVK_Help) && held == 0)
        return PickMenuKey(u'?', cmdKey);
    if (held == cmdKey && (charCode == u'y' || charCode == u'Y'))
        return PickMenuKey(u'z', cmdKey | shiftKey);
    return false;
}

void DefaultKey(UInt32 keyCode, char16_t charCode, EventModifiers modifiers) {
    // Order matters: menu shortcuts win over the default button, Escape, Tab and field editing.
    if (PickMenuKey(charCode, modifiers) || PickAlternateMenuKey(keyCode, charCode, modifiers))
        return;
    WindowObj* w = WinById(FocusWindowId());
    if (!w)
        return;
    ControlObj* focus = CtlById(w->focus);
    if (focus && focus->disposed)
        focus = nullptr;
    // Character 3 is the Enter character, so keypad Enter also counts as Return.
    bool isReturn =
        charCode == 13 || charCode == 3 || keyCode == kVK_Return || keyCode == kVK_ANSI_KeypadEnter;
    if (isReturn && w->defaultButton && LiveCtl(ControlRef(w->defaultButton))) {
        ActOutClick(ControlRef(w->defaultButton), 0);
        return;
    }
    if ((charCode == 27 || keyCode == kVK_Escape) && w->cancelButton &&
        LiveCtl(ControlRef(w->cancelButton))) {
        ActOutClick(ControlRef(w->cancelButton), 0);
        return;
    }
    if (charCode == 9 || keyCode == kVK_Tab) {
        FocusNextField(w, (modifiers & shiftKey) != 0);
        return;
    }
    if (!focus || focus->kind != ControlKind::EditText || !Clickable(ControlRef(focus->id)))
        return;
    SInt16 key = SInt16(keyCode);
    SInt16 ch = SInt16(charCode);
    EventModifiers mods = modifiers;
    // A filter may change key, ch and mods; only ch reaches EditKey. A blocked key edits nothing.
    if (focus->keyFilter &&
        focus->keyFilter(ControlRef(focus->id), &key, &ch, &mods) == kControlKeyFilterBlockKey)
        return;
    // The filter may have disposed the field, so it is looked up again.
    if (ControlObj* still = LiveCtl(ControlRef(focus->id)))
        EditKey(still, ch);
}

void SendBoundsEvents(WindowRef w, const Rect& before, UInt32 attributes) {
    Rect after;
    GetWindowBounds(w, kWindowContentRgn, &after);
    Event changed = CreateEvent(kEventClassWindow, kEventWindowBoundsChanged);
    changed.Set(kEventParamDirectObject, w);
    changed.Set(kEventParamAttributes, attributes);
    changed.Set(kEventParamOriginalBounds, before);
    // Both the original and the previous bounds are the pre-change rectangle, since this path
    // changes the bounds in one step.
    changed.Set(kEventParamPreviousBounds, before);
    changed.Set(kEventParamCurrentBounds, after);
    SendEventToEventTarget(&changed, GetWindowEventTarget(w));
}

void ChangeBounds(WindowRef w, const Rect& proposed, UInt32 attributes) {
    Rect before;
    if (GetWindowBounds(w, kWindowContentRgn, &before) != noErr)
        return;
    Event changing = CreateEvent(kEventClassWindow, kEventWindowBoundsChanging);
    changing.Set(kEventParamDirectObject, w);
    changing.Set(kEventParamAttributes, attributes);
    changing.Set(kEventParamOriginalBounds, before);
    changing.Set(kEventParamCurrentBounds, proposed);
    SendEventToEventTarget(&changing, GetWindowEventTarget(w));
    Rect bounds = proposed;
    changing.Get(kEventParamCurrentBounds, &bounds); // a handler may have changed it
    // A BoundsChanging handler may have disposed the window; then nothing is set or sent.
    if (!IsValidWindowPtr(w))
        return;
    SetWindowBounds(w, kWindowContentRgn, bounds);
    SendBoundsEvents(w, before, attributes);
}

void SendWindowEvent(WindowRef w, EventKind kind) {
    if (!IsValidWindowPtr(w))
        return;
    Event e = CreateEvent(kEventClassWindow, kind);
    e.Set(kEventParamDirectObject, w);
    SendEventToEventTarget(&e, GetWindowEventTarget(w));
}

// The innermost visible control under a window-local point; later siblings lie above.
ControlObj* ControlAt(ControlObj* parent, Point local) {
    // Children are walked from last to first so the topmost sibling wins. The same window-local
    // point is tested at every depth, so control bounds are compared in window coordinates.
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
        ControlObj* child = LiveCtl(ControlRef(*it));
        if (!child || !child->visible || !PtInRect(local, child->bounds))
            continue;
        ControlObj* inner = ControlAt(child, local);
        return inner ? inner : child;
    }
    return nullptr;
}

// A press goes to the control under the mouse first; its chain goes on to the window.
EventTargetRef MouseDownTarget(WindowRef w, Point where) {
    WindowObj* win = LiveWin(w);
    ControlObj* root = win ? CtlById(win->root) : nullptr;
    if (!root)
        return GetWindowEventTarget(w);
    // Global to window-local: subtract the content rectangle's top-left.
    Point local{int16_t(where.v - win->content.top), int16_t(where.h - win->content.left)};
    ControlObj* hit = ControlAt(root, local);
    return hit ? GetControlEventTarget(ControlRef(hit->id)) : GetWindowEventTarget(w);
}

Point LocalPoint(WindowRef w, Point global) {
    WindowObj* win = LiveWin(w);
    // An unknown window leaves the point as given.
    return win ? Point{int16_t(global.v - win->content.top), int16_t(global.h - win->content.left)}
               : global;
}

// A press no handler took: a scroll bar tracks it, a user pane's hit-test procedure answers it.
bool TrackUnhandledPress(WindowRef w, Point where) {
    const Point local = LocalPoint(w, where);
    const ControlRef hit = FindControlUnderMouse(local, w);
    if (!hit || !Clickable(hit))
        return false;
    ControlPartCode part = kControlNoPart;
    if (GetControlKind(hit) == ControlKind::ScrollBar) {
        part = TrackScrollBar(hit, local);
    } else {
        ControlUserPaneHitTestProcPtr hitTest = nullptr;
        if (GetControlKind(hit) != ControlKind::UserPane ||
            GetControlData(hit, kControlEntireControl, kControlUserPaneHitTestProcTag, &hitTest) !=
                noErr ||
            !hitTest)
            return false;
        part = TestControl(hit, local);
    }
    // Tracking may dispose the control, so the hit is sent only if it survived. The press counts
    // as taken even when no part was hit.
    if (part != kControlNoPart && LiveCtl(hit))
        SendHit(hit, part);
    return true;
}

void SendMouse(WindowRef w, EventKind kind, Point where, UInt16 button, EventModifiers modifiers) {
    // The mouse state is recorded before any handler runs, so handlers see this event's location,
    // buttons and modifiers. mouseSerial rises once per mouse event.
    S().mouse = where;
    S().mouseModifiers = modifiers;
    if (kind == kEventMouseDown)
        S().mouseDown = true;
    else if (kind == kEventMouseUp)
        S().mouseDown = false;
    ++S().mouseSerial;
    Event e = CreateEvent(kEventClassMouse, kind);
    e.Set(kEventParamMouseLocation, where);
    e.Set(kEventParamKeyModifiers, modifiers);
    e.Set(kEventParamMouseButton, button);
    e.Set(kEventParamWindowRef, w);
    e.Set(kEventParamWindowPartCode, int16_t(inContent));
    EventTargetRef target =
        kind == kEventMouseDown ? MouseDownTarget(w, where) : GetWindowEventTarget(w);
    OSStatus status = SendEventToEventTarget(&e, target);
    // Only a mouse-down that no handler took goes further: first tracking, then a content click on
    // the window.
    if (status != eventNotHandledErr || kind != kEventMouseDown || !IsValidWindowPtr(w))
        return;
    if (TrackUnhandledPress(w, where))
        return;
    Event click = CreateEvent(kEventClassWindow, kEventWindowClickContentRgn);
    click.Set(kEventParamDirectObject, w);
    click.Set(kEventParamMouseLocation, where);
    click.Set(kEventParamKeyModifiers, modifiers);
    click.Set(kEventParamMouseButton, button);
    click.Set(kEventParamWindowPartCode, int16_t(inContent));
    SendEventToEventTarget(&click, GetWindowEventTarget(w));
}

} // namespace

void ClickControl(ControlRef c, SInt32 item) {
    // Queued under the owner window's id. The click is acted out only when the queue reaches it,
    // after the control's state is checked again.
    QueueInput(GetControlOwner(c).Id(), [c, item] { ActOutClick(c, item); });
}

void ClickDataBrowserItem(ControlRef list, UInt32 item) {
    QueueInput(GetControlOwner(list).Id(), [list, item] {
        if (!LiveCtl(list) || !Clickable(list))
            return;
        // The row click happens first, then a whole-control hit tells handlers the list changed.
        ClickDataBrowserRow(list, item);
        SendHit(list, kControlEntireControl);
    });
}

void SelectDataBrowserItems(ControlRef list, const std::vector<UInt32>& items) {
    QueueInput(GetControlOwner(list).Id(), [list, items] {
        if (!LiveCtl(list) || !Clickable(list))
            return;
        SetDataBrowserSelectedItems(list, items, kDataBrowserItemsAssign);
        SendHit(list, kControlEntireControl);
    });
}

void ExpandDataBrowserItem(ControlRef list, UInt32 item, bool open) {
    QueueInput(GetControlOwner(list).Id(), [list, item, open] {
        if (!LiveCtl(list) || !Clickable(list))
            return;
        if (open)
            (void)OpenDataBrowserContainer(list, item);
        else
            (void)CloseDataBrowserContainer(list, item);
    });
}

void ClickDataBrowserHeader(ControlRef list, UInt32 property) {
    QueueInput(GetControlOwner(list).Id(), [list, property] {
        if (!LiveCtl(list) || !Clickable(list))
            return;
        DataBrowserPropertyID current = 0;
        DataBrowserSortOrder order = kDataBrowserOrderIncreasing;
        GetDataBrowserSortProperty(list, &current);
        GetDataBrowserSortOrder(list, &order);
        // Clicking the current sort column flips the order; a new column starts increasing. No hit
        // is sent, only the sort changes.
        if (current == property)
            order = order == kDataBrowserOrderIncreasing ? kDataBrowserOrderDecreasing
                                                         : kDataBrowserOrderIncreasing;
        else
            order = kDataBrowserOrderIncreasing;
        SetDataBrowserSortProperty(list, property);
        SetDataBrowserSortOrder(list, order);
    });
}

void KeyPress(UInt32 keyCode, char16_t charCode, EventModifiers modifiers) {
    QueueInput(0, [keyCode, charCode, modifiers] {
        Event down = CreateEvent(kEventClassKeyboard, kEventRawKeyDown);
        down.Set(kEventParamKeyCode, keyCode);
        // The Mac character code carries only the low byte of charCode.
        down.Set(kEventParamKeyMacCharCodes, char(charCode & 0xFF));
        down.Set(kEventParamKeyModifiers, modifiers);
        // DefaultKey runs only when no handler took the key down; the key up is sent either way.
        if (SendEventToEventTarget(&down, GetUserFocusEventTarget()) == eventNotHandledErr)
            DefaultKey(keyCode, charCode, modifiers);
        Event up = CreateEvent(kEventClassKeyboard, kEventRawKeyUp);
        up.Set(kEventParamKeyCode, keyCode);
        up.Set(kEventParamKeyMacCharCodes, char(charCode & 0xFF));
        up.Set(kEventParamKeyModifiers, modifiers);
        SendEventToEventTarget(&up, GetUserFocusEventTarget());
    });
}

void FieldTabKey(ControlRef field, bool backwards, std::function<void()> then) {
    QueueInput(GetControlOwner(field).Id(), [field, backwards, then = std::move(then)] {
        const EventModifiers modifiers = backwards ? shiftKey : 0;
        // Tab goes straight to the field's target, not the user focus. If the field disappears
        // after the down, the up is skipped.
        for (EventKind kind : {kEventRawKeyDown, kEventRawKeyUp}) {
            if (!LiveCtl(field))
                break;
            Event key = CreateEvent(kEventClassKeyboard, kind);
            key.Set(kEventParamKeyCode, kVK_Tab);
            key.Set(kEventParamKeyMacCharCodes, char(9));
            key.Set(kEventParamKeyModifiers, modifiers);
            SendEventToEventTarget(&key, GetControlEventTarget(field));
        }
        // then runs even when the field is gone, so a script step that waits on it still
        // continues.
        if (then)
            then();
    });
}

void FocusField(ControlRef field) {
    QueueInput(GetControlOwner(field).Id(), [field] {
        ControlObj* c = LiveCtl(field);
        if (!c || c->kind != ControlKind::EditText || !Clickable(field))
            return;
        SetKeyboardFocus(GetControlOwner(field), field, kControlFocusNextPart);
        // Focusing selects the whole text, capped to the SInt16 range.
        SInt16 end = SInt16(std::min<size_t>(c->text.size(), 0x7FFF));
        SetControlData(field, kControlEntireControl, kControlEditTextSelectionTag,
                       ControlEditTextSelectionRec{0, end});
    });
}

void TypeText(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        char16_t ch = lead;
        size_t length = 1;
        // Two- and three-byte sequences become one UTF-16 unit each; "é" (C3 A9) types 0xE9. A
        // sequence cut short at the end is typed byte by byte.
        if (lead >= 0xE0 && i + 2 < text.size()) {
            ch = char16_t(((lead & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) |
                          (text[i + 2] & 0x3F));
            length = 3;
        } else if (lead >= 0xC0 && i + 1 < text.size()) {
            ch = char16_t(((lead & 0x1F) << 6) | (text[i + 1] & 0x3F));
            length = 2;
        }
        // Each character is its own queued key press, so handlers run between characters.
        KeyPress(0, ch, 0);
        i += length;
    }
}

void PasteText(const std::string& text) {
    std::string printable;
    for (char ch : text) {
        // Control bytes and 127 are dropped; bytes of 128 and above are kept so UTF-8 text
        // survives.
        if (static_cast<unsigned char>(ch) >= 32 && ch != 127)
            printable += ch;
    }
    TypeText(printable);
}

void PickMenuCommand(tb::MenuCommand command) {
    QueueItem item;
    item.isInput = true;
    item.menuInput = true;
    item.action = [command] {
        MenuRef menu;
        MenuItemIndex index = 0;
        // A command found in no menu is reported through Fail. A disabled item is skipped
        // silently.
        if (GetIndMenuItemWithCommandID(nullptr, command, 1, &menu, &index) != noErr) {
            Fail("menu command '" + FourCCString(command) + "' is in no menu");
            return;
        }
        if (!IsMenuItemEnabled(menu, index))
            return;
        HICommand cmd;
        cmd.attributes = kHICommandFromMenu;
        cmd.commandID = command;
        cmd.menuRef = menu;
        cmd.menuItemIndex = index;
        ProcessHICommand(cmd);
    };
    Enqueue(std::move(item));
}

void CloseBox(WindowRef w) {
    QueueInput(w.Id(), [w] { SendWindowEvent(w, kEventWindowClose); });
}

bool CloseRequest(WindowRef w) {
    // Runs at once, not queued. The answer is whether the window is gone or hidden afterwards,
    // whatever the handlers did.
    if (InputAllowed(w.Id()))
        SendWindowEvent(w, kEventWindowClose);
    return !IsValidWindowPtr(w) || !IsWindowVisible(w);
}

bool QuitRequest() {
    if (!MenuInputAllowed())
        return false;
    HICommand cmd;
    cmd.attributes = kHICommandFromMenu;
    cmd.commandID = kHICommandQuit;
    // A quit item that exists but is disabled refuses the quit. With no quit item at all, the
    // command is still processed.
    if (GetIndMenuItemWithCommandID(nullptr, kHICommandQuit, 1, &cmd.menuRef, &cmd.menuItemIndex) ==
            noErr &&
        !IsMenuItemEnabled(cmd.menuRef, cmd.menuItemIndex))
        return false;
    ProcessHICommand(cmd);
    // The answer is the quit flag of the innermost loop not bound to a window; without one, false.
    for (auto it = S().loops.rbegin(); it != S().loops.rend(); ++it) {
        if ((*it)->window == 0)
            return (*it)->quit;
    }
    return false;
}

void MoveWindowTo(WindowRef w, int left, int top) {
    QueueInput(w.Id(), [w, left, top] {
        Rect r;
        if (GetWindowBounds(w, kWindowContentRgn, &r) != noErr)
            return;
        // Moves the window while keeping its size.
        OffsetRect(&r, left - r.left, top - r.top);
        ChangeBounds(w, r, kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged);
    });
}

void ResizeWindowTo(WindowRef w, int width, int height) {
    QueueInput(w.Id(), [w, width, height] {
        Rect r;
        int minimumWidth = 0;
        int minimumHeight = 0;
        if (GetWindowBounds(w, kWindowContentRgn, &r) != noErr ||
            GetWindowMinimumSize(w, &minimumWidth, &minimumHeight) != noErr)
            return;
        // Requests smaller than the minimum size are raised to it: minimum 200×100 and a request
        // of 150×300 give 200×300.
        SetRect(&r, r.left, r.top, r.left + std::max(width, minimumWidth),
                r.top + std::max(height, minimumHeight));
        ChangeBounds(w, r, kWindowBoundsChangeUserResize | kWindowBoundsChangeSizeChanged);
    });
}

void PlaceWindowAt(WindowRef w, const Rect& content) {
    QueueInput(w.Id(), [w, content] {
        Rect r;
        if (GetWindowBounds(w, kWindowContentRgn, &r) != noErr)
            return;
        UInt32 attributes = 0;
        // Only the parts that differ are flagged; an identical rectangle sends no events.
        if (r.left != content.left || r.top != content.top)
            attributes |= kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged;
        if (r.Width() != content.Width() || r.Height() != content.Height())
            attributes |= kWindowBoundsChangeUserResize | kWindowBoundsChangeSizeChanged;
        if (attributes != 0)
            ChangeBounds(w, content, attributes);
    });
}

void ActivateWindow(WindowRef w) {
    QueueInput(w.Id(), [w] {
        WindowRef previous = ActiveNonFloatingWindow();
        // The desktop has made it active already: only the program's own activations go back
        // to the backend, which would otherwise take the desktop's focus back to a window the
        // person has left since.
        BringToFront(w);
        if (previous == w)
            return;
        // The previous window is told it lost activation before the new one hears it gained it.
        if (previous)
            SendWindowEvent(previous, kEventWindowDeactivated);
        SendWindowEvent(w, kEventWindowActivated);
    });
}

void Collapse(WindowRef w, bool collapse) {
    QueueInput(w.Id(), [w, collapse] {
        CollapseWindow(w, collapse);
        // The collapse event is sent whatever CollapseWindow returned.
        SendWindowEvent(w, collapse ? kEventWindowCollapsed : kEventWindowExpanded);
    });
}

void Zoom(WindowRef w, int16_t partCode) {
    QueueInput(w.Id(), [w, partCode] {
        // The zoomed event is sent only when ZoomWindow succeeded.
        if (ZoomWindow(w, partCode, false) != noErr)
            return;
        Event e = CreateEvent(kEventClassWindow, kEventWindowZoomed);
        e.Set(kEventParamDirectObject, w);
        e.Set(kEventParamWindowPartCode, partCode);
        SendEventToEventTarget(&e, GetWindowEventTarget(w));
    });
}

void MouseDown(WindowRef w, Point where, UInt16 button, EventModifiers modifiers) {
    // The lambda copies the arguments, so the queued press keeps the values it was given when it
    // was queued.
    QueueInput(w.Id(), [=] { SendMouse(w, kEventMouseDown, where, button, modifiers); });
}

void MouseUp(WindowRef w, Point where, UInt16 button, EventModifiers modifiers) {
    QueueInput(w.Id(), [=] { SendMouse(w, kEventMouseUp, where, button, modifiers); });
}

void MouseMoved(WindowRef w, Point where, EventModifiers modifiers) {
    QueueInput(w.Id(), [=] { SendMouse(w, kEventMouseMoved, where, 0, modifiers); });
}

} // namespace zr::tb::input
