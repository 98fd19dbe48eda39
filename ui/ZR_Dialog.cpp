/*
 * Runs windows and panes as dialogs: it creates or attaches a window, installs one event handler
 * with this object as its data, and turns each event into a virtual call that a subclass
 * overrides, most returning false for not handled. Modal runs block in RunAppModalLoopForWindow
 * until EndDialog or OnClose quits it. A shared alive flag, made false by the destructor, is
 * copied before virtual calls so code after them stops when the dialog was deleted inside. Destroy
 * removes the handlers and any owned window.
 */
#include "ui/ZR_Dialog.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_String.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Nib.h"
#include "ui/ZR_CarbonFunctions.h"
#include "ui/ZR_Control.h"
#include "ui/ZR_Nib.h"

#include <algorithm>
#include <strings.h>

namespace tb = zr::tb;

namespace {

// A sheet installs only the first entry, control hits; the array must not outgrow
// kZR_MaxDialogEventTypes, the size GetEventTypes copies into.
constexpr tb::EventTypeSpec kDialogEvents[] = {
    {tb::kEventClassControl, tb::kEventControlHit},
    {tb::kEventClassCommand, tb::kEventCommandProcess},
    {tb::kEventClassTextInput, 1},
    {tb::kEventClassWindow, tb::kEventWindowInit},
    {tb::kEventClassWindow, tb::kEventWindowClose},
    {tb::kEventClassWindow, tb::kEventWindowDrawContent},
    {tb::kEventClassWindow, tb::kEventWindowBoundsChanged},
    {tb::kEventClassWindow, tb::kEventWindowBoundsChanging},
    {tb::kEventClassWindow, tb::kEventWindowActivated},
    {tb::kEventClassKeyboard, tb::kEventRawKeyUp},
    {tb::kEventClassKeyboard, tb::kEventRawKeyDown},
    {tb::kEventClassMouse, tb::kEventMouseDown},
    {tb::kEventClassMouse, tb::kEventMouseUp},
    {tb::kEventClassMouse, tb::kEventMouseMoved},
    {tb::kEventClassFont, 1},
    {tb::kEventClassFont, 2},
};

// Installed only through EnableFileDrop, on the window's target, with DragHandler.
constexpr tb::EventTypeSpec kDragEvents[] = {
    {kZR_EventClassDrag, kZR_EventDragEnter},
    {kZR_EventClassDrag, kZR_EventDragInWindow},
    {kZR_EventClassDrag, kZR_EventDragReceive},
};

// The brush of a sheet's background.
constexpr int16_t kThemeBrushSheetBackground = 50;
// Files after the first of one drop get this point.
constexpr int16_t kNoDropPoint = 32767;

// False lets the event go on to later handlers, such as the standard window handler.
tb::OSStatus Status(bool handled) {
    return handled ? tb::noErr : tb::eventNotHandledErr;
}

// Flags are tested in this order, so a combination takes the first match; e.g. movable modal and
// sheet together give a movable modal window.
tb::WindowClass ClassForFlags(tb::UInt32 flags) {
    if (flags & kZR_DialogMovableModal)
        return tb::kMovableModalWindowClass;
    if (flags & kZR_DialogSheet)
        return tb::kSheetWindowClass;
    if (flags & kZR_DialogFloating)
        return tb::kFloatingWindowClass;
    if (flags & kZR_DialogUtility)
        return tb::kUtilityWindowClass;
    return tb::kDocumentWindowClass;
}

// The standard handler attribute is always set, so default window behaviour runs for events left
// unhandled.
tb::WindowAttributes AttributesForFlags(tb::UInt32 flags) {
    tb::WindowAttributes attributes = tb::kWindowStandardHandlerAttribute;
    if (flags & kZR_DialogCloseBox)
        attributes |= tb::kWindowCloseBoxAttribute;
    if (flags & kZR_DialogResizable)
        attributes |= tb::kWindowResizableAttribute;
    return attributes;
}

tb::NibRef NibRefOf(CZR_Nib* nib) {
    return nib ? nib->nibRef : tb::NibRef();
}

ZR_Drag DragOf(tb::EventRef event) {
    ZR_Drag drag;
    tb::GetEventParameter(event, kZR_DragParamPaths, &drag.paths);
    tb::GetEventParameter(event, tb::kEventParamMouseLocation, &drag.mouse);
    return drag;
}

// data is the dialog given in EnableFileDrop; each known kind goes to its virtual and counts as
// handled.
tb::OSStatus DragHandler(tb::EventHandlerCallRef, tb::EventRef event, void* data) {
    auto* dialog = static_cast<CZR_Dialog*>(data);
    if (!dialog)
        return tb::eventNotHandledErr;
    ZR_Drag drag = DragOf(event);
    switch (tb::GetEventKind(event)) {
    case kZR_EventDragEnter:
        dialog->OnDragEnter(&drag);
        break;
    case kZR_EventDragInWindow:
        dialog->OnDragInWindow(&drag);
        break;
    case kZR_EventDragReceive:
        dialog->OnDragReceive(&drag);
        break;
    default:
        return tb::eventNotHandledErr;
    }
    return tb::noErr;
}

} // namespace

