#pragma once

// Nib files: our own XML description of windows (class, attributes, bounds, title) with their
// controls (kind, ControlID, command, bounds, title, items, embedding), menu bars and menus (items
// with commands, keys and modifiers), loaded by name from a resources folder:
// "<folder>/<name>.nib.xml".
//
//   <nib>
//     <menubar name="IDR_MENU">
//       <menu id="1000" title="File">
//         <item title="Save As…" command="svas" key="S" modifiers="shift"/>
//         <separator/>
//         <item title="Open Recent" refcon="3000"/>   (refcon: the item's reference value)
//         <item title="More"><menu id="1100" title="More">…</menu></item>   (a submenu)
//       </menu>
//     </menubar>
//     <menu name="IDR_CONTEXT_MENU" id="2000" title="Context">…</menu>
//     <window name="IDD_X" class="movableModal" attributes="close resizable standardHandler"
//             x="100" y="80" width="400" height="300" title="Title" visible="false">
//       <control kind="push" sig="ok  " id="2002" command="ok  " x="300" y="260" width="80"
//                height="20" title="OK" default="true"/>
//       <control kind="userpane" sig="" id="4000" …>   (controls inside are embedded in it)
//         <control kind="popup" sig="mRcp" id="4000" …><item title="One"/>…</control>
//       </control>
//       <control kind="tab" …><tab title="General"/>…</control>
//       <control kind="databrowser" …><column property="1" title="Name" width="320"/></control>
//     </window>
//   </nib>
//
// Commands and signatures are four characters; a command may also be a number ("#5000"). Window
// classes: document, movableModal, modal, floating, utility, sheet, simple, overlay, alert,
// movableAlert. Attributes: close, collapse, fullZoom, resizable, noTitleBar, standardHandler.
// Control kinds: the ControlKindName texts (push, check, radio, group, static, edit, popup, tab,
// userpane, databrowser, progress, slider, scrollbar, bevel, imagewell, picture, separator).
// Other control attributes: value, min, max, visible, enabled, text, password, autotoggle,
// cancel, viewsize, and for a static text "for": the signature of the field it labels (of the
// same id), which its Alt+letter focuses. A "&" (written "&amp;") in a title, tab title or text
// marks that letter (Controls.h). The whole file is checked when it is opened: unknown kinds,
// classes or attributes, malformed numbers or codes, a ControlID used twice in one window, a label
// for a control its window does not hold, and controls or submenus nested more than 32 deep make it
// fail.

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Menus.h"

#include <string>
#include <vector>

namespace zr::tb {

// The folder CreateNibReference looks in (the bundle's Resources folder in the programs).
void SetNibResourceFolderForTesting(const std::string& folder);
std::string GetNibResourceFolder();

[[nodiscard]] OSStatus CreateNibReference(const std::string& nibName, NibRef* out);
[[nodiscard]] OSStatus CreateNibReferenceInFolder(const std::string& folder,
                                                  const std::string& nibName, NibRef* out);
[[nodiscard]] OSStatus DisposeNibReference(NibRef nib);
// Why the last CreateNibReference failed.
std::string GetLastNibError();

// A new hidden window (shown when the description says visible="true").
[[nodiscard]] OSStatus CreateWindowFromNib(NibRef nib, const std::string& name, WindowRef* out);
// New menus each time.
[[nodiscard]] OSStatus CreateMenuBarFromNib(NibRef nib, const std::string& name,
                                            MenuBarHandle* out);
[[nodiscard]] OSStatus SetMenuBarFromNib(NibRef nib, const std::string& name);
[[nodiscard]] OSStatus CreateMenuFromNib(NibRef nib, const std::string& name, MenuRef* out);

// What the file holds, for checks.
std::vector<std::string> GetNibWindowNames(NibRef nib);
std::vector<std::string> GetNibMenuBarNames(NibRef nib);
std::vector<std::string> GetNibMenuNames(NibRef nib);
// Every ControlID the window's description gives (zero ids left out), in file order.
std::vector<ControlID> GetNibControlIDs(NibRef nib, const std::string& windowName);

} // namespace zr::tb
