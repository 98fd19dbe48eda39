/*
 * Tests the host's table of browser entries that a plug-in calls: its header, the entries that
 * only report success, the user agent, memory handling, getvalue, geturl, the entries wrapped by
 * the exception guard, and invalidaterect reaching the toolbox backend. Small helpers create and
 * destroy instances. The tests that need it replace the program runner or the toolbox backend with
 * a recorder and clear it again, so later tests do not report to it.
 */
#include "platform/net/Browser.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Windows.h"
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_Identifiers.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_ScriptObjects.h"
#include "runtime/ZR_UrlRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const NPNetscapeFuncs& Table() {
    return *ZR_BrowserFuncs();
}

struct Instance {
    // Created with no host, and released in the destructor, so each test's instance lasts only for
    // its scope.
    ZR_PLUGININSTANCE* record = ZR_InstanceCreate(nullptr);
    ~Instance() { ZR_InstanceDestroy(record); }
    NPP npp() const { return &record->npp; }
};

// Records the programs the browser opener would start, and starts none.
class OpenerRecorder {
public:
    // Installs a runner that records each argument vector and reports success, so geturl can be
    // checked without starting any program.
    OpenerRecorder() {
        zr::net::SetProgramRunnerForTesting([this](const std::vector<std::string>& argv) {
            runs.push_back(argv);
            return true;
        });
    }
    // Clears the test runner when the recorder goes out of scope.
    ~OpenerRecorder() { zr::net::SetProgramRunnerForTesting(nullptr); }
    std::vector<std::vector<std::string>> runs;
};

TEST(BrowserFuncsTest, TableHeader) {
    // The size field must equal the size of the structure as compiled here.
    EXPECT_EQ(Table().size, sizeof(NPNetscapeFuncs));
    EXPECT_EQ(Table().version, 14);
}

