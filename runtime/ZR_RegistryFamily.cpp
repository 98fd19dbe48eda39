/*
 * Routes each "Registry." call by method name to a private handler, which checks its argument
 * count, looks up the store named by the handle argument, and turns the store's answer into result
 * text. Open checks the domain, maps the scope word, opens a CZR_Preferences and hands it to the
 * table, which numbers it from one counter shared by every registry. Getters answer null when the
 * handle, the key or a fitting value is missing; Close and the setters answer a boolean.
 */
#include "runtime/ZR_RegistryFamily.h"

#include <cstring>
#include <string_view>

namespace {

using CZR_Api = CZR_ApiFamily;

// Registry handles are numbered once for the whole run, across every window.
CZR_ApiHandleCounter& RegistryCounter() {
    // A function-local static, built on first use; every CZR_ApiRegistry passes this same counter
    // to its table in the constructor.
    static CZR_ApiHandleCounter counter;
    return counter;
}

// The scope word that selects every user of this host; any other word selects the current user.
constexpr std::string_view kSystemScope = "system";
// Values handed to CZR_Preferences::Open as its scope.
constexpr int kScopeAllUsers = 0;
constexpr int kScopeCurrentUser = 1;

// Strings that do not fit are answered as missing.
constexpr int kStringBufferSize = 512;

// Arguments each method reads, the handle included.
constexpr uint32_t kKeyArgs = 2;
// kKeyArgs counts handle and key; kValueArgs adds the value at index 2.
constexpr uint32_t kValueArgs = 3;

} // namespace

CZR_ApiRegistry::CZR_ApiRegistry(CZR_Vistrobe* owner)
    : CZR_ApiFamily(owner), stores(RegistryCounter()) {}

