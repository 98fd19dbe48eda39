/*
 * Implements the preferences store. Open picks a domain (a copy of the given name, or the
 * program's own domain shared across stores) and a user/host scope, then reads the domain in. Read
 * and Write turn the key into UTF-8 and pass it, with the domain text, user and host, to the
 * zr::prefs layer. A successful Write marks the store dirty so that Close writes back. Each typed
 * getter picks its variant alternative, and every numeric getter goes through numberAs. Reads and
 * writes fail until Open succeeds.
 */
#include "foundation/ZR_Preferences.h"

#include "foundation/ZR_CFString.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The key or text in UTF-8, through the framework's C-string encoding; false when it does not
// convert.
bool toUtf8(const char* text, std::string& out) {
    const CZR_CFString s(text);
    // False when the string cannot be made or does not convert to UTF-8.
    return s.string && zr::cf::toUtf8(s.string, out);
}

std::string domainText(CFStringRef domain) {
    std::string out;
    return zr::cf::toUtf8(domain, out) ? out : std::string();
}

CFStringRef currentApplicationDomain() {
    // Created on the first call and kept for the program's lifetime; Release never frees it,
    // because ownedDomain stays null for it.
    static const CFStringRef domain = zr::cf::createFromUtf8(zr::prefs::CurrentApplicationDomain());
    return domain;
}

// A number as T when it converts without loss.
template <typename T> bool numberAs(const zr::prefs::Value& value, T* out) {
    // Each numeric alternative is widened to double, which holds every int32_t and float exactly.
    // Stored bools, strings and bytes are not numbers.
    double d = 0;
    if (const auto* n = std::get_if<int32_t>(&value)) {
        d = *n;
    } else if (const auto* f = std::get_if<float>(&value)) {
        d = *f;
    } else if (const auto* g = std::get_if<double>(&value)) {
        d = *g;
    } else {
        return false;
    }
    if constexpr (std::is_integral_v<T>) {
        // The negated form also rejects NaN. For int32_t: 3.0 gives 3, 3.5 fails the trunc test,
        // and 3e9 fails the range test.
        if (!(d >= double(std::numeric_limits<T>::min()) &&
              d <= double(std::numeric_limits<T>::max())) ||
            std::trunc(d) != d) {
            return false;
        }
    } else if (std::isfinite(d) && double(T(d)) != d) {
        return false;
    }
    *out = T(d);
    return true;
}

} // namespace

CZR_Preferences::~CZR_Preferences() {
    (void)Close();
}

zr::prefs::SyncResult CZR_Preferences::Open(const char* name, int scope) {
    if (name) {
        // Owned by the store and freed in Release.
        ownedDomain = CZR_CFString::CreateFromCString(name);
        if (!ownedDomain) {
            return zr::prefs::SyncResult::Failed(EINVAL);
        }
        domain = ownedDomain;
    } else {
        domain = currentApplicationDomain();
    }
    // Scope 0 is any user on the current host; scope 1 is the current user on any host.
    if (scope == 0) {
        user = zr::prefs::User::Any;
        host = zr::prefs::Host::Current;
    } else if (scope == 1) {
        user = zr::prefs::User::Current;
        host = zr::prefs::Host::Any;
    } else {
        return zr::prefs::SyncResult::Failed(EINVAL);
    }
    zr::prefs::SyncResult read = zr::prefs::Synchronize(domainText(domain), user, host);
    // A failed read drops the domain, so the store stays closed.
    if (!read) {
        Release();
    }
    return read;
}

zr::prefs::SyncResult CZR_Preferences::Close() {
    // A closed store returns the default result without touching the error code.
    if (!domain) {
        return {};
    }
    zr::prefs::SyncResult synced;
    // Writes back only when a Write succeeded since Open.
    if (dirty) {
        synced = zr::prefs::Synchronize(domainText(domain), user, host);
        if (!synced) {
            error = 603;
        }
    }
    // Runs even when the write-back failed, so unwritten changes are dropped.
    Release();
    return synced;
}

void CZR_Preferences::Release() {
    if (ownedDomain) {
        CFRelease(ownedDomain);
    }
    ownedDomain = nullptr;
    domain = nullptr;
    dirty = false;
}

std::optional<zr::prefs::Value> CZR_Preferences::Read(const char* key) const {
    std::string k;
    // A closed store or a key that does not convert looks the same as a missing key.
    if (!domain || !toUtf8(key, k)) {
        return std::nullopt;
    }
    return zr::prefs::CopyValue(k, domainText(domain), user, host);
}

