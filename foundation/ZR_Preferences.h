#pragma once

// A store over one preferences domain for one user and host scope: typed values by key, pending
// changes written back when the store is closed or destroyed. Keys and string values are
// NUL-terminated strings in the framework's C-string encoding.

#include "platform/cf/CFString.h"
#include "platform/files/Preferences.h"

#include <cstdint>
#include <vector>

class CZR_Preferences {
public:
    CZR_Preferences() = default;
    ~CZR_Preferences();
    CZR_Preferences(const CZR_Preferences&) = delete;
    CZR_Preferences& operator=(const CZR_Preferences&) = delete;

    // A null name opens the running program's domain. Scope 0: every user on this host;
    // scope 1: the current user on any host. Fails (EINVAL) for another scope or a name that
    // cannot be a domain, and as the synchronisation that reads the domain in does.
    zr::prefs::SyncResult Open(const char* name, int scope);
    // Writes pending changes (error 603 when that fails) and closes, as that synchronisation
    // came out; fails, with no reason, when nothing was pending.
    zr::prefs::SyncResult Close();

    [[nodiscard]] bool RemoveKey(const char* key);
    bool KeyExists(const char* key) const;

    // Reads leave the output unchanged and return false when the key is missing, holds another
    // kind of value, or its number does not convert to the asked kind without loss.
    bool GetBool(const char* key, bool* out) const;
    bool GetULong(const char* key, uint32_t* out) const;
    bool GetLong(const char* key, int32_t* out) const;
    bool GetFloat(const char* key, float* out) const;
    bool GetDouble(const char* key, double* out) const;
    // False when the text (with its NUL) does not fit into `size` bytes; the buffer then holds "".
    bool GetString(const char* key, char* buffer, int size) const;
    // The byte count; 0 (nothing copied) when missing or longer than `size`.
    int GetDataMax(const char* key, void* buffer, unsigned size) const;
    // All stored bytes into `out`; the byte count, 0 when missing.
    int GetData(const char* key, std::vector<uint8_t>& out) const;
    // 80 bytes of a stored file reference.
    bool GetFSRef(const char* key, void* buffer) const;

    [[nodiscard]] bool SetBool(const char* key, bool value);
    // Stored as a signed 32-bit number with the same bits; GetULong gives the value back.
    [[nodiscard]] bool SetULong(const char* key, uint32_t value);
    [[nodiscard]] bool SetLong(const char* key, int32_t value);
    [[nodiscard]] bool SetFloat(const char* key, float value);
    [[nodiscard]] bool SetDouble(const char* key, double value);
    [[nodiscard]] bool SetString(const char* key, const char* value);
    [[nodiscard]] bool SetData(const char* key, const void* bytes, int count);
    [[nodiscard]] bool SetFSRef(const char* key, const void* ref);

    static constexpr int kFSRefSize = 80;

    // The code of the last failure; a later success keeps it.
    int error = 0;
    CFStringRef domain = nullptr;
    CFStringRef ownedDomain = nullptr;
    zr::prefs::User user = zr::prefs::User::Any;
    zr::prefs::Host host = zr::prefs::Host::Any;
    bool dirty = false;

private:
    std::optional<zr::prefs::Value> Read(const char* key) const;
    // Sets or removes a key; `keyError` when the key cannot be made.
    bool Write(const char* key, std::optional<zr::prefs::Value> value, int keyError);
    void Release();
};
