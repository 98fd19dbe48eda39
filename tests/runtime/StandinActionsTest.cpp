// The stand-in acting out its script against the browser table, and answering callbacks. The
// table's script entries are replaced by small doubles for these tests.

#include "platform/npapi/NPAPI.h"
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_PluginLoader.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using nlohmann::json;
using ::testing::ElementsAre;

std::vector<std::string>& Names() {
    // Shared by every test in the process and never cleared, so a name keeps the same identifier
    // from one test to the next.
    static std::vector<std::string> names;
    return names;
}

NPIdentifier Ident(const NPUTF8* name) {
    auto& names = Names();
    auto found = std::find(names.begin(), names.end(), name);
    // A name already in the list reuses its slot, so asking twice for the same name gives the same
    // identifier.
    if (found == names.end())
        found = names.insert(names.end(), name);
    // The identifier is the name's position plus one, so the first name registered becomes 1 and
    // no identifier is 0.
    return reinterpret_cast<NPIdentifier>(uintptr_t(found - names.begin() + 1));
}

NPUTF8* Utf8(NPIdentifier id) {
    const auto index = reinterpret_cast<uintptr_t>(id);
    // Reverses Ident: 0, or any value past the end of the list, gives null. Otherwise it returns a
    // strdup copy that the caller frees; for example, identifier 2 gives a copy of the second
    // registered name.
    return index >= 1 && index <= Names().size() ? strdup(Names()[index - 1].c_str()) : nullptr;
}

NPObject* Create(NPP npp, NPClass* c) {
    // Uses the class's allocate hook when there is one, else a bare malloc of NPObject. Either way
    // the class and a count of one are set here, so the caller holds that first reference.
    NPObject* o =
        c->allocate ? c->allocate(npp, c) : static_cast<NPObject*>(std::malloc(sizeof(NPObject)));
    o->_class = c;
    o->referenceCount = 1;
    return o;
}

NPObject* Retain(NPObject* o) {
    if (o)
        ++o->referenceCount;
    return o;
}

void Release(NPObject* o) {
    // A null object is ignored, and nothing is freed until the count falls to zero.
    if (!o || --o->referenceCount > 0)
        return;
    // Objects from a class with a deallocate hook are freed through it, matching Create's use of
    // allocate.
    if (o->_class->deallocate)
        o->_class->deallocate(o);
    else
        std::free(o);
}

// The page's window object: never freed (its count starts high).
NPClass g_windowClass = [] {
    // Zero-filled apart from the version, so the window has no invoke or deallocate hook, and the
    // Invoke double returns false when called on it.
    NPClass c{};
    c.structVersion = NP_CLASS_STRUCT_VERSION;
    return c;
}();
NPObject g_window = {&g_windowClass, 100};

// Answers only the window-object variable; any other variable returns an error with nothing
// written to value.
NPError GetValue(NPP, NPNVariable variable, void* value) {
    if (variable != NPNVWindowNPObject)
        return NPERR_GENERIC_ERROR;
    *static_cast<NPObject**>(value) = Retain(&g_window);
    return NPERR_NO_ERROR;
}

// When set, the next evaluation destroys this instance, as closing a window from the movie does.
ZR_InstanceHolder* g_destroyOnEvaluate = nullptr;

bool Evaluate(NPP, NPObject* window, NPString*, NPVariant* result) {
    // Evaluation succeeds only against the window object; any other object returns false without
    // touching result.
    if (window != &g_window)
        return false;
    if (g_destroyOnEvaluate)
        std::exchange(g_destroyOnEvaluate, nullptr)->reset();
    result->type = NPVariantType_String;
    // Every successful evaluation answers the 7-character string <true/>, copied with strdup so
    // that ReleaseVariant can free it.
    result->value.stringValue = {strdup("<true/>"), 7};
    return true;
}

bool Invoke(NPP, NPObject* o, NPIdentifier id, const NPVariant* args, uint32_t count,
            NPVariant* result) {
    // Forwards to the object's own class invoke. A null object, or a class without invoke such as
    // the window's, returns false.
    return o && o->_class->invoke && o->_class->invoke(o, id, args, count, result);
}

void ReleaseVariant(NPVariant* v) {
    if (v->type == NPVariantType_String)
        std::free(const_cast<NPUTF8*>(v->value.stringValue.UTF8Characters));
    if (v->type == NPVariantType_Object)
        Release(v->value.objectValue);
    // Marking the variant void after freeing makes a second release of it do nothing.
    v->type = NPVariantType_Void;
}

