/*
 * Provides the scripting entries the browser function table gives the plug-in: object lifetime
 * (create, retain, release), invoke, property reads, evaluate and variant release, plus four
 * static host objects. Each object pointer coming from the plug-in is checked with ZR_IsLiveObject
 * against the static array and the set of created objects before use. Invoke answers
 * "__flash__request" with XML invoke text and serves the location objects; Evaluate sorts a script
 * by form and routes requests to the instance's dispatch handler. String variants are `malloc`
 * copies, so NPN_ReleaseVariantValue can `free` them.
 */
#include "runtime/ZR_ScriptObjects.h"

#include "runtime/ZR_ApiFamily.h"
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_Evaluate.h"
#include "runtime/ZR_Identifiers.h"
#include "runtime/ZR_InstanceCall.h"
#include "runtime/ZR_PluginInstance.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

bool HostInvoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count,
                NPVariant* result);
bool HostGetProperty(NPObject* object, NPIdentifier name, NPVariant* result);

// Fields follow NPClass order: no allocate, deallocate or invalidate; hasMethod, invokeDefault,
// hasProperty, setProperty and removeProperty answer false; only invoke and getProperty do work.
NPClass kHostClass = {
    NP_CLASS_STRUCT_VERSION,
    nullptr,
    nullptr,
    nullptr,
    [](NPObject*, NPIdentifier) { return false; },
    HostInvoke,
    [](NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; },
    [](NPObject*, NPIdentifier) { return false; },
    HostGetProperty,
    [](NPObject*, NPIdentifier, const NPVariant*) { return false; },
    [](NPObject*, NPIdentifier) { return false; },
};

// The order must match the ZR_HostObject enumerators, since ZR_GetHostObject indexes this array by
// enum value. Each count starts at 1, and NPN_ReleaseObject never frees these.
NPObject gHostObjects[] = {
    {&kHostClass, 1},
    {&kHostClass, 1},
    {&kHostClass, 1},
    {&kHostClass, 1},
};

bool IsHostObject(const NPObject* object) {
    return object >= std::begin(gHostObjects) && object < std::end(gHostObjects);
}

// Holds each object NPN_CreateObject made; NPN_ReleaseObject erases it when its count reaches
// zero.
std::unordered_set<const NPObject*>& CreatedObjects() {
    static std::unordered_set<const NPObject*> objects;
    return objects;
}

void SetVoid(NPVariant& variant) {
    variant.type = NPVariantType_Void;
}

void SetObject(NPVariant& variant, ZR_HostObject which) {
    variant.type = NPVariantType_Object;
    // Retained so that releasing the result variant balances this reference.
    variant.value.objectValue = NPN_RetainObject(ZR_GetHostObject(which));
}

// One further argument of a request: numbers as "%d" and "%f" would write them, whatever the
// process locale; void and objects give nothing.
void AppendArgument(std::string& out, const NPVariant& argument) {
    switch (argument.type) {
    case NPVariantType_Null:
        out += "<null/>";
        break;
    case NPVariantType_Bool:
        out += argument.value.boolValue ? "<true/>" : "<false/>";
        break;
    case NPVariantType_Int32:
        out += "<number>" + std::to_string(argument.value.intValue) + "</number>";
        break;
    // Fixed form with six decimals: 1.5 becomes "1.500000". The largest double has 309 integer
    // digits, so sign, point and decimals fit in 400 bytes; if to_chars still fails, the number
    // element is left empty.
    case NPVariantType_Double: {
        char digits[400];
        const auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, argument.value.doubleValue,
                          std::chars_format::fixed, 6);
        out += "<number>";
        out.append(digits, error == std::errc() ? end : digits);
        out += "</number>";
        break;
    }
    case NPVariantType_String:
        out += "<string>";
        ZR_AppendXmlEscaped(out, ZR_VariantText(argument));
        out += "</string>";
        break;
    default:
        break;
    }
}

