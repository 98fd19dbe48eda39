#pragma once

// A movie's scripting request to a projector window, its arguments texts as the plug-in passes
// them, and the window's answer.

#include "runtime/ZR_VistrobeWindow.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zr::test {

// The answer's text; none when the window gave no result.
inline std::optional<std::string> RequestAnswer(CZR_VistrobeWindow& window, const std::string& name,
                                                const std::vector<std::string>& args) {
    std::vector<NPVariant> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        values[i].type = NPVariantType_String;
        values[i].value.stringValue = NPString{args[i].c_str(), uint32_t(args[i].size())};
    }
    const std::unique_ptr<char, decltype(&std::free)> text(
        window.Dispatch(nullptr, name.c_str(), uint32_t(values.size()), values.data()), &std::free);
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

} // namespace zr::test
