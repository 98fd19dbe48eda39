/*
 * Fills one window's family table with one API object per family, each made with the application.
 * The Api and Dialogs objects are also given the window itself, and the Menu family is registered
 * through ZR_RegisterMenuFamily rather than made here. The window's constructor calls this, so the
 * families exist before Init gives the window its native window, host or instance.
 */
#include "runtime/ZR_ApiApi.h"
#include "runtime/ZR_ApiAppleScript.h"
#include "runtime/ZR_ApiApplication.h"
#include "runtime/ZR_ApiClipboard.h"
#include "runtime/ZR_ApiDLL.h"
#include "runtime/ZR_ApiDebug.h"
#include "runtime/ZR_ApiDialogs.h"
#include "runtime/ZR_ApiFileSystem.h"
#include "runtime/ZR_ApiMenu.h"
#include "runtime/ZR_ApiNetwork.h"
#include "runtime/ZR_ApiSystem.h"
#include "runtime/ZR_RegistryFamily.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "runtime/ZR_WindowFamily.h"

// Each window owns one object per API family, registered here in the fixed order Application,
// Api, AppleScript, System, Window, Debug, Dialogs, DLL, FileSystem, Registry, Menu, Network,
// Clipboard, as the families join the runtime.
void ZR_RegisterWindowFamilies(CZR_VistrobeWindow& window, CZR_ApiFamilies& families) {
    // GetApp returns the application the window was built with; a null app is passed on to every
    // family unchanged.
    CZR_Vistrobe* app = window.GetApp();
    families.Register(ZR_ApiFamilyId::Application, std::make_unique<CZR_ApiApplication>(app));
    auto api = std::make_unique<CZR_ApiApi>(app);
    // The window is handed over while the unique_ptr still holds the object; after the move into
    // the table, this pointer would be empty.
    api->SetWindow(&window);
    families.Register(ZR_ApiFamilyId::Api, std::move(api));
    families.Register(ZR_ApiFamilyId::AppleScript, std::make_unique<CZR_ApiAppleScript>(app));
    families.Register(ZR_ApiFamilyId::System, std::make_unique<CZR_ApiSystem>(app));
    families.Register(ZR_ApiFamilyId::Window, std::make_unique<CZR_ApiWindow>(app));
    families.Register(ZR_ApiFamilyId::Debug, std::make_unique<CZR_ApiDebug>(app));
    auto dialogs = std::make_unique<CZR_ApiDialogs>(app);
    dialogs->SetWindow(&window);
    families.Register(ZR_ApiFamilyId::Dialogs, std::move(dialogs));
    families.Register(ZR_ApiFamilyId::DLL, std::make_unique<CZR_ApiDLL>(app));
    families.Register(ZR_ApiFamilyId::FileSystem, std::make_unique<CZR_ApiFileSystem>(app));
    families.Register(ZR_ApiFamilyId::Registry, std::make_unique<CZR_ApiRegistry>(app));
    // Menu registration needs the window as well as the table, so a helper does it here, between
    // Registry and Network.
    ZR_RegisterMenuFamily(window, families);
    families.Register(ZR_ApiFamilyId::Network, std::make_unique<CZR_ApiNetwork>(app));
    families.Register(ZR_ApiFamilyId::Clipboard, std::make_unique<CZR_ApiClipboard>(app));
}
