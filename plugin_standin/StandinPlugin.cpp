// The stand-in player plug-in: entry points, instance functions, its scriptable object and the
// script runner. Variants are chosen at compile time (see CMakeLists.txt).

#include "plugin_standin/StandinLog.h"
#include "plugin_standin/StandinPaint.h"
#include "plugin_standin/StandinScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <strings.h>

// Entry points get C linkage and default visibility, so the host can look them up by name even
// when the build hides other symbols.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace standin {
namespace {

// This limits how deeply RunBlock can nest, for example a block whose action makes the host call
// back into a scripted method. Deeper triggers are logged as "skipped".
constexpr int kMaxDepth = 8;
// Both a movie read from a file and the bytes gathered from a stream are cut off at 64 MiB.
constexpr size_t kMaxMovieBytes = 64u << 20;
// Only a stream announced with exactly this MIME type is taken as the movie.
constexpr const char* kMovieType = "application/x-shockwave-flash";

// NP_Initialize sets this table and NP_Shutdown clears it. NewInstance refuses to create instances
// while it is null, and other calls through it rely on that.
NPNetscapeFuncs* g_browser = nullptr;

struct Instance;

// The plug-in's scriptable object.
struct StandinObject {
    // The base object comes first, so an NPObject pointer from the host can be cast back to
    // StandinObject. ObjectAllocate uses calloc, so instance starts null.
    NPObject base;
    // GetValue sets this back-pointer and DestroyInstance clears it, so ObjectInvoke fails once
    // the instance is gone.
    Instance* instance;
};

// Per-instance state. NewInstance stores it in npp->pdata and Finish frees it.
struct Instance {
    NPP npp = nullptr;
    Script script;
    // This holds the base name of the src parameter and is shown in the caption. It stays "empty"
    // when no src is given.
    std::string name = "empty";
    MovieInfo movie;
    // Set once movie holds data from a file or a finished stream; after that NewStream takes no
    // further movie stream.
    bool movieRead = false;
    // Write collects the movie stream's bytes here. DestroyStream parses them unless StreamAsFile
    // has already read the file.
    std::string streamBytes;
    NPStream* movieStream = nullptr;
    NPWindow window{};
    bool hasWindow = false;
    StandinObject* self = nullptr;
    // Each non-null value in these two fields is a reference the instance owns. It is released
    // when the field is replaced and again in Finish.
    NPObject* windowObject = nullptr;
    NPObject* last = nullptr;
    // Counts null events; the Nth one runs the block keyed "null N".
    int nulls = 0;
    int depth = 0;
    // The notify data for the next URL request. It starts at 1 and grows by one per notifying
    // request.
    uintptr_t nextNotify = 1;
    // The paint action sets this mode; "movie" draws the caption, and an unknown mode draws
    // nothing.
    std::string paint = "movie";
    uint32_t solid = 0;
    // The variant a "return" action writes into. It is non-null only while a scripted-method
    // block, or a block nested in one, is running.
    NPVariant* returnSlot = nullptr;
    // Set when NPP_Destroy came while a block ran; the block's end frees the instance.
    bool destroyed = false;
};

// Returns null for a null npp, and also after DestroyInstance has cleared pdata.
Instance* Get(NPP npp) {
    return npp ? static_cast<Instance*>(npp->pdata) : nullptr;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char buffer[65536];
    // The file is read in 64 KiB chunks until end of file, an error or the cap. The last chunk can
    // overshoot the cap, which the substr trims. A missing file yields an empty string.
    while (in && bytes.size() < kMaxMovieBytes) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, size_t(in.gcount()));
    }
    return bytes.substr(0, kMaxMovieBytes);
}

std::string BaseName(const std::string& path) {
    // Only '/' counts as a separator; a path without one is returned whole.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Hex(uint32_t rgb) {
    char text[8];
    // The top byte is dropped, so 0xFF336699 prints as "#336699".
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFF);
    return text;
}

// ---- Values of the script ----

NPObject** ObjectSlot(Instance& inst, const std::string& name) {
    // Only "window" and "last" are writable slots. "self" has none, so the release action cannot
    // clear it.
    if (name == "window")
        return &inst.windowObject;
    if (name == "last")
        return &inst.last;
    return nullptr;
}

void GetValue(Instance& inst, const std::string& word);

NPObject* ObjectNamed(Instance& inst, const std::string& name) {
    // The page's window object is asked for on first use, as a player does.
    if (name == "window" && !inst.windowObject)
        GetValue(inst, std::to_string(NPNVWindowNPObject));
    if (name == "self")
        return inst.self ? &inst.self->base : nullptr;
    NPObject** slot = ObjectSlot(inst, name);
    return slot ? *slot : nullptr;
}

