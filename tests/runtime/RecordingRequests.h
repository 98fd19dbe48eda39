#pragma once
// A window request handler for tests: records each request as "name(arg,arg)" and answers
// through a hook the test sets. Tests clear `seen` and `answer` in their set-up.
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_ScriptObjects.h"

#include <functional>
#include <string>
#include <vector>

struct RecordingRequests {
    static inline std::vector<std::string> seen;
    static inline std::function<char*(ZR_PLUGININSTANCE*, const std::string&)> answer;
    static char* Handle(ZR_PLUGININSTANCE* instance, const char* name, uint32_t count,
                        const NPVariant* args) {
        std::string line = std::string(name) + "(";
        for (uint32_t i = 0; i < count; ++i) {
            line += (i > 0 ? "," : "") + std::string(ZR_VariantText(args[i]));
        }
        seen.push_back(line + ")");
        return answer ? answer(instance, name) : nullptr;
    }
};
