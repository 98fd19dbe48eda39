// The "Registry." family on any requests: each input line, split at ",", is a method and its
// arguments, run against one family whose preferences live in a private folder. Every answer is
// one of the family's value texts, "open" answers a handle or the empty text, and no file appears
// anywhere but directly in the two configuration folders.

#include "runtime/ZR_RegistryFamily.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A private root holding the user's and every user's configuration folders; removed at exit.
class PrivateConfig {
public:
    PrivateConfig() {
        std::random_device random;
        root = fs::temp_directory_path() / ("zr_fuzz_registry_" + std::to_string(random()));
        fs::create_directories(root / "user");
        fs::create_directories(root / "system");
        setenv("XDG_CONFIG_HOME", (root / "user").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
    }
    ~PrivateConfig() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Only plain files directly in the two folders.
    bool Contained() const {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            const fs::path parent = it->path().parent_path();
            if (it->path() == root / "user" || it->path() == root / "system") {
                continue;
            }
            if (!it->is_regular_file() || (parent != root / "user" && parent != root / "system")) {
                return false;
            }
        }
        return !ec;
    }

    fs::path root;
};

bool IsValueText(std::string_view text) {
    const auto framed = [&](std::string_view open, std::string_view close) {
        return text.size() >= open.size() + close.size() && text.substr(0, open.size()) == open &&
               text.substr(text.size() - close.size()) == close;
    };
    return text == "<true/>" || text == "<false/>" || text == "<null/>" ||
           framed("<number>", "</number>") || framed("<string>", "</string>");
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PrivateConfig config;
    CZR_ApiRegistry family(nullptr);
    for (const std::string_view line :
         Split(std::string_view(reinterpret_cast<const char*>(data), size), '\n')) {
        const std::vector<std::string_view> pieces = Split(line, ',');
        std::vector<NPVariant> records(pieces.size() - 1);
        for (size_t i = 1; i < pieces.size(); ++i) {
            records[i - 1].type = NPVariantType_String;
            records[i - 1].value.stringValue = {pieces[i].data(), uint32_t(pieces[i].size())};
        }
        const ZR_ApiArgs args{uint32_t(records.size()), records.data()};
        char* answer = family.Handle(pieces[0], args);
        if (!answer) {
            continue;
        }
        const std::string_view text(answer);
        Check(pieces[0] == "open" ? text.empty() || text.substr(0, 8) == "<number>"
                                  : IsValueText(text));
        std::free(answer);
    }
    Check(config.Contained());
    return 0;
}
