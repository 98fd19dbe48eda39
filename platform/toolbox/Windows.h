#pragma once

// Windows: class, attributes, content and structure bounds (global coordinates), title,
// visibility, order, alpha, collapse and zoom state, properties and sheets. Setters change state
// and tell the backend; they never send events. Events come from input (Input.h).
//
// The structure region is the content plus the frame the backend reports (without a backend: a
// 22-pixel title bar above the content for titled classes, none for sheets, simple, overlay and
// plain modal windows or with kWindowNoTitleBarAttribute).

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Region.h"

#include <string>
#include <vector>

namespace zr::tb {

// Classes.
constexpr WindowClass kAlertWindowClass = 1;
constexpr WindowClass kMovableAlertWindowClass = 2;
constexpr WindowClass kModalWindowClass = 3;
constexpr WindowClass kMovableModalWindowClass = 4;
constexpr WindowClass kFloatingWindowClass = 5;
constexpr WindowClass kDocumentWindowClass = 6;
constexpr WindowClass kUtilityWindowClass = 8;
constexpr WindowClass kSheetWindowClass = 11;
constexpr WindowClass kOverlayWindowClass = 14;
constexpr WindowClass kSimpleWindowClass = 18;

// Attributes.
constexpr WindowAttributes kWindowNoAttributes = 0;
constexpr WindowAttributes kWindowCloseBoxAttribute = 1u << 0;
constexpr WindowAttributes kWindowHorizontalZoomAttribute = 1u << 1;
constexpr WindowAttributes kWindowVerticalZoomAttribute = 1u << 2;
constexpr WindowAttributes kWindowFullZoomAttribute = 6;
constexpr WindowAttributes kWindowCollapseBoxAttribute = 1u << 3;
constexpr WindowAttributes kWindowResizableAttribute = 1u << 4;
constexpr WindowAttributes kWindowNoTitleBarAttribute = 1u << 9;
constexpr WindowAttributes kWindowStandardHandlerAttribute = 1u << 25;
constexpr WindowAttributes kWindowStandardDocumentAttributes = 0x1F;

// Region codes.
constexpr WindowRegionCode kWindowTitleBarRgn = 0;
constexpr WindowRegionCode kWindowDragRgn = 5;
constexpr WindowRegionCode kWindowStructureRgn = 32;
constexpr WindowRegionCode kWindowContentRgn = 33;
constexpr WindowRegionCode kWindowGlobalPortRgn = 40;

// Part codes ('wpar').
constexpr int16_t inContent = 3;
constexpr int16_t inDrag = 4;
constexpr int16_t inGrow = 5;
constexpr int16_t inGoAway = 6;
constexpr int16_t inZoomIn = 7;
constexpr int16_t inZoomOut = 8;
constexpr int16_t inCollapseBox = 11;

// RepositionWindow methods.
constexpr UInt32 kWindowCenterOnMainScreen = 1;
constexpr UInt32 kWindowCenterOnParentWindow = 4;
constexpr UInt32 kWindowCenterOnParentWindowScreen = 5;
constexpr UInt32 kWindowAlertPositionOnMainScreen = 7;
// ConstrainWindowToScreen options.
constexpr UInt32 kWindowConstrainMayResize = 1;
constexpr UInt32 kWindowConstrainMoveRegardlessOfFit = 2;

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes,
                         const Rect& contentBounds, WindowRef* outWindow);
// Disposes the window with its controls and handlers (deferred while an event is dispatched to
// it; the handle turns invalid at once). Any modal loop of the window ends.
OSStatus DisposeWindow(WindowRef w);
bool IsValidWindowPtr(WindowRef w);
std::vector<WindowRef> GetWindowList(); // front to back, visible or not

OSStatus GetWindowClass(WindowRef w, WindowClass* out);
OSStatus GetWindowAttributes(WindowRef w, WindowAttributes* out);
OSStatus ChangeWindowAttributes(WindowRef w, WindowAttributes setThese,
                                WindowAttributes clearThese);

OSStatus ShowWindow(WindowRef w);
OSStatus HideWindow(WindowRef w);
bool IsWindowVisible(WindowRef w);
OSStatus SelectWindow(WindowRef w); // bring to front and activate
OSStatus ActivateWindow(WindowRef w, bool activate);
bool IsWindowActive(WindowRef w);
OSStatus BringToFront(WindowRef w);
OSStatus SendBehind(WindowRef w, WindowRef behind); // null: behind all
WindowRef FrontWindow();                            // frontmost visible window
WindowRef ActiveNonFloatingWindow();
// The window that takes keys: the innermost modal window or else the active window, each through
// to the sheet shown on it; null for none.
WindowRef GetUserFocusWindow();

OSStatus GetWindowBounds(WindowRef w, WindowRegionCode region, Rect* out);
OSStatus SetWindowBounds(WindowRef w, WindowRegionCode region, const Rect& bounds);
// The content's origin and size. Coordinates are 16-bit: a size below 0 is 0 and a size or
// origin that would put an edge beyond the range is held where the edge still fits.
OSStatus MoveWindow(WindowRef w, int h, int v, bool front);
OSStatus SizeWindow(WindowRef w, int width, int height, bool update);
// The smallest content size the user can give the window by resizing it (0: no limit). The
// program's own SizeWindow and SetWindowBounds are not limited.
OSStatus SetWindowMinimumSize(WindowRef w, int width, int height);
OSStatus GetWindowMinimumSize(WindowRef w, int* width, int* height);
OSStatus RepositionWindow(WindowRef w, WindowRef parent, UInt32 method);
OSStatus ConstrainWindowToScreen(WindowRef w, WindowRegionCode region, UInt32 options);
// The main screen's bounds (the backend's, 1024 x 768 at 0,0 without a backend).
Rect GetMainScreenBounds();
void SetMainScreenBoundsForTesting(const Rect& bounds);

