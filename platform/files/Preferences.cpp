#include "platform/files/Preferences.h"

#include "platform/cf/CFBundle.h"
#include "platform/cf/TextEncoding.h"
#include "platform/cf/XmlTree.h"
#include "platform/files/FileErrors.h"
#include "platform/files/FileManager.h"
#include "platform/files/LockQueue.h"
#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace zr::prefs {
namespace {

// --- Text helpers ----------------------------------------------------------------------------

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const Bytes& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = uint32_t(bytes[i]) << 16;
        v |= n > 1 ? uint32_t(bytes[i + 1]) << 8 : 0;
        v |= n > 2 ? uint32_t(bytes[i + 2]) : 0;
        for (size_t k = 0; k < 4; ++k) {
            out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

int base64Digit(char c) {
    for (int i = 0; i < 64; ++i) {
        if (kBase64[i] == c) {
            return i;
        }
    }
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whitespace between groups is allowed; padding only at the end.
bool decodeBase64(std::string_view text, Bytes& out) {
    uint32_t acc = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (isSpace(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        const int d = base64Digit(c);
        if (d < 0 || padding > 0) {
            return false;
        }
        acc = (acc << 6) | uint32_t(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return padding <= 2 && bits < 6;
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 63));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 63));
        out += char(0x80 | (c & 63));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 63));
        out += char(0x80 | ((c >> 6) & 63));
        out += char(0x80 | (c & 63));
    }
}

bool decodeCharRef(std::string_view ref, std::string& out) {
    uint32_t c = 0;
    const bool hex = ref.starts_with("#x");
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || c == 0 ||
        c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        return false;
    }
    appendUtf8(out, c);
    return true;
}

// Replaces the five named entities and character references.
bool decodeEntities(std::string_view text, std::string& out) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t semi = text.find(';', i);
        if (semi == std::string_view::npos) {
            return false;
        }
        const std::string_view ref = text.substr(i + 1, semi - i - 1);
        i = semi + 1;
        if (ref.starts_with("#")) {
            if (!decodeCharRef(ref, out)) {
                return false;
            }
            continue;
        }
        bool known = false;
        for (const auto& [name, c] : kNamed) {
            if (ref == name) {
                out += c;
                known = true;
            }
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (uint8_t(c) < 0x20 && c != '\t' && c != '\n') {
                out += "&#" + std::to_string(int(c)) + ";";
            } else {
                out += c;
            }
        }
    }
}

// The XML tree drops text made only of white space, so such a text is written as character
// references, which it keeps.
void appendText(std::string& out, std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), isSpace)) {
        appendEscaped(out, text);
        return;
    }
    for (char c : text) {
        out += "&#" + std::to_string(int(c)) + ";";
    }
}

// --- Reading ---------------------------------------------------------------------------------

// The characters of an element holding only text and CDATA, references decoded.
bool elementText(const zr::cf::XmlTreeNode& node, std::string& out) {
    for (const auto* child : node.children) {
        if (child->kind == zr::cf::XmlNodeKind::Text) {
            if (!decodeEntities(child->string, out)) {
                return false;
            }
        } else if (child->kind == zr::cf::XmlNodeKind::CDataSection) {
            out += child->string;
        } else if (child->kind != zr::cf::XmlNodeKind::Comment) {
            return false;
        }
    }
    return true;
}

template <typename T> bool parseNumber(std::string_view text, T& out) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool parseValue(const zr::cf::XmlTreeNode& node, Value& out) {
    const std::string_view kind = node.string;
    if (kind == "true" || kind == "false") {
        out = kind == "true";
        return node.children.empty();
    }
    std::string text;
    if (!elementText(node, text)) {
        return false;
    }
    if (kind == "string") {
        out = std::move(text);
        return true;
    }
    if (kind == "integer") {
        int32_t n = 0;
        out = n;
        return parseNumber(text, std::get<int32_t>(out));
    }
    if (kind == "real") {
        double d = 0;
        out = d;
        return parseNumber(text, std::get<double>(out));
    }
    if (kind == "data") {
        out = Bytes();
        return decodeBase64(text, std::get<Bytes>(out));
    }
    return false;
}

