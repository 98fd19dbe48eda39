#pragma once

// The "Api." family: tells the movie of its window which windows the project has.

#include "runtime/ZR_ApiFamily.h"

class CZR_VistrobeWindow;

class CZR_ApiApi : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    // The window whose movie is told; set by the window once the family is made.
    void SetWindow(CZR_VistrobeWindow* owningWindow) { window = owningWindow; }

    // "addWindowForm" with the main window's name and with each of its sub-windows' names, then
    // "setThisWindowForm".
    char* OnInit(const ZR_ApiArgs& args);

private:
    CZR_VistrobeWindow* window = nullptr; // not owned
};
