#pragma once

// Standard dialogs behind service interfaces: alerts, file panels and the colour picker. The
// programs install the Qt services; tests install scripted ones (the test harness). Each request is
// answered synchronously; the service runs whatever modal loop it needs (none for a notice).

#include "platform/toolbox/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace zr::tb {

// Alerts.
enum AlertType : int16_t {
    kAlertStopAlert = 0,
    kAlertNoteAlert = 1,
    kAlertCautionAlert = 2,
    kAlertPlainAlert = 3
};
enum DialogItemIndex : int16_t {
    kAlertStdAlertOKButton = 1,
    kAlertStdAlertCancelButton = 2,
    kAlertStdAlertOtherButton = 3,
    kAlertStdAlertHelpButton = 4
};

struct AlertRequest {
    AlertType type = kAlertPlainAlert;
    std::string title;       // the message
    std::string text;        // the informative text
    std::string defaultText; // empty: "OK"
    std::string cancelText;  // empty: no cancel button
    std::string otherText;   // empty: no other button
    bool helpButton = false;
    WindowRef parent; // set: shown as a sheet on it
    // False: a notice, shown and left up while the caller goes on (modal to the parent alone,
    // to no window without one); it answers the default button at once.
    bool waits = true;
};

// Answers the item chosen, or 0 when the alert could not be shown.
using AlertService = std::function<DialogItemIndex(const AlertRequest& request)>;
void SetAlertService(AlertService service);
// Runs an alert through the service; userCanceledErr is never returned, a failure is paramErr.
OSStatus RunStandardAlert(const AlertRequest& request, DialogItemIndex* outItemHit);

// File panels.
enum class FilePanelMode : uint8_t { Save, Open, ChooseFile, ChooseFolder };

struct FilePanelFilter {
    std::string name;                    // shown in the panel's pop-up
    std::vector<std::string> extensions; // without the dot; empty: every file
};

struct FilePanelRequest {
    FilePanelMode mode = FilePanelMode::Open;
    bool allowMultiple = false;
    std::string windowTitle;
    std::string message;
    std::string actionButtonLabel;
    std::string cancelButtonLabel;
    std::string saveFileName;     // save: the proposed name
    std::string defaultExtension; // save: added (without the dot) to a name typed without one
    std::string startFolder;
    std::vector<FilePanelFilter> filters;
    int selectedFilter = 0;
    WindowRef parent;
    // Asked for each item the panel would show; false hides it (folders are always shown).
    std::function<bool(const std::string& path, bool isFolder)> objectFilter;
    // Told when the user picks another filter in the pop-up.
    std::function<void(int filterIndex)> filterChanged;
};

struct FilePanelResult {
    bool accepted = false;          // false: cancelled
    std::vector<std::string> paths; // chosen items (open, choose); save: the folder
    std::string saveFileName;       // save: the typed name
    int selectedFilter = 0;
};

// Answers false when the panel could not be shown.
using FilePanelService = std::function<bool(const FilePanelRequest& request, FilePanelResult* out)>;
void SetFilePanelService(FilePanelService service);
bool RunFilePanel(const FilePanelRequest& request, FilePanelResult* out);

// Colour picker. Answers true when a colour was chosen.
using ColorPickerService =
    std::function<bool(const std::string& prompt, const RGBColor& initial, RGBColor* out)>;
void SetColorPickerService(ColorPickerService service);
bool GetColor(Point where, const std::string& prompt, const RGBColor& initial, RGBColor* out);

} // namespace zr::tb