CZR_Dialog::CZR_Dialog() = default;

// Set first, so any caller up the stack holding a copy of alive sees the deletion once its virtual
// call returns.
CZR_Dialog::~CZR_Dialog() {
    *alive = false;
    Destroy();
}

// Builds the window from the nib, runs OnInitDialog, then blocks until the loop is quit; returns
// modalResult, or -1 on failure or when the dialog was deleted during the run.
int CZR_Dialog::DoModal(CZR_Nib* nib, const char* windowName, tb::WindowRef, int userValue_) {
    userValue = userValue_;
    modalResult = -1;
    if (!windowName || tb::CreateWindowFromNib(NibRefOf(nib), windowName, &window) != tb::noErr) {
        window = nullptr;
        return -1;
    }
    if (!InstallHandler())
        return -1;
    StoreInWindowProperty();
    // If OnInitDialog deleted the dialog no member may be touched, so only the token copy is read.
    std::shared_ptr<bool> token = alive;
    OnInitDialog();
    if (!*token)
        return -1;
    tb::ShowWindow(window);
    inModal = true;
    tb::RunAppModalLoopForWindow(window);
    if (!*token)
        return -1;
    inModal = false;
    // OnClose calls Destroy, which nulls window, so a close during the loop skips HideWindow.
    if (tb::IsValidWindowPtr(window))
        tb::HideWindow(window);
    Destroy();
    return modalResult;
}

bool CZR_Dialog::PreTranslate(tb::EventRef*) {
    return false;
}
bool CZR_Dialog::OnInitDialog() {
    return false;
}

// Quits the modal loop only while inModal, so a modeless dialog just hides and destroys its
// window; overrides that return false leave the close to the standard handler.
bool CZR_Dialog::OnClose() {
    tb::HideWindow(window);
    if (inModal)
        tb::QuitAppModalLoopForWindow(window);
    Destroy();
    return true;
}

bool CZR_Dialog::OnPaint() {
    return false;
}
bool CZR_Dialog::OnCommand(tb::UInt32, tb::EventRef*) {
    return false;
}
bool CZR_Dialog::OnReserved8() {
    return false;
}
bool CZR_Dialog::OnReserved9() {
    return false;
}
bool CZR_Dialog::OnSize(int, int) {
    return false;
}
bool CZR_Dialog::OnSizing(tb::Rect*, int) {
    return false;
}
bool CZR_Dialog::OnMove(int, int) {
    return false;
}
bool CZR_Dialog::OnReserved13() {
    return false;
}
bool CZR_Dialog::OnReserved14() {
    return false;
}
bool CZR_Dialog::OnReserved15() {
    return false;
}
bool CZR_Dialog::OnReserved16() {
    return false;
}
bool CZR_Dialog::OnLButtonDown(int, int, tb::UInt32) {
    return false;
}
bool CZR_Dialog::OnLButtonUp(int, int, tb::UInt32) {
    return false;
}
bool CZR_Dialog::OnRButtonDown(int, int, tb::UInt32) {
    return false;
}
bool CZR_Dialog::OnRButtonUp(int, int, tb::UInt32) {
    return false;
}
bool CZR_Dialog::OnMouseMove(int, int, tb::UInt32) {
    return false;
}
bool CZR_Dialog::OnReserved22() {
    return false;
}
void CZR_Dialog::OnDropFile(const CZR_Path*, tb::Point*) {}

