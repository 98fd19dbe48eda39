/*
 * Gives tests mkdtemp folders under TMPDIR or /tmp, one process-wide isolated root made on first
 * use, whole-file read and write helpers, and a scoped lower file-size limit. TempDir and
 * isolatedRoot share makeTempFolder, which aborts instead of returning a folder that was not made.
 */
#include "tests/support/TestEnvironment.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zr::test {
namespace {

std::filesystem::path makeTempFolder(const std::filesystem::path& parent,
                                     const std::string& prefix) {
    // mkdtemp replaces the six X's in place, so pattern becomes the new folder's name.
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::abort();
    }
    return pattern;
}

} // namespace

TempDir::TempDir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    path_ = makeTempFolder(tmp && *tmp ? tmp : "/tmp", prefix);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added back through the whole tree first, since remove_all cannot delete
    // entries of a folder a test left unwritable or unsearchable. Symlinked folders are skipped,
    // and errors are only collected so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::str(bool trailingSlash) const {
    std::string s = path_.string();
    if (trailingSlash) {
        s += '/';
    }
    return s;
}

const std::filesystem::path& isolatedRoot() {
    // A function-local static is made once, on the first call; later changes to TMPDIR do not move
    // it.
    static const std::filesystem::path root = [] {
        const char* tmp = std::getenv("TMPDIR");
        return makeTempFolder(tmp && *tmp ? tmp : "/tmp", "zrtest-root");
    }();
    return root;
}

bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Success is judged by the flush, so a write cut short by a full disk or the file-size limit
    // returns false.
    return static_cast<bool>(out.flush());
}

// Reads in large blocks: a character iterator over a test program's big files (a sanitized
// runtime is tens of megabytes) costs minutes in an unoptimised build.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec) {
        bytes.reserve(size);
    }
    std::vector<char> block(1 << 20);
    // The final short block sets failbit but leaves gcount above zero, so it is still appended.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        bytes.append(block.data(), static_cast<size_t>(in.gcount()));
    }
    return bytes;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

} // namespace zr::test
