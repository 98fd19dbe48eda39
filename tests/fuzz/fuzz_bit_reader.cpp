// The bit readers over arbitrary bytes: the first bytes choose a sequence of reads, the rest is
// the data. The memory reader and the bit buffer agree on every field, and no read goes past the
// data.
#include "foundation/ZR_BitReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t opCount = size > 0 ? data[0] % 32 : 0;
    if (size < 1 + opCount) {
        return 0;
    }
    const std::uint8_t* ops = data + 1;
    const std::uint8_t* bytes = ops + opCount;
    const int length = static_cast<int>(size - 1 - opCount);

    CZR_BitReader reader;
    if (!reader.SetData(bytes, length)) {
        std::abort();
    }
    CZR_BitBuffer buffer;
    buffer.Append(bytes, length);
    for (std::size_t i = 0; i < opCount; ++i) {
        const int op = ops[i];
        const int width = op % 34;
        const bool isSigned = (op & 0x40) != 0;
        switch (op >> 6) {
        case 0:
        case 1:
            if (reader.ReadBits(static_cast<unsigned short>(width), isSigned) !=
                buffer.ReadBits(width, isSigned)) {
                std::abort();
            }
            break;
        case 2:
            reader.AlignToByte();
            buffer.AlignToByte();
            (void)reader.PeekByte();
            break;
        default:
            (void)reader.ReadUI8();
            (void)reader.ReadUI16();
            (void)reader.ReadUI32();
            unsigned char out[8];
            if (buffer.ReadBitsToBuffer(out, static_cast<unsigned>(width) % 65) > 64) {
                std::abort();
            }
            return 0;
        }
    }
    if (reader.Overran() != buffer.Overran()) {
        std::abort();
    }
    return 0;
}
