#pragma once

// System functions reached by name at run time instead of being linked. There is no system
// framework to search here: the functions come from a registry of our own, filled by whatever
// part of the program provides them (a font panel, for instance). A wrapper looks its function
// up once and answers a fixed value when nobody registered it.

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/Events.h"

#include <cstdint>
#include <mutex>

// Registers `function` under `name`, replacing an earlier one; a null function removes the
// name. Wrappers that already looked the name up keep what they found.
void ZR_RegisterCarbonFunction(const char* name, void* function);

// The function registered under `name`; null when there is none.
void* ZR_GetCarbonFunction(CFStringRef name);

// One late-bound function: looked up on the first Get and kept, also when missing.
class CZR_CarbonFunction {
public:
    explicit CZR_CarbonFunction(const char* name) : name_(name) {}
    CZR_CarbonFunction(const CZR_CarbonFunction&) = delete;
    CZR_CarbonFunction& operator=(const CZR_CarbonFunction&) = delete;

    void* Get();
    template <typename Function> Function GetAs() { return reinterpret_cast<Function>(Get()); }

private:
    const char* name_;
    std::mutex lock_;
    uint64_t generation_ = 0;
    void* function_ = nullptr;
};

// Test hook: every wrapper looks its function up again on its next call.
void ZR_ForgetCarbonFunctions();

// The font panel. Missing, the toggle answers 0 (as if done) and the panel counts as hidden.
using ZR_FPShowHideFontPanelProc = zr::tb::OSStatus (*)();
using ZR_FPIsFontPanelVisibleProc = bool (*)();
using ZR_SetFontInfoForSelectionProc = zr::tb::OSStatus (*)(zr::tb::OSType, zr::tb::UInt32, void*,
                                                            zr::tb::EventTargetRef);
zr::tb::OSStatus ZR_FPShowHideFontPanel();
bool ZR_FPIsFontPanelVisible();
// Passes its arguments on unchanged; 0 when the function is missing.
zr::tb::OSStatus ZR_SetFontInfoForSelection(zr::tb::OSType styleType, zr::tb::UInt32 styleCount,
                                            void* styles, zr::tb::EventTargetRef target);

// Registers the three font panel functions on the toolbox's font panel (which the presentation
// backend shows), for a program that offers it. The style handed to SetFontInfoForSelection is a
// ZR_FontPanelStyle of type 'astl': its font names family and style, its size is 16.16 points;
// a font or size that reads as nothing leaves the panel's own.
void ZR_RegisterToolboxFontPanel();

// There is no system folder of frameworks to load a bundle from: always 1, `out` untouched.
zr::tb::OSStatus ZR_LoadFrameworkBundle(CFStringRef bundleName, CFBundleRef* out);