// A null value removes the key. On a closed store or a failed set, `error` becomes `keyError`.
bool CZR_Preferences::Write(const char* key, std::optional<zr::prefs::Value> value, int keyError) {
    std::string k;
    if (!domain || !toUtf8(key, k) ||
        !zr::prefs::SetValue(k, std::move(value), domainText(domain), user, host)) {
        error = keyError;
        return false;
    }
    dirty = true;
    return true;
}

bool CZR_Preferences::RemoveKey(const char* key) {
    return Write(key, std::nullopt, 602);
}

bool CZR_Preferences::KeyExists(const char* key) const {
    return Read(key).has_value();
}

bool CZR_Preferences::GetBool(const char* key, bool* out) const {
    const auto value = Read(key);
    const bool* b = value ? std::get_if<bool>(&*value) : nullptr;
    if (!b || !out) {
        return false;
    }
    *out = *b;
    return true;
}

// Goes through GetLong, so it reads the int32_t bits SetULong stored: 4294967295 is stored as -1
// and comes back as 4294967295.
bool CZR_Preferences::GetULong(const char* key, uint32_t* out) const {
    int32_t n = 0;
    if (!out || !GetLong(key, &n)) {
        return false;
    }
    *out = uint32_t(n);
    return true;
}

bool CZR_Preferences::GetLong(const char* key, int32_t* out) const {
    const auto value = Read(key);
    return value && out && numberAs(*value, out);
}

bool CZR_Preferences::GetFloat(const char* key, float* out) const {
    const auto value = Read(key);
    return value && out && numberAs(*value, out);
}

bool CZR_Preferences::GetDouble(const char* key, double* out) const {
    const auto value = Read(key);
    return value && out && numberAs(*value, out);
}

bool CZR_Preferences::GetString(const char* key, char* buffer, int size) const {
    if (!buffer || size <= 0) {
        return false;
    }
    const auto value = Read(key);
    const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (!text) {
        return false;
    }
    const CZR_CFString s(zr::cf::createFromUtf8(*text));
    if (s.string && CZR_CFString::ToCString(s.string, buffer, size)) {
        return true;
    }
    // Reached when the text does not convert back or does not fit; size is at least 1 here.
    buffer[0] = 0;
    return false;
}

int CZR_Preferences::GetDataMax(const char* key, void* buffer, unsigned size) const {
    const auto value = Read(key);
    const zr::prefs::Bytes* bytes = value ? std::get_if<zr::prefs::Bytes>(&*value) : nullptr;
    // A stored empty value returns 0, the same as a missing key.
    if (!bytes || bytes->size() > size || (!buffer && !bytes->empty())) {
        return 0;
    }
    if (!bytes->empty()) {
        std::memcpy(buffer, bytes->data(), bytes->size());
    }
    return int(bytes->size());
}

int CZR_Preferences::GetData(const char* key, std::vector<uint8_t>& out) const {
    const auto value = Read(key);
    const zr::prefs::Bytes* bytes = value ? std::get_if<zr::prefs::Bytes>(&*value) : nullptr;
    if (!bytes) {
        return 0;
    }
    out = *bytes;
    return int(out.size());
}

bool CZR_Preferences::GetFSRef(const char* key, void* buffer) const {
    // True for any stored value of 1 to 80 bytes; a shorter value fills only its own length.
    return GetDataMax(key, buffer, kFSRefSize) != 0;
}

bool CZR_Preferences::SetBool(const char* key, bool value) {
    return Write(key, value, 610);
}

bool CZR_Preferences::SetULong(const char* key, uint32_t value) {
    return Write(key, int32_t(value), 608);
}

bool CZR_Preferences::SetLong(const char* key, int32_t value) {
    return Write(key, value, 608);
}

bool CZR_Preferences::SetFloat(const char* key, float value) {
    return Write(key, value, 606);
}

bool CZR_Preferences::SetDouble(const char* key, double value) {
    return Write(key, value, 606);
}

bool CZR_Preferences::SetString(const char* key, const char* value) {
    std::string text;
    std::string k;
    // The key is checked first so that a bad key gives 604 and a bad value 605; Write converts the
    // key again.
    if (!toUtf8(key, k)) {
        error = 604;
        return false;
    }
    if (!toUtf8(value, text)) {
        error = 605;
        return false;
    }
    return Write(key, std::move(text), 604);
}

bool CZR_Preferences::SetData(const char* key, const void* bytes, int count) {
    // Rejected before Write, so the byte range below is never built from bad input.
    if (count < 0 || (!bytes && count > 0)) {
        error = 611;
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    return Write(key, zr::prefs::Bytes(p, p + count), 611);
}

bool CZR_Preferences::SetFSRef(const char* key, const void* ref) {
    // Reads exactly kFSRefSize bytes from `ref`.
    return SetData(key, ref, kFSRefSize);
}
