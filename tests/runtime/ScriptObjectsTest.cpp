/*
 * Tests the host side of the browser scripting bridge: the Window, Top, WindowLocation and
 * TopLocation host objects, property and method lookups on them, NPObject reference counting,
 * variant release and script evaluation. Each test gets a fresh Instance record without a plug-in,
 * and SetUp installs Dispatcher::Handle as that record's request handler. Calls go through
 * ZR_BrowserFuncs or the NPN_ functions with the record's NPP. Requests that scripts produce reach
 * the handler, which records them as text in shared static state and returns whatever the answer
 * hook gives. SetUp and TearDown reset that state so answers do not leak between tests, and
 * Describe turns each result into text and releases it.
 */
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_Identifiers.h"
#include "runtime/ZR_InstanceCall.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_ScriptObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests compare names through these identifiers, so each lookup passes the name through the
// host.
NPIdentifier Id(const char* name) {
    return NPN_GetStringIdentifier(name);
}

// The variant points at the caller's text without copying it, with its length from strlen, so the
// text must outlive the call.
NPVariant Str(const char* text) {
    NPVariant v{};
    v.type = NPVariantType_String;
    v.value.stringValue = {text, static_cast<uint32_t>(std::strlen(text))};
    return v;
}
NPVariant Int(int32_t value) {
    NPVariant v{};
    v.type = NPVariantType_Int32;
    v.value.intValue = value;
    return v;
}
NPVariant Dbl(double value) {
    NPVariant v{};
    v.type = NPVariantType_Double;
    v.value.doubleValue = value;
    return v;
}
NPVariant Bool(bool value) {
    NPVariant v{};
    v.type = NPVariantType_Bool;
    v.value.boolValue = value;
    return v;
}
// A zeroed variant carrying only a type, used for Void, Null and Object and as the empty result
// slot.
NPVariant Of(NPVariantType type) {
    NPVariant v{};
    v.type = type;
    return v;
}

// A result variant described as text, released afterwards.
std::string Describe(NPVariant& v) {
    std::string out;
    switch (v.type) {
    case NPVariantType_Void:
        out = "void";
        break;
    case NPVariantType_String:
        out = "string:" + std::string(ZR_VariantText(v));
        break;
    case NPVariantType_Object:
        out = "object";
        break;
    default:
        out = "type " + std::to_string(v.type);
    }
    // Releasing frees string results and drops the reference an object result holds, so a result
    // must be described only once and reference counts read afterwards are back where they
    // started.
    NPN_ReleaseVariantValue(&v);
    return out;
}

// Only the version is set, so every callback is null until a test fills in the ones it needs.
NPClass PluginClass() {
    NPClass c{};
    c.structVersion = NP_CLASS_STRUCT_VERSION;
    return c;
}

// The tests compare these pointers across calls, so every call for the same kind returns the same
// object.
NPObject* Host(ZR_HostObject which) {
    return ZR_GetHostObject(which);
}

// An instance without a plug-in or a window: the bridge only reads its request handler, its
// scriptable object and its source path.
struct Instance {
    // Passing null gives a record without a plug-in; the destructor frees it at the end of each
    // test.
    ZR_PLUGININSTANCE* record = ZR_InstanceCreate(nullptr);
    ~Instance() { ZR_InstanceDestroy(record); }
    // The bridge finds the record by this address; a zeroed NPP_t made elsewhere is unknown to it,
    // as the tests further down show.
    NPP npp() const { return &record->npp; }
};

// Requests the handler received, "name(arg,arg)", and the answer it gives.
struct Dispatcher {
    // Static because Handle is installed as a plain function pointer and has no object to reach.
    static inline std::vector<std::string> requests;
    static inline std::function<char*(ZR_PLUGININSTANCE*, const char*)> answer;

    static char* Handle(ZR_PLUGININSTANCE* instance, const char* name, uint32_t count,
                        const NPVariant* args) {
        std::string line = std::string(name) + "(";
        // Arguments are joined with commas as text, so Api.onInit("a","b") is recorded as
        // "Api.onInit(a,b)".
        for (uint32_t i = 0; i < count; ++i) {
            line += (i > 0 ? "," : "") + std::string(ZR_VariantText(args[i]));
        }
        requests.push_back(line + ")");
        // Without a hook, or when the hook returns null, the request gets no answer.
        return answer ? answer(instance, name) : nullptr;
    }
};

class ScriptObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::requests.clear();
        Dispatcher::answer = nullptr;
        // Each test's record is new, so the handler has to be installed again every time.
        instance.record->requestHandler = Dispatcher::Handle;
    }
    void TearDown() override { Dispatcher::answer = nullptr; }

    // Runs the script through the evaluate entry of the function table, against the Window object.
    bool Evaluate(const std::string& script, NPVariant& result) {
        NPString text{script.data(), static_cast<uint32_t>(script.size())};
        return ZR_BrowserFuncs()->evaluate(instance.npp(), Host(ZR_HostObject::Window), &text,
                                           &result);
    }

    Instance instance;
};

// Only Window answers properties: location is the text "swhx", top is an object and
// __flash_getWindowLocation is an empty text. href, swhxCall and location on Top or WindowLocation
// all fail.
TEST_F(ScriptObjectsTest, WindowObjectProperties) {
    NPObject* window = Host(ZR_HostObject::Window);
    const struct {
        NPObject* object;
        const char* name;
        bool ok;
        std::string value;
    } cases[] = {
        {window, "location", true, "string:swhx"},
        {window, "top", true, "object"},
        {window, "__flash_getWindowLocation", true, "string:"},
        {window, "href", false, ""},
        {window, "swhxCall", false, ""},
        {Host(ZR_HostObject::Top), "location", false, ""},
        {Host(ZR_HostObject::WindowLocation), "location", false, ""},
    };
    for (const auto& c : cases) {
        NPVariant result = Of(NPVariantType_Void);
        EXPECT_EQ(ZR_BrowserFuncs()->getproperty(instance.npp(), c.object, Id(c.name), &result),
                  c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(Describe(result), c.value) << c.name;
        }
    }
    // The top property hands out a new reference: the count rises by one and release brings it
    // back.
    NPVariant top = Of(NPVariantType_Void);
    const uint32_t count = Host(ZR_HostObject::Top)->referenceCount;
    ASSERT_TRUE(NPN_GetProperty(instance.npp(), window, Id("top"), &top));
    EXPECT_EQ(top.value.objectValue, Host(ZR_HostObject::Top));
    EXPECT_EQ(Host(ZR_HostObject::Top)->referenceCount, count + 1);
    NPN_ReleaseVariantValue(&top);
    EXPECT_EQ(Host(ZR_HostObject::Top)->referenceCount, count);
}

// The first argument is the name and the rest become typed elements. Integers print without
// decimals and doubles with six (-2.5 becomes -2.500000); with no further arguments the arguments
// element is left out. Window and TopLocation build the same text.
TEST_F(ScriptObjectsTest, FlashRequestBuildsTheInvokeText) {
    const struct {
        std::vector<NPVariant> args;
        std::string text;
    } cases[] = {
        {{Str("f")}, R"(<invoke name="f" returntype="javascript"></invoke>)"},
        {{Str("f"), Int(5), Bool(true)},
         R"(<invoke name="f" returntype="javascript"><arguments><number>5</number><true/>)"
         R"(</arguments></invoke>)"},
        {{Str("g"), Of(NPVariantType_Null), Bool(false), Dbl(-2.5), Int(-7)},
         R"(<invoke name="g" returntype="javascript"><arguments><null/><false/>)"
         R"(<number>-2.500000</number><number>-7</number></arguments></invoke>)"},
        // Void and objects give nothing, but the arguments element stays.
        {{Str("h"), Of(NPVariantType_Void)},
         R"(<invoke name="h" returntype="javascript"><arguments></arguments></invoke>)"},
        // Texts are escaped so the answer stays well-formed.
        {{Str("a\"<b>&"), Str("x<y & \"z\"")},
         R"(<invoke name="a&quot;&lt;b&gt;&amp;" returntype="javascript"><arguments>)"
         R"(<string>x&lt;y &amp; &quot;z&quot;</string></arguments></invoke>)"},
    };
    for (NPObject* object : {Host(ZR_HostObject::Window), Host(ZR_HostObject::TopLocation)}) {
        for (const auto& c : cases) {
            NPVariant result = Of(NPVariantType_Void);
            ASSERT_TRUE(NPN_Invoke(instance.npp(), object, Id("__flash__request"), c.args.data(),
                                   static_cast<uint32_t>(c.args.size()), &result));
            EXPECT_EQ(Describe(result), "string:" + c.text);
        }
    }
}

TEST_F(ScriptObjectsTest, StringArgumentsAreTakenByLength) {
    // The length is 4 of the 7 bytes, so the request name must be "name" and not the text up to
    // the terminator.
    const char bytes[] = "nameXYZ";
    NPVariant name{};
    name.type = NPVariantType_String;
    name.value.stringValue = {bytes, 4};
    NPVariant result = Of(NPVariantType_Void);
    ASSERT_TRUE(NPN_Invoke(instance.npp(), Host(ZR_HostObject::Window), Id("__flash__request"),
                           &name, 1, &result));
    EXPECT_EQ(Describe(result), R"(string:<invoke name="name" returntype="javascript"></invoke>)");
}