TEST(BrowserFuncsTest, EntriesThatDoNothing) {
    Instance instance;
    NPP npp = instance.npp();
    // A marker pointer that newstream must leave unchanged; it is never dereferenced.
    NPStream* stream = reinterpret_cast<NPStream*>(0x1234);
    EXPECT_EQ(Table().posturl(npp, "http://127.0.0.1:1/", nullptr, 1, "x", false), NPERR_NO_ERROR);
    EXPECT_EQ(Table().requestread(nullptr, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(Table().newstream(npp, const_cast<char*>("text/plain"), "_blank", &stream),
              NPERR_NO_ERROR);
    EXPECT_EQ(stream, reinterpret_cast<NPStream*>(0x1234));
    EXPECT_EQ(Table().write(npp, nullptr, 3, const_cast<char*>("abc")), 0);
    EXPECT_EQ(Table().destroystream(npp, nullptr, NPRES_DONE), NPERR_NO_ERROR);
    Table().status(npp, "loading");
    Table().reloadplugins(true);
    Table().invalidateregion(npp, nullptr);
    Table().forceredraw(npp);
    Table().setexception(nullptr, "boom");
    EXPECT_EQ(Table().memflush(1000), 0u);
    EXPECT_EQ(Table().getJavaEnv(), nullptr);
    EXPECT_EQ(Table().getJavaPeer(npp), nullptr);
    EXPECT_EQ(Table().setvalue(npp, NPPVpluginWindowBool, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(Table().getintidentifier(7), reinterpret_cast<NPIdentifier>(intptr_t{-1}));
    EXPECT_EQ(Table().intfromidentifier(Table().getstringidentifier("x")), 0);
    const NPUTF8* names[] = {"a", "b"};
    NPIdentifier ids[2] = {nullptr, nullptr};
    // getstringidentifiers fills nothing, so the caller's null entries stay null.
    Table().getstringidentifiers(names, 2, ids);
    EXPECT_EQ(ids[0], nullptr);
    // The window object refuses invokeDefault and each of the property and method queries made
    // below.
    NPObject* window = ZR_GetHostObject(ZR_HostObject::Window);
    const NPIdentifier location = Table().getstringidentifier("location");
    NPVariant value{};
    EXPECT_FALSE(Table().invokeDefault(npp, window, nullptr, 0, &value));
    EXPECT_FALSE(Table().setproperty(npp, window, location, &value));
    EXPECT_FALSE(Table().removeproperty(npp, window, location));
    EXPECT_FALSE(Table().hasproperty(npp, window, location));
    EXPECT_FALSE(Table().hasmethod(npp, window, Table().getstringidentifier("toString")));
}

// The user agent is one fixed text, returned alike for two instances and for a null instance.
TEST(BrowserFuncsTest, UserAgentIsOneTextForEveryInstance) {
    Instance a, b;
    const std::string expected = "Mozilla/5.0 (Macintosh; U; Intel Mac OS X; en) "
                                 "AppleWebKit/418 (KHTML, like Gecko) Safari/417.9.3";
    EXPECT_EQ(Table().uagent(a.npp()), expected);
    EXPECT_EQ(Table().uagent(b.npp()), expected);
    EXPECT_EQ(Table().uagent(nullptr), expected);
}

TEST(BrowserFuncsTest, MemoryEntriesUseTheCAllocator) {
    void* block = Table().memalloc(64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 64);
    // The plug-in may hand host memory to free() and the other way round.
    std::free(block);
    Table().memfree(std::malloc(8));
    // memfree must accept a null pointer, as free does.
    Table().memfree(nullptr);
}

TEST(BrowserFuncsTest, GetValueGivesOnlyTheWindowObject) {
    Instance instance;
    NPObject* window = ZR_GetHostObject(ZR_HostObject::Window);
    // The count is read first because getvalue must retain the window object exactly once.
    const uint32_t count = window->referenceCount;
    NPObject* answer = nullptr;
    ASSERT_EQ(Table().getvalue(instance.npp(), NPNVWindowNPObject, &answer), NPERR_NO_ERROR);
    EXPECT_EQ(answer, window);
    EXPECT_EQ(window->referenceCount, count + 1);
    // Releases the reference getvalue added, so the count returns to its earlier value for later
    // tests.
    Table().releaseobject(answer);

    // Any other variable is refused and the caller's value is left as it was.
    for (const NPNVariable variable :
         {NPNVjavascriptEnabledBool, NPNVisOfflineBool, NPNVPluginElementNPObject}) {
        // A fill pattern wider than a pointer reveals any write the call makes through the answer
        // pointer.
        uint64_t value = 0xA5A5A5A5A5A5A5A5u;
        EXPECT_NE(Table().getvalue(instance.npp(), variable, &value), NPERR_NO_ERROR);
        EXPECT_EQ(value, 0xA5A5A5A5A5A5A5A5u);
    }
    // A null answer pointer is refused even for the one supported variable.
    EXPECT_NE(Table().getvalue(instance.npp(), NPNVWindowNPObject, nullptr), NPERR_NO_ERROR);
}

// Only http, https and mailto URLs reach the runner, with the URL as the last argument. Other
// schemes, bare paths, option-like text and the empty text are refused with an error and start
// nothing.
TEST(BrowserFuncsTest, GetUrlOpensOnlyWebUrlsInTheBrowser) {
    OpenerRecorder opener;
    Instance instance;
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.com/a?b=c", true},
        {"https://example.com/", true},
        {"mailto:someone@example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"-e sh", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Cleared on each case so the run count belongs to this URL alone.
        opener.runs.clear();
        const NPError answer = Table().geturl(instance.npp(), c.url, "_blank");
        EXPECT_EQ(answer == NPERR_NO_ERROR, c.opened) << c.url;
        ASSERT_EQ(opener.runs.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened) {
            EXPECT_EQ(opener.runs[0].back(), c.url);
        }
    }
    // A null URL is refused.
    EXPECT_NE(Table().geturl(instance.npp(), nullptr, nullptr), NPERR_NO_ERROR);
}

// Entries that can run out of memory are the bridge functions behind the guard that keeps
// exceptions from the plug-in.
TEST(BrowserFuncsTest, ScriptEntriesAreTheBridgeFunctions) {
    // Each entry is compared with one exact template instance, so this also fixes each guard's
    // failure value: null for identifiers and objects, false for script calls, and a generic error
    // for URL requests with notification. Retain, release, identifierisstring and
    // releasevariantvalue appear unwrapped.
    EXPECT_EQ(Table().getstringidentifier,
              (&ZR_GuardedEntry<&NPN_GetStringIdentifier, nullptr>::Call));
    EXPECT_EQ(Table().identifierisstring, &NPN_IdentifierIsString);
    EXPECT_EQ(Table().utf8fromidentifier,
              (&ZR_GuardedEntry<&NPN_UTF8FromIdentifier, nullptr>::Call));
    EXPECT_EQ(Table().createobject, (&ZR_GuardedEntry<&NPN_CreateObject, nullptr>::Call));
    EXPECT_EQ(Table().retainobject, &NPN_RetainObject);
    EXPECT_EQ(Table().releaseobject, &NPN_ReleaseObject);
    EXPECT_EQ(Table().invoke, (&ZR_GuardedEntry<&NPN_Invoke, false>::Call));
    EXPECT_EQ(Table().evaluate, (&ZR_GuardedEntry<&NPN_Evaluate, false>::Call));
    EXPECT_EQ(Table().getproperty, (&ZR_GuardedEntry<&NPN_GetProperty, false>::Call));
    EXPECT_EQ(Table().releasevariantvalue, &NPN_ReleaseVariantValue);
    EXPECT_EQ(Table().geturlnotify,
              (&ZR_GuardedEntry<&NPN_GetURLNotify, kZR_NPGenericError>::Call));
    EXPECT_EQ(Table().posturlnotify,
              (&ZR_GuardedEntry<&NPN_PostURLNotify, kZR_NPGenericError>::Call));
}

// Records the parts of window ports marked for redrawing.
class PortRecorder : public zr::tb::Backend {
public:
    // Every backend call except PortChanged is a no-op with a fixed answer.
    double Now() override { return 0; }
    void WaitForInput(double) override {}
    void Wake() override {}
    zr::tb::Rect MainScreenBounds() override { return {0, 0, 800, 1280}; }
    zr::tb::FrameMetrics FrameFor(zr::tb::WindowClass, zr::tb::WindowAttributes) override {
        return {};
    }
    void WindowChanged(zr::tb::WindowRef, zr::tb::WindowChange) override {}
    void ControlChanged(zr::tb::ControlRef, zr::tb::ControlChange) override {}
    void MenuChanged(zr::tb::MenuRef) override {}
    void MenuBarChanged() override {}
    void PortChanged(zr::tb::WindowRef w, const zr::tb::Rect& r) override {
        changes.push_back({w, r});
    }
    zr::tb::SInt32 PopUpMenu(zr::tb::MenuRef, zr::tb::Point, zr::tb::MenuItemIndex) override {
        return 0;
    }
    void CursorChanged() override {}
    void SystemUIModeChanged() override {}
    void BeginWindowDrag(zr::tb::WindowRef, zr::tb::Point) override {}

    std::vector<std::pair<zr::tb::WindowRef, zr::tb::Rect>> changes;
};

TEST(BrowserFuncsTest, InvalidateRectMarksTheInstancesWindow) {
    // Resets the toolbox and installs the recorder before the window is created, so that window
    // reports to this backend.
    zr::tb::ResetToolbox();
    PortRecorder backend;
    zr::tb::SetBackend(&backend);
    zr::tb::WindowRef window;
    ASSERT_EQ(zr::tb::CreateNewWindow(zr::tb::kDocumentWindowClass, 0, {10, 10, 110, 210}, &window),
              zr::tb::noErr);
    // The host is tied to the window and then to the instance, and invalidaterect reaches the
    // window through the instance's host.
    ZR_PLUGINHOST* host = ZR_HostCreate(window, 200, 100);
    ZR_PLUGININSTANCE* instance = ZR_InstanceCreate(host);
    host->instance = instance;
    NPRect rect{1, 2, 30, 40};
    Table().invalidaterect(&instance->npp, &rect);
    NPP_t stranger{};
    // An NPP that belongs to no created instance and a null rectangle must both be ignored, which
    // leaves exactly one recorded change.
    Table().invalidaterect(&stranger, &rect);
    Table().invalidaterect(&instance->npp, nullptr);
    ASSERT_EQ(backend.changes.size(), 1u);
    EXPECT_EQ(backend.changes[0].first, window);
    const zr::tb::Rect& r = backend.changes[0].second;
    // The rectangle passes through with its top, left, bottom and right unchanged.
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int>{1, 2, 30, 40}));
    // The instance goes before its host, and the backend is cleared before the final reset so no
    // later test reports here.
    ZR_InstanceDestroy(instance);
    ZR_HostDestroy(host);
    zr::tb::SetBackend(nullptr);
    zr::tb::ResetToolbox();
}

// Entries the plug-in calls answer their failure value when the host runs out of memory.
int gEntryCalls = 0;
// Counts its calls before throwing, so the test can tell that the guard ran the wrapped function.
bool ThrowingEvaluate(NPP, NPObject*, NPString*, NPVariant*) {
    ++gEntryCalls;
    throw std::bad_alloc();
}
NPError ThrowingGetUrl(NPP, const char*, const char*) {
    throw std::bad_alloc();
}
// Throws an exception other than bad_alloc, to show that the guard catches more than running out
// of memory.
void ThrowingInvalidate(NPP, NPRect*) {
    ++gEntryCalls;
    throw std::length_error("too long");
}
bool AnsweringEvaluate(NPP, NPObject*, NPString*, NPVariant*) {
    return true;
}

TEST(BrowserFuncs, GuardedEntriesLetNoExceptionOut) {
    gEntryCalls = 0;
    EXPECT_FALSE(
        (ZR_GuardedEntry<&ThrowingEvaluate, false>::Call(nullptr, nullptr, nullptr, nullptr)));
    EXPECT_EQ((ZR_GuardedEntry<&ThrowingGetUrl, kZR_NPGenericError>::Call(nullptr, "x", nullptr)),
              NPERR_GENERIC_ERROR);
    // A void entry has no failure value, so the guard only swallows the exception.
    ZR_GuardedEntry<&ThrowingInvalidate>::Call(nullptr, nullptr);
    // ThrowingGetUrl does not count, so 2 means both counting entries ran.
    EXPECT_EQ(gEntryCalls, 2);
    EXPECT_TRUE(
        (ZR_GuardedEntry<&AnsweringEvaluate, false>::Call(nullptr, nullptr, nullptr, nullptr)));
    // Call must be noexcept, since any exception escaping it would end the program instead of
    // reaching the plug-in.
    static_assert(noexcept(
        ZR_GuardedEntry<&ThrowingEvaluate, false>::Call(nullptr, nullptr, nullptr, nullptr)));
}

} // namespace
