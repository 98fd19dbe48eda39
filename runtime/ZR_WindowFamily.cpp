/*
 * Dispatches the movie's "Window." calls. Handle answers "open" by creating and showing a window
 * from the project's settings of that name. For any other method it finds the row in kMethods,
 * looks the named window up again, and runs the row's function, or returns the row's fallback
 * answer. Setters clamp their numbers through ZR_MovieWindowExtent or ZR_MovieWindowPosition. They
 * then go through ChangeBounds, which compares the content bounds before and after the change so
 * that the window hears of it as its bounds event would tell it.
 */
#include "runtime/ZR_WindowFamily.h"

#include "projector_model/ZR_VistrobeDataList.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"

#include <algorithm>
#include <string>

namespace tb = zr::tb;

namespace {

using CZR_Api = CZR_ApiFamily;

// What a method answers when its window is not open or the call lacks arguments.
enum class ZR_NoWindow { Nothing, False, Zero, ZeroPosition, ZeroSize, AlphaOne, MinusOne };

// One row of the dispatch table: the name Handle compares against, the argument count below which
// no window is looked up, the answer given then, and what runs on a found window.
struct ZR_WindowMethod {
    const char* name;
    // Arguments the method reads, the window name included.
    uint32_t arguments;
    // Handed to Fallback when the window is not open or too few arguments came. For example,
    // "getSize" then answers w 0, h 0.
    ZR_NoWindow fallback;
    // The captureless lambdas in kMethods convert to this pointer; each reads its own arguments
    // from index 1, since index 0 holds the window name.
    char* (*run)(CZR_VistrobeWindow& window, const ZR_ApiArgs& args);
};

// Builds the answer for a row whose window was not found; Nothing gives null, so the movie gets no
// result. The final return covers a value outside the enum.
char* Fallback(ZR_NoWindow fallback) {
    switch (fallback) {
    case ZR_NoWindow::Nothing:
        return nullptr;
    case ZR_NoWindow::False:
        return CZR_Api::ResultBool(false);
    case ZR_NoWindow::Zero:
        return CZR_Api::ResultInt(0);
    case ZR_NoWindow::ZeroPosition:
        return ZR_ApiResultPair("x", 0, "y", 0);
    case ZR_NoWindow::ZeroSize:
        return ZR_ApiResultPair("w", 0, "h", 0);
    case ZR_NoWindow::AlphaOne:
        // Formatted with the same arguments getAlpha uses, so an unopened window reads as alpha 1.
        return CZR_Api::ResultNumber(1.0, -1, 2);
    case ZR_NoWindow::MinusOne:
        return CZR_Api::ResultInt(-1);
    }
    return nullptr;
}

// Reads the content region's bounds; ChangeBounds takes one reading before the change and one
// after.
tb::Rect Content(const CZR_VistrobeWindow& w) {
    tb::Rect content;
    tb::GetWindowBounds(w.GetWindowRef(), tb::kWindowContentRgn, &content);
    return content;
}

// The toolbox's setters send no events: the window hears of its new bounds as its bounds event
// would tell it, so that the plug-in area follows the size and the movie hears of the change.
template <class Change> char* ChangeBounds(CZR_VistrobeWindow& w, Change change) {
    const tb::Rect before = Content(w);
    change();
    const tb::Rect after = Content(w);
    // A size change wins: when both size and origin change, only OnSize is called, and when
    // neither changes, neither handler runs. Example: 400x300 at (50,50) moved to (80,50) gives
    // OnMove(80, 50).
    if (after.Width() != before.Width() || after.Height() != before.Height()) {
        w.OnSize(after.Width(), after.Height());
    } else if (after.left != before.left || after.top != before.top) {
        w.OnMove(after.left, after.top);
    }
    // Setters answer nothing to the movie.
    return nullptr;
}

// Reads argument `index` as an integer and clamps it to 1..8192; 0 becomes 1 and 10000 becomes
// 8192.
int Extent(const ZR_ApiArgs& args, uint32_t index) {
    return ZR_MovieWindowExtent(CZR_Api::ToInt(args, index));
}

// Reads argument `index` as an integer and clamps it to ±16384; -20000 becomes -16384.
int Position(const ZR_ApiArgs& args, uint32_t index) {
    return ZR_MovieWindowPosition(CZR_Api::ToInt(args, index));
}

// The methods in the order they are compared; "open" is answered before the lookup.
const ZR_WindowMethod kMethods[] = {
    {"getPosition", 1, ZR_NoWindow::ZeroPosition,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) {
         int x = 0, y = 0;
         w.GetPosition(&x, &y);
         return ZR_ApiResultPair("x", x, "y", y);
     }},
    {"close", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.Close();
         return nullptr;
     }},
    {"center", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) {
         // Goes through ChangeBounds so that centring is reported to the window like the explicit
         // setters.
         return ChangeBounds(w, [&] { w.CenterOnScreen(nullptr); });
     }},
    {"getXPosition", 1, ZR_NoWindow::Zero,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) { return CZR_Api::ResultInt(w.GetX()); }},
    {"getYPosition", 1, ZR_NoWindow::Zero,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) { return CZR_Api::ResultInt(w.GetY()); }},
    {"setPosition", 3, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         // Three arguments: the name, x and y, each clamped on its own.
         return ChangeBounds(w, [&] { w.Move(Position(a, 1), Position(a, 2)); });
     }},
    {"setXPosition", 2, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         return ChangeBounds(w, [&] { w.SetX(Position(a, 1)); });
     }},
    {"setYPosition", 2, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         return ChangeBounds(w, [&] { w.SetY(Position(a, 1)); });
     }},
    {"getSize", 1, ZR_NoWindow::ZeroSize,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) {
         int width = 0, height = 0;
         w.GetSize(&width, &height);
         return ZR_ApiResultPair("w", width, "h", height);
     }},
    {"getWidth", 1, ZR_NoWindow::Zero,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) { return CZR_Api::ResultInt(w.GetWidth()); }},
    {"getHeight", 1, ZR_NoWindow::Zero,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) { return CZR_Api::ResultInt(w.GetHeight()); }},
    {"setSize", 3, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         // setSize(name, 0, 9000) reaches SetSize(1, 8192).
         return ChangeBounds(w, [&] { w.SetSize(Extent(a, 1), Extent(a, 2)); });
     }},
    {"setWidth", 2, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         return ChangeBounds(w, [&] { w.SetWidth(Extent(a, 1)); });
     }},
    {"setHeight", 2, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         return ChangeBounds(w, [&] { w.SetHeight(Extent(a, 1)); });
     }},
    {"showFullScreen", 2, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) -> char* {
         // Argument 1 chooses between entering and leaving full screen; SetFullScreen does nothing
         // when the state already matches.
         w.SetFullScreen(CZR_Api::IsTrue(a, 1));
         return nullptr;
     }},
    {"maximize", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.Maximize();
         return nullptr;
     }},
    {"minimize", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.Minimize();
         return nullptr;
     }},
    {"isMaximized", 1, ZR_NoWindow::False,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) { return CZR_Api::ResultBool(w.IsMaximized()); }},
    {"isMinimized", 1, ZR_NoWindow::False,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) { return CZR_Api::ResultBool(w.IsMinimized()); }},
    {"restore", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.Restore();
         return nullptr;
     }},
    {"show", 2, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) -> char* {
         w.Show(CZR_Api::IsTrue(a, 1));
         return nullptr;
     }},
    {"hide", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.Hide();
         return nullptr;
     }},
    {"isVisible", 1, ZR_NoWindow::False,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) { return CZR_Api::ResultBool(w.IsVisible()); }},
    {"bringToFront", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.BringToFront();
         return nullptr;
     }},
    {"sendToBack", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.SendBehind(nullptr);
         return nullptr;
     }},
    {"getTitle", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) {
         // Zero-filled, so the buffer starts as an empty terminated string; GetTitle is given its
         // full size.
         char title[256] = {};
         w.GetTitle(title, sizeof title);
         return CZR_Api::ResultString(title, true);
     }},
    {"setTitle", 2, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) -> char* {
         // The decoded text is owned by a temporary that is destroyed once this statement ends, so
         // only SetTitle sees the pointer.
         w.SetTitle(CZR_Api::DecodeText(a, 1).get());
         return nullptr;
     }},
    {"startDrag", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.StartDrag();
         return nullptr;
     }},
    {"stopDrag", 1, ZR_NoWindow::Nothing,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) -> char* {
         w.StopDrag();
         return nullptr;
     }},
    {"getAlpha", 1, ZR_NoWindow::AlphaOne,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs&) {
         return CZR_Api::ResultNumber(w.GetAlpha(), -1, 2);
     }},
    {"setAlpha", 2, ZR_NoWindow::False,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         // Answers whether SetAlpha accepted the value; with no window, the answer is false.
         return CZR_Api::ResultBool(w.SetAlpha(CZR_Api::ToDouble(a, 1)));
     }},
    {"addMask", 2, ZR_NoWindow::MinusOne,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         // Answers the new mask's number, or -1 when AddMask fails; the MinusOne fallback gives a
         // missing window the same failure value.
         return CZR_Api::ResultInt(w.AddMask(CZR_Api::DecodePath(a, 1)));
     }},
    {"removeMask", 2, ZR_NoWindow::False,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         // Mask 0, the settings' mask, can never be removed, so asking for it answers false.
         return CZR_Api::ResultBool(w.RemoveMask(CZR_Api::ToInt(a, 1)));
     }},
    {"setMask", 2, ZR_NoWindow::False,
     [](CZR_VistrobeWindow& w, const ZR_ApiArgs& a) {
         return CZR_Api::ResultBool(w.SetMask(CZR_Api::ToInt(a, 1)));
     }},
    // Recognised, but there is nothing for it to do.
    {"hideMask", 1, ZR_NoWindow::False,
     [](CZR_VistrobeWindow&, const ZR_ApiArgs&) { return CZR_Api::ResultBool(false); }},
};

} // namespace

