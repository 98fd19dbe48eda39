// The compressed header reader: "CWS" followed by arbitrary bytes (version, length, stream).
// The header-level open, which inflates only the header, and the whole-movie open must both
// succeed or both fail, and agree on the header.
#include "swftk/ZR_SwfFileReader.h"
#include "swftk/ZR_SwfReader.h"

#include "foundation/ZR_Path.h"
#include "tests/fuzz/FuzzScratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

const zr::fuzz::ScratchFile& Scratch() {
    static const zr::fuzz::ScratchFile scratch("swf-cws-");
    return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes = {'C', 'W', 'S'};
    bytes.insert(bytes.end(), data, data + size);
    Scratch().Write(bytes.data(), bytes.size());
    const CZR_Path path(Scratch().path().c_str());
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
