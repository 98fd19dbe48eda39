/*
 * Translates Qt key events into the model's Mac-style keys: a key code from a fixed lookup table,
 * plus a character code that is either the table's fixed value or the event's own text.
 * MacKeyFromQt reads that table, which is built once and shared by every call. MacModifiersFromQt
 * works on its own, mapping Qt modifier bits to toolbox modifier flags one by one.
 */
#include "platform/qt/QtBackend.h"

#include "platform/toolbox/Types.h"

#include <Qt>
#include <unordered_map>

namespace zr::qt {

namespace {

// One row of the lookup: the key code the model sees and the character code that goes with it.
struct KeyEntry {
    uint32_t keyCode;
    char16_t charCode; // 0: the key's text
};

// Qt keys to Mac virtual key codes (ANSI layout) and, for keys without text, Mac character codes.
const std::unordered_map<int, KeyEntry>& KeyTable() {
    // A function-local static, built on the first call and reused after; Tab and Backtab share one
    // row, so Shift+Tab gives Tab's codes.
    static const std::unordered_map<int, KeyEntry> table = {
        {Qt::Key_A, {0, 0}},
        {Qt::Key_S, {1, 0}},
        {Qt::Key_D, {2, 0}},
        {Qt::Key_F, {3, 0}},
        {Qt::Key_H, {4, 0}},
        {Qt::Key_G, {5, 0}},
        {Qt::Key_Z, {6, 0}},
        {Qt::Key_X, {7, 0}},
        {Qt::Key_C, {8, 0}},
        {Qt::Key_V, {9, 0}},
        {Qt::Key_B, {11, 0}},
        {Qt::Key_Q, {12, 0}},
        {Qt::Key_W, {13, 0}},
        {Qt::Key_E, {14, 0}},
        {Qt::Key_R, {15, 0}},
        {Qt::Key_Y, {16, 0}},
        {Qt::Key_T, {17, 0}},
        {Qt::Key_1, {18, 0}},
        {Qt::Key_2, {19, 0}},
        {Qt::Key_3, {20, 0}},
        {Qt::Key_4, {21, 0}},
        {Qt::Key_6, {22, 0}},
        {Qt::Key_5, {23, 0}},
        {Qt::Key_Equal, {24, 0}},
        {Qt::Key_9, {25, 0}},
        {Qt::Key_7, {26, 0}},
        {Qt::Key_Minus, {27, 0}},
        {Qt::Key_8, {28, 0}},
        {Qt::Key_0, {29, 0}},
        {Qt::Key_BracketRight, {30, 0}},
        {Qt::Key_O, {31, 0}},
        {Qt::Key_U, {32, 0}},
        {Qt::Key_BracketLeft, {33, 0}},
        {Qt::Key_I, {34, 0}},
        {Qt::Key_P, {35, 0}},
        {Qt::Key_Return, {36, 13}},
        {Qt::Key_L, {37, 0}},
        {Qt::Key_J, {38, 0}},
        {Qt::Key_Apostrophe, {39, 0}},
        {Qt::Key_K, {40, 0}},
        {Qt::Key_Semicolon, {41, 0}},
        {Qt::Key_Backslash, {42, 0}},
        {Qt::Key_Comma, {43, 0}},
        {Qt::Key_Slash, {44, 0}},
        {Qt::Key_N, {45, 0}},
        {Qt::Key_M, {46, 0}},
        {Qt::Key_Period, {47, 0}},
        {Qt::Key_Tab, {48, 9}},
        {Qt::Key_Backtab, {48, 9}},
        {Qt::Key_Space, {49, 32}},
        {Qt::Key_QuoteLeft, {50, 0}},
        {Qt::Key_Backspace, {51, 8}},
        {Qt::Key_Escape, {53, 27}},
        {Qt::Key_Enter, {76, 3}},
        {Qt::Key_F5, {96, 16}},
        {Qt::Key_F6, {97, 16}},
        {Qt::Key_F7, {98, 16}},
        {Qt::Key_F3, {99, 16}},
        {Qt::Key_F8, {100, 16}},
        {Qt::Key_F9, {101, 16}},
        {Qt::Key_F11, {103, 16}},
        {Qt::Key_F10, {109, 16}},
        {Qt::Key_F12, {111, 16}},
        {Qt::Key_Home, {115, 1}},
        {Qt::Key_PageUp, {116, 11}},
        {Qt::Key_Delete, {117, 127}},
        {Qt::Key_F4, {118, 16}},
        {Qt::Key_End, {119, 4}},
        {Qt::Key_F2, {120, 16}},
        {Qt::Key_PageDown, {121, 12}},
        {Qt::Key_F1, {122, 16}},
        {Qt::Key_Help, {114, 5}},
        {Qt::Key_Left, {123, 28}},
        {Qt::Key_Right, {124, 29}},
        {Qt::Key_Down, {125, 31}},
        {Qt::Key_Up, {126, 30}},
    };
    // Answers a reference to the shared map, so callers never copy it.
    return table;
}

} // namespace

// A key in the table takes its key code from there, and its character code too unless that is 0;
// for example, Key_A with text 'a' gives key code 0 and char 'a', while Key_F1 gives 122 and 16
// whatever its text.
MacKey MacKeyFromQt(int qtKey, char16_t text) {
    MacKey key;
    auto it = KeyTable().find(qtKey);
    if (it != KeyTable().end()) {
        key.keyCode = it->second.keyCode;
        key.charCode = it->second.charCode ? it->second.charCode : text;
    } else {
        // Keys outside the table keep MacKey's default key code and carry only the event's text.
        key.charCode = text;
    }
    return key;
}

// Each Qt flag is tested on its own and the results are OR-ed, so Ctrl+Shift gives cmdKey |
// shiftKey; Qt bits with no test here are dropped.
uint32_t MacModifiersFromQt(uint32_t qtModifiers) {
    uint32_t mods = 0;
    // Qt's Control becomes the model's command key, and Meta (below) becomes its control key.
    if (qtModifiers & Qt::ControlModifier)
        mods |= tb::cmdKey;
    if (qtModifiers & Qt::ShiftModifier)
        mods |= tb::shiftKey;
    if (qtModifiers & Qt::AltModifier)
        mods |= tb::optionKey;
    if (qtModifiers & Qt::MetaModifier)
        mods |= tb::controlKey;
    return mods;
}

} // namespace zr::qt