char* CZR_ApiRegistry::Handle(std::string_view method, const ZR_ApiArgs& args) {
    // The names the movie may call and their handlers; ZR_ApiCallMethod picks the entry for
    // `method`.
    static constexpr ZR_ApiMethod<CZR_ApiRegistry> kMethods[] = {
        {"open", &CZR_ApiRegistry::Open},
        {"close", &CZR_ApiRegistry::Close},
        {"keyExists", &CZR_ApiRegistry::KeyExists},
        {"deleteKey", &CZR_ApiRegistry::DeleteKey},
        {"getString", &CZR_ApiRegistry::GetString},
        {"setString", &CZR_ApiRegistry::SetString},
        {"getInteger", &CZR_ApiRegistry::GetInteger},
        {"setInteger", &CZR_ApiRegistry::SetInteger},
        {"getBoolean", &CZR_ApiRegistry::GetBoolean},
        {"setBoolean", &CZR_ApiRegistry::SetBoolean},
        {"setFloat", &CZR_ApiRegistry::SetFloat},
        {"getFloat", &CZR_ApiRegistry::GetFloat},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

// Only ".." is refused as a sequence, so single dots pass: "com.example.app" is accepted, while
// "../x" and even "a..b" are refused. Bytes of 0x80 and above pass, because only values below 0x20
// and 0x7F are tested after the unsigned cast.
bool CZR_ApiRegistry::IsSafeDomain(const char* domain) {
    const std::string_view text(domain);
    if (text.empty() || text.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

// Each failure, including too few arguments, answers empty text rather than null or false.
char* CZR_ApiRegistry::Open(const ZR_ApiArgs& args) {
    if (args.count < 2) {
        return ZR_ApiNewText("");
    }
    const auto domain = DecodeText(args, 0);
    const auto scopeWord = DecodeText(args, 1);
    if (!IsSafeDomain(domain.get())) {
        return ZR_ApiNewText("");
    }
    // The comparison is exact and case-sensitive: "system" selects all users, while "System" or ""
    // selects the current user.
    const int scope = scopeWord.get() == kSystemScope ? kScopeAllUsers : kScopeCurrentUser;
    auto store = std::make_unique<CZR_Preferences>();
    if (!store->Open(domain.get(), scope)) {
        return ZR_ApiNewText("");
    }
    // The table takes ownership of the store; a handle of 0 from Add is treated as failure.
    const int handle = stores.Add(std::move(store));
    return handle == 0 ? ZR_ApiNewText("") : ResultInt(handle);
}

char* CZR_ApiRegistry::Close(const ZR_ApiArgs& args) {
    // Fewer than one argument answers false without a lookup.
    CZR_Preferences* store = args.count < 1 ? nullptr : stores.Find(args);
    return ResultBool(store && store->Close());
}

char* CZR_ApiRegistry::KeyExists(const ZR_ApiArgs& args) {
    const CZR_Preferences* store = args.count < kKeyArgs ? nullptr : stores.Find(args);
    return ResultBool(store && store->KeyExists(DecodeText(args, 1).get()));
}

char* CZR_ApiRegistry::DeleteKey(const ZR_ApiArgs& args) {
    CZR_Preferences* store = args.count < kKeyArgs ? nullptr : stores.Find(args);
    return ResultBool(store && store->RemoveKey(DecodeText(args, 1).get()));
}

char* CZR_ApiRegistry::GetString(const ZR_ApiArgs& args) {
    const CZR_Preferences* store = args.count < kKeyArgs ? nullptr : stores.Find(args);
    char buffer[kStringBufferSize];
    if (!store || !store->GetString(DecodeText(args, 1).get(), buffer, sizeof buffer)) {
        return ResultNull();
    }
    return ResultString(buffer, true);
}

char* CZR_ApiRegistry::SetString(const ZR_ApiArgs& args) {
    CZR_Preferences* store = args.count < kValueArgs ? nullptr : stores.Find(args);
    return ResultBool(store &&
                      store->SetString(DecodeText(args, 1).get(), DecodeText(args, 2).get()));
}

char* CZR_ApiRegistry::GetInteger(const ZR_ApiArgs& args) {
    const CZR_Preferences* store = args.count < kKeyArgs ? nullptr : stores.Find(args);
    uint32_t value = 0;
    // The value is stored unsigned and cast back on reading: SetInteger with -1 stores 4294967295,
    // which GetInteger answers as -1 again.
    if (!store || !store->GetULong(DecodeText(args, 1).get(), &value)) {
        return ResultNull();
    }
    return ResultInt(static_cast<int32_t>(value));
}

char* CZR_ApiRegistry::SetInteger(const ZR_ApiArgs& args) {
    CZR_Preferences* store = args.count < kValueArgs ? nullptr : stores.Find(args);
    // ToInt gives a signed number, which is reinterpreted as unsigned 32-bit before it is stored.
    return ResultBool(
        store && store->SetULong(DecodeText(args, 1).get(), static_cast<uint32_t>(ToInt(args, 2))));
}

char* CZR_ApiRegistry::GetBoolean(const ZR_ApiArgs& args) {
    const CZR_Preferences* store = args.count < kKeyArgs ? nullptr : stores.Find(args);
    bool value = false;
    if (!store || !store->GetBool(DecodeText(args, 1).get(), &value)) {
        return ResultNull();
    }
    return ResultBool(value);
}

char* CZR_ApiRegistry::SetBoolean(const ZR_ApiArgs& args) {
    CZR_Preferences* store = args.count < kValueArgs ? nullptr : stores.Find(args);
    // IsTrue decides the stored boolean from argument 2.
    return ResultBool(store && store->SetBool(DecodeText(args, 1).get(), IsTrue(args, 2)));
}

char* CZR_ApiRegistry::SetFloat(const ZR_ApiArgs& args) {
    CZR_Preferences* store = args.count < kValueArgs ? nullptr : stores.Find(args);
    return ResultBool(store && store->SetDouble(DecodeText(args, 1).get(), ToDouble(args, 2)));
}

char* CZR_ApiRegistry::GetFloat(const ZR_ApiArgs& args) {
    const CZR_Preferences* store = args.count < kKeyArgs ? nullptr : stores.Find(args);
    double value = 0;
    if (!store || !store->GetDouble(DecodeText(args, 1).get(), &value)) {
        return ResultNull();
    }
    return ResultNumber(value);
}