// Files arrive one per OnDropFile call, sorted by file name ignoring case, with stable_sort
// keeping equal names in drop order. E.g. dropping b.txt then A.txt gives A.txt with the mouse
// point, then b.txt with kNoDropPoint on both axes. The loop stops if OnDropFile deletes the
// dialog.
tb::OSStatus CZR_Dialog::OnDragReceive(DragRef drag) {
    if (!drag)
        return tb::noErr;
    tb::Point where = drag->mouse;
    std::vector<CZR_Path> paths;
    for (const std::string& path : drag->paths)
        paths.emplace_back(path.c_str());
    std::stable_sort(paths.begin(), paths.end(), [](const CZR_Path& a, const CZR_Path& b) {
        return strcasecmp(ZR_PathGetFileName(a, false).c_str(),
                          ZR_PathGetFileName(b, false).c_str()) < 0;
    });
    std::shared_ptr<bool> token = alive;
    for (const CZR_Path& path : paths) {
        OnDropFile(&path, &where);
        if (!*token)
            break;
        where = tb::Point{kNoDropPoint, kNoDropPoint};
    }
    return tb::noErr;
}

bool CZR_Dialog::OnDragEnter(DragRef) {
    return false;
}
bool CZR_Dialog::OnDragInWindow(DragRef) {
    return false;
}
bool CZR_Dialog::OnKeyDown(tb::EventRef*) {
    return false;
}
bool CZR_Dialog::OnKeyUp(tb::EventRef*) {
    return false;
}
bool CZR_Dialog::OnReserved29() {
    return false;
}
bool CZR_Dialog::OnReserved30() {
    return false;
}
bool CZR_Dialog::OnEvent(tb::UInt32, tb::UInt32, tb::EventRef*) {
    return false;
}
bool CZR_Dialog::OnControlChanged(tb::ControlRef, tb::ControlRef) {
    return false;
}

// out must hold kZR_MaxDialogEventTypes entries; a sheet returns only the control-hit type, so its
// handler hears nothing else.
int CZR_Dialog::GetEventTypes(tb::EventTypeSpec* out) {
    if (IsSheet()) {
        out[0] = kDialogEvents[0];
        return 1;
    }
    std::copy(std::begin(kDialogEvents), std::end(kDialogEvents), out);
    return int(std::size(kDialogEvents));
}

// The address is not stored in a window property on this path, so FromWindow finds no dialog for
// such a window.
bool CZR_Dialog::Create(int x, int y, int width, int height, tb::UInt32 flags_,
                        tb::WindowRef parent_, int userValue_) {
    flags = flags_;
    parent = parent_;
    userValue = userValue_;
    tb::Rect bounds;
    tb::SetRect(&bounds, x, y, x + width, y + height);
    if (tb::CreateNewWindow(ClassForFlags(flags), AttributesForFlags(flags), bounds, &window) !=
        tb::noErr) {
        window = nullptr;
        return false;
    }
    // The sheet background brush is set before OnInitDialog builds the content.
    if (IsSheet())
        tb::SetThemeWindowBackground(window, kThemeBrushSheetBackground, false);
    if (!InstallHandler())
        return false;
    std::shared_ptr<bool> token = alive;
    OnInitDialog();
    if (!*token)
        return false;
    // Shown only with kZR_DialogShow; otherwise the caller shows it, for example through RunModal.
    if ((flags & kZR_DialogShow) && window)
        tb::ShowWindow(window);
    return true;
}

// Returns OnInitDialog's result, so an override returning false reports failure while the window
// and handler stay in place.
bool CZR_Dialog::CreateFromNib(CZR_Nib* nib, const char* windowName, tb::WindowRef parent_,
                               int userValue_) {
    userValue = userValue_;
    parent = parent_;
    if (!windowName || tb::CreateWindowFromNib(NibRefOf(nib), windowName, &window) != tb::noErr) {
        window = nullptr;
        return false;
    }
    if (!InstallHandler())
        return false;
    StoreInWindowProperty();
    return OnInitDialog();
}

// Hosts the dialog in an existing pane found by ControlID signature 0 and paneId; the handler goes
// on the pane's target, and hostControl makes StoreInWindowProperty and Destroy work on the pane's
// property instead of the window's.
bool CZR_Dialog::AttachToPane(CZR_Nib*, int paneId, tb::WindowRef window_, int userValue_) {
    userValue = userValue_;
    hostControl = nullptr;
    if (tb::GetControlByID(window_, tb::ControlID{0, paneId}, &hostControl) != tb::noErr) {
        hostControl = nullptr;
        return false;
    }
    if (!InstallHandlerOn(tb::GetControlEventTarget(hostControl)))
        return false;
    window = window_;
    embedded = true;
    StoreInWindowProperty();
    OnInitDialog();
    return true;
}

