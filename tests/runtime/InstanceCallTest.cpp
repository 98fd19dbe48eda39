/*
 * Tests calls between the host and a movie's scriptable object on one instance. The object is a
 * Movie NPObject that logs every invoke as "name(args)" and answers through the static Movie::act.
 * The instance's request handler is RecordingRequests::Handle, whose answers come from
 * RecordingRequests::answer. Evaluate passes a script through the browser functions' evaluate,
 * which brings request scripts to that handler. Both sides keep static state, so SetUp clears it
 * before every test.
 */
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_Identifiers.h"
#include "runtime/ZR_InstanceCall.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_ScriptObjects.h"
#include "tests/runtime/CallbackNames.h"
#include "tests/runtime/RecordingRequests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Text = std::unique_ptr<char, decltype(&std::free)>;
// Takes ownership of malloc'd text returned by the calls under test, freeing it with free.
Text Own(char* text) {
    return Text(text, &std::free);
}
std::string Str(const Text& text) {
    return text ? std::string(text.get()) : "<null>";
}

// The static initialiser runs only on the first call, so "movieEcho" is registered once for the
// whole process, after the runtime's names.
void RegisterOnce() {
    RegisterRuntimeCallbackNames();
    static const bool done = (ZR_RegisterCallbackName("movieEcho"), true);
    (void)done;
}

// The movie side: the plug-in's scriptable object. It finds the callback by asking for the
// identifier's name, records "name(args)" and acts as the test says.
struct Movie {
    NPObject object;
    static inline std::vector<std::string> calls;
    static inline std::function<bool(const std::string&, NPVariant*)> act;

    // Gets the callback's name through NPN_UTF8FromIdentifier, so number-based callback
    // identifiers still give text. Int32 arguments print as numbers and all others through
    // ZR_VariantText. Without `act` the invoke fails.
    static bool Invoke(NPObject*, NPIdentifier id, const NPVariant* args, uint32_t count,
                       NPVariant* result) {
        const Text name = Own(NPN_UTF8FromIdentifier(id));
        std::string line = Str(name) + "(";
        for (uint32_t i = 0; i < count; ++i) {
            line += (i > 0 ? "," : "");
            line += args[i].type == NPVariantType_Int32 ? std::to_string(args[i].value.intValue)
                                                        : std::string(ZR_VariantText(args[i]));
        }
        calls.push_back(line + ")");
        return act ? act(Str(name), result) : false;
    }
};

// Only invoke is set; every other class entry stays zero.
NPClass kMovieClass = [] {
    NPClass c{};
    c.structVersion = NP_CLASS_STRUCT_VERSION;
    c.invoke = Movie::Invoke;
    return c;
}();

// The NPString points at the script's bytes with an explicit length, and evaluate gets no object.
bool Evaluate(NPP npp, const std::string& script, NPVariant& result) {
    NPString text{script.data(), static_cast<uint32_t>(script.size())};
    return ZR_BrowserFuncs()->evaluate(npp, nullptr, &text, &result);
}

class InstanceCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterOnce();
        Movie::calls.clear();
        Movie::act = nullptr;
        RecordingRequests::seen.clear();
        RecordingRequests::answer = nullptr;
        // The instance has no host; its scriptable object is created on its own npp.
        instance = ZR_InstanceCreate(nullptr);
        instance->requestHandler = RecordingRequests::Handle;
        instance->object = NPN_CreateObject(&instance->npp, &kMovieClass);
    }
    void TearDown() override {
        // `instance` is null here after the test that destroys the instance inside a callback.
        ZR_InstanceDestroy(instance);
        Movie::act = nullptr;
        RecordingRequests::answer = nullptr;
    }

    ZR_PLUGININSTANCE* instance = nullptr;
};

// The movie is reached by the callback's number. The int argument prints as "640", and the string
// variant is released after the call because ZR_SetStringVariant filled it.
TEST_F(InstanceCallTest, CallbacksGoByNumberAndAnswerTheirString) {
    Movie::act = [](const std::string&, NPVariant* result) {
        return ZR_SetStringVariant(*result, "done");
    };
    NPVariant args[2]{};
    args[0].type = NPVariantType_Int32;
    args[0].value.intValue = 640;
    ASSERT_TRUE(ZR_SetStringVariant(args[1], "x"));
    EXPECT_EQ(Str(Own(ZR_InstanceCallMovie(instance, "movieEcho", 2, args))), "done");
    NPN_ReleaseVariantValue(&args[1]);
    EXPECT_EQ(Str(Own(ZR_InstanceCallMovie2(instance, "movieEcho", "a", "b"))), "done");
    EXPECT_EQ(Movie::calls, (std::vector<std::string>{"movieEcho(640,x)", "movieEcho(a,b)"}));
}

// When the movie answers a non-string, ZR_InstanceCallMovie gives null while ZR_InstanceCallSwhx
// gives its own value argument. When the movie fails, both give null.
TEST_F(InstanceCallTest, CallbackAnswersOtherThanStrings) {
    const struct {
        std::function<bool(const std::string&, NPVariant*)> act;
        std::string movie;
        std::string swhx;
    } cases[] = {
        {[](const std::string&, NPVariant* r) { return ZR_SetStringVariant(*r, "s"); }, "s", "s"},
        {[](const std::string&, NPVariant* r) {
             r->type = NPVariantType_Int32;
             r->value.intValue = 3;
             return true;
         },
         "<null>", "value"},
        {[](const std::string&, NPVariant*) { return false; }, "<null>", "<null>"},
    };
    for (const auto& c : cases) {
        Movie::act = c.act;
        EXPECT_EQ(Str(Own(ZR_InstanceCallMovie(instance, "apiInitFinished", 0, nullptr))), c.movie);
        // Always a new text, even when the movie answered no string.
        EXPECT_EQ(Str(Own(ZR_InstanceCallSwhx(instance, "name", "value"))), c.swhx);
    }
    // ZR_InstanceCallSwhx invokes the movie method "swhxCall" with the name and the value as its
    // arguments.
    EXPECT_EQ(Movie::calls.back(), "swhxCall(name,value)");
}

