#pragma once

// A message box's text as its label would show it, but as written (plain text: markup characters
// show as themselves, line breaks and spaces kept), selectable, and copied exactly as given, with
// each path (a run without spaces that holds a slash) no wider than `room` whole on one line.

class QLabel;

namespace zr::qt {

// Shows the label's text so in a read-only text editor that takes the label's place in its
// parent's layout (the label is hidden), at least as wide as the widest run of the text that no
// line breaks (a path that fits is one), `room` at most.
void ShowMessageText(QLabel& label, int room);

} // namespace zr::qt