class StandinActions : public ::testing::Test {
protected:
    void SetUp() override {
        NPNetscapeFuncs& f = *ZR_BrowserFuncs();
        // The whole table is copied before any entry is replaced, so TearDown can put the
        // runtime's own entries back.
        saved_ = f;
        f.getstringidentifier = Ident;
        f.utf8fromidentifier = Utf8;
        f.createobject = Create;
        f.retainobject = Retain;
        f.releaseobject = Release;
        f.evaluate = Evaluate;
        f.getvalue = GetValue;
        f.invoke = Invoke;
        f.releasevariantvalue = ReleaseVariant;
        // Captureless lambdas convert to the plain function pointers that the table holds.
        f.memalloc = [](uint32_t size) { return std::malloc(size); };
        f.memfree = [](void* p) { std::free(p); };
        // The doubles are in place before the plug-in is loaded and started.
        plugin_.reset(ZR_PluginLoad(CZR_Path(zr::test::standinBundle("full").string()), nullptr));
        ASSERT_TRUE(plugin_);
        ZR_SetCurrentPlugin(plugin_.get());
        host_ = ZR_HostCreate({}, 16, 16);
    }
    void TearDown() override {
        // Teardown runs in reverse order of setup and restores the table last, so destroying the
        // instance still goes through the doubles.
        instance_.reset();
        ZR_HostDestroy(host_);
        plugin_.reset();
        *ZR_BrowserFuncs() = saved_;
    }

    void Start(const std::string& script) {
        const auto movie =
            zr::test::writeStandinMovie(dir_.path(), "a.swf", 100, 100, 0, "#standin\n" + script);
        instance_.reset(ZR_InstanceCreate(host_));
        // The host records the instance before start;
        // HostDestroysAnInstanceClosedDuringItsStartOnceTheStartReturns checks that this pointer
        // is cleared again.
        host_->instance = instance_.get();
        ZR_InstanceSetParam(instance_.get(), "src", movie.c_str());
        ASSERT_TRUE(ZR_InstanceStart(instance_.get()));
    }

    // Invokes the plug-in's object as the host calls a movie callback.
    bool Call(const char* name, NPVariant* result) {
        NPObject* object = instance_->object;
        // The name is passed through Ident, so the plug-in can turn it back into the same name
        // with the Utf8 double; no arguments are passed.
        return object->_class->invoke(object, Ident(name), nullptr, 0, result);
    }

    zr::test::TempDir dir_;
    // Declared after dir_ because members are built in declaration order and the log's path comes
    // from dir_.
    zr::test::StandinLog log_{dir_.path() / "log.jsonl"};
    NPNetscapeFuncs saved_{};
    ZR_PluginHolder plugin_;
    ZR_PLUGINHOST* host_ = nullptr;
    ZR_InstanceHolder instance_;
};

TEST_F(StandinActions, RequestsBecomeScriptTextsInTheBridgeForm) {
    // Each request becomes a __flash__toXML call wrapped in try/catch, with its arguments quoted
    // and b64: text re-encoded as base64 ("Hello" gives "SGVsbG8="). quit maps to
    // Application.quit(), and eval passes its text through unwrapped. Every one of them answers
    // <true/> from the Evaluate double.
    Start("on loaded\n"
          "request Window.setTitle MainWindow b64:Hello\n"
          "request :getURL data/x.txt\n"
          "quit\n"
          "eval \"var __flash_temp = \\\"x\\\";\"\n");
    std::vector<std::string> scripts;
    for (const json& line : log_.linesOf("NPN_Evaluate")) {
        scripts.push_back(line["script"]);
        EXPECT_EQ(line["result"], true);
        EXPECT_EQ(line["value"], json({{"type", "string"}, {"value", "<true/>"}}));
    }
    EXPECT_THAT(
        scripts,
        ElementsAre(
            R"(try { __flash__toXML(Window.setTitle("MainWindow","SGVsbG8=")) ; } catch (e) { "<undefined/>"; })",
            R"(try { __flash__toXML(:getURL("data/x.txt")) ; } catch (e) { "<undefined/>"; })",
            R"(try { __flash__toXML(Application.quit()) ; } catch (e) { "<undefined/>"; })",
            R"(var __flash_temp = "x";)"));
}

TEST_F(StandinActions, StreamAndValueEntriesAnswer) {
    Start("on loaded\n"
          "geturlnotify javascript:go\n"
          "geturlnotify other.swf _self\n"
          "useragent\n"
          "getvalue 4\n"
          "bogus 1 2\n");
    // Notify values are numbered from 1 in script order, and a load with no target logs its target
    // as null.
    const auto notifies = log_.linesOf("NPN_GetURLNotify");
    ASSERT_EQ(notifies.size(), 2u);
    EXPECT_EQ(notifies[0], json({{"call", "NPN_GetURLNotify"},
                                 {"url", "javascript:go"},
                                 {"target", nullptr},
                                 {"notify", 1},
                                 {"result", NPERR_NO_ERROR}}));
    EXPECT_EQ(notifies[1]["notify"], 2);
    EXPECT_EQ(notifies[1]["target"], "_self");
    // userAgent is not replaced in SetUp, so this string comes from the runtime's own table entry.
    EXPECT_EQ(log_.linesOf("NPN_UserAgent").at(0)["result"],
              "Mozilla/5.0 (Macintosh; U; Intel Mac OS X; en) AppleWebKit/418 (KHTML, like "
              "Gecko) Safari/417.9.3");
    // The GetValue double answers only the window variable, so variable 4 leaves nothing written.
    EXPECT_EQ(log_.linesOf("NPN_GetValue").at(0)["written"], false);
    // An unknown verb is logged under bad-action together with its name.
    EXPECT_EQ(log_.linesOf("bad-action").at(0)["verb"], "bogus");
}

