#pragma once

// The preferences service: per domain and user scope, a map from keys to typed values kept in
// memory and merged key by key into one XML property-list file per domain on synchronisation.
// The current user's files live in $XDG_CONFIG_HOME, every user's in the first folder of
// $XDG_CONFIG_DIRS; files are replaced through the atomic save, never written in place, and
// a save reads the file again and writes it under the domain's lock, so that programs sharing
// the file keep each other's keys.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zr::prefs {

enum class User { Any, Current };
// Both host scopes share the user's file: the folders are already per machine.
enum class Host { Any, Current };

using Bytes = std::vector<uint8_t>;
// Booleans, numbers of three kinds, UTF-8 strings and data. Reals read from a file come back as
// doubles and integers as 32-bit integers.
using Value = std::variant<bool, int32_t, float, double, std::string, Bytes>;
using Dictionary = std::map<std::string, Value, std::less<>>;

// Files larger than this are taken as damaged, not read.
constexpr size_t kMaxFileSize = 8 * 1024 * 1024;

// A domain becomes a file name: it must be 1 to 200 bytes of UTF-8 without "/", control bytes
// or a leading ".".
[[nodiscard]] bool IsValidDomain(std::string_view domain);
// The domain of the running program (its executable's name).
std::string CurrentApplicationDomain();
// The file of a domain; empty for a refused domain or when no folder is known.
std::string DomainFilePath(std::string_view domain, User user);

// The value of a key, with changes not yet synchronised; nothing when missing or the domain is
// refused.
std::optional<Value> CopyValue(std::string_view key, std::string_view domain, User user, Host host);
// Sets a key, or removes it for nothing; the change is pending until `Synchronize`. False for
// a refused domain, or a key or string holding a NUL.
[[nodiscard]] bool SetValue(std::string_view key, std::optional<Value> value,
                            std::string_view domain, User user, Host host);
// How a synchronisation came out; true when it succeeded.
struct [[nodiscard]] SyncResult {
    bool saved = false;
    // Why it failed: an errno value (EINVAL for a refused domain, EWOULDBLOCK when another
    // process held the lock past the wait); 0 when it succeeded.
    int error = 0;
    // The name it gave the domain's damaged file, also when the save then failed; empty when it
    // set none aside.
    std::string setAsideFile;

    static SyncResult Failed(int error) { return {false, error, {}}; }
    explicit operator bool() const { return saved; }
};

// Re-reads the domain's file, applies the pending changes key by key and, when there were any,
// saves the file, holding the domain's lock from the read to the save (where the file system
// offers no locks, it reads and saves without one). Fails for a refused domain or a failed save:
// the changes stay pending. A file that is there but cannot be read reads as empty and is never
// saved over: with changes pending, the synchronisation fails and leaves it as it is. A regular
// file that is empty, cut off or no property list reads as empty too; with changes pending it is
// first renamed to "<file>.damaged" (or "-2", "-3"... after it) and the new file holds the
// pending keys only.
SyncResult Synchronize(std::string_view domain, User user, Host host);

// How taking a domain's lock came out.
enum class LockState {
    Held,        // this process holds the domain's file
    Unsupported, // the file system offers no locks (ENOLCK): nothing is held, and what is read
                 // and written back meanwhile goes unguarded, as before there were locks
    Busy,        // another process still held it when the wait ran out
    Failed,      // a refused domain, or a lock file that could not be made or locked
};

// Holds a domain's file against other processes and threads while it lives (an exclusive lock on
// "<file>.lock" beside it, made with its folder when missing), so that what is read from the file
// and written back in that time is not overwritten meanwhile. A thread that holds it may take it
// again, and the nested lock comes out as the outer one did; it is released on the thread that
// took it. Processes waiting for it are served in the order they came.
class DomainLock {
public:
    // Waits for as long as another process or thread holds the file.
    DomainLock(std::string_view domain, User user);
    // Gives up, Busy, when another process held the file for `patience` without letting it go
    // (or another thread of this one held it that long): a wait behind many short holds goes on
    // until its turn, while a program stopped holding the lock cannot freeze the caller. Other
    // waiters giving up change nothing for this one.
    DomainLock(std::string_view domain, User user, std::chrono::milliseconds patience);
    ~DomainLock();
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;

    [[nodiscard]] LockState state() const { return state_; }
    [[nodiscard]] bool held() const { return state_ == LockState::Held; }
    // Whether the domain's file may be read and written back now: the lock is held, or the file
    // system offers none to take.
    [[nodiscard]] bool usable() const {
        return state_ == LockState::Held || state_ == LockState::Unsupported;
    }
    // Why the lock is not usable: an errno value (EWOULDBLOCK when Busy); 0 when it is.
    [[nodiscard]] int error() const { return error_; }

private:
    void Take(std::string_view domain, User user,
              std::optional<std::chrono::milliseconds> patience);

    std::string path_; // the domain's file; empty unless usable
    LockState state_ = LockState::Failed;
    int error_ = 0;
};

// The property-list text: a "plist" root holding one "dict" of keys and values. False for
// anything else, including unknown value kinds, duplicate keys and texts over kMaxFileSize.
[[nodiscard]] bool ParsePropertyList(std::string_view text, Dictionary& out);
std::string WritePropertyList(const Dictionary& values);

} // namespace zr::prefs