// An unregistered callback name or a null instance gives null without invoking anything. An
// instance with no object and no handler answers null to all three kinds of call.
TEST_F(InstanceCallTest, NothingToCall) {
    EXPECT_EQ(ZR_InstanceCallMovie(instance, "notRegistered", 0, nullptr), nullptr);
    EXPECT_EQ(ZR_InstanceCallMovie(nullptr, "apiInitFinished", 0, nullptr), nullptr);
    EXPECT_TRUE(Movie::calls.empty());
    ZR_PLUGININSTANCE* bare = ZR_InstanceCreate(nullptr);
    EXPECT_EQ(ZR_InstanceCallMovie(bare, "apiInitFinished", 0, nullptr), nullptr);
    EXPECT_EQ(ZR_InstanceCallSwhx(bare, "a", "b"), nullptr);
    EXPECT_EQ(ZR_InstanceRequest(bare, "Api.x", "t"), nullptr);
    ZR_InstanceDestroy(bare);
}

TEST_F(InstanceCallTest, RequestsReachTheHandler) {
    // The handler's answer must be malloc'd, because the caller frees it.
    RecordingRequests::answer = [](ZR_PLUGININSTANCE*, const std::string& name) {
        return strdup(name.c_str());
    };
    // ZR_InstanceRequest passes one string argument, and ZR_InstanceDispatch passes its variants.
    // The handler sees both as "name(args)".
    EXPECT_EQ(Str(Own(ZR_InstanceRequest(instance, "Api.one", "t"))), "Api.one");
    NPVariant args[2]{};
    ASSERT_TRUE(ZR_SetStringVariant(args[0], "a"));
    ASSERT_TRUE(ZR_SetStringVariant(args[1], "b"));
    EXPECT_EQ(Str(Own(ZR_InstanceDispatch(instance, "Api.two", 2, args))), "Api.two");
    NPN_ReleaseVariantValue(&args[0]);
    NPN_ReleaseVariantValue(&args[1]);
    EXPECT_EQ(RecordingRequests::seen, (std::vector<std::string>{"Api.one(t)", "Api.two(a,b)"}));
}

// The movie answers a callback by calling the host, whose request handler calls the movie
// again: each level sees its own arguments and results.
TEST_F(InstanceCallTest, CallsNestInsideCallbacks) {
    // The chain runs apiInitFinished, then Evaluate of Api.onInit, then the handler, then
    // movieEcho. movieEcho answers "inner", the handler answers "handled:inner", and the outer
    // callback wraps that into "outer:handled:inner".
    NPP npp = &instance->npp;
    Movie::act = [npp](const std::string& name, NPVariant* result) {
        if (name != "apiInitFinished") {
            return ZR_SetStringVariant(*result, "inner");
        }
        NPVariant answer{};
        const bool ok = Evaluate(npp, R"(try { __flash__toXML(Api.onInit("cb")) ; })", answer);
        const std::string text(ok ? ZR_VariantText(answer) : "failed");
        NPN_ReleaseVariantValue(&answer);
        return ZR_SetStringVariant(*result, "outer:" + text);
    };
    RecordingRequests::answer = [](ZR_PLUGININSTANCE* inner, const std::string&) {
        const Text echoed = Own(ZR_InstanceCallMovie2(inner, "movieEcho", "p", "q"));
        return strdup(("handled:" + Str(echoed)).c_str());
    };
    EXPECT_EQ(Str(Own(ZR_InstanceCallMovie(instance, "apiInitFinished", 0, nullptr))),
              "outer:handled:inner");
    EXPECT_EQ(Movie::calls, (std::vector<std::string>{"apiInitFinished()", "movieEcho(p,q)"}));
    EXPECT_EQ(RecordingRequests::seen, (std::vector<std::string>{"Api.onInit(cb)"}));
}

// A movie that closes its own window from inside a callback: the instance goes while the host
// is still inside the call, and the host touches nothing of it afterwards.
TEST_F(InstanceCallTest, InstanceDestroyedInsideACallback) {
    // The Window.close request reaches the handler, which destroys the instance and answers
    // nothing, so Evaluate fails.
    NPP npp = &instance->npp;
    Movie::act = [npp](const std::string&, NPVariant* result) {
        NPVariant answer{};
        EXPECT_FALSE(Evaluate(npp, R"(try { __flash__toXML(Window.close("main")) ; })", answer));
        // The window is closing: the movie's further calls are refused.
        EXPECT_FALSE(Evaluate(npp, "window.close()", answer));
        EXPECT_EQ(ZR_InstanceCallMovie2(ZR_InstanceFromNPP(npp), "movieEcho", "a", "b"), nullptr);
        return ZR_SetStringVariant(*result, "after");
    };
    // Captures the fixture so it can null `instance` and keep TearDown from destroying the
    // instance a second time.
    RecordingRequests::answer = [this](ZR_PLUGININSTANCE* closing, const std::string&) -> char* {
        ZR_InstanceDestroy(closing);
        instance = nullptr;
        return nullptr;
    };
    EXPECT_EQ(Str(Own(ZR_InstanceCallMovie(instance, "apiInitFinished", 0, nullptr))), "after");
    EXPECT_EQ(instance, nullptr);
    // The destruction waited for the callback to return.
    EXPECT_EQ(ZR_InstanceFromNPP(npp), nullptr);
}

} // namespace
