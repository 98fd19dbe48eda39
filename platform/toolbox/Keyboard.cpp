/*
 * Builds one static table from virtual key code to the character it types, and uses the table's
 * address as the only layout the module knows. GetScriptManagerVariable hands that address out for
 * smKCHRCache. KeyTranslate accepts only that exact pointer, masks the key code to 7 bits and
 * reads the table.
 */
#include "platform/toolbox/Keyboard.h"

#include <array>

namespace zr::tb {

namespace {

// US ANSI characters by virtual key code; 0 for keys that type no character.
struct Layout {
    // 128 entries cover every 7-bit key code; value-initialization leaves unlisted codes at 0.
    std::array<char, 128> characters{};
};

Layout MakeUsLayout() {
    Layout layout;
    const struct {
        uint8_t code;
        char character;
    } keys[] = {
        {0, 'a'},   {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},   {6, 'z'},  {7, 'x'},
        {8, 'c'},   {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'},  {15, 'r'}, {16, 'y'},
        {17, 't'},  {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'},  {23, '5'}, {24, '='},
        {25, '9'},  {26, '7'}, {27, '-'}, {28, '8'}, {29, '0'}, {30, ']'},  {31, 'o'}, {32, 'u'},
        {33, '['},  {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {39, '\''}, {40, 'k'}, {41, ';'},
        {42, '\\'}, {43, ','}, {44, '/'}, {45, 'n'}, {46, 'm'}, {47, '.'},  {50, '`'}, {53, 0x1B},
        {65, '.'},  {67, '*'}, {69, '+'}, {75, '/'}, {78, '-'}, {81, '='},  {82, '0'}, {83, '1'},
        {84, '2'},  {85, '3'}, {86, '4'}, {87, '5'}, {88, '6'}, {89, '7'},  {91, '8'}, {92, '9'},
    };
    // Every listed code is below 128, so the index stays in range.
    for (const auto& key : keys)
        layout.characters[key.code] = key.character;
    return layout;
}

// Built once on first use; the address of this static is the layout identity KeyTranslate compares
// against.
const Layout& UsLayout() {
    static const Layout layout = MakeUsLayout();
    return layout;
}

} // namespace

intptr_t GetScriptManagerVariable(int16_t selector) {
    return selector == smKCHRCache ? reinterpret_cast<intptr_t>(&UsLayout()) : 0;
}

UInt32 KeyTranslate(const void* layout, UInt16 keyCode, UInt32* state) {
    if (state)
        *state = 0;
    // Any other pointer, including the 0 given for other selectors, answers 0.
    if (layout != &UsLayout())
        return 0;
    // Masking keeps the index in 0..127 (e.g. 0x80|12 reads entry 12); the uint8_t cast keeps a
    // char above 127 from sign-extending into the UInt32.
    return uint8_t(UsLayout().characters[keyCode & 0x7F]);
}

} // namespace zr::tb