TEST_F(ScriptObjectsTest, InvokeTable) {
    // The backslashes of this path come back as forward slashes from WindowLocation.toString.
    instance.record->sourcePath = "C:\\movies\\a.swf";
    NPObject* window = Host(ZR_HostObject::Window);
    NPObject* top = Host(ZR_HostObject::Top);
    NPObject* windowLocation = Host(ZR_HostObject::WindowLocation);
    NPObject* topLocation = Host(ZR_HostObject::TopLocation);
    // A number used where a request expects its name to be a string.
    const NPVariant number = Int(1);
    // Location objects answer methods they do not recognize with true and void, Window refuses
    // them, and Window's __flash__request fails without a string name while WindowLocation's
    // succeeds with void.
    const struct {
        NPObject* object;
        const char* method;
        std::vector<NPVariant> args;
        bool ok;
        std::string value;
    } cases[] = {
        {window, "__flash_getWindowLocation", {}, true, "object"},
        {top, "__flash_getTopLocation", {}, true, "object"},
        {windowLocation, "toString", {}, true, "string:C:/movies/a.swf"},
        {topLocation, "toString", {}, true, "string:chrome://global/content/console.xul"},
        {windowLocation, "valueOf", {}, true, "void"},
        {topLocation, "__flash_getWindowLocation", {}, true, "void"},
        {window, "toString", {}, false, ""},
        {window, "_DoFSCommand", {Str("quit"), Str("")}, false, ""},
        // A request whose first argument is no string is no request.
        {window, "__flash__request", {number}, false, ""},
        {window, "__flash__request", {}, false, ""},
        {windowLocation, "__flash__request", {}, true, "void"},
    };
    for (const auto& c : cases) {
        NPVariant result = Of(NPVariantType_Void);
        EXPECT_EQ(NPN_Invoke(instance.npp(), c.object, Id(c.method), c.args.data(),
                             static_cast<uint32_t>(c.args.size()), &result),
                  c.ok)
            << c.method;
        if (c.ok) {
            EXPECT_EQ(Describe(result), c.value) << c.method;
        }
    }
}

// Getting the location object adds a reference; toString on it gives "empty" while no source path
// is set.
TEST_F(ScriptObjectsTest, LocationObjectsAreCountedAndNamedByInstance) {
    NPVariant location = Of(NPVariantType_Void);
    const uint32_t count = Host(ZR_HostObject::WindowLocation)->referenceCount;
    ASSERT_TRUE(NPN_Invoke(instance.npp(), Host(ZR_HostObject::Window),
                           Id("__flash_getWindowLocation"), nullptr, 0, &location));
    EXPECT_EQ(location.value.objectValue, Host(ZR_HostObject::WindowLocation));
    EXPECT_EQ(Host(ZR_HostObject::WindowLocation)->referenceCount, count + 1);
    NPN_ReleaseVariantValue(&location);

    // Without a movie the path is "empty"; an NPP the host does not know gives the same.
    NPVariant path = Of(NPVariantType_Void);
    ASSERT_TRUE(NPN_Invoke(instance.npp(), Host(ZR_HostObject::WindowLocation), Id("toString"),
                           nullptr, 0, &path));
    EXPECT_EQ(Describe(path), "string:empty");
    // A zeroed NPP_t that never came from ZR_InstanceCreate, so the host does not know it.
    NPP_t stranger{};
    ASSERT_TRUE(NPN_Invoke(&stranger, Host(ZR_HostObject::WindowLocation), Id("toString"), nullptr,
                           0, &path));
    EXPECT_EQ(Describe(path), "string:empty");
}

// Objects of a class of the plug-in's, counting how they end.
struct Counted {
    static inline int deallocated = 0;
    static inline int invalidated = 0;
    static inline int allocated = 0;
    static NPObject* Allocate(NPP, NPClass*) {
        ++allocated;
        return static_cast<NPObject*>(std::malloc(sizeof(NPObject)));
    }
    static void Deallocate(NPObject* object) {
        ++deallocated;
        std::free(object);
    }
    static void Invalidate(NPObject*) { ++invalidated; }
};

