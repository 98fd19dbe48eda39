/*
 * Serves the movie's application requests: the application folder and bundle paths, ending the
 * event loop, and one process-wide attention request. That request lives in a static record whose
 * flag makes turning it on or off twice harmless.
 */
#include "runtime/ZR_ApiApplication.h"

#include "platform/toolbox/Desktop.h"
#include "platform/toolbox/EventLoop.h"

namespace {

// One attention request for the whole process, whichever window asks.
struct DockRequest {
    zr::tb::NMRec record;
    bool installed = false;
};

DockRequest& TheDockRequest() {
    // Static storage keeps the record at one address for the whole run, so the record removed is
    // the one installed.
    static DockRequest request;
    return request;
}

} // namespace

char* CZR_ApiApplication::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiApplication> kMethods[] = {
        {"bounceDockIcon", &CZR_ApiApplication::BounceDockIcon},
        {"getFolder", &CZR_ApiApplication::GetFolder},
        {"getFullPath", &CZR_ApiApplication::GetFullPath},
        {"quit", &CZR_ApiApplication::Quit},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiApplication::BounceDockIcon(const ZR_ApiArgs& args) {
    DockRequest& request = TheDockRequest();
    const bool on = IsTrue(args, 0);
    // Repeated "on" calls leave the single installed request in place, and "off" with nothing
    // installed does nothing.
    if (on && !request.installed) {
        request.record.nmType = zr::tb::kNMType;
        request.record.nmMark = 1;
        (void)zr::tb::NMInstall(&request.record);
        request.installed = true;
    } else if (!on && request.installed) {
        (void)zr::tb::NMRemove(&request.record);
        request.installed = false;
    }
    return nullptr;
}

char* CZR_ApiApplication::GetFolder(const ZR_ApiArgs&) {
    const CZR_Path folder = ZR_GetApplicationFolder();
    return ResultString(folder.c_str(), true);
}

char* CZR_ApiApplication::GetFullPath(const ZR_ApiArgs&) {
    const CZR_Path bundle = ZR_GetApplicationPath();
    return ResultString(bundle.c_str(), true);
}

char* CZR_ApiApplication::Quit(const ZR_ApiArgs&) {
    zr::tb::QuitApplicationEventLoop();
    return nullptr;
}
