#pragma once

// The scriptable objects of the script bridge: the host's own four objects, the objects the
// plug-in creates through the host, variants, and the entries through which the plug-in invokes,
// reads properties and evaluates scripts. Every object pointer the plug-in passes in is checked
// against the objects alive in the host; an unknown one answers failure and is never touched.

#include "platform/npapi/NPAPI.h"

#include <string_view>

// The host's own objects, all of one class; they live for the whole run.
enum class ZR_HostObject {
    Window,         // what the plug-in gets for the browser variable NPNVWindowNPObject
    Top,            // the window object's property "top"
    WindowLocation, // the answer to "__flash_getWindowLocation"
    TopLocation,    // the answer to "__flash_getTopLocation"
};
NPObject* ZR_GetHostObject(ZR_HostObject which);

// Whether the object was created through the host (or is one of its own) and is still alive.
bool ZR_IsLiveObject(const NPObject* object);

// The class's allocate when it has one, else a `malloc` of the object; count 1.
NPObject* NPN_CreateObject(NPP npp, NPClass* aClass);
// Count + 1; the object, or null for an unknown one.
NPObject* NPN_RetainObject(NPObject* object);
// Count - 1; at 0 the class's deallocate, else its invalidate and `free`. The host's own
// objects are never freed.
void NPN_ReleaseObject(NPObject* object);
// Frees a string's characters or releases an object; the variant becomes void. Other types are
// left as they are.
void NPN_ReleaseVariantValue(NPVariant* variant);

// "__flash__request" with a string name gives the invoke text of the call; the location objects
// answer "toString"; any object answers "__flash_getWindowLocation" and "__flash_getTopLocation".
bool NPN_Invoke(NPP npp, NPObject* object, NPIdentifier name, const NPVariant* args, uint32_t count,
                NPVariant* result);
// Only the window object has properties: "location", "top" and "__flash_getWindowLocation".
bool NPN_GetProperty(NPP npp, NPObject* object, NPIdentifier name, NPVariant* result);
// Runs the movie's scripting calls through the instance's request handler, unescapes the string
// scripts, and answers every other script with void.
bool NPN_Evaluate(NPP npp, NPObject* object, NPString* script, NPVariant* result);

// A string variant holding a `malloc` copy of the bytes; its length is their count.
[[nodiscard]] bool ZR_SetStringVariant(NPVariant& variant, std::string_view text);
// The text of a string variant, empty for any other type.
std::string_view ZR_VariantText(const NPVariant& variant);