// A value of the script; strings point into `word`, which must outlive the variant.
NPVariant ParseValue(Instance& inst, const std::string& word) {
    // Each form is a prefix followed by text. "i:0x10" gives Int32 16, because base 0 also accepts
    // hex and octal. "s:abc" gives a three-byte string. Any unrecognised word gives Void.
    NPVariant v{};
    v.type = NPVariantType_Void;
    if (word == "null") {
        v.type = NPVariantType_Null;
    } else if (word == "true" || word == "false") {
        v.type = NPVariantType_Bool;
        v.value.boolValue = word == "true";
    } else if (word.rfind("i:", 0) == 0) {
        v.type = NPVariantType_Int32;
        v.value.intValue = int32_t(std::strtol(word.c_str() + 2, nullptr, 0));
    } else if (word.rfind("d:", 0) == 0) {
        v.type = NPVariantType_Double;
        v.value.doubleValue = std::strtod(word.c_str() + 2, nullptr);
    } else if (word.rfind("s:", 0) == 0) {
        v.type = NPVariantType_String;
        v.value.stringValue = {word.c_str() + 2, uint32_t(word.size() - 2)};
    } else if (word.rfind("o:", 0) == 0) {
        v.type = NPVariantType_Object;
        // An object named by "o:" is borrowed, not retained. An unknown or not-yet-available name
        // turns the value into Null.
        v.value.objectValue = ObjectNamed(inst, word.substr(2));
        if (!v.value.objectValue)
            v.type = NPVariantType_Null;
    }
    return v;
}

NPIdentifier NumberIdentifier(const std::string& word) {
    // The number is parsed with base 0 and used as the identifier, so numbers logged by
    // IdentifierNumber can be fed back in.
    return reinterpret_cast<NPIdentifier>(uintptr_t(std::strtoull(word.c_str(), nullptr, 0)));
}

int64_t IdentifierNumber(NPIdentifier id) {
    return int64_t(reinterpret_cast<uintptr_t>(id));
}

// Logs a variant the host answered and takes it over: an object becomes `last`, anything
// else is released.
void TakeResult(Instance& inst, LogLine& line, bool ok, NPVariant& result) {
    // The value is logged before ownership changes hands, while it is still valid.
    line.flag("result", ok).json("value", JsonVariant(result));
    line.write();
    if (!ok)
        return;
    if (result.type == NPVariantType_Object && result.value.objectValue) {
        // The host's reference to the new object is kept as it is. Only the object it displaces
        // from last is released.
        if (inst.last)
            g_browser->releaseobject(inst.last);
        inst.last = result.value.objectValue;
        return;
    }
    // Any other successful result, strings included, is freed through the host. A failed call
    // leaves result untouched and frees nothing.
    g_browser->releasevariantvalue(&result);
}

NPVariant VoidVariant() {
    NPVariant v{};
    v.type = NPVariantType_Void;
    return v;
}

// ---- Actions ----

void RunBlock(Instance& inst, const std::string& key, NPVariant* returnSlot = nullptr);

void Evaluate(Instance& inst, const std::string& script) {
    // The NPString points into script, which outlives the evaluate call.
    NPString text{script.c_str(), uint32_t(script.size())};
    NPVariant result = VoidVariant();
    // This may first log an NPN_GetValue for the window object if none is held yet.
    NPObject* window = ObjectNamed(inst, "window");
    bool ok = g_browser->evaluate(inst.npp, window, &text, &result);
    LogLine line("NPN_Evaluate");
    line.text("script", script);
    TakeResult(inst, line, ok, result);
}

// Builds a script that calls the function named by the first word with each later word as a string
// argument. Words starting with "b64:" are Base64Encoded first, and every word goes between double
// quotes as it is. For {"f", "x"} the result is: try { __flash__toXML(f("x")) ; } catch (e) {
// "<undefined/>"; }
std::string RequestScript(const Action& a) {
    std::string args;
    for (size_t i = 1; i < a.args.size(); ++i) {
        const std::string& word = a.args[i];
        std::string value = word.rfind("b64:", 0) == 0 ? Base64Encode(word.substr(4)) : word;
        args += (i > 1 ? ",\"" : "\"") + value + "\"";
    }
    return "try { __flash__toXML(" + a.args[0] + "(" + args +
           ")) ; } catch (e) { \"<undefined/>\"; }";
}

void Invoke(Instance& inst, const Action& a) {
    // An unknown object name gives null, which is handed to the host unchecked.
    NPObject* object = ObjectNamed(inst, a.args[0]);
    NPIdentifier id = g_browser->getstringidentifier(a.args[1].c_str());
    // String variants point into the action's words, which stay alive through the invoke call.
    std::vector<NPVariant> args;
    std::string argsJson = "[";
    for (size_t i = 2; i < a.args.size(); ++i) {
        args.push_back(ParseValue(inst, a.args[i]));
        argsJson += (i > 2 ? "," : "") + JsonVariant(args.back());
    }
    NPVariant result = VoidVariant();
    bool ok = g_browser->invoke(inst.npp, object, id, args.data(), uint32_t(args.size()), &result);
    LogLine line("NPN_Invoke");
    line.text("object", a.args[0]).text("name", a.args[1]).json("args", argsJson + "]");
    TakeResult(inst, line, ok, result);
}