std::string RequestText(const NPVariant* args, uint32_t count) {
    std::string text = "<invoke name=\"";
    ZR_AppendXmlEscaped(text, ZR_VariantText(args[0]));
    text += "\" returntype=\"javascript\">";
    if (count > 1) {
        text += "<arguments>";
        std::for_each(args + 1, args + count, [&](const NPVariant& a) { AppendArgument(text, a); });
        text += "</arguments>";
    }
    return text + "</invoke>";
}

// Backslashes become slashes, so "C:\m\a.swf" yields "C:/m/a.swf"; without an instance for `npp`
// the answer is "empty".
std::string SourcePathOf(NPP npp) {
    const ZR_PLUGININSTANCE* instance = ZR_InstanceFromNPP(npp);
    std::string path = instance != nullptr ? instance->sourcePath : "empty";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Checked in this order: a request by name on any object, then the two location objects, then the
// two location getters on any object; any other call answers false.
bool InvokeOn(NPP npp, NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count,
              NPVariant& result) {
    const uint32_t number = ZR_IdentifierNumber(name);
    if (number == kZR_IdFlashRequest && count >= 1 && args != nullptr &&
        args[0].type == NPVariantType_String) {
        return ZR_SetStringVariant(result, RequestText(args, count));
    }
    const bool windowLocation = object == ZR_GetHostObject(ZR_HostObject::WindowLocation);
    if (windowLocation || object == ZR_GetHostObject(ZR_HostObject::TopLocation)) {
        SetVoid(result);
        // Other method names on a location object succeed with void.
        if (!ZR_IdentifierIs(name, "toString")) {
            return true;
        }
        return ZR_SetStringVariant(result, windowLocation ? SourcePathOf(npp)
                                                          : "chrome://global/content/console.xul");
    }
    if (ZR_IdentifierIs(name, "__flash_getWindowLocation")) {
        SetObject(result, ZR_HostObject::WindowLocation);
        return true;
    }
    if (ZR_IdentifierIs(name, "__flash_getTopLocation")) {
        SetObject(result, ZR_HostObject::TopLocation);
        return true;
    }
    return false;
}

bool HostInvoke(NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count,
                NPVariant* result) {
    // The class entry receives no NPP, so nullptr is passed on.
    return result != nullptr && InvokeOn(nullptr, object, name, args, count, *result);
}

bool HostGetProperty(NPObject* object, NPIdentifier name, NPVariant* result) {
    // Only the window object answers. Its "location" is a string, not the WindowLocation object.
    if (result == nullptr || object != ZR_GetHostObject(ZR_HostObject::Window)) {
        return false;
    }
    if (ZR_IdentifierIs(name, "location")) {
        return ZR_SetStringVariant(*result, "swhx");
    }
    if (ZR_IdentifierIs(name, "top")) {
        SetObject(*result, ZR_HostObject::Top);
        return true;
    }
    if (ZR_IdentifierIs(name, "__flash_getWindowLocation")) {
        return ZR_SetStringVariant(*result, "");
    }
    return false;
}

// Owns the string variants of a request's arguments.
struct ArgumentList {
    // The destructor releases every variant, including on EvaluateRequest's early returns.
    std::vector<NPVariant> variants;
    ~ArgumentList() {
        for (NPVariant& v : variants) {
            NPN_ReleaseVariantValue(&v);
        }
    }
};

// Parses the request, copies each argument into a string variant, and calls the instance's
// dispatch. The `malloc`ed answer is freed by the unique_ptr after it is copied into `result`; a
// null answer gives false.
bool EvaluateRequest(ZR_PLUGININSTANCE* instance, std::string_view script, NPVariant& result) {
    ZR_ScriptRequest request;
    if (!ZR_ParseRequestScript(script, request)) {
        return false;
    }
    ArgumentList arguments;
    for (const std::string& text : request.arguments) {
        NPVariant& v = arguments.variants.emplace_back();
        if (!ZR_SetStringVariant(v, text)) {
            return false;
        }
    }
    // The handler may run a whole modal loop and even close this instance's window (its
    // destruction then waits for the plug-in's call to return); nothing of the instance is used
    // after it returns.
    const std::unique_ptr<char, decltype(&std::free)> answer(
        ZR_InstanceDispatch(instance, request.name.c_str(),
                            static_cast<uint32_t>(arguments.variants.size()),
                            arguments.variants.data()),
        &std::free);
    return answer != nullptr && ZR_SetStringVariant(result, answer.get());
}

} // namespace

