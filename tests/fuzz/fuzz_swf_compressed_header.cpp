// The compressed header reader: "CWS" followed by arbitrary bytes (version, length, stream).
// The header-level open, which inflates only the header, and the whole-movie open must both
// succeed or both fail, and agree on the header.
#include "swftk/ZR_SwfFileReader.h"
#include "swftk/ZR_SwfReader.h"

#include "foundation/ZR_Path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// One file per process for the inputs, removed when the process ends.
class Scratch {
public:
    Scratch() {
        std::random_device random;
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            const std::string name = "swf-cws-" + std::to_string(random()) + ".swf";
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
    ~Scratch() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& ScratchFile() {
    static const Scratch scratch;
    return scratch.path();
}

void WriteScratch(const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = {'C', 'W', 'S'};
    bytes.insert(bytes.end(), data, data + size);
    WriteScratch(bytes);
    const CZR_Path path(ScratchFile().c_str());
    swftk::CZR_SwfFileReader header;
    const bool headerOpened = header.Open(path, true);
    swftk::CZR_SwfReader whole;
    const bool wholeOpened = whole.Open(path, true, 0, false);
    if (headerOpened && (!header.wasCompressed || header.data.size() > swftk::kSwfMaxHeaderSize)) {
        std::abort();
    }
    if (headerOpened != wholeOpened) {
        std::abort();
    }
    if (wholeOpened && whole.data.size() > std::max<std::uint32_t>(whole.header.fileLength, 8)) {
        std::abort();
    }
    if (headerOpened && wholeOpened) {
        std::int32_t width = 0, height = 0;
        header.GetFrameSize(width, height);
        if (width != whole.GetFrameWidth() || height != whole.GetFrameHeight() ||
            header.frameXMin != whole.header.frameRect.xmin ||
            header.frameYMin != whole.header.frameRect.ymin ||
            header.frameRate != whole.header.frameRate ||
            header.frameCount != whole.header.frameCount ||
            header.version != whole.header.version) {
            std::abort();
        }
    }
    return 0;
}