void GetProperty(Instance& inst, const Action& a) {
    NPObject* object = ObjectNamed(inst, a.args[0]);
    NPIdentifier id = g_browser->getstringidentifier(a.args[1].c_str());
    NPVariant result = VoidVariant();
    bool ok = g_browser->getproperty(inst.npp, object, id, &result);
    LogLine line("NPN_GetProperty");
    line.text("object", a.args[0]).text("name", a.args[1]);
    TakeResult(inst, line, ok, result);
}

void GetValue(Instance& inst, const std::string& word) {
    int variable = int(std::strtol(word.c_str(), nullptr, 0));
    // A marker value for the out-parameter. If it is still there after the call, the host wrote
    // nothing, which is logged as written=false.
    void* const untouched = reinterpret_cast<void*>(uintptr_t(0x5A5A5A5A));
    void* value = untouched;
    NPError rc = g_browser->getvalue(inst.npp, NPNVariable(variable), &value);
    bool written = value != untouched;
    LogLine("NPN_GetValue")
        .num("variable", variable)
        .num("result", rc)
        .flag("written", written)
        .write();
    // Only a successful, non-null window-object answer is kept, and it replaces and releases any
    // earlier one.
    if (variable == NPNVWindowNPObject && rc == NPERR_NO_ERROR && written && value) {
        if (inst.windowObject)
            g_browser->releaseobject(inst.windowObject);
        inst.windowObject = static_cast<NPObject*>(value);
    }
}

void Return(Instance& inst, const std::string& word) {
    // Outside a scripted-method block there is nowhere to answer, so the action does nothing.
    if (!inst.returnSlot)
        return;
    NPVariant v = ParseValue(inst, word);
    // ParseValue's string points into the action's word. It is copied into host-allocated,
    // NUL-terminated memory so the host can release it with the result. If allocation fails, the
    // slot keeps its old value.
    if (v.type == NPVariantType_String) {
        uint32_t length = v.value.stringValue.UTF8Length;
        char* copy = static_cast<char*>(g_browser->memalloc(length + 1));
        if (!copy)
            return;
        std::memcpy(copy, v.value.stringValue.UTF8Characters, length);
        copy[length] = 0;
        v.value.stringValue.UTF8Characters = copy;
    } else if (v.type == NPVariantType_Object) {
        // The result gets its own reference, while the slot the object came from keeps the one it
        // already holds.
        g_browser->retainobject(v.value.objectValue);
    }
    // The slot's previous value is released first, so a later return in the same block replaces an
    // earlier one. ObjectInvoke primes the slot with Void.
    g_browser->releasevariantvalue(inst.returnSlot);
    *inst.returnSlot = v;
}

void UrlCalls(Instance& inst, const Action& a) {
    // ArgumentsNeeded guarantees at least one word for all three URL verbs, so args[0] always
    // exists here.
    const char* url = a.args[0].c_str();
    if (a.verb == "geturl") {
        const char* target = a.args.size() > 1 ? a.args[1].c_str() : nullptr;
        NPError rc = g_browser->geturl(inst.npp, url, target);
        LogLine("NPN_GetURL").text("url", url).text("target", target).num("result", rc).write();
        return;
    }
    // Plain geturl returns above, so only notifying requests use up a notify number.
    uintptr_t notify = inst.nextNotify++;
    if (a.verb == "geturlnotify") {
        const char* target = a.args.size() > 1 ? a.args[1].c_str() : nullptr;
        NPError rc =
            g_browser->geturlnotify(inst.npp, url, target, reinterpret_cast<void*>(notify));
        LogLine("NPN_GetURLNotify")
            .text("url", url)
            .text("target", target)
            .num("notify", int64_t(notify))
            .num("result", rc)
            .write();
        return;
    }
    // For posturlnotify, the body is the required second word and the target an optional third.
    // The final false tells the host the buffer holds data, not a file name.
    const std::string body = a.args.size() > 1 ? a.args[1] : std::string();
    const char* target = a.args.size() > 2 ? a.args[2].c_str() : nullptr;
    NPError rc = g_browser->posturlnotify(inst.npp, url, target, uint32_t(body.size()), body.data(),
                                          false, reinterpret_cast<void*>(notify));
    LogLine("NPN_PostURLNotify")
        .text("url", url)
        .text("target", target)
        .text("body", body)
        .num("notify", int64_t(notify))
        .num("result", rc)
        .write();
}