// A sheet is shown on parent and hidden in EndDialog; other windows are shown, raised, and hidden
// here after the loop. Returns the modalResult EndDialog set, or -1.
int CZR_Dialog::RunModal() {
    modalResult = -1;
    bool sheet = IsSheet();
    inModal = true;
    if (sheet) {
        tb::ShowSheetWindow(window, parent);
    } else {
        tb::ShowWindow(window);
        tb::BringToFront(window);
    }
    std::shared_ptr<bool> token = alive;
    tb::RunAppModalLoopForWindow(window);
    if (!*token)
        return -1;
    if (!sheet && tb::IsValidWindowPtr(window))
        tb::HideWindow(window);
    Destroy();
    inModal = false;
    return modalResult;
}

// Sets modalResult before quitting so the waiting loop returns it; e.g. EndDialog(2) on a valid
// window quits the loop, runs OnClose and returns true with result 2. Any failed step makes the
// result -1 and the answer false.
bool CZR_Dialog::EndDialog(int result) {
    tb::WindowClass windowClass = 0;
    tb::OSStatus status = tb::GetWindowClass(window, &windowClass);
    if (!tb::IsValidWindowPtr(window))
        status = tb::errInvalidWindowRef;
    modalResult = result;
    if (status == tb::noErr && windowClass == tb::kSheetWindowClass)
        status = tb::HideSheetWindow(window);
    // Whenever window is set, the quit's status replaces the sheet hide's.
    if (window)
        status = tb::QuitAppModalLoopForWindow(window);
    std::shared_ptr<bool> token = alive;
    OnClose();
    // If OnClose deleted the dialog, only the local status may be read.
    if (!*token)
        return status == tb::noErr;
    Destroy();
    if (status != tb::noErr) {
        modalResult = -1;
        return false;
    }
    return true;
}

// False when there is no window; both handlers go before the window, so no event reaches a
// half-torn object.
bool CZR_Dialog::Destroy() {
    if (!window)
        return false;
    if (handlerRef)
        tb::RemoveEventHandler(handlerRef);
    handlerRef = nullptr;
    if (dragHandlerRef)
        tb::RemoveEventHandler(dragHandlerRef);
    dragHandlerRef = nullptr;
    if (OwnsWindow()) {
        if (tb::IsValidWindowPtr(window))
            tb::DisposeWindow(window);
    } else if (tb::IsValidControlHandle(hostControl)) {
        // The pane outlives this object: leave no address of it behind.
        tb::RemoveControlProperty(hostControl, kZR_DialogPropertyCreator, kZR_DialogPropertyTag);
    }
    window = nullptr;
    return true;
}

bool CZR_Dialog::InstallHandler() {
    return InstallHandlerOn(tb::GetWindowEventTarget(window));
}

bool CZR_Dialog::InstallHandlerOn(tb::EventTargetRef target) {
    tb::EventTypeSpec types[kZR_MaxDialogEventTypes];
    int count = std::clamp(GetEventTypes(types), 0, kZR_MaxDialogEventTypes);
    return tb::InstallEventHandler(target, &CZR_Dialog::EventHandler,
                                   std::span<const tb::EventTypeSpec>(types, size_t(count)), this,
                                   &handlerRef) == tb::noErr;
}

// Tells, after a command, whether the command tore the dialog down, since Destroy removes the
// handler.
bool CZR_Dialog::HandlerInstalled() const {
    return tb::IsValidEventHandler(handlerRef);
}

bool CZR_Dialog::IsSheet() const {
    tb::WindowClass windowClass = 0;
    return window && tb::GetWindowClass(window, &windowClass) == tb::noErr &&
           windowClass == tb::kSheetWindowClass;
}

// Stores the pointer's bytes, which FromWindow reads back; a pane-hosted dialog stores on its
// pane, so FromWindow on the host window does not find it.
void CZR_Dialog::StoreInWindowProperty() {
    CZR_Dialog* self = this;
    if (hostControl)
        tb::SetControlProperty(hostControl, kZR_DialogPropertyCreator, kZR_DialogPropertyTag,
                               sizeof self, &self);
    else
        tb::SetWindowProperty(window, kZR_DialogPropertyCreator, kZR_DialogPropertyTag, sizeof self,
                              &self);
}

