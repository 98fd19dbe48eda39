#include "runtime/ZR_RegistryFamily.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "runtime/ZR_WindowFamily.h"

// Each window owns one object per API family, registered here in the fixed order Application,
// Api, AppleScript, System, Window, Debug, Dialogs, DLL, FileSystem, Registry, Menu, Network,
// Clipboard, as the families join the runtime.
void ZR_RegisterWindowFamilies(CZR_VistrobeWindow& window, CZR_ApiFamilies& families) {
    families.Register(ZR_ApiFamilyId::Window, std::make_unique<CZR_ApiWindow>(window.GetApp()));
    families.Register(ZR_ApiFamilyId::Registry, std::make_unique<CZR_ApiRegistry>(window.GetApp()));
}