// "ident" logs the identifier as a number, which "utf8" and "isstring" accept back as their word.
void IdentifierCalls(Instance& /*inst*/, const Action& a) {
    const std::string& word = a.args[0];
    if (a.verb == "ident") {
        NPIdentifier id = g_browser->getstringidentifier(word.c_str());
        LogLine("NPN_GetStringIdentifier")
            .text("name", word)
            .num("result", IdentifierNumber(id))
            .write();
    } else if (a.verb == "utf8") {
        NPUTF8* name = g_browser->utf8fromidentifier(NumberIdentifier(word));
        LogLine("NPN_UTF8FromIdentifier")
            .num("id", IdentifierNumber(NumberIdentifier(word)))
            .text("result", name)
            .write();
        // The host allocates the returned name, so it is freed here after logging.
        if (name)
            g_browser->memfree(name);
    } else {
        bool is = g_browser->identifierisstring(NumberIdentifier(word));
        LogLine("NPN_IdentifierIsString")
            .num("id", IdentifierNumber(NumberIdentifier(word)))
            .flag("result", is)
            .write();
    }
}

// The number of words each action needs after its verb.
size_t ArgumentsNeeded(const std::string& verb) {
    // These are minimum word counts. Extra words are allowed and used for optional parts: a URL
    // target, more invoke arguments, or a paint colour.
    static const std::pair<const char*, size_t> table[] = {
        {"request", 1},      {"quit", 0},          {"eval", 1},    {"geturl", 1},
        {"geturlnotify", 1}, {"posturlnotify", 2}, {"invoke", 2},  {"getprop", 2},
        {"getvalue", 1},     {"ident", 1},         {"utf8", 1},    {"isstring", 1},
        {"useragent", 0},    {"invalidate", 4},    {"release", 1}, {"paint", 1},
        {"return", 1},
    };
    for (const auto& [name, count] : table)
        if (verb == name)
            return count;
    // SIZE_MAX marks an unknown verb, which RunAction rejects.
    return SIZE_MAX;
}

void RunAction(Instance& inst, const Action& a) {
    size_t needed = ArgumentsNeeded(a.verb);
    // Rejected actions are logged with their word count and skipped, which keeps every index below
    // in range.
    if (needed == SIZE_MAX || a.args.size() < needed) {
        LogLine("bad-action").text("verb", a.verb).num("words", int64_t(a.args.size())).write();
        return;
    }
    if (a.verb == "request")
        Evaluate(inst, RequestScript(a));
    else if (a.verb == "quit")
        Evaluate(inst, RequestScript({"request", {"Application.quit"}}));
    else if (a.verb == "eval")
        Evaluate(inst, a.args[0]);
    else if (a.verb == "geturl" || a.verb == "geturlnotify" || a.verb == "posturlnotify")
        UrlCalls(inst, a);
    else if (a.verb == "invoke")
        Invoke(inst, a);
    else if (a.verb == "getprop")
        GetProperty(inst, a);
    else if (a.verb == "getvalue")
        GetValue(inst, a.args[0]);
    else if (a.verb == "ident" || a.verb == "utf8" || a.verb == "isstring")
        IdentifierCalls(inst, a);
    else if (a.verb == "useragent")
        LogLine("NPN_UserAgent").text("result", g_browser->uagent(inst.npp)).write();
    else if (a.verb == "invalidate") {
        // The four words are top, left, bottom and right, in NPRect field order. Each is parsed by
        // atoi and truncated to 16 bits, so "70000" becomes 4464.
        NPRect r{uint16_t(std::atoi(a.args[0].c_str())), uint16_t(std::atoi(a.args[1].c_str())),
                 uint16_t(std::atoi(a.args[2].c_str())), uint16_t(std::atoi(a.args[3].c_str()))};
        g_browser->invalidaterect(inst.npp, &r);
        LogLine("NPN_InvalidateRect")
            .num("top", r.top)
            .num("left", r.left)
            .num("bottom", r.bottom)
            .num("right", r.right)
            .write();
    } else if (a.verb == "release") {
        NPObject* object = ObjectNamed(inst, a.args[0]);
        // Releases whatever the name resolves to, fetching the window object first if needed.
        // Clearing the slot keeps Finish from releasing the same reference again.
        g_browser->releaseobject(object);
        LogLine("NPN_ReleaseObject").text("object", a.args[0]).write();
        if (NPObject** slot = ObjectSlot(inst, a.args[0]))
            *slot = nullptr;
    } else if (a.verb == "paint") {
        inst.paint = a.args[0];
        // The optional colour is read as hex ARGB, for example "ff00ff00". Without it the solid
        // colour is 0.
        inst.solid = a.args.size() > 1 ? uint32_t(std::strtoul(a.args[1].c_str(), nullptr, 16)) : 0;
    } else if (a.verb == "return")
        Return(inst, a.args[0]);
}

// Releases what the instance holds and frees it.
void Finish(Instance* inst) {
    // Drops the three references the instance may hold; self's is the one createobject gave in
    // GetValue.
    if (inst->last)
        g_browser->releaseobject(inst->last);
    if (inst->windowObject)
        g_browser->releaseobject(inst->windowObject);
    if (inst->self)
        g_browser->releaseobject(&inst->self->base);
    delete inst;
}

