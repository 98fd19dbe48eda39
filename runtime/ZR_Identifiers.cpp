/*
 * Maps names to the numeric identifiers shared with the plug-in, and maps them back. Two
 * process-wide tables live in function-local statics. The first is the list of names the plug-in
 * asked about, numbered by append order from 1, with a reverse map for lookup. The second maps
 * callback numbers, counting up from kZR_IdFirstCallback, to the movie's callback names.
 * NPN_GetStringIdentifier appends to the list, the name lookups read both tables, and
 * ZR_FreeIdentifierList resets the list, after which an old position can name a different string.
 * Callback entries are only ever added.
 */
#include "runtime/ZR_Identifiers.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::string_view kSwhxCallName = "swhxCall";

// The names the plug-in asked about, by position - 1, and the position of each name.
struct DynamicList {
    // The name at index p - 1 is the key that maps to position p in `positions`.
    std::vector<std::string> names;
    std::unordered_map<std::string, uint32_t> positions;
};

DynamicList& Dynamic() {
    static DynamicList list;
    return list;
}

struct CallbackMap {
    // An ordered map, so ZR_CallbackIdentifier scans the numbers in ascending order.
    std::map<uint32_t, std::string> names;
    // Grows on every registration and is never reset, so a repeated name gets a new number each
    // time.
    uint32_t count = 0;
};

CallbackMap& Callbacks() {
    static CallbackMap map;
    return map;
}

// The listed name at a 1-based position, or null.
const std::string* ListedName(uint32_t number) {
    const auto& names = Dynamic().names;
    // Position 0 and anything past the end give null. With three names, 3 gives names[2] and 4
    // gives null.
    return number >= 1 && number <= names.size() ? &names[number - 1] : nullptr;
}

// The copy ends in a NUL and comes from malloc; the result is null when the allocation fails.
NPUTF8* CopyName(std::string_view name) {
    auto* copy = static_cast<NPUTF8*>(std::malloc(name.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, name.data(), name.size());
        copy[name.size()] = '\0';
    }
    return copy;
}

} // namespace

NPIdentifier NPN_GetStringIdentifier(const NPUTF8* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const std::string_view text(name);
    // The fixed names are tested before the list, so they never receive a position.
    if (text == "__flash__request") {
        return ZR_IdentifierFromNumber(kZR_IdFlashRequest);
    }
    if (text == "_DoFSCommand") {
        return ZR_IdentifierFromNumber(kZR_IdDoFSCommand);
    }
    DynamicList& list = Dynamic();
    if (const auto found = list.positions.find(std::string(text)); found != list.positions.end()) {
        return ZR_IdentifierFromNumber(found->second);
    }
    if (text == kSwhxCallName) {
        return ZR_IdentifierFromNumber(kZR_IdSwhxCall);
    }
    // Positions stay below the fixed numbers, so the two can never be confused.
    if (list.names.size() + 1 >= kZR_IdSwhxCall) {
        return nullptr;
    }
    list.names.emplace_back(text);
    const auto position = static_cast<uint32_t>(list.names.size());
    // The map key is a copy of the stored name.
    list.positions.emplace(list.names.back(), position);
    return ZR_IdentifierFromNumber(position);
}

bool NPN_IdentifierIsString(NPIdentifier identifier) {
    const uint32_t number = ZR_IdentifierNumber(identifier);
    return number == kZR_IdSwhxCall || ListedName(number) != nullptr;
}

NPUTF8* NPN_UTF8FromIdentifier(NPIdentifier identifier) {
    const uint32_t number = ZR_IdentifierNumber(identifier);
    const auto& callbacks = Callbacks().names;
    // Callback numbers are tested first. They start above every fixed number, and positions stay
    // below those, so no number belongs to two names.
    if (const auto found = callbacks.find(number); found != callbacks.end()) {
        return CopyName(found->second);
    }
    if (const std::string* name = ListedName(number)) {
        return CopyName(*name);
    }
    return number == kZR_IdSwhxCall ? CopyName(kSwhxCallName) : nullptr;
}

bool ZR_IdentifierIs(NPIdentifier identifier, const char* name) {
    if (name == nullptr) {
        return false;
    }
    const uint32_t number = ZR_IdentifierNumber(identifier);
    if (number == kZR_IdSwhxCall) {
        // Comparing a string_view with a C string compares the characters, not the pointers.
        return name == kSwhxCallName;
    }
    const std::string* listed = ListedName(number);
    return listed != nullptr && *listed == name;
}

void ZR_FreeIdentifierList() {
    // Replacing the whole list drops both the names and the reverse map, so the next new name gets
    // position 1 again.
    Dynamic() = DynamicList{};
}

void ZR_RegisterCallbackName(const char* name) {
    if (name == nullptr) {
        return;
    }
    CallbackMap& map = Callbacks();
    // Post-increment: the first registration gets kZR_IdFirstCallback itself, the second
    // kZR_IdFirstCallback + 1.
    map.names.emplace(kZR_IdFirstCallback + map.count++, name);
}

uint32_t ZR_CallbackIdentifier(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    // The ascending scan means the lowest number, which is the earliest registration of a repeated
    // name, wins.
    for (const auto& [number, registered] : Callbacks().names) {
        if (registered == name) {
            return number;
        }
    }
    // 0 can never be a callback number, since those start at kZR_IdFirstCallback.
    return 0;
}