TEST_F(ScriptObjectsTest, ObjectLifetimes) {
    NPClass full = PluginClass();
    full.allocate = Counted::Allocate;
    full.deallocate = Counted::Deallocate;
    NPClass bare = PluginClass();
    bare.invalidate = Counted::Invalidate;
    // The counters persist across tests, so they start from zero here.
    Counted::deallocated = Counted::invalidated = Counted::allocated = 0;

    NPObject* a = NPN_CreateObject(instance.npp(), &full);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Counted::allocated, 1);
    EXPECT_EQ(a->_class, &full);
    EXPECT_EQ(a->referenceCount, 1u);
    // Tells whether the host still tracks this pointer as a live object.
    EXPECT_TRUE(ZR_IsLiveObject(a));
    EXPECT_EQ(NPN_RetainObject(a), a);
    EXPECT_EQ(a->referenceCount, 2u);
    NPN_ReleaseObject(a);
    EXPECT_EQ(Counted::deallocated, 0);
    // The second release takes the count from 1 to 0, which calls deallocate exactly once.
    NPN_ReleaseObject(a);
    EXPECT_EQ(Counted::deallocated, 1);
    EXPECT_FALSE(ZR_IsLiveObject(a));
    // The pointer is dead now: the host refuses it instead of touching freed memory.
    EXPECT_EQ(NPN_RetainObject(a), nullptr);
    // Releasing a dead pointer is ignored, so deallocate stays at one call.
    NPN_ReleaseObject(a);
    EXPECT_EQ(Counted::deallocated, 1);

    // A class without allocate still gets an object, with a null NPP, and its last release calls
    // invalidate.
    NPObject* b = NPN_CreateObject(nullptr, &bare);
    ASSERT_NE(b, nullptr);
    NPN_ReleaseObject(b);
    EXPECT_EQ(Counted::invalidated, 1);
    // Without a class no object is made.
    EXPECT_EQ(NPN_CreateObject(instance.npp(), nullptr), nullptr);
}

TEST_F(ScriptObjectsTest, UnknownObjectsAnswerFailure) {
    NPClass bare = PluginClass();
    // This object sits on the stack with a count of 5 and was never created by the host, so
    // retain, release, invoke, property reads and variant release all leave it alone.
    NPObject stranger{&bare, 5};
    NPVariant result = Of(NPVariantType_Void);
    EXPECT_EQ(NPN_RetainObject(&stranger), nullptr);
    NPN_ReleaseObject(&stranger);
    EXPECT_EQ(stranger.referenceCount, 5u);
    EXPECT_FALSE(NPN_Invoke(instance.npp(), &stranger, Id("__flash_getWindowLocation"), nullptr, 0,
                            &result));
    EXPECT_FALSE(NPN_GetProperty(instance.npp(), &stranger, Id("location"), &result));
    EXPECT_FALSE(NPN_Invoke(instance.npp(), nullptr, Id("toString"), nullptr, 0, &result));
    EXPECT_EQ(NPN_RetainObject(nullptr), nullptr);
    NPN_ReleaseObject(nullptr);
    NPVariant object = Of(NPVariantType_Object);
    object.value.objectValue = &stranger;
    NPN_ReleaseVariantValue(&object);
    EXPECT_EQ(stranger.referenceCount, 5u);
    // Failed calls leave the result slot untouched as Void.
    EXPECT_EQ(result.type, NPVariantType_Void);
}

TEST_F(ScriptObjectsTest, HostObjectsAreNeverFreed) {
    NPObject* top = Host(ZR_HostObject::TopLocation);
    const uint32_t start = top->referenceCount;
    // Releasing three times more than the count stops at 0 instead of wrapping round, and the
    // object stays live; retaining start times then restores the count.
    for (uint32_t i = 0; i < start + 3; ++i) {
        NPN_ReleaseObject(top);
    }
    EXPECT_EQ(top->referenceCount, 0u);
    EXPECT_TRUE(ZR_IsLiveObject(top));
    for (uint32_t i = 0; i < start; ++i) {
        NPN_RetainObject(top);
    }
    EXPECT_EQ(top->referenceCount, start);
}

// Strings and objects become Void on release, and an object whose only reference is released is
// freed. Int, Bool, Double and Null keep their type, and a null pointer is ignored.
TEST_F(ScriptObjectsTest, ReleaseVariantValue) {
    NPVariant text{};
    ASSERT_TRUE(ZR_SetStringVariant(text, "abc"));
    NPN_ReleaseVariantValue(&text);
    EXPECT_EQ(text.type, NPVariantType_Void);

    NPClass bare = PluginClass();
    NPVariant object = Of(NPVariantType_Object);
    object.value.objectValue = NPN_CreateObject(nullptr, &bare);
    NPObject* pointer = object.value.objectValue;
    NPN_ReleaseVariantValue(&object);
    EXPECT_EQ(object.type, NPVariantType_Void);
    EXPECT_FALSE(ZR_IsLiveObject(pointer));

    for (NPVariant v : {Int(4), Bool(true), Dbl(1.5), Of(NPVariantType_Null)}) {
        const NPVariant before = v;
        NPN_ReleaseVariantValue(&v);
        EXPECT_EQ(v.type, before.type);
    }
    NPN_ReleaseVariantValue(nullptr);
}