OSStatus ZoomWindow(WindowRef w, int16_t partCode, bool front); // inZoomIn or inZoomOut
bool IsWindowInStandardState(WindowRef w);
OSStatus CollapseWindow(WindowRef w, bool collapse);
bool IsWindowCollapsed(WindowRef w);

OSStatus SetWindowTitle(WindowRef w, const std::string& title); // UTF-8
OSStatus CopyWindowTitle(WindowRef w, std::string* out);
OSStatus SetWindowAlpha(WindowRef w, float alpha); // 0 ... 1
OSStatus GetWindowAlpha(WindowRef w, float* out);
OSStatus SetWindowContentColor(WindowRef w, const RGBColor& color);
OSStatus GetWindowContentColor(WindowRef w, RGBColor* out);
OSStatus SetThemeWindowBackground(WindowRef w, int16_t brush, bool update);

// Properties: bytes under (creator, tag). Reading with a size other than the stored size fails.
OSStatus SetWindowProperty(WindowRef w, OSType creator, OSType tag, size_t size, const void* data);
OSStatus GetWindowProperty(WindowRef w, OSType creator, OSType tag, size_t size, void* out);
OSStatus GetWindowPropertySize(WindowRef w, OSType creator, OSType tag, size_t* out);
OSStatus RemoveWindowProperty(WindowRef w, OSType creator, OSType tag);

// Sheets: shown attached to the parent, whose input is blocked while the sheet is shown.
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent);
OSStatus HideSheetWindow(WindowRef sheet);
OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent);
// The window a window belongs to (sheets and dialogs created for a parent).
OSStatus SetWindowParent(WindowRef w, WindowRef parent);
WindowRef GetWindowParent(WindowRef w);

// Drawing: each window has a port the size of its content.
CGrafPtr GetWindowPort(WindowRef w);
OSStatus InvalWindowRect(WindowRef w, const Rect& bounds); // local coordinates
OSStatus BeginUpdate(WindowRef w);
OSStatus EndUpdate(WindowRef w);

// Custom shapes: a window shows only the pixels inside its shape (content coordinates); an empty
// region means the whole content.
OSStatus SetWindowShape(WindowRef w, const Region& shape);
// A shape drawn in `frame`'s coordinates: it is mapped onto the content at its current size, so
// it scales with the window (an empty frame: the shape is in content coordinates).
OSStatus SetWindowShapeScaled(WindowRef w, const Region& shape, const Rect& frame);
// The set pixels of a mask, its frame mapped onto the content at its current size: the content's
// region is made from the mask at that size.
OSStatus SetWindowShapeScaled(WindowRef w, const PixelMask& mask);
// The shape in content coordinates at the content's current size.
OSStatus GetWindowShape(WindowRef w, Region* out);
// The mask the shape was set from, with the content's frame at its current size, which the shape
// maps it onto: the shape is mask.ToRegion(*content). An empty mask when the shape was set as a
// region.
OSStatus GetWindowShapeMask(WindowRef w, PixelMask* mask, Rect* content);

// The user drags the window by the mouse (the backend moves it; no-op without a backend).
OSStatus DragWindow(WindowRef w, Point start);

// System UI mode: whether the menu bar and other system furniture are hidden.
using SystemUIMode = UInt32;
using SystemUIOptions = UInt32;
constexpr SystemUIMode kUIModeNormal = 0;
constexpr SystemUIMode kUIModeContentHidden = 2;
constexpr SystemUIMode kUIModeAllHidden = 3;
constexpr SystemUIOptions kUIOptionAutoShowMenuBar = 1;
OSStatus SetSystemUIMode(SystemUIMode mode, SystemUIOptions options);
void GetSystemUIMode(SystemUIMode* mode, SystemUIOptions* options);

// Theme cursors.
using ThemeCursor = UInt32;
constexpr ThemeCursor kThemeArrowCursor = 0;
constexpr ThemeCursor kThemeIBeamCursor = 4;
constexpr ThemeCursor kThemeWatchCursor = 7;
constexpr ThemeCursor kThemeCopyArrowCursor = 1;
constexpr ThemeCursor kThemeAliasArrowCursor = 2;
constexpr ThemeCursor kThemeResizeLeftRightCursor = 15; // a bar dragged left and right
constexpr ThemeCursor kThemeResizeUpDownCursor = 21;    // a bar dragged up and down
OSStatus SetThemeCursor(ThemeCursor cursor);
ThemeCursor GetThemeCursor();

// Buttons that Return/Enter and Escape press.
OSStatus SetWindowDefaultButton(WindowRef w, ControlRef button);
OSStatus SetWindowCancelButton(WindowRef w, ControlRef button);
OSStatus GetWindowDefaultButton(WindowRef w, ControlRef* out);
OSStatus GetWindowCancelButton(WindowRef w, ControlRef* out);

} // namespace zr::tb
