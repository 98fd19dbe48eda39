// The movie header readers on arbitrary bytes: from memory, and from a file through the
// header-level open and the whole-movie open. Nothing may be loaded beyond the bytes present
// (for a compressed movie, beyond its declared length), and both file opens agree.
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

namespace {

const zr::fuzz::ScratchFile& Scratch() {
    static const zr::fuzz::ScratchFile scratch("swf-header-");
    return scratch;
}

std::uint32_t LengthField(const std::uint8_t* data, std::size_t size, std::size_t at) {
    if (size < at + 4) {
        return 0;
    }
    return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
           std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool signature : {true, false}) {
        swftk::CZR_SwfReader memory;
        if (memory.OpenMemory(data, size, signature, 0, false) && memory.data.size() > size) {
            std::abort();
        }
    }
    Scratch().Write(data, size);
    const CZR_Path path(Scratch().path().c_str());
    bool headerOpened = false;
    for (const bool signature : {true, false}) {
        swftk::CZR_SwfFileReader reader;
        const bool opened = reader.Open(path, signature);
        if (signature) {
            headerOpened = opened;
        }
        if (opened) {
            // Reading on past the header stays within the file or the inflated header.
            std::string text;
            reader.ReadString(text, 0, true);
            reader.ReadBits(33, true);
            (void)reader.ReadUI32();
        }
    }
    // Both opens need the same thing: a header that fits the bytes present and the length field.
    swftk::CZR_SwfReader whole;
    const bool wholeOpened = whole.Open(path, true, 0, false);
    if (wholeOpened != headerOpened) {
        std::abort();
    }
    if (wholeOpened) {
        const bool compressed = size > 0 && data[0] == 'C';
        const std::uint64_t limit =
            compressed ? std::max<std::uint32_t>(LengthField(data, size, 4), 8) : size;
        if (whole.data.size() > limit) {
            std::abort();
        }
    }
    return 0;
}