NPObject* ZR_GetHostObject(ZR_HostObject which) {
    return &gHostObjects[static_cast<int>(which)];
}

// Null is never live; otherwise the pointer must be one of the host's own objects or in the
// created set.
bool ZR_IsLiveObject(const NPObject* object) {
    return object != nullptr && (IsHostObject(object) || CreatedObjects().contains(object));
}

// The class's allocate gets `npp` and the class. The class pointer and a count of 1 are then set
// on either path, and the object joins the live set.
NPObject* NPN_CreateObject(NPP npp, NPClass* aClass) {
    if (aClass == nullptr) {
        return nullptr;
    }
    NPObject* object = aClass->allocate != nullptr
                           ? aClass->allocate(npp, aClass)
                           : static_cast<NPObject*>(std::malloc(sizeof(NPObject)));
    if (object == nullptr) {
        return nullptr;
    }
    object->_class = aClass;
    object->referenceCount = 1;
    CreatedObjects().insert(object);
    return object;
}

NPObject* NPN_RetainObject(NPObject* object) {
    if (!ZR_IsLiveObject(object)) {
        return nullptr;
    }
    ++object->referenceCount;
    return object;
}

// Unknown objects and counts already at zero are ignored. The host objects stop at zero and are
// never freed. The object leaves the live set before teardown. With a deallocate, invalidate is
// not called; without one, invalidate (if present) runs and then `free`.
void NPN_ReleaseObject(NPObject* object) {
    if (!ZR_IsLiveObject(object) || object->referenceCount == 0) {
        return;
    }
    if (--object->referenceCount > 0 || IsHostObject(object)) {
        return;
    }
    CreatedObjects().erase(object);
    NPClass* objectClass = object->_class;
    if (objectClass != nullptr && objectClass->deallocate != nullptr) {
        objectClass->deallocate(object);
        return;
    }
    if (objectClass != nullptr && objectClass->invalidate != nullptr) {
        objectClass->invalidate(object);
    }
    std::free(object);
}

void NPN_ReleaseVariantValue(NPVariant* variant) {
    if (variant == nullptr) {
        return;
    }
    if (variant->type == NPVariantType_String) {
        // Matches the `malloc` in ZR_SetStringVariant.
        std::free(const_cast<NPUTF8*>(variant->value.stringValue.UTF8Characters));
    } else if (variant->type == NPVariantType_Object) {
        NPN_ReleaseObject(variant->value.objectValue);
    } else {
        return;
    }
    SetVoid(*variant);
}

bool NPN_Invoke(NPP npp, NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count,
                NPVariant* result) {
    // A null args array is allowed only when count is 0.
    if (!ZR_IsLiveObject(object) || result == nullptr || (args == nullptr && count > 0)) {
        return false;
    }
    return InvokeOn(npp, object, name, args, count, *result);
}

bool NPN_GetProperty(NPP, NPObject* object, NPIdentifier name, NPVariant* result) {
    return ZR_IsLiveObject(object) && HostGetProperty(object, name, result);
}

