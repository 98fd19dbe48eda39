// The movie conversions on outside input: "CWS" followed by arbitrary bytes. An expansion that
// succeeds gives a plain movie no longer than its declared length; compressing that again and
// expanding the result gives it back byte for byte.
#include "swftk/ZR_SwfConvert.h"

#include "foundation/ZR_Path.h"
#include "tests/fuzz/FuzzScratch.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const zr::fuzz::ScratchFile& Scratch(int index) {
    static const zr::fuzz::ScratchFile scratch[] = {zr::fuzz::ScratchFile("swf-conv-"),
                                                    zr::fuzz::ScratchFile("swf-conv-"),
                                                    zr::fuzz::ScratchFile("swf-conv-")};
    return scratch[index];
}

CZR_Path PathOf(int index) {
    return CZR_Path(Scratch(index).path().c_str());
}

Bytes ReadAll(int index) {
    std::ifstream in(Scratch(index).path(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes = {'C', 'W', 'S'};
    bytes.insert(bytes.end(), data, data + size);
    Scratch(0).Write(bytes.data(), bytes.size());
    if (!swftk::DecompressSwf(PathOf(0), PathOf(1), true)) {
        return 0;
    }
    const Bytes plain = ReadAll(1);
    if (plain.size() < 8 || plain[0] != 'F' ||
        !std::equal(plain.begin() + 1, plain.begin() + 8, bytes.begin() + 1)) {
        std::abort();
    }
    const std::uint32_t length = std::uint32_t(plain[4]) | std::uint32_t(plain[5]) << 8 |
                                 std::uint32_t(plain[6]) << 16 | std::uint32_t(plain[7]) << 24;
    if (plain.size() > std::max<std::uint32_t>(length, 8)) {
        std::abort();
    }
    if (!swftk::CompressSwf(PathOf(1), PathOf(2), true) ||
        !swftk::DecompressSwf(PathOf(2), PathOf(2), true) || ReadAll(2) != plain) {
        std::abort();
    }
    return 0;
}
