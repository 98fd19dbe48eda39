#pragma once

// Keyboard layouts: the character a virtual key code types. The one layout here is US ANSI
// (unshifted); GetScriptManagerVariable(smKCHRCache) answers it for KeyTranslate.

#include "platform/toolbox/Types.h"

#include <cstdint>

namespace zr::tb {

constexpr int16_t smKCHRCache = 38;

// The current layout for smKCHRCache; 0 for any other selector.
intptr_t GetScriptManagerVariable(int16_t selector);

// `keyCode` holds the virtual key code in bits 0–6 (bit 7 and the modifier bits are not used by
// this layout). The character is in the low byte of the answer; 0 for a key that types nothing or
// an unknown layout. `state` (the dead-key state) is kept at 0.
UInt32 KeyTranslate(const void* layout, UInt16 keyCode, UInt32* state);

} // namespace zr::tb
