/*
 * Declares, with C linkage, the binary interface between a host and plug-in libraries: plain value
 * types and code enums, the instance, stream, window and pixel-port records, the event record,
 * scriptable objects with their variants, and one function table for each side. The host gets the
 * plug-in's NPPluginFuncs and hands over its NPNetscapeFuncs through the exported entry points at
 * the end, and later calls go through those tables, each naming its instance by an NPP. Both
 * libraries read these layouts in place, so members must not be reordered, inserted or resized;
 * the closing static_asserts pin the table lengths.
 */
#pragma once

// The plug-in interface shared by the host and plug-in libraries. Field and entry order follow
// the interface; sizes are this machine's. The event record and drawing port take the Mac forms
// with pointer-sized fields where a pointer travels in them.

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- Basic types ----

typedef int16_t NPError;
// Says why a stream or URL request ended, in stream-destroy and URL-notify calls; the values are
// the NPRES_ constants below.
typedef int16_t NPReason;
// A MIME type as a C string, given to NPP_New and to stream creation in both directions.
typedef char* NPMIMEType;
// A one-byte flag used by the stream and post calls; the scripting callbacks use C++ bool instead,
// and each signature must keep the type it has so argument and struct sizes match.
typedef unsigned char NPBool;
typedef char NPUTF8;
// Made by the browser's getstringidentifier or getintidentifier and read back through
// identifierisstring, utf8fromidentifier and intfromidentifier; its contents belong to the
// browser.
typedef void* NPIdentifier;
// Opaque region handle, only passed to invalidateregion.
typedef void* NPRegion;

// Zero is success and every other value names a kind of failure, so callers compare with
// NPERR_NO_ERROR.
enum : NPError {
    NPERR_NO_ERROR = 0,
    NPERR_GENERIC_ERROR = 1,
    NPERR_INVALID_INSTANCE_ERROR = 2,
    NPERR_INVALID_FUNCTABLE_ERROR = 3,
    NPERR_MODULE_LOAD_FAILED_ERROR = 4,
    NPERR_OUT_OF_MEMORY_ERROR = 5,
    NPERR_INVALID_PLUGIN_ERROR = 6,
    NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
    NPERR_INCOMPATIBLE_VERSION_ERROR = 8,
    NPERR_INVALID_PARAM = 9,
    NPERR_INVALID_URL = 10,
    NPERR_FILE_NOT_FOUND = 11,
    NPERR_NO_DATA = 12,
    NPERR_STREAM_NOT_SEEKABLE = 13,
};

// NPRES_DONE means the transfer finished; the other two mean it was cut short.
enum : NPReason {
    NPRES_DONE = 0,
    NPRES_NETWORK_ERR = 1,
    NPRES_USER_BREAK = 2,
};

// Instance modes.
enum : uint16_t { NP_EMBED = 1, NP_FULL = 2 };
// Stream types.
enum : uint16_t { NP_NORMAL = 1, NP_SEEK = 2, NP_ASFILE = 3, NP_ASFILEONLY = 4 };

// The interface version the browser table announces.
constexpr uint16_t NP_VERSION_MINOR = 14;

// ---- Instances, streams, windows ----

typedef struct _NPP {
    void* pdata; // the plug-in's
    void* ndata; // the browser's
} NPP_t;
// Every plug-in function but the entry points names its instance by this pointer, and both sides
// reach their own state for it through pdata or ndata.
typedef NPP_t* NPP;

// One data stream between the two sides; pdata is the plug-in's and ndata the browser's, as in
// NPP_t.
typedef struct _NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    // Total length in bytes, or 0 when the length is unknown.
    uint32_t end;
    uint32_t lastmodified;
    // The value the plug-in passed to geturlnotify or posturlnotify, handed back with the stream.
    void* notifyData;
} NPStream;

// A singly linked list of ranges for requestread; the last node's next is null.
typedef struct _NPByteRange {
    // A negative offset counts back from the end of the stream.
    int32_t offset;
    uint32_t length;
    struct _NPByteRange* next;
} NPByteRange;

// Bytes a plug-in returns through destroy's save argument, given again to a later NPP_New as
// saved; len is the byte count of buf.
typedef struct _NPSavedData {
    int32_t len;
    void* buf;
} NPSavedData;

// Edges in unsigned 16-bit pixels, so each lies in 0..65535; the order is top, left, bottom,
// right, not origin and size.
typedef struct _NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
} NPRect;

// With NPWindowTypeDrawable the plug-in draws into the host's pixels through the NP_Port that
// window points to.
typedef enum { NPWindowTypeWindow = 1, NPWindowTypeDrawable = 2 } NPWindowType;

// Given to setwindow: x and y place the plug-in, width and height size it, and clipRect bounds the
// part that shows.
typedef struct _NPWindow {
    void* window; // NP_Port* for a drawable
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    NPRect clipRect;
    NPWindowType type;
} NPWindow;

