#pragma once
// One file per fuzz process for inputs that must be read from a file; removed when it ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace zr::fuzz {

class ScratchFile {
public:
    explicit ScratchFile(const char* prefix) {
        std::random_device random;
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            const std::string name = prefix + std::to_string(random()) + ".swf";
            const std::string path = (std::filesystem::temp_directory_path() / name).string();
            // "x": created here, never an existing file.
            if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
                std::fclose(file);
                path_ = path;
            }
        }
        if (path_.empty()) {
            std::abort();
        }
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

    void Write(const std::uint8_t* data, std::size_t size) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) ||
            std::fclose(file) != 0) {
            std::abort();
        }
    }

private:
    std::string path_;
};

} // namespace zr::fuzz
