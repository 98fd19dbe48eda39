#pragma once

// The loaded player plug-in: its bundle (or library), its function table and its shutdown entry.
// Loaded once at start-up and unloaded once at shutdown; every call into the plug-in goes
// through the current plug-in's table.

#include "foundation/ZR_Path.h"
#include "platform/npapi/NPAPI.h"
#include "platform/npapi/PluginBundle.h"

#include <memory>

struct ZR_PLUGIN {
    // The plug-in's table; `size` is set before the plug-in fills it.
    NPPluginFuncs funcs{};
    // Set when loaded through ZR_PluginLoadDylib.
    std::unique_ptr<zr::npapi::Library> library;
    NP_ShutdownProcPtr shutdown = nullptr;
    // Set when loaded as a bundle.
    std::unique_ptr<zr::npapi::Bundle> bundle;
};

// Failure texts of the loaders.
inline constexpr const char* kZR_PluginErrorLoad = "Unable to load Flash player library";
inline constexpr const char* kZR_PluginErrorSymbols =
    "Unable to retrieve Flash player init symbols";
inline constexpr const char* kZR_PluginErrorTable =
    "Unable to retrieve Flash player function table";
inline constexpr const char* kZR_PluginErrorInit = "Unable to initialize Flash player";

// Loads the bundle, binds its entry points and exchanges the tables. Null on failure, with the
// text set except when the path is no bundle at all. Nothing stays loaded after a failure.
ZR_PLUGIN* ZR_PluginLoad(const CZR_Path& bundlePath, const char** error);
// The same for a shared library given by path.
ZR_PLUGIN* ZR_PluginLoadDylib(const char* path, const char** error);
// Calls NP_Shutdown when the plug-in has it, then releases the code and the record; null is
// allowed.
void ZR_PluginUnload(ZR_PLUGIN* plugin);

struct ZR_PluginUnloader {
    void operator()(ZR_PLUGIN* plugin) const { ZR_PluginUnload(plugin); }
};
using ZR_PluginHolder = std::unique_ptr<ZR_PLUGIN, ZR_PluginUnloader>;

// Shared libraries by path: opening prints "loading lib: [path]" to standard output.
std::unique_ptr<zr::npapi::Library> ZR_DylibOpen(const char* path);
void* ZR_DylibSymbol(const zr::npapi::Library& library, const char* name);
void ZR_DylibClose(std::unique_ptr<zr::npapi::Library>& library);

// The bundle's CFBundleShortVersionString as a malloc'ed text; null when the path is no bundle
// or the value is missing.
char* ZR_BundleShortVersion(const char* bundlePath);

// The process-wide plug-in every instance calls into (not owned; null before loading).
ZR_PLUGIN* ZR_CurrentPlugin();
void ZR_SetCurrentPlugin(ZR_PLUGIN* plugin);
