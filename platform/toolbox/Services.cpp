/*
 * Holds one process-wide slot per dialog service, replaced by the Set functions, and forwards each
 * request to the service installed. With no service installed, each call reports through
 * detail::Fail and answers its failure value rather than calling an empty function.
 */
#include "platform/toolbox/Services.h"

#include "platform/toolbox/State.h"

namespace zr::tb {

namespace {

struct Services {
    AlertService alert;
    FilePanelService filePanel;
    ColorPickerService colorPicker;
};

Services& Current() {
    static Services services;
    return services;
}

} // namespace

void SetAlertService(AlertService service) {
    Current().alert = std::move(service);
}
void SetFilePanelService(FilePanelService service) {
    Current().filePanel = std::move(service);
}
void SetColorPickerService(ColorPickerService service) {
    Current().colorPicker = std::move(service);
}

OSStatus RunStandardAlert(const AlertRequest& request, DialogItemIndex* outItemHit) {
    if (!Current().alert) {
        detail::Fail("alert \"" + request.title + "\" shown with no alert service");
        return paramErr;
    }
    DialogItemIndex item = Current().alert(request);
    // An item outside OK to help, such as the 0 a service answers when it could not show the
    // alert, becomes paramErr and leaves *outItemHit unchanged.
    if (item < kAlertStdAlertOKButton || item > kAlertStdAlertHelpButton)
        return paramErr;
    if (outItemHit)
        *outItemHit = item;
    return noErr;
}

bool RunFilePanel(const FilePanelRequest& request, FilePanelResult* out) {
    if (!out)
        return false;
    *out = FilePanelResult{};
    if (!Current().filePanel) {
        detail::Fail("file panel \"" + request.windowTitle + "\" shown with no file-panel service");
        return false;
    }
    return Current().filePanel(request, out);
}

bool GetColor(Point, const std::string& prompt, const RGBColor& initial, RGBColor* out) {
    if (!out)
        return false;
    if (!Current().colorPicker) {
        detail::Fail("colour picker \"" + prompt + "\" shown with no colour-picker service");
        return false;
    }
    return Current().colorPicker(prompt, initial, out);
}

} // namespace zr::tb