// The pixels a plug-in draws into: 32 bits per pixel, bytes A, R, G, B, rows `rowBytes` apart.
typedef struct NPPixelPort {
    // The first byte of the top row; row r starts at baseAddr + r * rowBytes, and pixel c of it at
    // 4 * c past that.
    uint8_t* baseAddr;
    // At least width * 4 bytes, more when rows are padded: a width of 100 needs at least 400.
    int32_t rowBytes;
    int32_t width;
    int32_t height;
} NPPixelPort;

// Reached through NPWindow::window for a drawable window; portx and porty locate the plug-in
// within the port.
typedef struct NP_Port {
    NPPixelPort* port;
    int32_t portx;
    int32_t porty;
} NP_Port;

// Printing is never asked for; the type only completes the plug-in table.
typedef struct _NPPrint NPPrint;

// ---- Events (the Mac event record) ----

typedef struct NPPoint {
    // The vertical coordinate comes first; swapping v and h would transpose every mouse position.
    int16_t v;
    int16_t h;
} NPPoint;

// Handed to the plug-in's event entry as a void*; what holds one of the constants below and
// decides how message and where are read.
typedef struct NPEvent {
    uint16_t what;
    uintptr_t message; // the port for an update event
    uint32_t when;
    NPPoint where;
    uint16_t modifiers;
} NPEvent;

// Values of NPEvent::what; 7 and 9 to 14 are unused here, and 31 to 33 carry focus and cursor
// changes outside the classic numbering.
enum : uint16_t {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    activateEvt = 8,
    osEvt = 15,
    NPEventType_GetFocusEvent = 31,
    NPEventType_LoseFocusEvent = 32,
    NPEventType_AdjustCursorEvent = 33,
};

// ---- Variables ----

typedef enum {
    // What the host asks the plug-in for through its getvalue; the numbers are fixed by the
    // interface, so the gaps must stay.
    NPPVpluginNameString = 1,
    NPPVpluginDescriptionString = 2,
    NPPVpluginWindowBool = 3,
    NPPVpluginTransparentBool = 4,
    NPPVpluginScriptableNPObject = 15,
} NPPVariable;

// What the plug-in asks the browser for through its getvalue; the two object variables answer with
// an NPObject* written to value.
typedef enum {
    NPNVjavascriptEnabledBool = 4,
    NPNVisOfflineBool = 6,
    NPNVWindowNPObject = 15,
    NPNVPluginElementNPObject = 16,
} NPNVariable;

// ---- Scriptable objects and variants ----

typedef struct NPObject NPObject;
typedef struct NPClass NPClass;

// The characters need not end in a NUL, so readers go by UTF8Length: "abc" has length 3.
typedef struct _NPString {
    const NPUTF8* UTF8Characters;
    uint32_t UTF8Length; // bytes, without a terminating NUL
} NPString;

typedef enum {
    NPVariantType_Void = 0,
    NPVariantType_Null = 1,
    NPVariantType_Bool = 2,
    NPVariantType_Int32 = 3,
    NPVariantType_Double = 4,
    NPVariantType_String = 5,
    NPVariantType_Object = 6,
} NPVariantType;

// type says which union member holds the value; reading any other member gives meaningless bits,
// and Void and Null use none.
typedef struct _NPVariant {
    NPVariantType type;
    union {
        bool boolValue;
        int32_t intValue;
        double doubleValue;
        NPString stringValue;
        NPObject* objectValue;
    } value;
} NPVariant;

typedef NPObject* (*NPAllocateFunctionPtr)(NPP npp, NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(NPObject* npobj);
typedef void (*NPInvalidateFunctionPtr)(NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPInvokeFunctionPtr)(NPObject* npobj, NPIdentifier name, const NPVariant* args,
                                    uint32_t argCount, NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(NPObject* npobj, const NPVariant* args,
                                           uint32_t argCount, NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name, NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(NPObject* npobj, NPIdentifier name,
                                         const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(NPObject* npobj, NPIdentifier name);

// Goes in NPClass::structVersion; version 1 has exactly the members of NPClass below.
constexpr uint32_t NP_CLASS_STRUCT_VERSION = 1;

// The callbacks the browser calls for objects of one class: createobject makes an object through
// allocate, and deallocate runs when the reference count reaches zero.
struct NPClass {
    uint32_t structVersion;
    NPAllocateFunctionPtr allocate;
    NPDeallocateFunctionPtr deallocate;
    NPInvalidateFunctionPtr invalidate;
    NPHasMethodFunctionPtr hasMethod;
    NPInvokeFunctionPtr invoke;
    NPInvokeDefaultFunctionPtr invokeDefault;
    NPHasPropertyFunctionPtr hasProperty;
    NPGetPropertyFunctionPtr getProperty;
    NPSetPropertyFunctionPtr setProperty;
    NPRemovePropertyFunctionPtr removeProperty;
};

// The header of every scriptable object; a class's objects extend it by placing it first, and
// referenceCount is moved by retainobject and releaseobject.
struct NPObject {
    NPClass* _class;
    uint32_t referenceCount;
};

// ---- The plug-in's functions ----

typedef NPError (*NPP_NewProcPtr)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc,
                                  char* argn[], char* argv[], NPSavedData* saved);
// The plug-in may set *save to data that a later NPP_New for the same type receives.
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
// The plug-in picks the delivery by setting *stype to NP_NORMAL, NP_SEEK, NP_ASFILE or
// NP_ASFILEONLY.
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream,
                                        NPBool seekable, uint16_t* stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream* stream, const char* fname);
// How many bytes the plug-in will take in the next write call.
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream* stream);
// Returns the bytes consumed; a negative answer ends the stream.
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream* stream, int32_t offset, int32_t len,
                                    void* buffer);