CZR_Dialog* CZR_Dialog::FromWindow(tb::WindowRef w) {
    CZR_Dialog* dialog = nullptr;
    if (tb::GetWindowProperty(w, kZR_DialogPropertyCreator, kZR_DialogPropertyTag, sizeof dialog,
                              &dialog) != tb::noErr)
        return nullptr;
    return dialog;
}

bool CZR_Dialog::AttachControl(tb::OSType signature, CZR_Control* control) {
    return control && control->Attach(signature, &window, userValue);
}

// OnControlChanged gets the new control and the previous one; repeated notices for the same
// control are not passed on.
void CZR_Dialog::NotifyControlChanged(tb::ControlRef control) {
    if (control != lastControl)
        OnControlChanged(control, lastControl);
    lastControl = control;
}

// Always true, whether or not the install worked; repeating the current setting does nothing.
bool CZR_Dialog::EnableFileDrop(bool on) {
    if (on && !dragHandlerRef)
        tb::InstallEventHandler(tb::GetWindowEventTarget(window), &DragHandler, kDragEvents, this,
                                &dragHandlerRef);
    if (!on && dragHandlerRef) {
        tb::RemoveEventHandler(dragHandlerRef);
        dragHandlerRef = nullptr;
    }
    return true;
}

// ---- Dispatch ----

tb::OSStatus CZR_Dialog::EventHandler(tb::EventHandlerCallRef, tb::EventRef event, void* dialog) {
    if (!dialog)
        return tb::eventNotHandledErr;
    // data is the dialog given as user data when the handler was installed.
    return static_cast<CZR_Dialog*>(dialog)->Dispatch(event);
}

// PreTranslate sees every event first, and true ends it as handled; font events are passed on
// untouched and unlisted classes go to OnEvent.
tb::OSStatus CZR_Dialog::Dispatch(tb::EventRef event) {
    std::shared_ptr<bool> token = alive;
    if (PreTranslate(&event))
        return tb::noErr;
    if (!*token)
        return tb::noErr;
    tb::UInt32 eventClass = tb::GetEventClass(event);
    tb::UInt32 kind = tb::GetEventKind(event);
    switch (eventClass) {
    case tb::kEventClassFont:
        return tb::eventNotHandledErr;
    case tb::kEventClassCommand: {
        tb::HICommand command;
        if (kind != tb::kEventCommandProcess ||
            tb::GetEventParameter(event, tb::kEventParamDirectObject, &command) != tb::noErr)
            return tb::eventNotHandledErr;
        if (OnCommand(command.commandID, &event))
            return 1; // any status but eventNotHandledErr ends the event
        if (!*token)
            return tb::noErr;
        // Reached only when OnCommand declined the command.
        if (command.commandID == kZR_CommandShowFontPanel)
            return ZR_ToggleFontPanel(this);
        return tb::eventNotHandledErr;
    }
    case tb::kEventClassControl:
        return kind == tb::kEventControlHit ? DispatchControlHit(event) : tb::eventNotHandledErr;
    case tb::kEventClassKeyboard:
        if (kind == tb::kEventRawKeyDown || kind == tb::kEventRawKeyRepeat)
            return Status(OnKeyDown(&event));
        if (kind == tb::kEventRawKeyUp)
            return Status(OnKeyUp(&event));
        return tb::eventNotHandledErr;
    case tb::kEventClassMouse:
        return DispatchMouse(event);
    case tb::kEventClassWindow:
        return DispatchWindow(event);
    default:
        return Status(OnEvent(eventClass, kind, &event));
    }
}

// The hit control's ControlID signature reaches OnCommand as the command id; OnControlChanged
// follows when the hit control differs from the last one.
tb::OSStatus CZR_Dialog::DispatchControlHit(tb::EventRef event) {
    tb::ControlRef control;
    if (tb::GetEventParameter(event, tb::kEventParamDirectObject, &control) != tb::noErr)
        return tb::eventNotHandledErr;
    tb::ControlID id;
    tb::GetControlID(control, &id);
    std::shared_ptr<bool> token = alive;
    bool handled = OnCommand(id.signature, &event);
    // A dialog that was closed (or deleted) by its own command hears nothing more of the hit.
    if (!*token || !HandlerInstalled())
        return tb::noErr;
    if (control != lastControl) {
        tb::ControlRef previous = lastControl;
        lastControl = control;
        OnControlChanged(control, previous);
        if (!*token)
            return tb::noErr;
    }
    return Status(handled);
}

