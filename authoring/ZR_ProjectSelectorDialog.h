#pragma once

// The project selector "IDD_PROJECT_SELECTOR": a new project from a movie, a new empty project,
// or a recent (or any) project file.

#include "foundation/ZR_Path.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlListView.h"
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

    // Turns the radio button of the signature on and the others off; the list and Browse serve
    // only the "open" choice.
    void SelectChoice(zr::tb::OSType choice);
    // The stored choice and the recent projects, the most recent in row 0.
    void Fill();
    // True when the dialog may end with OK. A project opened here ends it with Cancel instead:
    // nothing is left for the main window to do.
    bool OnOK();
    void Browse();

private:
    // A choice is remembered only once it was carried out, so a choice that came to nothing
    // is not preselected next time.
    void Remember(int command);

    CZR_ControlRadioButton newFromMovie;
    CZR_ControlRadioButton newEmpty;
    CZR_ControlRadioButton openRecent;
    CZR_ControlListView recentList;
    CZR_ControlButton browseButton;
    CZR_EditHost* main;
    CZR_AppPreferences* preferences;
    CZR_Path movie;
};