std::vector<const zr::cf::XmlTreeNode*> elementsOf(const zr::cf::XmlTreeNode& node) {
    std::vector<const zr::cf::XmlTreeNode*> out;
    for (const auto* child : node.children) {
        if (child->IsElement()) {
            out.push_back(child);
        } else if (child->kind == zr::cf::XmlNodeKind::Text ||
                   child->kind == zr::cf::XmlNodeKind::CDataSection) {
            out.push_back(nullptr); // stray text: not a property list
        }
    }
    return out;
}

bool parseDictionary(const zr::cf::XmlTreeNode& dict, Dictionary& out) {
    const auto items = elementsOf(dict);
    if (items.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < items.size(); i += 2) {
        const auto* keyNode = items[i];
        const auto* valueNode = items[i + 1];
        std::string key;
        Value value;
        if (!keyNode || !valueNode || keyNode->string != "key" || !elementText(*keyNode, key) ||
            !parseValue(*valueNode, value) ||
            !out.emplace(std::move(key), std::move(value)).second) {
            return false;
        }
    }
    return true;
}

// --- Files -----------------------------------------------------------------------------------

std::string envFolder(const char* name) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? std::string(value) : std::string();
}

std::string userFolder(User user) {
    if (user == User::Any) {
        const std::string dirs = envFolder("XDG_CONFIG_DIRS");
        return dirs.empty() ? "/etc/xdg" : dirs.substr(0, dirs.find(':'));
    }
    const std::string config = envFolder("XDG_CONFIG_HOME");
    if (!config.empty()) {
        return config;
    }
    const std::string home = envFolder("HOME");
    return home.empty() ? std::string() : home + "/.config";
}

// What a domain's file holds. A regular file whose text cannot be read whole or parsed (an
// empty, cut-off or foreign one) is `damaged`; one that cannot be opened or is no regular file
// is `unreadable`. Both read as empty.
struct FileContents {
    Dictionary values;
    bool damaged = false;
    bool unreadable = false;
    int error = 0; // why it is unreadable
};

FileContents readFile(const std::string& path) {
    FileContents contents;
    // Non-blocking: a FIFO in the file's place is refused instead of waiting for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        contents.unreadable = errno != ENOENT;
        contents.error = errno;
        return contents;
    }
    std::string text;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        contents.unreadable = true;
        contents.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        contents.unreadable = true;
        contents.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (size_t(st.st_size) > kMaxFileSize) {
        contents.damaged = true;
    } else {
        text.resize(size_t(st.st_size));
        const int64_t done = files::ReadUpTo(fd, text.data(), text.size());
        contents.damaged =
            done != int64_t(text.size()) || !ParsePropertyList(text, contents.values);
    }
    close(fd);
    if (contents.damaged || contents.unreadable) {
        contents.values.clear();
    }
    return contents;
}

