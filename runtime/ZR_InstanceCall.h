#pragma once

// Calls between the host and a plug-in instance's movie: the host calling the movie's
// registered callbacks through the plug-in's scriptable object, and the movie's requests reaching
// the instance's request handler. Every text answered is `malloc`'ed and the caller's to free.

#include "platform/npapi/NPAPI.h"

#include <cstdint>

struct ZR_PLUGININSTANCE;

// Invokes the callback by its callback number with the arguments; the text of a string result,
// else null (also without an instance, a scriptable object or a registered callback).
char* ZR_InstanceCallMovie(ZR_PLUGININSTANCE* instance, const char* callback, uint32_t count,
                           const NPVariant* args);
// Invokes "swhxCall" with the two strings; the text of a string result, a copy of `value` for
// any other result, null for a failed call or a missing object.
char* ZR_InstanceCallSwhx(ZR_PLUGININSTANCE* instance, const char* name, const char* value);
// Invokes the callback with two string arguments.
char* ZR_InstanceCallMovie2(ZR_PLUGININSTANCE* instance, const char* callback, const char* first,
                            const char* second);
// The request handler's answer to a request with one string argument; null without a handler.
char* ZR_InstanceRequest(ZR_PLUGININSTANCE* instance, const char* name, const char* text);
// The request handler's answer to a request with a list of arguments; null without a handler.
char* ZR_InstanceDispatch(ZR_PLUGININSTANCE* instance, const char* name, uint32_t count,
                          const NPVariant* args);