// Runs the block of a trigger; a callback's block answers into `returnSlot`. The host may
// destroy the instance from inside an action: the block then stops, and the outermost block
// frees the instance, so nothing here touches it afterwards.
void RunBlock(Instance& inst, const std::string& key, NPVariant* returnSlot) {
    // A trigger with no block in the script does nothing.
    auto found = inst.script.blocks.find(key);
    if (found == inst.script.blocks.end())
        return;
    if (inst.depth >= kMaxDepth) {
        LogLine("skipped").text("trigger", key).write();
        return;
    }
    ++inst.depth;
    // The enclosing slot is saved and restored. A nested block without its own slot keeps
    // answering into the enclosing callback's slot.
    NPVariant* outer = inst.returnSlot;
    if (returnSlot)
        inst.returnSlot = returnSlot;
    for (const Action& a : found->second) {
        // Checked before each action, because any host call made by the previous action may have
        // led to NPP_Destroy.
        if (inst.destroyed)
            break;
        RunAction(inst, a);
    }
    inst.returnSlot = outer;
    // Only the outermost block frees the instance. After this line inst may be dangling, so
    // nothing may follow that uses it.
    if (--inst.depth == 0 && inst.destroyed)
        Finish(&inst);
}

// ---- The scriptable object ----

NPObject* ObjectAllocate(NPP, NPClass*) {
    // The memory is zero-filled, so instance stays null until GetValue links the object to its
    // instance.
    auto* object = static_cast<StandinObject*>(std::calloc(1, sizeof(StandinObject)));
    return object ? &object->base : nullptr;
}

void ObjectDeallocate(NPObject* object) {
    LogLine("object.deallocate").write();
    std::free(object);
}

bool ObjectHasMethod(NPObject*, NPIdentifier id) {
    // Every method name is reported as present, so each call the page makes reaches ObjectInvoke.
    LogLine("object.hasMethod").num("id", IdentifierNumber(id)).flag("result", true).write();
    return true;
}

bool ObjectInvoke(NPObject* npobj, NPIdentifier id, const NPVariant* args, uint32_t count,
                  NPVariant* result) {
    auto* object = reinterpret_cast<StandinObject*>(npobj);
    // The host allocates the name; it is freed on both the failing and the succeeding path.
    NPUTF8* name = g_browser->utf8fromidentifier(id);
    std::string argsJson = "[";
    // A null args pointer is tolerated and logged as an empty list, even with a nonzero count.
    for (uint32_t i = 0; args && i < count; ++i)
        argsJson += (i ? "," : "") + JsonVariant(args[i]);
    LogLine line("object.invoke");
    line.num("id", IdentifierNumber(id)).text("name", name).json("args", argsJson + "]");
    Instance* inst = object ? object->instance : nullptr;
    // The instance is null once DestroyInstance has run, so late calls from the page fail here.
    if (!inst || !name || !result) {
        line.flag("result", false).write();
        if (name)
            g_browser->memfree(name);
        return false;
    }
    // The method name picks the block: calling "play" runs the block keyed "call play". With no
    // such block the call still succeeds and returns Void.
    std::string key = std::string("call ") + name;
    g_browser->memfree(name);
    line.flag("result", true).write();
    *result = VoidVariant();
    RunBlock(*inst, key, result);
    return true;
}

bool ObjectFalse(NPObject*, NPIdentifier) {
    return false;
}
bool ObjectInvokeDefault(NPObject*, const NPVariant*, uint32_t, NPVariant*) {
    return false;
}
bool ObjectGetProperty(NPObject*, NPIdentifier, NPVariant*) {
    return false;
}
bool ObjectSetProperty(NPObject*, NPIdentifier, const NPVariant*) {
    return false;
}

// The slots in order are version, allocate, deallocate, invalidate, hasMethod, invoke,
// invokeDefault, hasProperty, getProperty, setProperty and removeProperty. ObjectFalse serves both
// hasProperty and removeProperty, and any later members are left null.
NPClass g_objectClass = {
    NP_CLASS_STRUCT_VERSION, ObjectAllocate,    ObjectDeallocate,    nullptr,
    ObjectHasMethod,         ObjectInvoke,      ObjectInvokeDefault, ObjectFalse,
    ObjectGetProperty,       ObjectSetProperty, ObjectFalse};

// ---- Instance functions ----

void LoadScript(Instance& inst, const char* src) {
    // Without src the instance keeps the name "empty" and an empty script.
    if (!src)
        return;
    inst.name = BaseName(src);
    // The script comes from the movie's metadata and replaces the current one only when IsScript
    // accepts it. With several src parameters each is loaded in turn, and the last one sets the
    // name.
    MovieInfo info = ReadMovie(ReadFile(src));
    if (IsScript(info.metadata))
        inst.script = ParseScript(info.metadata);
}

// Null entries become JSON null, and a null array is logged as [].
std::string TextArray(int16_t argc, char* values[]) {
    std::string json = "[";
    for (int i = 0; values && i < argc; ++i)
        json += (i ? "," : "") + (values[i] ? JsonString(values[i]) : std::string("null"));
    return json + "]";
}