typedef void (*NPP_PrintProcPtr)(NPP instance, NPPrint* platformPrint);
// event points at an NPEvent; a nonzero answer means the plug-in handled it.
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef void (*NPP_URLNotifyProcPtr)(NPP instance, const char* url, NPReason reason,
                                     void* notifyData);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, NPPVariable variable, void* value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, NPNVariable variable, void* value);

// Two 16-bit fields, then pointer-sized entries; javaClass keeps its slot so that getvalue and
// setvalue stay at their offsets.
typedef struct _NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    void* javaClass;
    NPP_GetValueProcPtr getvalue;
    NPP_SetValueProcPtr setvalue;
} NPPluginFuncs;

// ---- The browser's functions ----

typedef NPError (*NPN_GetURLProcPtr)(NPP instance, const char* url, const char* window);
typedef NPError (*NPN_PostURLProcPtr)(NPP instance, const char* url, const char* window,
                                      uint32_t len, const char* buf, NPBool file);
typedef NPError (*NPN_RequestReadProcPtr)(NPStream* stream, NPByteRange* rangeList);
typedef NPError (*NPN_NewStreamProcPtr)(NPP instance, NPMIMEType type, const char* window,
                                        NPStream** stream);
typedef int32_t (*NPN_WriteProcPtr)(NPP instance, NPStream* stream, int32_t len, void* buffer);
typedef NPError (*NPN_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPN_StatusProcPtr)(NPP instance, const char* message);
typedef const char* (*NPN_UserAgentProcPtr)(NPP instance);
typedef void* (*NPN_MemAllocProcPtr)(uint32_t size);
typedef void (*NPN_MemFreeProcPtr)(void* ptr);
typedef uint32_t (*NPN_MemFlushProcPtr)(uint32_t size);
typedef void (*NPN_ReloadPluginsProcPtr)(NPBool reloadPages);
typedef void* (*NPN_GetJavaEnvProcPtr)(void);
typedef void* (*NPN_GetJavaPeerProcPtr)(NPP instance);
typedef NPError (*NPN_GetURLNotifyProcPtr)(NPP instance, const char* url, const char* window,
                                           void* notifyData);
typedef NPError (*NPN_PostURLNotifyProcPtr)(NPP instance, const char* url, const char* window,
                                            uint32_t len, const char* buf, NPBool file,
                                            void* notifyData);
typedef NPError (*NPN_GetValueProcPtr)(NPP instance, NPNVariable variable, void* value);
typedef NPError (*NPN_SetValueProcPtr)(NPP instance, NPPVariable variable, void* value);
typedef void (*NPN_InvalidateRectProcPtr)(NPP instance, NPRect* rect);
typedef void (*NPN_InvalidateRegionProcPtr)(NPP instance, NPRegion region);
typedef void (*NPN_ForceRedrawProcPtr)(NPP instance);
typedef NPIdentifier (*NPN_GetStringIdentifierProcPtr)(const NPUTF8* name);
typedef void (*NPN_GetStringIdentifiersProcPtr)(const NPUTF8** names, int32_t nameCount,
                                                NPIdentifier* identifiers);
typedef NPIdentifier (*NPN_GetIntIdentifierProcPtr)(int32_t intid);
typedef bool (*NPN_IdentifierIsStringProcPtr)(NPIdentifier identifier);
typedef NPUTF8* (*NPN_UTF8FromIdentifierProcPtr)(NPIdentifier identifier);
typedef int32_t (*NPN_IntFromIdentifierProcPtr)(NPIdentifier identifier);
typedef NPObject* (*NPN_CreateObjectProcPtr)(NPP npp, NPClass* aClass);
typedef NPObject* (*NPN_RetainObjectProcPtr)(NPObject* obj);
typedef void (*NPN_ReleaseObjectProcPtr)(NPObject* obj);
typedef bool (*NPN_InvokeProcPtr)(NPP npp, NPObject* obj, NPIdentifier methodName,
                                  const NPVariant* args, uint32_t argCount, NPVariant* result);
