/*
 * Turns keyboard events into virtual key codes and key codes into readable names. ZR_GetKeyName
 * first looks the code up in the fixed table of special keys; any other code is translated through
 * the current keyboard layout into one character.
 */
#include "ui/ZR_Keys.h"

#include "platform/toolbox/Keyboard.h"

#include <cstring>

namespace tb = zr::tb;

namespace {

struct KeyName {
    uint16_t code;
    const char* name;
};

constexpr KeyName kKeyNames[] = {
    {0x24, "Return"},   {0x30, "Tab"},        {0x31, "Space"},       {0x33, "Backspace"},
    {0x37, "Command"},  {0x38, "Shift"},      {0x39, "Caps Lock"},   {0x3A, "Option"},
    {0x3B, "Control"},  {0x47, "Clear"},      {0x4C, "Enter"},       {0x60, "F5"},
    {0x61, "F6"},       {0x62, "F7"},         {0x63, "F3"},          {0x64, "F8"},
    {0x65, "F9"},       {0x67, "F11"},        {0x6D, "F10"},         {0x6F, "F12"},
    {0x72, "Help"},     {0x73, "Home"},       {0x74, "Page Up"},     {0x75, "Delete"},
    {0x76, "F4"},       {0x77, "End"},        {0x78, "F2"},          {0x79, "Page Down"},
    {0x7A, "F1"},       {0x7B, "Left Arrow"}, {0x7C, "Right Arrow"}, {0x7D, "Down Arrow"},
    {0x7E, "Up Arrow"},
};

} // namespace

uint32_t ZR_GetEventKeyCode(tb::EventRef* event) {
    tb::UInt32 code = 0;
    // A null event and a failed parameter read both give 0, the same value as a real key code 0.
    if (!event || tb::GetEventParameter(*event, tb::kEventParamKeyCode, &code) != tb::noErr)
        return 0;
    return code;
}

void ZR_GetKeyName(uint16_t keyCode, char* out) {
    if (!out)
        return;
    for (const KeyName& key : kKeyNames)
        if (key.code == keyCode) {
            // strncpy plus the explicit NUL keeps the copy within kZR_KeyNameSize bytes.
            strncpy(out, key.name, kZR_KeyNameSize - 1);
            out[kZR_KeyNameSize - 1] = '\0';
            return;
        }
    const auto* layout =
        reinterpret_cast<const void*>(tb::GetScriptManagerVariable(tb::smKCHRCache));
    tb::UInt32 state = 0;
    // Only the low byte of the translation is kept; a key that types nothing yields 0, leaving an
    // empty string.
    out[0] = char(tb::KeyTranslate(layout, keyCode, &state) & 0xFF);
    out[1] = '\0';
}
