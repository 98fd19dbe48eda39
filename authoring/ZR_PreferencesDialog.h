#pragma once

// The preferences dialog "IDD_PREFS": the General pane (recent-list limits, full path in the
// title) and the Updates pane (check at start, check now).

#include "ui/ZR_Dialog.h"

class CZR_AppPreferences;

class CZR_PreferencesDialog : public CZR_Dialog {
public:
    explicit CZR_PreferencesDialog(CZR_AppPreferences* preferences);
    ~CZR_PreferencesDialog() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void SelectTab(int index);

private:
    CZR_AppPreferences* preferences;
};
