/*
 * Maps a request name to a family by its prefix and hands the rest of the name to that family's
 * handler; the table's order fixes which prefix is tried first.
 */
#include "runtime/ZR_ApiRouting.h"

namespace {

struct Prefix {
    std::string_view text;
    ZR_ApiFamilyId family;
};

constexpr Prefix kPrefixes[] = {
    {"Application.", ZR_ApiFamilyId::Application},
    {"Api.", ZR_ApiFamilyId::Api},
    {"AppleScript.", ZR_ApiFamilyId::AppleScript},
    {"Clipboard.", ZR_ApiFamilyId::Clipboard},
    {"Debug.", ZR_ApiFamilyId::Debug},
    {"Dialogs.", ZR_ApiFamilyId::Dialogs},
    {"DLL.", ZR_ApiFamilyId::DLL},
    {"FileSystem.", ZR_ApiFamilyId::FileSystem},
    {"Menu.", ZR_ApiFamilyId::Menu},
    {"Network.", ZR_ApiFamilyId::Network},
    {"Registry.", ZR_ApiFamilyId::Registry},
    {"System.", ZR_ApiFamilyId::System},
    {"Window.", ZR_ApiFamilyId::Window},
};
// Adding a family to the enum without a table entry, or an entry without a family, stops the
// build.
static_assert(std::size(kPrefixes) == kZRApiFamilyCount);

} // namespace

std::optional<ZR_ApiRoute> ZR_ApiRouteRequest(std::string_view name) {
    for (const Prefix& prefix : kPrefixes) {
        if (name.starts_with(prefix.text)) {
            // The trailing dot keeps "Api." from matching "Application." names; "Menu.MenuBar.new"
            // reaches the Menu family as "MenuBar.new".
            return ZR_ApiRoute{prefix.family, name.substr(prefix.text.size())};
        }
    }
    return std::nullopt;
}

void CZR_ApiFamilies::Register(ZR_ApiFamilyId id, std::unique_ptr<CZR_ApiFamily> family) {
    // The id indexes the array directly, so registering an id twice replaces and destroys the
    // earlier family.
    families[static_cast<size_t>(id)] = std::move(family);
}

CZR_ApiFamily* CZR_ApiFamilies::Find(ZR_ApiFamilyId id) const {
    return families[static_cast<size_t>(id)].get();
}

char* CZR_ApiFamilies::Dispatch(std::string_view name, const ZR_ApiArgs& args) const {
    const std::optional<ZR_ApiRoute> route = ZR_ApiRouteRequest(name);
    if (!route) {
        return nullptr;
    }
    CZR_ApiFamily* family = Find(route->family);
    // A routed name whose family was never registered answers no result, the same as an unknown
    // prefix.
    return family == nullptr ? nullptr : family->Handle(route->method, args);
}