// The script need not be NUL-terminated; its text is taken with UTF8Length, and null characters
// with length 0 read as empty text.
bool NPN_Evaluate(NPP npp, NPObject*, NPString* script, NPVariant* result) {
    ZR_PLUGININSTANCE* instance = ZR_InstanceFromNPP(npp);
    // An instance whose window is closing takes no more requests.
    if (instance == nullptr || instance->destroyPending || script == nullptr || result == nullptr ||
        (script->UTF8Characters == nullptr && script->UTF8Length > 0)) {
        return false;
    }
    const std::string_view text(script->UTF8Characters != nullptr ? script->UTF8Characters : "",
                                script->UTF8Length);
    // Scripts of form Other reach the end and succeed with void.
    switch (ZR_ScriptFormOf(text)) {
    case ZR_ScriptForm::Request:
        return EvaluateRequest(instance, text, *result);
    case ZR_ScriptForm::TempString: {
        std::string value;
        return ZR_ParseTempString(text, value) && ZR_SetStringVariant(*result, value);
    }
    case ZR_ScriptForm::Other:
        break;
    }
    SetVoid(*result);
    return true;
}

// A terminating NUL is added but not counted: "ab" allocates 3 bytes with UTF8Length 2. Empty text
// still allocates one byte.
bool ZR_SetStringVariant(NPVariant& variant, std::string_view text) {
    auto* chars = static_cast<NPUTF8*>(std::malloc(text.size() + 1));
    if (chars == nullptr) {
        return false;
    }
    std::memcpy(chars, text.data(), text.size());
    chars[text.size()] = '\0';
    variant.type = NPVariantType_String;
    variant.value.stringValue.UTF8Characters = chars;
    variant.value.stringValue.UTF8Length = static_cast<uint32_t>(text.size());
    return true;
}

// A string variant with null characters also reads as empty.
std::string_view ZR_VariantText(const NPVariant& variant) {
    const NPString& s = variant.value.stringValue;
    if (variant.type != NPVariantType_String || s.UTF8Characters == nullptr) {
        return {};
    }
    return {s.UTF8Characters, s.UTF8Length};
}

// Entries without behaviour are stubs that answer false, do nothing, or (for integer identifiers)
// answer a fixed value. getstringidentifiers leaves its output array untouched.
void ZR_FillBrowserScriptFuncs(NPNetscapeFuncs& f) {
    f.getstringidentifier = ZR_GuardedEntry<&NPN_GetStringIdentifier, nullptr>::Call;
    f.getstringidentifiers = [](const NPUTF8**, int32_t, NPIdentifier*) {};
    f.getintidentifier = [](int32_t) { return reinterpret_cast<NPIdentifier>(intptr_t{-1}); };
    f.identifierisstring = NPN_IdentifierIsString;
    f.utf8fromidentifier = ZR_GuardedEntry<&NPN_UTF8FromIdentifier, nullptr>::Call;
    f.intfromidentifier = [](NPIdentifier) -> int32_t { return 0; };
    f.createobject = ZR_GuardedEntry<&NPN_CreateObject, nullptr>::Call;
    f.retainobject = NPN_RetainObject;
    f.releaseobject = NPN_ReleaseObject;
    f.invoke = ZR_GuardedEntry<&NPN_Invoke, false>::Call;
    f.invokeDefault = [](NPP, NPObject*, const NPVariant*, uint32_t, NPVariant*) { return false; };
    f.evaluate = ZR_GuardedEntry<&NPN_Evaluate, false>::Call;
    f.getproperty = ZR_GuardedEntry<&NPN_GetProperty, false>::Call;
    f.setproperty = [](NPP, NPObject*, NPIdentifier, const NPVariant*) { return false; };
    f.removeproperty = [](NPP, NPObject*, NPIdentifier) { return false; };
    f.hasproperty = [](NPP, NPObject*, NPIdentifier) { return false; };
    f.hasmethod = [](NPP, NPObject*, NPIdentifier) { return false; };
    f.releasevariantvalue = NPN_ReleaseVariantValue;
    f.setexception = [](NPObject*, const NPUTF8*) {};
}
