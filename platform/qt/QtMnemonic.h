#pragma once

// The one rule of Alt+letter shortcuts, for menus and their items as for the buttons of alerts and
// sheets, marked as Qt marks them ("&" before the letter, drawn underlined); the text shown stays
// the same.

#include <QString>

namespace zr::qt {

// The text with its first free letter marked, a word's first letter before any other; a "&" of
// the text shows as itself. `taken` holds the letters (lower case) already used in the window
// or menu; the one marked is added. Unmarked when every letter is taken.
QString WithMnemonic(const QString& text, QString& taken);

} // namespace zr::qt
