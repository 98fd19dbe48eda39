#pragma once

// The real pointer for the toolbox's pointer calls: moving it where the platform lets programs
// do so (not under Wayland), and the cursor the model asks for.

namespace zr::qt {

void InstallQtPointer();
void UninstallQtPointer();

// The model's theme cursor as Qt's override cursor (none for the arrow); a hidden pointer shows
// as a blank cursor.
class ModelCursor {
public:
    void Show();

private:
    bool overridden_ = false;
};

} // namespace zr::qt