NPError NewInstance(NPMIMEType type, NPP npp, uint16_t mode, int16_t argc, char* argn[],
                    char* argv[], NPSavedData*) {
    LogLine line("NPP_New");
    line.text("type", type)
        .num("mode", mode)
        .json("argn", TextArray(argc, argn))
        .json("argv", TextArray(argc, argv));
    // The arrays are needed only when argc is positive. The record is logged before any instance
    // exists.
    if (!g_browser || !npp || argc < 0 || (argc > 0 && (!argn || !argv))) {
        line.num("result", NPERR_INVALID_PARAM).write();
        return NPERR_INVALID_PARAM;
    }
    // unique_ptr frees the instance on the refusal path; ownership passes to pdata only on
    // success.
    auto inst = std::make_unique<Instance>();
    inst->npp = npp;
    for (int i = 0; i < argc; ++i)
        if (argn[i] && argv[i] && strcasecmp(argn[i], "src") == 0)
            LoadScript(*inst, argv[i]);
    if (inst->script.refuseNew) {
        line.num("result", NPERR_GENERIC_ERROR).write();
        return NPERR_GENERIC_ERROR;
    }
    npp->pdata = inst.release();
    line.num("result", NPERR_NO_ERROR).write();
    return NPERR_NO_ERROR;
}

NPError DestroyInstance(NPP npp, NPSavedData**) {
    Instance* inst = Get(npp);
    LogLine("NPP_Destroy")
        .num("result", inst ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR)
        .write();
    if (!inst)
        return NPERR_INVALID_INSTANCE_ERROR;
    // pdata and the object's back-pointer are cut before the destroy block runs, so host calls
    // during or after it find no instance.
    npp->pdata = nullptr;
    if (inst->self)
        inst->self->instance = nullptr;
    RunBlock(*inst, "destroy");
    // When the host destroys the instance from inside a running block, depth is still positive
    // here. Freeing is then left to the outermost RunBlock, which stops at its next action.
    if (inst->depth > 0)
        inst->destroyed = true;
    else
        Finish(inst);
    return NPERR_NO_ERROR;
}

NPError SetWindow(NPP npp, NPWindow* window) {
    Instance* inst = Get(npp);
    LogLine line("NPP_SetWindow");
    if (!inst || !window) {
        line.num("result", NPERR_INVALID_PARAM).write();
        return NPERR_INVALID_PARAM;
    }
    const NPRect& c = window->clipRect;
    line.num("width", window->width).num("height", window->height).num("type", window->type);
    // The clip rectangle is logged as top, left, bottom, right.
    line.json("clip", "[" + std::to_string(c.top) + "," + std::to_string(c.left) + "," +
                          std::to_string(c.bottom) + "," + std::to_string(c.right) + "]");
    // The window is copied by value; Paint later reads its type, size and window pointer.
    inst->window = *window;
    inst->hasWindow = true;
    line.num("result", NPERR_NO_ERROR).write();
    return NPERR_NO_ERROR;
}

NPError NewStream(NPP npp, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype) {
    Instance* inst = Get(npp);
    LogLine line("NPP_NewStream");
    line.text("type", type);
    if (!inst || !stream || !stype) {
        line.num("result", NPERR_INVALID_PARAM).write();
        return NPERR_INVALID_PARAM;
    }
    line.text("url", stream->url).num("end", stream->end).flag("seekable", seekable != 0);
    if (inst->script.refuseStream) {
        line.num("result", NPERR_GENERIC_ERROR).write();
        return NPERR_GENERIC_ERROR;
    }
    // Only the first movie-type stream is taken, and only while no movie stream is open and no
    // movie has been read. A second such stream is just logged.
    if (!inst->movieStream && !inst->movieRead && type && std::strcmp(type, kMovieType) == 0)
        inst->movieStream = stream;
    *stype = uint16_t(inst->script.stype);
    line.num("stype", *stype).num("result", NPERR_NO_ERROR).write();
    return NPERR_NO_ERROR;
}

int32_t WriteReady(NPP npp, NPStream* stream) {
    Instance* inst = Get(npp);
    // Returns -1 when the instance or stream is missing; otherwise it returns the script's
    // writeReady value.
    int32_t ready = inst && stream ? inst->script.writeReady : -1;
    LogLine("NPP_WriteReady")
        .text("url", stream ? stream->url : nullptr)
        .num("result", ready)
        .write();
    return ready;
}

