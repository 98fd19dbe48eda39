#include "runtime/ZR_VistrobeWindow.h"

// Each window owns one object per API family, registered here in the fixed order Application,
// Api, AppleScript, System, Window, Debug, Dialogs, DLL, FileSystem, Registry, Menu, Network,
// Clipboard, as the families join the runtime.
void ZR_RegisterWindowFamilies(CZR_VistrobeWindow&, CZR_ApiFamilies&) {}