typedef bool (*NPN_InvokeDefaultProcPtr)(NPP npp, NPObject* obj, const NPVariant* args,
                                         uint32_t argCount, NPVariant* result);
typedef bool (*NPN_EvaluateProcPtr)(NPP npp, NPObject* obj, NPString* script, NPVariant* result);
typedef bool (*NPN_GetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName,
                                       NPVariant* result);
typedef bool (*NPN_SetPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName,
                                       const NPVariant* value);
typedef bool (*NPN_RemovePropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasPropertyProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef bool (*NPN_HasMethodProcPtr)(NPP npp, NPObject* obj, NPIdentifier propertyName);
typedef void (*NPN_ReleaseVariantValueProcPtr)(NPVariant* variant);
typedef void (*NPN_SetExceptionProcPtr)(NPObject* obj, const NPUTF8* message);

// size and version come first so a plug-in can tell how many trailing entries it can use; version
// carries NP_VERSION_MINOR.
typedef struct _NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
    NPN_GetURLProcPtr geturl;
    NPN_PostURLProcPtr posturl;
    NPN_RequestReadProcPtr requestread;
    NPN_NewStreamProcPtr newstream;
    NPN_WriteProcPtr write;
    NPN_DestroyStreamProcPtr destroystream;
    NPN_StatusProcPtr status;
    NPN_UserAgentProcPtr uagent;
    NPN_MemAllocProcPtr memalloc;
    NPN_MemFreeProcPtr memfree;
    NPN_MemFlushProcPtr memflush;
    NPN_ReloadPluginsProcPtr reloadplugins;
    // Kept for its slot, like getJavaPeer: removing either would shift every later entry.
    NPN_GetJavaEnvProcPtr getJavaEnv;
    NPN_GetJavaPeerProcPtr getJavaPeer;
    NPN_GetURLNotifyProcPtr geturlnotify;
    NPN_PostURLNotifyProcPtr posturlnotify;
    NPN_GetValueProcPtr getvalue;
    NPN_SetValueProcPtr setvalue;
    NPN_InvalidateRectProcPtr invalidaterect;
    NPN_InvalidateRegionProcPtr invalidateregion;
    NPN_ForceRedrawProcPtr forceredraw;
    NPN_GetStringIdentifierProcPtr getstringidentifier;
    NPN_GetStringIdentifiersProcPtr getstringidentifiers;
    NPN_GetIntIdentifierProcPtr getintidentifier;
    NPN_IdentifierIsStringProcPtr identifierisstring;
    NPN_UTF8FromIdentifierProcPtr utf8fromidentifier;
    NPN_IntFromIdentifierProcPtr intfromidentifier;
    NPN_CreateObjectProcPtr createobject;
    NPN_RetainObjectProcPtr retainobject;
    NPN_ReleaseObjectProcPtr releaseobject;
    NPN_InvokeProcPtr invoke;
    NPN_InvokeDefaultProcPtr invokeDefault;
    NPN_EvaluateProcPtr evaluate;
    NPN_GetPropertyProcPtr getproperty;
    NPN_SetPropertyProcPtr setproperty;
    NPN_RemovePropertyProcPtr removeproperty;
    NPN_HasPropertyProcPtr hasproperty;
    NPN_HasMethodProcPtr hasmethod;
    NPN_ReleaseVariantValueProcPtr releasevariantvalue;
    NPN_SetExceptionProcPtr setexception;
} NPNetscapeFuncs;

// ---- Entry points a plug-in library exports, by name ----

// Called first, once, without arguments; its answer is not used.
typedef void (*Flash_DisableLocalSecurityProcPtr)(void);
// Fills the plug-in's table; `size` is set by the host before the call.
typedef NPError (*NP_GetEntryPointsProcPtr)(NPPluginFuncs* pluginFuncs);
// Hands over the browser's table (after NP_GetEntryPoints).
typedef NPError (*NP_InitializeProcPtr)(NPNetscapeFuncs* browserFuncs);
// Optional; called once before the library is released.
typedef NPError (*NP_ShutdownProcPtr)(void);

} // extern "C"

// Entry counts of the two tables, checked against the declarations above.
static_assert(offsetof(NPNetscapeFuncs, setexception) ==
              offsetof(NPNetscapeFuncs, geturl) + 39 * sizeof(void*));
// newp through setvalue are 14 entries, so setvalue sits 13 slots after newp; likewise
// setexception sits 39 after geturl in a 40-entry table. Adding or dropping a member in between
// moves it and fails the build.
static_assert(offsetof(NPPluginFuncs, setvalue) ==
              offsetof(NPPluginFuncs, newp) + 13 * sizeof(void*));