tb::OSStatus CZR_Dialog::DispatchMouse(tb::EventRef event) {
    tb::Point where;
    tb::GetEventParameter(event, tb::kEventParamMouseLocation, &where);
    tb::UInt32 modifiers = 0;
    tb::GetEventParameter(event, tb::kEventParamKeyModifiers, &modifiers);
    tb::UInt16 button = tb::kEventMouseButtonPrimary;
    tb::GetEventParameter(event, tb::kEventParamMouseButton, &button);
    // A press with the control key counts as the secondary button, so control-click reaches
    // OnRButtonDown and OnRButtonUp; other buttons are passed on.
    if (modifiers & tb::controlKey)
        button = tb::kEventMouseButtonSecondary;
    switch (tb::GetEventKind(event)) {
    case tb::kEventMouseDown:
        if (button == tb::kEventMouseButtonPrimary)
            return Status(OnLButtonDown(where.h, where.v, modifiers));
        if (button == tb::kEventMouseButtonSecondary)
            return Status(OnRButtonDown(where.h, where.v, modifiers));
        return tb::eventNotHandledErr;
    case tb::kEventMouseUp:
        if (button == tb::kEventMouseButtonPrimary)
            return Status(OnLButtonUp(where.h, where.v, modifiers));
        if (button == tb::kEventMouseButtonSecondary)
            return Status(OnRButtonUp(where.h, where.v, modifiers));
        return tb::eventNotHandledErr;
    case tb::kEventMouseMoved:
        return Status(OnMouseMove(where.h, where.v, modifiers));
    default:
        return tb::eventNotHandledErr;
    }
}

tb::OSStatus CZR_Dialog::DispatchWindow(tb::EventRef event) {
    switch (tb::GetEventKind(event)) {
    case tb::kEventWindowUpdate: {
        tb::WindowRef target;
        tb::GetEventParameter(event, tb::kEventParamDirectObject, &target);
        tb::BeginUpdate(target);
        // BeginUpdate and EndUpdate bracket the paint whatever OnPaint returns.
        bool handled = OnPaint();
        tb::EndUpdate(target);
        return Status(handled);
    }
    case tb::kEventWindowDrawContent:
        return Status(OnPaint());
    case tb::kEventWindowBoundsChanging: {
        tb::Rect bounds;
        tb::GetEventParameter(event, tb::kEventParamCurrentBounds, &bounds);
        return Status(OnSizing(&bounds, 0));
    }
    case tb::kEventWindowBoundsChanged: {
        tb::Rect previous;
        tb::Rect current;
        tb::GetEventParameter(event, tb::kEventParamOriginalBounds, &previous);
        tb::GetEventParameter(event, tb::kEventParamCurrentBounds, &current);
        // Same width and height means a move; e.g. a 300 by 200 window moved from (10,10) to
        // (40,10) calls OnMove(40, 10), while any size change calls OnSize with the new size.
        if (previous.Width() == current.Width() && previous.Height() == current.Height())
            return Status(OnMove(current.left, current.top));
        return Status(OnSize(current.Width(), current.Height()));
    }
    case tb::kEventWindowClose:
        return Status(OnClose());
    default:
        return tb::eventNotHandledErr;
    }
}

// Returns the show or hide status; only when the panel is visible afterwards is the font info for
// the selection set with the dialog window's event target.
tb::OSStatus ZR_ToggleFontPanel(CZR_Dialog* dialog) {
    tb::OSStatus status = ZR_FPShowHideFontPanel();
    if (dialog && ZR_FPIsFontPanelVisible()) {
        ZR_FontPanelStyle style;
        ZR_SetFontInfoForSelection(kZR_FontSelectionStyleType, 1, &style,
                                   tb::GetWindowEventTarget(*dialog->GetWindowRef()));
    }
    return status;
}

// ---- Window operations ----

bool CZR_Dialog::SendBehind(tb::WindowRef behind) {
    tb::SendBehind(window, behind);
    return true;
}

tb::OSStatus CZR_Dialog::GetBounds(tb::Rect* out) {
    return out ? tb::GetWindowBounds(window, tb::kWindowContentRgn, out) : tb::paramErr;
}

