/*
 * Carries calls both ways between the host and an instance's movie. Host-to-movie calls wrap text
 * arguments in string variants and invoke a numbered identifier on the instance's retained
 * scriptable object under a call guard. A string result is returned as a fresh malloc'ed copy.
 * Movie-to-host requests go to the instance's request handler, which is skipped when there is no
 * handler or the instance is waiting to be destroyed.
 */
#include "runtime/ZR_InstanceCall.h"

#include "runtime/ZR_Identifiers.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_ScriptObjects.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Returns a malloc'ed, NUL-terminated copy, or null when allocation fails; "abc" takes 4 bytes.
char* CopyText(std::string_view text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

// Two string variants that free their copies.
struct StringPair {
    NPVariant args[2]{};
    bool ok = false;
    // Short-circuits: when the first variant cannot be set, the second stays value-initialized and
    // ok is false, and the destructor still releases both.
    StringPair(const char* first, const char* second) {
        ok = ZR_SetStringVariant(args[0], first != nullptr ? first : "") &&
             ZR_SetStringVariant(args[1], second != nullptr ? second : "");
    }
    ~StringPair() {
        NPN_ReleaseVariantValue(&args[0]);
        NPN_ReleaseVariantValue(&args[1]);
    }
};

// The result of invoking the instance's scriptable object. The object is held for the call.
struct InvokeResult {
    bool ok = false;
    NPVariant value{};
    ~InvokeResult() {
        if (ok) {
            NPN_ReleaseVariantValue(&value);
        }
    }
};

// Number 0 means no callback identifier and leaves result.ok false. The same happens for a missing
// or dying instance and for an object without an invoke entry.
void InvokeMovie(ZR_PLUGININSTANCE* instance, uint32_t number, const NPVariant* args,
                 uint32_t count, InvokeResult& result) {
    if (instance == nullptr || instance->destroyPending || number == 0) {
        return;
    }
    // Held with an extra reference for the call and released before the guard ends. A deferred
    // destruction therefore releases the instance's own reference last.
    NPObject* object = NPN_RetainObject(instance->object);
    if (object == nullptr) {
        return;
    }
    // A movie that closes its window inside the callback has the instance destroyed when the
    // call returns, not under it.
    const ZR_InstanceCallGuard guard(instance);
    if (object->_class != nullptr && object->_class->invoke != nullptr) {
        result.value.type = NPVariantType_Void;
        result.ok = object->_class->invoke(object, ZR_IdentifierFromNumber(number), args, count,
                                           &result.value);
    }
    NPN_ReleaseObject(object);
}

char* StringResult(const InvokeResult& result) {
    if (!result.ok || result.value.type != NPVariantType_String) {
        return nullptr;
    }
    return CopyText(ZR_VariantText(result.value));
}

} // namespace

char* ZR_InstanceCallMovie(ZR_PLUGININSTANCE* instance, const char* callback, uint32_t count,
                           const NPVariant* args) {
    // Null arguments are allowed only with a count of 0.
    if (args == nullptr && count > 0) {
        return nullptr;
    }
    InvokeResult result;
    InvokeMovie(instance, ZR_CallbackIdentifier(callback), args, count, result);
    return StringResult(result);
}

char* ZR_InstanceCallSwhx(ZR_PLUGININSTANCE* instance, const char* name, const char* value) {
    const StringPair pair(name, value);
    if (!pair.ok) {
        return nullptr;
    }
    InvokeResult result;
    InvokeMovie(instance, kZR_IdSwhxCall, pair.args, 2, result);
    if (!result.ok) {
        return nullptr;
    }
    // Always a new text, so the caller frees every answer the same way.
    return result.value.type == NPVariantType_String ? StringResult(result)
                                                     : CopyText(value != nullptr ? value : "");
}

char* ZR_InstanceCallMovie2(ZR_PLUGININSTANCE* instance, const char* callback, const char* first,
                            const char* second) {
    const StringPair pair(first, second);
    // Both strings reach the callback as string variants, which are released when pair goes.
    return pair.ok ? ZR_InstanceCallMovie(instance, callback, 2, pair.args) : nullptr;
}

char* ZR_InstanceRequest(ZR_PLUGININSTANCE* instance, const char* name, const char* text) {
    NPVariant argument{};
    if (!ZR_SetStringVariant(argument, text != nullptr ? text : "")) {
        return nullptr;
    }
    // The variant is released after the handler returns, so the handler must copy any text it
    // keeps. The answer passes to the caller unchanged.
    char* answer = ZR_InstanceDispatch(instance, name, 1, &argument);
    NPN_ReleaseVariantValue(&argument);
    return answer;
}

char* ZR_InstanceDispatch(ZR_PLUGININSTANCE* instance, const char* name, uint32_t count,
                          const NPVariant* args) {
    // A pending destruction blocks new requests, so a handler never runs for an instance that is
    // about to be freed.
    if (instance == nullptr || instance->destroyPending || instance->requestHandler == nullptr ||
        name == nullptr) {
        return nullptr;
    }
    return instance->requestHandler(instance, name, count, args);
}
