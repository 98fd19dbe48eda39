#pragma once
// What the fuzz targets that type into a text field share: a fresh model holding one shown,
// selected window with one edit text control under the given id.
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Windows.h"

#include <cstdlib>

namespace zr::fuzz {

// The window; `field` receives the edit control. Ends the run when either cannot be made.
inline tb::WindowRef NewEditWindow(tb::OSType signature, tb::ControlRef* field) {
    tb::ResetToolbox();
    tb::WindowRef window;
    if (tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(10, 40, 300, 100), &window) !=
            tb::noErr ||
        tb::CreateEditTextControl(window, tb::MakeRect(10, 10, 200, 22), "", false, true, nullptr,
                                  field) != tb::noErr) {
        std::abort();
    }
    tb::SetControlID(*field, tb::ControlID{signature, 1});
    tb::ShowWindow(window);
    tb::SelectWindow(window);
    return window;
}

} // namespace zr::fuzz