// Moves a damaged file to a free name beside it ("<file>.damaged", then "<file>.damaged-2"
// and on), never over another file; the new name, or empty when it could not be moved.
std::string setAside(const std::string& path) {
    for (int n = 1; n <= 100; ++n) {
        std::string backup = path + ".damaged";
        if (n > 1) {
            backup += "-" + std::to_string(n);
        }
        if (link(path.c_str(), backup.c_str()) == 0) {
            return unlink(path.c_str()) == 0 ? backup : std::string();
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

bool makeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) {
        return false;
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// --- The in-memory domains -------------------------------------------------------------------

struct Domain {
    bool loaded = false;
    Dictionary values;
    std::map<std::string, std::optional<Value>, std::less<>> pending;
};

std::mutex gMutex;

Domain& domainFor(const std::string& path) {
    static std::map<std::string, Domain> domains;
    Domain& d = domains[path];
    if (!d.loaded) {
        d.values = readFile(path).values;
        d.loaded = true;
    }
    return d;
}

// --- The domains' file locks ----------------------------------------------------------------

// A lock file's descriptor (-1 where the file system offers no locks), the holder's place in the
// queue of its waiters, how the lock came out and how many DomainLocks of the thread that holds
// it use it.
struct LockFile {
    int fd = -1;
    std::optional<zr::files::LockQueue> queue;
    LockState state = LockState::Failed;
    int count = 0;
};

// Held by a thread for as long as it holds any DomainLock: other threads wait for the file as
// other processes do, while the holder may nest (the lock of a file is one per process).
std::recursive_timed_mutex gLockMutex;
std::map<std::string, LockFile>& heldFiles() {
    static std::map<std::string, LockFile> files;
    return files;
}

int tryLock(int fd, const std::string& name, bool wait) {
    if (const int fault = zr::files::injectedFault(ZR_FileOp::Lock, name)) {
        return fault;
    }
    int result = 0;
    while ((result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    return result == 0 ? 0 : errno;
}

// How long a waiter goes without looking again when nothing signals: a holder outside the queue
// (a program that takes the lock file alone) lets go unseen where the files cannot be watched.
constexpr std::chrono::milliseconds kLookAgain{50};

// The queue of a lock file's waiters is the file named so after it.
constexpr const char* kQueueSuffix = ".queue";

// A watch on the closing of the lock file and of its queue, as a holder that lets go closes
// both; -1 where they cannot be watched.
int watchClosing(const std::string& lockName, const std::string& queueName) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) {
        return -1;
    }
    for (const std::string* name : {&lockName, &queueName}) {
        if (inotify_add_watch(watch, name->c_str(), IN_CLOSE_WRITE) < 0) {
            close(watch);
            return -1;
        }
    }
    return watch;
}

// Waits up to `timeout` for the watch to note something, and drains what it noted.
void awaitSign(int watch, std::chrono::steady_clock::duration timeout) {
    if (watch < 0) {
        std::this_thread::sleep_for(timeout);
        return;
    }
    pollfd ready{watch, POLLIN, 0};
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    if (poll(&ready, 1, int(milliseconds)) <= 0) {
        return;
    }
    alignas(inotify_event) char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
}

// Takes the lock in the waiter's turn; without a patience, waits for it. With one, gives up once
// the lock stayed with one holder for that long: each time it passes on the patience starts
// again, so that a waiter behind many short saves keeps its place until its turn, while a holder
// stopped in the middle of a save is given up on. Waiters that leave the queue change nothing for
// the others. Without a place in the queue, the lock is tried as it comes, and the patience runs
// from the start.
int lockBy(int fd, const std::string& name, zr::files::LockQueue& queue,
           std::optional<std::chrono::milliseconds> patience) {
    if (!queue.in() && !patience) {
        return tryLock(fd, name, true);
    }
    using Clock = std::chrono::steady_clock;
    const int watch = watchClosing(name, name + kQueueSuffix);
    const auto restart = [&patience](Clock::time_point now) {
        return patience ? now + *patience : Clock::time_point::max();
    };
    auto deadline = restart(Clock::now());
    std::uint64_t holds = queue.holds();
    int error = EWOULDBLOCK;
    for (;;) {
        if (!queue.in() || queue.first()) {
            error = tryLock(fd, name, false);
            if (error != EWOULDBLOCK) {
                break;
            }
        }
        const auto now = Clock::now();
        if (const std::uint64_t seen = queue.holds(); seen != holds) {
            holds = seen;
            deadline = restart(now);
        }
        if (now >= deadline) {
            break;
        }
        awaitSign(watch, std::min<Clock::duration>(deadline - now, kLookAgain));
    }
    if (watch >= 0) {
        close(watch);
    }
    if (error == 0) {
        queue.noteHold();
    }
    return error;
}

struct LockTaken {
    int fd = -1;
    std::optional<zr::files::LockQueue> queue;
    LockState state = LockState::Failed;
    int error = 0;
};

LockTaken lockFile(const std::string& path, std::optional<std::chrono::milliseconds> patience) {
    errno = 0;
    if (!makeFolders(path.substr(0, path.find_last_of('/')))) {
        return {-1, std::nullopt, LockState::Failed, errno != 0 ? errno : ENOTDIR};
    }
    const std::string name = path + ".lock";
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return {-1, std::nullopt, LockState::Failed, errno};
    }
    zr::files::LockQueue queue(name + kQueueSuffix);
    const int error = lockBy(fd, name, queue, patience);
    if (error == 0) {
        return {fd, std::move(queue), LockState::Held, 0};
    }
    close(fd);
    if (error == ENOLCK) {
        return {-1, std::nullopt, LockState::Unsupported, 0};
    }
    return {-1, std::nullopt, error == EWOULDBLOCK ? LockState::Busy : LockState::Failed, error};
}

// Reads the domain's file again and, with changes pending, saves it with them; 0 or why not (an
// errno value). A damaged file set aside is named in setAsideFile. The caller holds the domains'
// mutex and, with changes pending, the file's lock.
int saveDomain(const std::string& path, Domain& d, std::string& setAsideFile) {
    FileContents file = readFile(path);
    // Saving over a file that could not be read would lose every key in it.
    if (file.unreadable && !d.pending.empty()) {
        return file.error;
    }
    // A damaged file is kept beside the new one, so its keys can still be recovered by hand.
    if (file.damaged && !d.pending.empty()) {
        errno = 0;
        std::string backup = setAside(path);
        if (backup.empty()) {
            return errno != 0 ? errno : EEXIST;
        }
        setAsideFile = std::move(backup);
    }
    Dictionary merged = std::move(file.values);
    for (const auto& [key, value] : d.pending) {
        if (value) {
            merged.insert_or_assign(key, *value);
        } else if (const auto it = merged.find(key); it != merged.end()) {
            merged.erase(it);
        }
    }
    if (!d.pending.empty()) {
        const std::string text = WritePropertyList(merged);
        errno = 0;
        if (!makeFolders(path.substr(0, path.find_last_of('/')))) {
            return errno != 0 ? errno : ENOTDIR;
        }
        const OSErr written =
            ZR_FSWriteFileAtomically(path.c_str(), text.data(), text.size(), 0, 0, true);
        if (written != noErr) {
            return ZR_ErrnoBehind(written);
        }
        d.pending.clear();
    }
    d.values = std::move(merged);
    return 0;
}

bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

} // namespace

bool IsValidDomain(std::string_view domain) {
    if (domain.empty() || domain.size() > 200 || domain.front() == '.') {
        return false;
    }
    for (char c : domain) {
        if (uint8_t(c) < 0x20 || c == 0x7F || c == '/') {
            return false;
        }
    }
    std::u16string units;
    return zr::cf::utf8ToUtf16(domain, units);
}

std::string CurrentApplicationDomain() {
    const std::string exe = zr::cf::executablePath();
    const std::string name = exe.substr(exe.find_last_of('/') + 1);
    return IsValidDomain(name) ? name : std::string("application");
}

std::string DomainFilePath(std::string_view domain, User user) {
    const std::string folder = userFolder(user);
    if (!IsValidDomain(domain) || folder.empty()) {
        return {};
    }
    return folder + "/" + std::string(domain) + ".plist";
}

std::optional<Value> CopyValue(std::string_view key, std::string_view domain, User user, Host) {
    const std::string path = DomainFilePath(domain, user);
    if (path.empty()) {
        return std::nullopt;
    }
    std::lock_guard lock(gMutex);
    Domain& d = domainFor(path);
    if (const auto it = d.pending.find(key); it != d.pending.end()) {
        return it->second;
    }
    const auto it = d.values.find(key);
    return it == d.values.end() ? std::nullopt : std::optional<Value>(it->second);
}

bool SetValue(std::string_view key, std::optional<Value> value, std::string_view domain, User user,
              Host) {
    const std::string path = DomainFilePath(domain, user);
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (path.empty() || holdsNul(key) || (text && holdsNul(*text))) {
        return false;
    }
    std::lock_guard lock(gMutex);
    domainFor(path).pending.insert_or_assign(std::string(key), std::move(value));
    return true;
}

SyncResult Synchronize(std::string_view domain, User user, Host) {
    const std::string path = DomainFilePath(domain, user);
    if (path.empty()) {
        return SyncResult::Failed(EINVAL);
    }
    // A save holds the file from its read to its write. The file's lock is taken before the
    // domains' mutex, which is never held while waiting for a file.
    std::optional<DomainLock> fileLock;
    std::unique_lock lock(gMutex);
    if (!domainFor(path).pending.empty()) {
        lock.unlock();
        fileLock.emplace(domain, user);
        lock.lock();
        if (!fileLock->usable()) {
            return SyncResult::Failed(fileLock->error());
        }
    }
    SyncResult result;
    result.error = saveDomain(path, domainFor(path), result.setAsideFile);
    result.saved = result.error == 0;
    return result;
}

DomainLock::DomainLock(std::string_view domain, User user) {
    Take(domain, user, std::nullopt);
}

DomainLock::DomainLock(std::string_view domain, User user, std::chrono::milliseconds patience) {
    Take(domain, user, patience);
}

void DomainLock::Take(std::string_view domain, User user,
                      std::optional<std::chrono::milliseconds> patience) {
    std::string path = DomainFilePath(domain, user);
    if (path.empty()) {
        error_ = EINVAL;
        return;
    }
    if (!patience) {
        gLockMutex.lock();
    } else if (!gLockMutex.try_lock_for(*patience)) {
        state_ = LockState::Busy;
        error_ = EWOULDBLOCK;
        return;
    }
    LockFile& held = heldFiles()[path];
    if (held.count == 0) {
        LockTaken taken = lockFile(path, patience);
        held.fd = taken.fd;
        held.queue = std::move(taken.queue);
        held.state = taken.state;
        error_ = taken.error;
    }
    state_ = held.state;
    if (!usable()) {
        heldFiles().erase(path);
        gLockMutex.unlock();
        return;
    }
    ++held.count;
    path_ = std::move(path);
}

DomainLock::~DomainLock() {
    if (!usable()) {
        return;
    }
    const auto it = heldFiles().find(path_);
    if (--it->second.count == 0) {
        // The lock goes before the place in the queue, so that the next in turn finds it free.
        if (it->second.fd >= 0) {
            close(it->second.fd);
        }
        heldFiles().erase(it);
    }
    gLockMutex.unlock();
}

bool ParsePropertyList(std::string_view text, Dictionary& out) {
    out.clear();
    if (text.size() > kMaxFileSize) {
        return false;
    }
    const auto tree = zr::cf::XmlTree::Parse(text);
    if (!tree) {
        return false;
    }
    const auto top = elementsOf(tree->Document());
    if (top.size() != 1 || !top[0] || top[0]->string != "plist") {
        return false;
    }
    const auto body = elementsOf(*top[0]);
    if (body.size() != 1 || !body[0] || body[0]->string != "dict" ||
        !parseDictionary(*body[0], out)) {
        out.clear();
        return false;
    }
    return true;
}

std::string WritePropertyList(const Dictionary& values) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : values) {
        out += "\t<key>";
        appendText(out, key);
        out += "</key>\n\t";
        if (const bool* b = std::get_if<bool>(&value)) {
            out += *b ? "<true/>" : "<false/>";
        } else if (const int32_t* n = std::get_if<int32_t>(&value)) {
            out += "<integer>" + std::to_string(*n) + "</integer>";
        } else if (const std::string* s = std::get_if<std::string>(&value)) {
            out += "<string>";
            appendText(out, *s);
            out += "</string>";
        } else if (const Bytes* bytes = std::get_if<Bytes>(&value)) {
            out += "<data>" + encodeBase64(*bytes) + "</data>";
        } else {
            // Floats are written as the double of the same value, which reads back exactly.
            const double d = std::holds_alternative<float>(value) ? double(std::get<float>(value))
                                                                  : std::get<double>(value);
            char buffer[64];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
            out += "<real>" + std::string(buffer, result.ptr) + "</real>";
        }
        out += "\n";
    }
    out += "</dict>\n</plist>\n";
    return out;
}

} // namespace zr::prefs