int ZR_MovieWindowExtent(int32_t asked) {
    // The lower bound of 1 keeps every width and height above zero.
    return std::clamp<int32_t>(asked, 1, kZR_MovieWindowExtentMax);
}

int ZR_MovieWindowPosition(int32_t asked) {
    return std::clamp<int32_t>(asked, -kZR_MovieWindowPositionMax, kZR_MovieWindowPositionMax);
}

// Needs at least the name; with no owner to create windows it answers false.
char* CZR_ApiWindow::Open(const ZR_ApiArgs& args) {
    if (args.count < 1 || !owner) {
        return ResultBool(false);
    }
    const std::string name(args.Text(0));
    // A name holding a zero byte is refused, because c_str would cut it short into some other
    // window's name.
    CZR_VistrobeData* settings = name.find('\0') == std::string::npos
                                     ? owner->GetProject().FindWindowByName(name.c_str())
                                     : nullptr;
    // Both an unknown settings name and a failed creation answer false.
    CZR_VistrobeWindow* window = settings ? owner->CreateProjectorWindow(settings) : nullptr;
    if (!window) {
        return ResultBool(false);
    }
    window->Show(true);
    return ResultBool(true);
}

// Unlike Open, this leaves the argument count to Handle, which calls it only once enough arguments
// came.
CZR_VistrobeWindow* CZR_ApiWindow::FindOpenWindow(const ZR_ApiArgs& args) const {
    const std::string name(args.Text(0));
    // A name cut short by a zero byte would reach another window.
    if (!owner || name.find('\0') != std::string::npos) {
        return nullptr;
    }
    // The owner answers with the first open window of that name, or null.
    return owner->FindWindowByName(name.c_str());
}

char* CZR_ApiWindow::Handle(std::string_view method, const ZR_ApiArgs& args) {
    if (method == "open")
        return Open(args);
    // A linear search in table order; "open" never reaches it.
    for (const ZR_WindowMethod& entry : kMethods) {
        if (method != entry.name)
            continue;
        // Too few arguments skips the lookup entirely. For example, "setSize" with only a name and
        // a width answers its fallback without touching the window.
        CZR_VistrobeWindow* window = args.count >= entry.arguments ? FindOpenWindow(args) : nullptr;
        return window ? entry.run(*window, args) : Fallback(entry.fallback);
    }
    // An unknown method answers null.
    return nullptr;
}
