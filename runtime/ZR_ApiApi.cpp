/*
 * Answers the movie's "onInit" by naming the window forms. The project's main window and each of
 * its direct sub-windows go out through "addWindowForm", and then "setThisWindowForm" follows. The
 * results of these calls are ignored.
 */
#include "runtime/ZR_ApiApi.h"

#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"

char* CZR_ApiApi::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiApi> kMethods[] = {
        {"onInit", &CZR_ApiApi::OnInit},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiApi::OnInit(const ZR_ApiArgs&) {
    // Both must be set. The window sets itself only after the family is made, and until then
    // nothing is sent.
    if (!window || !owner) {
        return nullptr;
    }
    const CZR_VistrobeData* main = owner->GetProject().main_data.get();
    if (main) {
        (void)window->CallMovieStrings("addWindowForm", {main->window_name.c_str()});
        // One level only: sub-windows of sub-windows are not announced.
        for (const auto& sub : main->sub_data) {
            (void)window->CallMovieStrings("addWindowForm", {sub->window_name.c_str()});
        }
    }
    (void)window->CallMovieStrings("setThisWindowForm", {"WindowForm"});
    return nullptr;
}