int32_t Write(NPP npp, NPStream* stream, int32_t offset, int32_t len, void* buffer) {
    Instance* inst = Get(npp);
    // Reports all len bytes as consumed when the arguments are sane, and -1 otherwise.
    int32_t result = inst && stream && buffer && len >= 0 && offset >= 0 ? len : -1;
    LogLine("NPP_Write")
        .text("url", stream ? stream->url : nullptr)
        .num("offset", offset)
        .num("len", len)
        .num("result", result)
        .write();
    // Bytes are appended only when offset continues exactly where the stored data ends and the cap
    // still holds. With 1000 bytes stored, a write at offset 1000 is kept and one at offset 800 is
    // ignored. Either way the write reports len.
    if (result > 0 && stream == inst->movieStream && size_t(offset) == inst->streamBytes.size() &&
        inst->streamBytes.size() + size_t(len) <= kMaxMovieBytes)
        inst->streamBytes.append(static_cast<const char*>(buffer), size_t(len));
    return result;
}

void StreamAsFile(NPP npp, NPStream* stream, const char* fname) {
    Instance* inst = Get(npp);
    LogLine("NPP_StreamAsFile")
        .text("url", stream ? stream->url : nullptr)
        .text("fname", fname)
        .write();
    // Only the movie stream's file is parsed. Setting movieRead stops DestroyStream from
    // re-parsing the streamed bytes.
    if (!inst || !stream || !fname || stream != inst->movieStream)
        return;
    inst->movie = ReadMovie(ReadFile(fname));
    inst->movieRead = true;
}

NPError DestroyStream(NPP npp, NPStream* stream, NPReason reason) {
    Instance* inst = Get(npp);
    LogLine line("NPP_DestroyStream");
    line.text("url", stream ? stream->url : nullptr).num("reason", reason);
    if (!inst || !stream) {
        line.num("result", NPERR_INVALID_PARAM).write();
        return NPERR_INVALID_PARAM;
    }
    line.num("result", NPERR_NO_ERROR).write();
    // Streams other than the movie stream end here, with nothing more done.
    if (stream != inst->movieStream)
        return NPERR_NO_ERROR;
    inst->movieStream = nullptr;
    const char* source = inst->movieRead ? "file" : "stream";
    // When no file was read, the bytes gathered by Write are parsed here. The buffer is then
    // cleared whatever the source.
    if (!inst->movieRead)
        inst->movie = ReadMovie(inst->streamBytes);
    inst->movieRead = true;
    inst->streamBytes.clear();
    const MovieInfo& m = inst->movie;
    LogLine("movie")
        .text("source", source)
        .flag("ok", m.ok)
        .flag("compressed", m.compressed)
        .num("version", m.version)
        .num("width", m.widthPixels)
        .num("height", m.heightPixels)
        .text("background", Hex(m.background))
        .flag("script", IsScript(m.metadata))
        .write();
    // The "loaded" block runs only when the stream finished normally, after the movie record is
    // logged.
    if (reason == NPRES_DONE)
        RunBlock(*inst, "loaded");
    return NPERR_NO_ERROR;
}

void Paint(Instance& inst) {
    // Only a drawable window with a non-null window pointer is painted.
    if (!inst.hasWindow || inst.window.type != NPWindowTypeDrawable || !inst.window.window)
        return;
    // The window pointer is taken as an NP_Port that carries the pixel port.
    NPPixelPort* port = static_cast<NP_Port*>(inst.window.window)->port;
    if (!port)
        return;
    // The unsigned window sizes are capped at INT32_MAX before Clip sees them.
    int32_t width = int32_t(std::min<uint32_t>(inst.window.width, INT32_MAX));
    int32_t height = int32_t(std::min<uint32_t>(inst.window.height, INT32_MAX));
    if (inst.paint == "solid")
        PaintSolid(*port, width, height, inst.solid);
    else if (inst.paint == "probe")
        PaintProbe(*port, width, height);
    else if (inst.paint == "probe-over")
        PaintProbeOver(*port, width, height);
    else if (inst.paint == "movie")
        PaintCaption(*port, width, height, inst.movie.background,
                     inst.name + " " + std::to_string(inst.movie.widthPixels) + "x" +
                         std::to_string(inst.movie.heightPixels));
}

int16_t HandleEvent(NPP npp, void* event) {
    Instance* inst = Get(npp);
    auto* e = static_cast<NPEvent*>(event);
    LogLine line("NPP_HandleEvent");
    if (!inst || !e) {
        line.num("result", 0).write();
        return 0;
    }
    line.num("what", e->what).num("when", e->when).num("h", e->where.h).num("v", e->where.v);
    line.num("modifiers", e->modifiers);
    // Null events are reported as unhandled (0), and every other event as handled (1).
    int16_t handled = e->what == nullEvent ? 0 : 1;
    if (e->what == updateEvt)
        line.text("painted", inst->paint);
    line.num("result", handled).write();
    if (e->what == nullEvent)
        RunBlock(*inst, "null " + std::to_string(++inst->nulls));
    if (e->what == updateEvt) {
        // Painting happens before the "update" block runs, so the block's actions see the freshly
        // painted port.
        Paint(*inst);
        RunBlock(*inst, "update");
    }
    return handled;
}

