// Pastes the input into an edit box: the first byte picks the filter mode, the second whether
// Return is accepted, the rest is the pasted text. Whatever is pasted, a restricted field holds
// only what its mode lets through.
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Windows.h"
#include "tests/fuzz/FuzzEditWindow.h"
#include "ui/ZR_ControlEditBox.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

namespace tb = zr::tb;

// Whether every character of the text passes the mode's filter. A mode no case names lets any text
// through.
bool Allowed(int mode, const std::string& text) {
    auto only = [&](auto ok) {
        for (char c : text) {
            if (!ok(static_cast<unsigned char>(c)))
                return false;
        }
        return true;
    };
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    // ORing 0x20 folds ASCII upper case onto lower case: 'Q' (0x51) becomes 'q' (0x71).
    auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    // The decimal modes allow at most one point.
    size_t points = std::count(text.begin(), text.end(), '.');
    switch (mode) {
    case kZR_EditFilterLetters:
        return only(letter);
    case kZR_EditFilterSigned:
        // A '-' may stand anywhere and any number of times; only the characters themselves are
        // checked.
        return only([&](unsigned char c) { return digit(c) || c == '-'; });
    case kZR_EditFilterUnsigned:
        return only(digit);
    case kZR_EditFilterSignedDecimal:
        return points <= 1 &&
               only([&](unsigned char c) { return digit(c) || c == '-' || c == '.'; });
    case kZR_EditFilterDecimal:
        return points <= 1 && only([&](unsigned char c) { return digit(c) || c == '.'; });
    // Empty text passes; otherwise the first character must not be a digit.
    case kZR_EditFilterIdentifier:
        return (text.empty() || !digit(static_cast<unsigned char>(text[0]))) &&
               only([&](unsigned char c) { return letter(c) || digit(c) || c == '_'; });
    default:
        return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Modes 0 to 7. A value no filter constant matches only has to survive the paste.
    int mode = data[0] % 8;
    tb::ControlRef field;
    // The window holds a control tagged eFld, and Attach finds it by the same tag.
    tb::WindowRef w = zr::fuzz::NewEditWindow(tb::FourCC("eFld"), &field);
    {
        CZR_ControlEditBox box;
        if (!box.Attach(tb::FourCC("eFld"), &w, 1))
            std::abort();
        box.SetFilterMode(mode);
        // Only the low bit of the second byte picks whether Return is accepted.
        box.SetAcceptReturn(data[1] & 1);
        // Focus has to be on the field before pasting, so that the pasted text reaches it.
        tb::SetKeyboardFocus(w, field, tb::kControlFocusNextPart);
        tb::input::PasteText(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
        // The paste is delivered by running the pending events, before the field's text is read.
        tb::RunPendingEvents();
        if (!Allowed(mode, box.GetString()))
            std::abort();
        (void)box.GetInt();
        (void)box.GetFloat();
        (void)box.IsTrue();
    }
    // The box has been destroyed by now. Resetting the toolbox drops the window and its state so
    // the next input starts fresh.
    tb::ResetToolbox();
    return 0;
}
