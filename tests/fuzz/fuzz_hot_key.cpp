// Presses keys in a hot-key field: each three bytes are a key code (two bytes) and a character.
// Whatever the keys, the field shows exactly the name of the last key it captured.
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"
#include "tests/fuzz/FuzzEditWindow.h"
#include "ui/ZR_ControlHotKeyEditBox.h"
#include "ui/ZR_Keys.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

namespace tb = zr::tb;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tb::ControlRef field;
    tb::WindowRef w = zr::fuzz::NewEditWindow(tb::FourCC("hKey"), &field);
    {
        CZR_ControlHotKeyEditBox box;
        if (!box.Attach(tb::FourCC("hKey"), &w, 1))
            std::abort();
        for (size_t i = 0; i + 3 <= size; i += 3) {
            tb::SetKeyboardFocus(w, field, tb::kControlFocusNextPart);
            tb::input::KeyPress(tb::UInt32(data[i] | (data[i + 1] << 8)), char16_t(data[i + 2]));
            tb::RunPendingEvents();
        }
        char shown[64] = {};
        box.GetText(shown, sizeof shown);
        char name[kZR_KeyNameSize] = {};
        if (box.GetKey() != 0 || shown[0] != 0)
            ZR_GetKeyName(uint16_t(box.GetKey()), name);
        if (std::strcmp(shown, name) != 0)
            std::abort();
    }
    tb::ResetToolbox();
    return 0;
}
