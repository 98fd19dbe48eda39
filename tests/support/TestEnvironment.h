#pragma once

#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace zr::test {

// A private folder removed with its contents when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "zrtest");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as a string, with a trailing "/" when asked for.
    std::string str(bool trailingSlash = false) const;

private:
    std::filesystem::path path_;
};

// The root under which the test program's HOME, TMPDIR and XDG folders live.
const std::filesystem::path& isolatedRoot();

// Writes bytes to a file, creating parent folders; returns false on failure.
bool writeFile(const std::filesystem::path& file, const std::string& bytes);
// Reads a whole file; empty on failure.
std::string readFile(const std::filesystem::path& file);

// Lowers the file-size limit of the process for its lifetime, as a full disk would, with the
// signal ignored so that writes past it fail instead of ending the process. (Tests run as root,
// so a read-only folder proves nothing.)
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

} // namespace zr::test