tb::OSStatus CZR_Dialog::SetBounds(const tb::Rect* bounds) {
    return bounds ? tb::SetWindowBounds(window, tb::kWindowContentRgn, *bounds) : tb::paramErr;
}

// The content region's top left in global coordinates, not the frame's.
bool CZR_Dialog::GetPosition(int* x, int* y) {
    tb::Rect r;
    tb::GetWindowBounds(window, tb::kWindowContentRgn, &r);
    if (x)
        *x = r.left;
    if (y)
        *y = r.top;
    return true;
}

bool CZR_Dialog::Move(int x, int y) {
    tb::MoveWindow(window, x, y, false);
    return true;
}

int CZR_Dialog::GetX() {
    int x = 0;
    GetPosition(&x, nullptr);
    return x;
}

int CZR_Dialog::GetY() {
    int y = 0;
    GetPosition(nullptr, &y);
    return y;
}

bool CZR_Dialog::SetX(int x) {
    return Move(x, GetY());
}
bool CZR_Dialog::SetY(int y) {
    return Move(GetX(), y);
}

bool CZR_Dialog::GetSize(int* width, int* height) {
    tb::Rect r;
    tb::GetWindowBounds(window, tb::kWindowContentRgn, &r);
    if (width)
        *width = r.Width();
    if (height)
        *height = r.Height();
    return true;
}

// Sizes the content region; true asks for the uncovered area to be updated.
bool CZR_Dialog::SetSize(int width, int height) {
    tb::SizeWindow(window, width, height, true);
    return true;
}

int CZR_Dialog::GetWidth() {
    int width = 0;
    GetSize(&width, nullptr);
    return width;
}

int CZR_Dialog::GetHeight() {
    int height = 0;
    GetSize(nullptr, &height);
    return height;
}

bool CZR_Dialog::SetWidth(int width) {
    return SetSize(width, GetHeight());
}
bool CZR_Dialog::SetHeight(int height) {
    return SetSize(GetWidth(), height);
}

// Structure region: the content together with title bar and frame.
int CZR_Dialog::GetFrameWidth() {
    tb::Rect r;
    tb::GetWindowBounds(window, tb::kWindowStructureRgn, &r);
    return r.Width();
}

int CZR_Dialog::GetFrameHeight() {
    tb::Rect r;
    tb::GetWindowBounds(window, tb::kWindowStructureRgn, &r);
    return r.Height();
}

bool CZR_Dialog::ConstrainToScreen() {
    return tb::ConstrainWindowToScreen(window, tb::kWindowStructureRgn,
                                       tb::kWindowConstrainMoveRegardlessOfFit) == tb::noErr;
}

// Red is the low byte, then green, then blue; each byte times 257 fills 16 bits, e.g. 0x80 becomes
// 0x8080 and 0xFF becomes 0xFFFF.
tb::OSStatus CZR_Dialog::SetBackgroundColor(tb::UInt32 colour) {
    tb::RGBColor rgb{tb::UInt16((colour & 0xFF) * 257), tb::UInt16(((colour >> 8) & 0xFF) * 257),
                     tb::UInt16(((colour >> 16) & 0xFF) * 257)};
    return tb::SetWindowContentColor(window, rgb);
}

// Fails early only when a non-null title could not be converted; a null title still reaches
// SetWindowTitle.
bool CZR_Dialog::SetTitle(const char* title) {
    CZR_CFString text(title);
    if (title && !text.string)
        return false;
    return tb::SetWindowTitle(window, text.ToStringEncoded(kCFStringEncodingUTF8)) == tb::noErr;
}

bool CZR_Dialog::SetTitleFromStringId(int id) {
    CZR_String text(id);
    return SetTitle(text.GetString());
}

// Nulls the caller's reference after disposing, so a second call disposes nothing; always true.
bool ZR_DisposeWindowRef(tb::WindowRef* window) {
    if (window && *window)
        tb::DisposeWindow(*window);
    if (window)
        *window = nullptr;
    return true;
}

bool ZR_ShowWindowRef(tb::WindowRef* window) {
    if (window)
        tb::ShowWindow(*window);
    return true;
}

bool ZR_HideWindowRef(tb::WindowRef* window) {
    if (window)
        tb::HideWindow(*window);
    return true;
}
