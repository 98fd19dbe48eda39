#pragma once

// User input. The backend (or the test script) reports what the user did; each call queues the
// input, and the running loop acts it out when it reaches it: input aimed at a window blocked by a
// modal loop or a sheet is dropped then. Acting out a click does what the control does on its own
// (a check box with auto-toggle flips, a pop-up takes the chosen item, a tab the chosen tab, a
// list row gets selected), then sends kEventControlHit to the control; when nothing handles the
// hit and the control has a command, the command goes out as kEventCommandProcess.

#include "platform/toolbox/Events.h"

#include <functional>
#include <string>
#include <vector>

namespace zr::tb::input {

// A click on a control. For pop-ups `item` is the chosen item (1-based, 0: nothing chosen); for
// tabs the chosen tab (1-based); otherwise it is ignored.
void ClickControl(ControlRef c, SInt32 item = 0);
// A click on a row of a list view (Data Browser).
void ClickDataBrowserItem(ControlRef list, UInt32 item);
// The user makes these rows the selection (extending clicks, arrow keys): the list's selection
// flags apply, then the control hit.
void SelectDataBrowserItems(ControlRef list, const std::vector<UInt32>& items);
// The user opens or closes a container row (its disclosure triangle or the arrow keys).
void ExpandDataBrowserItem(ControlRef list, UInt32 item, bool open);
// A click on a column header: the list sorts by that column, or turns the order round when it
// sorts by it already.
void ClickDataBrowserHeader(ControlRef list, UInt32 property);
// A key: first kEventRawKeyDown to the user focus target; when nothing handles it, a command key
// picks its menu item, Return/Enter presses the default button, Escape the cancel button, and a
// focused edit field takes the key through its key filter. Then kEventRawKeyUp.
void KeyPress(UInt32 keyCode, char16_t charCode, EventModifiers modifiers = 0);
// Tab (Shift-Tab when backwards) pressed in an edit field whose backend moves the focus itself,
// through every kind of control: the field's key handlers see the key (a field that commits on
// Tab commits), the model moves no focus, and `then` runs once they are done.
void FieldTabKey(ControlRef field, bool backwards, std::function<void()> then);
// The user moves the keyboard focus into an edit field (Tab), which selects its whole text.
void FocusField(ControlRef field);
// Types text into the focused edit field, one key per character.
void TypeText(const std::string& text);
// Pastes text into the focused edit field: each character goes through the field's key filter
// as a typed one does; line breaks and other control characters are dropped (a one-line field).
void PasteText(const std::string& text);
// Picks the menu-bar item with the command (nothing when it or its menu is disabled, or while an
// application-modal loop runs).
void PickMenuCommand(MenuCommand command);
// Window actions.
void CloseBox(WindowRef w);
// Requests the platform needs answered at once, acted out now instead of queued. The close button
// of a window frame (or a desktop closing every window): kEventWindowClose unless a modal loop or
// a sheet blocks the window; true when the window is gone or hidden afterwards. A desktop or
// platform quit: the 'quit' command as if picked from the application menu (nothing while an
// application-modal loop runs); true when the application loop was asked to end.
[[nodiscard]] bool CloseRequest(WindowRef w);
[[nodiscard]] bool QuitRequest();
void MoveWindowTo(WindowRef w, int left, int top); // content origin
void ResizeWindowTo(WindowRef w, int width, int height);
// The content's origin and size at once, as a window manager sets them (maximize, restore): one
// change, so that the window never holds the new origin with the old size or the reverse.
void PlaceWindowAt(WindowRef w, const Rect& content);
void ActivateWindow(WindowRef w);
void Collapse(WindowRef w, bool collapse);
void Zoom(WindowRef w, int16_t partCode);
// Mouse in a window (global point).
void MouseDown(WindowRef w, Point where, UInt16 button = 1, EventModifiers modifiers = 0);
void MouseUp(WindowRef w, Point where, UInt16 button = 1, EventModifiers modifiers = 0);
void MouseMoved(WindowRef w, Point where, EventModifiers modifiers = 0);

// Mac virtual key codes used by the model.
constexpr UInt32 kVK_Return = 36;
constexpr UInt32 kVK_Tab = 48;
constexpr UInt32 kVK_Delete = 51; // backspace
constexpr UInt32 kVK_Escape = 53;
constexpr UInt32 kVK_ANSI_KeypadEnter = 76;
constexpr UInt32 kVK_Help = 114;
constexpr UInt32 kVK_ForwardDelete = 117;
constexpr UInt32 kVK_F1 = 122;
constexpr UInt32 kVK_LeftArrow = 123;
constexpr UInt32 kVK_RightArrow = 124;
constexpr UInt32 kVK_DownArrow = 125;
constexpr UInt32 kVK_UpArrow = 126;

} // namespace zr::tb::input
