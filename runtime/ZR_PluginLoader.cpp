/*
 * Loads the player plug-in either as a bundle or as a shared library and binds both the same way.
 * Four entry points are looked up by name and three of them are required. The local-security entry
 * is called, the plug-in fills a function table whose size is set first, and it is initialized
 * with the browser's table. A failure leaves an error text and frees the record together with its
 * code, and the current plug-in is a plain process-wide pointer that unloading clears when it
 * matches.
 */
#include "runtime/ZR_PluginLoader.h"

#include "platform/cf/CFURL.h"
#include "runtime/ZR_BrowserFuncs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ZR_PLUGIN* g_plugin = nullptr;

// The plug-in's entry points, looked up by name.
struct EntryPoints {
    Flash_DisableLocalSecurityProcPtr disableLocalSecurity = nullptr;
    NP_GetEntryPointsProcPtr getEntryPoints = nullptr;
    NP_InitializeProcPtr initialize = nullptr;
    NP_ShutdownProcPtr shutdown = nullptr;
};

// Lookup returns null for a missing symbol; only shutdown may stay null afterwards.
template <typename Lookup> EntryPoints FindEntryPoints(Lookup lookup) {
    EntryPoints e;
    e.disableLocalSecurity =
        reinterpret_cast<Flash_DisableLocalSecurityProcPtr>(lookup("Flash_DisableLocalSecurity"));
    e.getEntryPoints = reinterpret_cast<NP_GetEntryPointsProcPtr>(lookup("NP_GetEntryPoints"));
    e.initialize = reinterpret_cast<NP_InitializeProcPtr>(lookup("NP_Initialize"));
    e.shutdown = reinterpret_cast<NP_ShutdownProcPtr>(lookup("NP_Shutdown"));
    return e;
}

// The common binding of both loaders; the record owns the code, so a failure releases it.
ZR_PLUGIN* Bind(std::unique_ptr<ZR_PLUGIN> plugin, const EntryPoints& e, const char** error) {
    if (!e.disableLocalSecurity || !e.getEntryPoints || !e.initialize) {
        *error = kZR_PluginErrorSymbols;
        return nullptr;
    }
    // Called before the table exchange, once the required entries are known to exist.
    e.disableLocalSecurity();
    plugin->shutdown = e.shutdown;
    // The plug-in reads size to know how much of the table it may fill.
    plugin->funcs.size = sizeof(NPPluginFuncs);
    if (e.getEntryPoints(&plugin->funcs) != NPERR_NO_ERROR) {
        *error = kZR_PluginErrorTable;
        return nullptr;
    }
    if (e.initialize(ZR_BrowserFuncs()) != NPERR_NO_ERROR) {
        *error = kZR_PluginErrorInit;
        return nullptr;
    }
    // Ownership passes to the caller only on full success; each earlier return deletes the record
    // and its code.
    return plugin.release();
}

// The path as a file-system path, whatever its style.
std::string FileSystemPath(const CZR_Path& path) {
    const zr::cf::URLHolder url(ZR_PathCopyURL(path));
    if (!url)
        return {};
    // A path longer than the buffer makes the conversion fail and gives an empty text.
    char buffer[4096];
    const bool ok = CFURLGetFileSystemRepresentation(
        url.get(), true, reinterpret_cast<uint8_t*>(buffer), sizeof buffer);
    return ok ? buffer : std::string();
}

} // namespace

ZR_PLUGIN* ZR_PluginLoad(const CZR_Path& bundlePath, const char** error) {
    const char* ignored = nullptr;
    // A null error pointer is redirected to a local so every path can write it. A path that is no
    // bundle returns null with the text still null.
    if (!error)
        error = &ignored;
    *error = nullptr;
    std::unique_ptr<zr::npapi::Bundle> bundle =
        zr::npapi::Bundle::Create(FileSystemPath(bundlePath));
    if (!bundle)
        return nullptr;
    if (!bundle->LoadExecutable()) {
        *error = kZR_PluginErrorLoad;
        return nullptr;
    }
    const EntryPoints e =
        FindEntryPoints([&](const char* name) { return bundle->FunctionPointer(name); });
    auto plugin = std::make_unique<ZR_PLUGIN>();
    plugin->bundle = std::move(bundle);
    return Bind(std::move(plugin), e, error);
}

ZR_PLUGIN* ZR_PluginLoadDylib(const char* path, const char** error) {
    const char* ignored = nullptr;
    if (!error)
        error = &ignored;
    *error = nullptr;
    // A null path counts as a load failure.
    std::unique_ptr<zr::npapi::Library> library = path ? ZR_DylibOpen(path) : nullptr;
    if (!library) {
        *error = kZR_PluginErrorLoad;
        return nullptr;
    }
    const EntryPoints e =
        FindEntryPoints([&](const char* name) { return ZR_DylibSymbol(*library, name); });
    auto plugin = std::make_unique<ZR_PLUGIN>();
    plugin->library = std::move(library);
    return Bind(std::move(plugin), e, error);
}

void ZR_PluginUnload(ZR_PLUGIN* plugin) {
    if (!plugin)
        return;
    if (plugin->shutdown)
        plugin->shutdown();
    // Cleared so that ZR_CurrentPlugin never returns the freed record.
    if (g_plugin == plugin)
        g_plugin = nullptr;
    delete plugin;
}

std::unique_ptr<zr::npapi::Library> ZR_DylibOpen(const char* path) {
    std::printf("loading lib: [%s]\n", path);
    // Flushed so the line is written before the library is opened.
    std::fflush(stdout);
    return zr::npapi::Library::Open(path);
}

void* ZR_DylibSymbol(const zr::npapi::Library& library, const char* name) {
    return library.Symbol(name);
}

void ZR_DylibClose(std::unique_ptr<zr::npapi::Library>& library) {
    library.reset();
}

char* ZR_BundleShortVersion(const char* bundlePath) {
    std::unique_ptr<zr::npapi::Bundle> bundle =
        bundlePath ? zr::npapi::Bundle::Create(FileSystemPath(CZR_Path(bundlePath))) : nullptr;
    if (!bundle)
        return nullptr;
    const std::string version = bundle->InfoString("CFBundleShortVersionString");
    // strdup allocates with malloc; an empty value gives null.
    return version.empty() ? nullptr : strdup(version.c_str());
}

ZR_PLUGIN* ZR_CurrentPlugin() {
    return g_plugin;
}

void ZR_SetCurrentPlugin(ZR_PLUGIN* plugin) {
    g_plugin = plugin;
}
