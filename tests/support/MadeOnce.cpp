#include "tests/support/MadeOnce.h"

#include "foundation/ZR_Digest.h"

#include "tests/support/TestEnvironment.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace zr::test {

namespace {

constexpr const char* kList = "made.list";

// Holds an exclusive lock on a file for its lifetime.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file)
        : fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
        }
    }
    ~FileLock() {
        if (fd >= 0) {
            ::close(fd); // releases the lock
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd >= 0; }

private:
    int fd;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + '\n';
    }
    return text;
}

constexpr std::string_view kPartial = ".partial-";

// A set being made, or one that failed and that its process still reads, lives in a folder named
// after that process; the others may remove it only once the process has ended.
std::filesystem::path PartialFolder(const std::filesystem::path& root, const std::string& name,
                                    const std::string& key) {
    static int made = 0;
    return root / (name + "-" + key + std::string(kPartial) + std::to_string(::getpid()) + "-" +
                   std::to_string(++made));
}

bool OwnerRuns(const std::string& folderName) {
    const size_t at = folderName.rfind(kPartial);
    if (at == std::string::npos) {
        return false;
    }
    const pid_t owner = static_cast<pid_t>(std::atol(folderName.c_str() + at + kPartial.size()));
    return owner > 0 && (::kill(owner, 0) == 0 || errno == EPERM);
}

// Sets made by an earlier key are stale once the recipes change.
void RemoveStale(const std::filesystem::path& root, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        const std::string folderName = entry.path().filename().string();
        if (folderName.rfind(name + "-", 0) == 0 && !OwnerRuns(folderName)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
    }
}

// Removes a failed set when its process ends.
class KeptUntilExit {
public:
    explicit KeptUntilExit(std::filesystem::path folder) : folder(std::move(folder)) {}
    ~KeptUntilExit() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    KeptUntilExit(const KeptUntilExit&) = delete;
    KeptUntilExit& operator=(const KeptUntilExit&) = delete;

private:
    std::filesystem::path folder;
};

void KeepUntilExit(const std::filesystem::path& folder) {
    static std::vector<std::unique_ptr<KeptUntilExit>> kept;
    kept.push_back(std::make_unique<KeptUntilExit>(folder));
}

// The process's own copy, for when the shared one cannot be kept.
MadeFiles MadePrivately(const std::string& name, const MakeFiles& make) {
    static std::vector<std::unique_ptr<TempDir>> folders;
    folders.push_back(std::make_unique<TempDir>(name));
    bool whole = true;
    return {folders.back()->path(), make(folders.back()->path(), whole)};
}

} // namespace

std::string Md5Hex(const std::string& text) {
    CZR_Md5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>(text.data()), unsigned(text.size()));
    md5.Finalize();
    return md5.HexDigest();
}

std::filesystem::path testCacheRoot() {
    const char* shared = std::getenv("ZR_TEST_CACHE");
    return shared != nullptr && *shared != '\0' ? std::filesystem::path(shared)
                                                : std::filesystem::path(ZR_TEST_CACHE_ROOT);
}

MadeFiles madeOnce(const std::string& name, const std::string& key, const MakeFiles& make) {
    const std::filesystem::path root = testCacheRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const FileLock lock(root / (name + ".lock"));
    if (ec || !lock.held()) {
        return MadePrivately(name, make);
    }
    const std::filesystem::path folder = root / (name + "-" + key);
    if (std::filesystem::exists(folder / kList)) {
        return {folder, SplitLines(readFile(folder / kList))};
    }
    RemoveStale(root, name);
    const std::filesystem::path partial = PartialFolder(root, name, key);
    std::filesystem::create_directories(partial, ec);
    bool whole = true;
    const std::vector<std::string> names = make(partial, whole);
    if (!whole || !writeFile(partial / kList, JoinLines(names))) {
        // Not shared: the next process makes the set again and reports its own failures, while
        // this one reads what it made (and reported) once.
        KeepUntilExit(partial);
        return {partial, names};
    }
    std::filesystem::rename(partial, folder, ec);
    if (ec) {
        KeepUntilExit(partial);
        return {partial, names};
    }
    return {folder, names};
}

} // namespace zr::test