TEST_F(ScriptObjectsTest, EvaluateDispatchesRequests) {
    // Every request gets a fresh strdup copy except Api.none, which gets null, meaning no answer.
    Dispatcher::answer = [](ZR_PLUGININSTANCE*, const char* name) {
        return std::strcmp(name, "Api.none") == 0 ? nullptr
                                                  : strdup("ab\xc3\xa9"
                                                           "cd");
    };
    // The script forms shown are a request wrapped as try { __flash__toXML(name(args)) ; } with or
    // without a catch, a name starting with ":", and __flash_temp assignments whose \t escape
    // becomes a tab while \q fails. window.close() and an empty script give void; a cut-off
    // request fails and records nothing.
    const struct {
        std::string script;
        bool ok;
        std::string value;
        std::string request;
    } cases[] = {
        {R"(try { __flash__toXML(Api.onInit("a","b")) ; } catch (e) { "<undefined/>"; })", true,
         "string:ab\xc3\xa9"
         "cd",
         "Api.onInit(a,b)"},
        {R"(try { __flash__toXML(:getURL("data/x.txt")) ; })", true,
         "string:ab\xc3\xa9"
         "cd",
         ":getURL(data/x.txt)"},
        // No answer: the movie's call gets an undefined result.
        {R"(try { __flash__toXML(Api.none()) ; })", false, "", "Api.none()"},
        {"try { __flash__toXML(Api.onInit", false, "", ""},
        {"var __flash_temp = \"x\\ty\";", true, "string:x\ty", ""},
        {"var __flash_temp = \"x\\qy\";", false, "", ""},
        {"window.close()", true, "void", ""},
        {"", true, "void", ""},
    };
    for (const auto& c : cases) {
        Dispatcher::requests.clear();
        NPVariant result = Of(NPVariantType_Void);
        EXPECT_EQ(Evaluate(c.script, result), c.ok) << c.script;
        if (c.ok) {
            EXPECT_EQ(Describe(result), c.value) << c.script;
        }
        // Each script yields at most one request, compared whole, arguments included.
        EXPECT_EQ(Dispatcher::requests, c.request.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.request})
            << c.script;
    }
}

TEST_F(ScriptObjectsTest, EvaluateResultLengthCountsBytes) {
    // The answer is six bytes long.
    Dispatcher::answer = [](ZR_PLUGININSTANCE*, const char*) {
        return strdup("ab\xc3\xa9"
                      "cd");
    };
    NPVariant result = Of(NPVariantType_Void);
    ASSERT_TRUE(Evaluate(R"(try { __flash__toXML(Api.x()) ; })", result));
    // The length counts the answer's six bytes, and a terminator follows right after them at index
    // 6.
    EXPECT_EQ(result.value.stringValue.UTF8Length, 6u);
    EXPECT_EQ(result.value.stringValue.UTF8Characters[6], '\0');
    NPN_ReleaseVariantValue(&result);
}

// Evaluation fails for an unknown or null NPP, a null script, a null result, a script with null
// data but a length of 5, and a request while the record has no handler.
TEST_F(ScriptObjectsTest, EvaluateRefusesUnknownInstancesAndBadScripts) {
    NPP_t stranger{};
    const std::string script = "window.close()";
    NPString text{script.data(), static_cast<uint32_t>(script.size())};
    NPVariant result = Of(NPVariantType_Void);
    EXPECT_FALSE(NPN_Evaluate(&stranger, nullptr, &text, &result));
    EXPECT_FALSE(NPN_Evaluate(nullptr, nullptr, &text, &result));
    EXPECT_FALSE(NPN_Evaluate(instance.npp(), nullptr, nullptr, &result));
    EXPECT_FALSE(NPN_Evaluate(instance.npp(), nullptr, &text, nullptr));
    NPString broken{nullptr, 5};
    EXPECT_FALSE(NPN_Evaluate(instance.npp(), nullptr, &broken, &result));
    // With the handler removed a request cannot be answered; SetUp installs it again for the next
    // test.
    instance.record->requestHandler = nullptr;
    const std::string request = R"(try { __flash__toXML(Api.onInit()) ; })";
    NPString requestText{request.data(), static_cast<uint32_t>(request.size())};
    EXPECT_FALSE(NPN_Evaluate(instance.npp(), nullptr, &requestText, &result));
}

} // namespace