void UrlNotify(NPP npp, const char* url, NPReason reason, void* notifyData) {
    LogLine("NPP_URLNotify")
        .text("url", url)
        .num("reason", reason)
        .num("notify", int64_t(reinterpret_cast<uintptr_t>(notifyData)))
        .write();
    // Every URL notification runs the same "notify" block, whatever its notify data.
    if (Instance* inst = Get(npp))
        RunBlock(*inst, "notify");
}

NPError GetValue(NPP npp, NPPVariable variable, void* value) {
    Instance* inst = Get(npp);
    LogLine line("NPP_GetValue");
    line.num("variable", variable);
    // Only the scriptable-object variable is answered, and the script's noObject setting refuses
    // even that.
    if (!inst || !value || variable != NPPVpluginScriptableNPObject || inst->script.noObject) {
        line.num("result", NPERR_GENERIC_ERROR).write();
        return NPERR_GENERIC_ERROR;
    }
    if (!inst->self) {
        // The object is created once, on first request. Checking _class ensures only an object of
        // this class is cast to StandinObject.
        NPObject* created = g_browser->createobject(npp, &g_objectClass);
        if (created && created->_class == &g_objectClass) {
            inst->self = reinterpret_cast<StandinObject*>(created);
            inst->self->instance = inst;
        }
    }
    if (!inst->self) {
        line.num("result", NPERR_GENERIC_ERROR).write();
        return NPERR_GENERIC_ERROR;
    }
    *static_cast<NPObject**>(value) = g_browser->retainobject(&inst->self->base);
    line.num("result", NPERR_NO_ERROR).write();
    return NPERR_NO_ERROR;
}

// Every variable the host tries to set is refused.
NPError SetValue(NPP, NPNVariable variable, void*) {
    LogLine("NPP_SetValue").num("variable", variable).num("result", NPERR_GENERIC_ERROR).write();
    return NPERR_GENERIC_ERROR;
}

void Print(NPP, NPPrint*) {
    LogLine("NPP_Print").write();
}

} // namespace
} // namespace standin

using namespace standin;

#ifndef STANDIN_NO_SECURITY_ENTRY
// Only logs that it was called.
STANDIN_EXPORT void Flash_DisableLocalSecurity(void) {
    LogLine("Flash_DisableLocalSecurity").write();
}
#endif

STANDIN_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* funcs) {
    LogLine line("NP_GetEntryPoints");
    if (!funcs) {
        line.num("result", NPERR_INVALID_FUNCTABLE_ERROR).write();
        return NPERR_INVALID_FUNCTABLE_ERROR;
    }
    line.num("size", funcs->size);
    // The host's table must be at least as large as this build's NPPluginFuncs, or nothing is
    // filled in.
    if (funcs->size < sizeof(NPPluginFuncs)) {
        line.num("result", NPERR_INVALID_FUNCTABLE_ERROR).write();
        return NPERR_INVALID_FUNCTABLE_ERROR;
    }
    funcs->version = NP_VERSION_MINOR;
    funcs->newp = NewInstance;
    funcs->destroy = DestroyInstance;
    funcs->setwindow = SetWindow;
    funcs->newstream = NewStream;
    funcs->destroystream = DestroyStream;
    funcs->asfile = StreamAsFile;
    funcs->writeready = WriteReady;
    funcs->write = Write;
    funcs->print = Print;
    funcs->event = HandleEvent;
    funcs->urlnotify = UrlNotify;
    funcs->javaClass = nullptr;
    funcs->getvalue = GetValue;
    funcs->setvalue = SetValue;
#ifdef STANDIN_FAIL_ENTRY_POINTS
    // In this build variant the table is filled, but failure is still reported.
    line.num("result", NPERR_GENERIC_ERROR).write();
    return NPERR_GENERIC_ERROR;
#else
    line.num("result", NPERR_NO_ERROR).write();
    return NPERR_NO_ERROR;
#endif
}

STANDIN_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browser) {
    LogLine line("NP_Initialize");
    // A missing or too-small browser table is refused before anything is stored.
    if (!browser || browser->size < sizeof(NPNetscapeFuncs)) {
        line.num("result", NPERR_INVALID_FUNCTABLE_ERROR).write();
        return NPERR_INVALID_FUNCTABLE_ERROR;
    }
    line.num("size", browser->size).num("version", browser->version);
#ifdef STANDIN_FAIL_INITIALIZE
    // In this variant g_browser stays null, so NewInstance rejects every instance.
    line.num("result", NPERR_GENERIC_ERROR).write();
    return NPERR_GENERIC_ERROR;
#else
    g_browser = browser;
    line.num("result", NPERR_NO_ERROR).write();
    return NPERR_NO_ERROR;
#endif
}

#ifndef STANDIN_NO_SHUTDOWN
STANDIN_EXPORT NPError NP_Shutdown(void) {
    LogLine("NP_Shutdown").num("result", NPERR_NO_ERROR).write();
    // Clearing the table makes NewInstance refuse new instances after shutdown.
    g_browser = nullptr;
    return NPERR_NO_ERROR;
}
#endif
