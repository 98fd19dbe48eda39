// Requests of any bytes to a projector window's dispatcher: the input split at NUL bytes gives
// the request name and its arguments. Loads (":getURL", ":post") are left out: they read files
// and reach servers; so are the families that change files or the machine. Every answer must be a
// NUL-terminated text, and an invoke answer must hold its parts escaped.
#include "runtime/ZR_VistrobeWindow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CZR_VistrobeWindow window(nullptr, nullptr);
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back().push_back(char(data[i]));
        }
    }
    const std::string& name = parts[0];
    if (name == ":getURL" || name == ":post") {
        return 0;
    }
    // Families that act on the machine (files, programs, power, loaded code, the run itself, the
    // browser and the network) are fuzzed through their readers, never here.
    for (std::string_view prefix : {"FileSystem.", "System.", "Application.", "DLL.", "Network."}) {
        if (name.starts_with(prefix)) {
            return 0;
        }
    }
    std::vector<NPVariant> args;
    for (size_t i = 1; i < parts.size(); ++i) {
        NPVariant value{};
        value.type = NPVariantType_String;
        value.value.stringValue = NPString{parts[i].data(), uint32_t(parts[i].size())};
        args.push_back(value);
    }
    char* answer = window.Dispatch(nullptr, name.c_str(), uint32_t(args.size()), args.data());
    if (answer) {
        const std::string_view text(answer);
        if (name == ":request") {
            Check(text.starts_with("<invoke name=\""));
            Check(text.ends_with("</string></arguments></invoke>"));
            // Escaped parts hold no markup of their own.
            Check(text.find("<string>", 0) != std::string_view::npos);
            Check(std::count(text.begin(), text.end(), '<') == 8);
        }
        std::free(answer);
    }
    return 0;
}
