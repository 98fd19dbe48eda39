/*
 * Keeps one process-wide table, guarded by a single mutex, that maps function names to untyped
 * pointers, and lets callers reach those functions by name. Each CZR_CarbonFunction caches its own
 * lookup together with the generation it was made in. Raising the global generation makes every
 * cache look again on its next Get, which is why the toolbox font panel registration ends with
 * ZR_ForgetCarbonFunctions. Each of the three font panel wrappers holds one such cache in a
 * function-local static.
 */
#include "ui/ZR_CarbonFunctions.h"

#include "platform/toolbox/FontPanel.h"
#include "ui/ZR_Dialog.h"

#include <atomic>
#include <map>
#include <string>

namespace {

// std::less<> makes the map's lookups transparent, so Lookup can search with a string_view without
// first building a std::string.
struct Registry {
    std::mutex lock;
    std::map<std::string, void*, std::less<>> functions;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Starts at 1 so that a cache that never looked anything up (generation 0) is stale.
std::atomic<uint64_t> g_generation{1};

} // namespace

void ZR_RegisterCarbonFunction(const char* name, void* function) {
    if (!name)
        return;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (function)
        r.functions[name] = function;
    else
        r.functions.erase(std::string(name));
}

namespace {

void* Lookup(std::string_view name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto found = r.functions.find(name);
    return found == r.functions.end() ? nullptr : found->second;
}

} // namespace

void* ZR_GetCarbonFunction(CFStringRef name) {
    std::string text;
    if (!name || !zr::cf::toUtf8(name, text))
        return nullptr;
    return Lookup(text);
}

// A new wrapper holds generation 0 and the global one starts at 1, so the first call looks up.
// After that, a result, null included, is reused until ZR_ForgetCarbonFunctions raises the global
// value, for example to 2. The wrapper's own lock is always taken before the registry's, never the
// reverse.
void* CZR_CarbonFunction::Get() {
    std::lock_guard guard(lock_);
    const uint64_t current = g_generation.load();
    if (generation_ != current) {
        function_ = Lookup(name_);
        generation_ = current;
    }
    return function_;
}

void ZR_ForgetCarbonFunctions() {
    ++g_generation;
}

zr::tb::OSStatus ZR_FPShowHideFontPanel() {
    static CZR_CarbonFunction function("FPShowHideFontPanel");
    const auto call = function.GetAs<ZR_FPShowHideFontPanelProc>();
    return call ? call() : 0;
}

bool ZR_FPIsFontPanelVisible() {
    static CZR_CarbonFunction function("FPIsFontPanelVisible");
    const auto call = function.GetAs<ZR_FPIsFontPanelVisibleProc>();
    return call ? call() : false;
}

zr::tb::OSStatus ZR_SetFontInfoForSelection(zr::tb::OSType styleType, zr::tb::UInt32 styleCount,
                                            void* styles, zr::tb::EventTargetRef target) {
    static CZR_CarbonFunction function("SetFontInfoForSelection");
    const auto call = function.GetAs<ZR_SetFontInfoForSelectionProc>();
    return call ? call(styleType, styleCount, styles, target) : 0;
}

namespace {

zr::tb::OSStatus ToolboxShowHideFontPanel() {
    return zr::tb::FPShowHideFontPanel();
}

bool ToolboxIsFontPanelVisible() {
    return zr::tb::FPIsFontPanelVisible();
}

zr::tb::OSStatus ToolboxSetFontInfo(zr::tb::OSType styleType, zr::tb::UInt32 styleCount,
                                    void* styles, zr::tb::EventTargetRef target) {
    namespace tb = zr::tb;
    tb::FontPanelSelection selection;
    // Only a style list of the expected type with at least one entry is read, and only its first
    // entry is used; anything else passes the selection on as constructed.
    if (styleType == kZR_FontSelectionStyleType && styleCount >= 1 && styles) {
        const auto* style = static_cast<const ZR_FontPanelStyle*>(styles);
        tb::FMFontFamily family = 0;
        tb::FMFontStyle face = 0;
        // Family and style are set together, and only when the font resolves.
        if (tb::FMGetFontFamilyInstanceFromFont(style->font, &family, &face) == tb::noErr) {
            selection.family = family;
            selection.style = face;
        }
        // The size is 16.16 fixed point, so the shift keeps whole points: 0x000C8000 (12.5) gives
        // 12. Zero, or anything above the int16_t maximum 0x7FFF, leaves the size unset.
        const uint32_t points = style->size >> 16;
        if (points >= 1 && points <= 0x7FFF)
            selection.size = int16_t(points);
    }
    return tb::SetFontInfoForSelection(selection, target);
}

} // namespace

// Registration alone does not refresh wrappers that already cached a miss; the generation bump at
// the end does.
void ZR_RegisterToolboxFontPanel() {
    ZR_RegisterCarbonFunction("FPShowHideFontPanel",
                              reinterpret_cast<void*>(&ToolboxShowHideFontPanel));
    ZR_RegisterCarbonFunction("FPIsFontPanelVisible",
                              reinterpret_cast<void*>(&ToolboxIsFontPanelVisible));
    ZR_RegisterCarbonFunction("SetFontInfoForSelection",
                              reinterpret_cast<void*>(&ToolboxSetFontInfo));
    ZR_ForgetCarbonFunctions();
}

zr::tb::OSStatus ZR_LoadFrameworkBundle(CFStringRef, CFBundleRef*) {
    return 1;
}