TEST_F(StandinActions, CallbacksRunTheirBlockAndAnswer) {
    Start("on call apiInitFinished\n"
          "request Api.onInit\n"
          "return s:done\n");
    ASSERT_NE(instance_->object, nullptr);
    // Clearing the log after start leaves only the lines that the calls below cause.
    log_.clear();

    NPVariant result{};
    ASSERT_TRUE(Call("apiInitFinished", &result));
    ASSERT_EQ(result.type, NPVariantType_String);
    EXPECT_EQ(
        std::string(result.value.stringValue.UTF8Characters, result.value.stringValue.UTF8Length),
        "done");
    ReleaseVariant(&result);
    ASSERT_TRUE(Call("onWindowResize", &result)); // no block: answered, with nothing
    EXPECT_EQ(result.type, NPVariantType_Void);

    const auto invokes = log_.linesOf("object.invoke");
    ASSERT_EQ(invokes.size(), 2u);
    EXPECT_EQ(invokes[0]["name"], "apiInitFinished");
    EXPECT_EQ(invokes[1]["name"], "onWindowResize");
    // The window is fetched through GetValue on the first request only; the blockless second
    // callback makes no browser call.
    EXPECT_THAT(log_.calls(),
                ElementsAre("object.invoke", "NPN_GetValue", "NPN_Evaluate", "object.invoke"));

    // The host's reference goes first, then the plug-in's own at NPP_Destroy frees the object.
    log_.clear();
    instance_.reset();
    EXPECT_THAT(log_.calls(), ElementsAre("NPP_Destroy", "object.deallocate"));
}

TEST_F(StandinActions, HostMayDestroyTheInstanceFromInsideACallback) {
    Start("on call apiInitFinished\nrequest Window.close\nuseragent\n");
    log_.clear();
    // Arms the Evaluate double to reset instance_ during the request's evaluation.
    g_destroyOnEvaluate = &instance_;
    NPVariant result{};
    // The call still reports success, even though the instance is gone by the time it returns.
    EXPECT_TRUE(Call("apiInitFinished", &result));
    EXPECT_EQ(instance_, nullptr);
    // The block stops at the destruction; the object goes once the block has returned.
    EXPECT_THAT(log_.calls(), ElementsAre("object.invoke", "NPN_GetValue", "NPP_Destroy",
                                          "NPN_Evaluate", "object.deallocate"));
    // The useragent entry after the request is never reached.
    EXPECT_TRUE(log_.linesOf("NPN_UserAgent").empty());
}

TEST_F(StandinActions, HostDestroysAnInstanceClosedDuringItsStartOnceTheStartReturns) {
    const auto movie = zr::test::writeStandinMovie(dir_.path(), "a.swf", 100, 100, 0,
                                                   "#standin\non loaded\nrequest Window.close\n");
    instance_.reset(ZR_InstanceCreate(host_));
    host_->instance = instance_.get();
    ZR_InstanceSetParam(instance_.get(), "src", movie.c_str());
    // Armed before start, so the loaded block's Window.close request destroys the instance while
    // ZR_InstanceStart is still running.
    g_destroyOnEvaluate = &instance_;
    // Start then reports failure, and both instance_ and the host's pointer end up cleared.
    EXPECT_FALSE(ZR_InstanceStart(instance_.get()));
    EXPECT_EQ(instance_, nullptr);
    EXPECT_EQ(host_->instance, nullptr);
    const std::vector<std::string> calls = log_.calls();
    const auto evaluate = std::find(calls.begin(), calls.end(), "NPN_Evaluate");
    const auto destroy = std::find(calls.begin(), calls.end(), "NPP_Destroy");
    // Destroy is logged after the evaluation and only once, which shows the close waited for start
    // to return instead of running inside it.
    EXPECT_LT(evaluate, destroy);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "NPP_Destroy"), 1);
}

TEST_F(StandinActions, CallbacksThatCallThemselvesStopAtTheDepthLimit) {
    Start("on call again\ninvoke self again\n");
    NPVariant result{};
    EXPECT_TRUE(Call("again", &result));
    // Nine invoke lines are logged in all, and a single skipped line marks where the depth limit
    // stopped the recursion.
    EXPECT_EQ(log_.linesOf("object.invoke").size(), 9u);
    EXPECT_EQ(log_.linesOf("skipped").size(), 1u);
}

} // namespace
