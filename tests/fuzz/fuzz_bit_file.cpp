// LoadFile over arbitrary files: the memory reader holds exactly the file's bytes, and the file
// reader reads the same bytes through its stream, ending where the file ends.
#include "foundation/ZR_BitReader.h"

#include "tests/fuzz/FuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zr::fuzz::ScratchFile file("bitfile-");
    file.Write(data, size);
    const CZR_Path path(file.path());

    CZR_BitReader memory;
    if (!memory.LoadFile(path) || memory.GetSize() != static_cast<int>(size) ||
        (size > 0 && std::memcmp(memory.GetData().data(), data, size) != 0)) {
        std::abort();
    }
    CZR_BitFileReader stream;
    if (!stream.LoadFile(path) || stream.GetSize() != static_cast<int>(size)) {
        std::abort();
    }
    // Mixed widths over the whole file: both readers agree while inside it.
    for (std::size_t i = 0; memory.GetPosition() < static_cast<int>(size) && i < 4096; ++i) {
        const auto width = static_cast<unsigned short>(1 + data[i % size] % 32);
        const int a = memory.ReadBits(width, false);
        const int b = stream.ReadBits(width, false);
        if (!memory.Overran() && a != b) {
            std::abort();
        }
    }
    if (size >= 4) {
        memory.Seek(0);
        stream.Seek(0);
        if (memory.ReadUI32() != stream.ReadUI32()) {
            std::abort();
        }
    }
    return 0;
}
