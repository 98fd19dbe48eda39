#pragma once

// Routing of a scripting request to one of a window's API families by the prefix of its name.

#include "runtime/ZR_ApiFamily.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

// The families in the order their prefixes are tried.
enum class ZR_ApiFamilyId {
    Application,
    Api,
    AppleScript,
    Clipboard,
    Debug,
    Dialogs,
    DLL,
    FileSystem,
    Menu,
    Network,
    Registry,
    System,
    Window,
};
constexpr size_t kZRApiFamilyCount = 13;

struct ZR_ApiRoute {
    ZR_ApiFamilyId family;
    std::string_view method; // the name after the prefix
};

// The family whose prefix (name and ".") the request name begins with, tried in the order above
// and compared case-sensitively; none for any other name.
std::optional<ZR_ApiRoute> ZR_ApiRouteRequest(std::string_view name);

// The API families of one window, each registered once; a family that is not registered answers
// no result.
class CZR_ApiFamilies {
public:
    void Register(ZR_ApiFamilyId id, std::unique_ptr<CZR_ApiFamily> family);
    CZR_ApiFamily* Find(ZR_ApiFamilyId id) const;
    // The answer of the routed family's handler; no result for a name no prefix matches.
    char* Dispatch(std::string_view name, const ZR_ApiArgs& args) const;

private:
    std::array<std::unique_ptr<CZR_ApiFamily>, kZRApiFamilyCount> families;
};
