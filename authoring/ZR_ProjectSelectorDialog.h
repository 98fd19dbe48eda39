#pragma once

// The project selector "IDD_PROJECT_SELECTOR": a new project from a movie, a new empty project,
// or a recent (or any) project file.

#include "foundation/ZR_Path.h"
#include "ui/ZR_Dialog.h"

class CZR_AppPreferences;
class CZR_EditHost;

class CZR_ProjectSelectorDialog : public CZR_Dialog {
public:
    CZR_ProjectSelectorDialog(CZR_EditHost* main, CZR_AppPreferences* preferences);
    ~CZR_ProjectSelectorDialog() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

    // The movie chosen for a new project from a movie; empty otherwise.
    const CZR_Path& GetMovie() const { return movie; }

private:
    CZR_EditHost* main;
    CZR_AppPreferences* preferences;
    CZR_Path movie;
};
