// The script texts a plug-in hands its host to evaluate, over arbitrary bytes.
#include "runtime/ZR_Evaluate.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    ZR_ScriptRequest request;
    if (ZR_ParseRequestScript(script, request)) {
        size_t total = request.name.size();
        for (const auto& argument : request.arguments) {
            total += argument.size();
        }
        if (total > size) {
            std::abort();
        }
    }
    std::string text;
    if (ZR_ParseTempString(script, text) && text.size() > size) {
        std::abort();
    }
    // The same bytes as a bare argument list.
    for (const auto& argument : ZR_SplitScriptArguments(script)) {
        if (argument.size() > size) {
            std::abort();
        }
    }
    return 0;
}
