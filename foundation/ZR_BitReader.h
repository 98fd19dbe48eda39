#pragma once

// Readers of bit fields (most significant bit first within each byte) and little-endian
// integers: CZR_BitBuffer over bytes it is given, CZR_BitReader over bytes set from memory or
// loaded from a file, and CZR_BitFileReader through an open file stream. Reading outside the data
// gives zero bits (all one bits from the file reader's stream) and sets a sticky flag,
// Overran(), that only Clear, SetData or LoadFile reset.

#include "foundation/ZR_Path.h"

#include <cstdint>
#include <fstream>
#include <vector>

class CZR_BitBuffer {
public:
    CZR_BitBuffer() = default;
    ~CZR_BitBuffer() { Clear(); }

    void Append(const unsigned char* bytes, int count);
    void Clear();
    void AlignToByte();
    // 1 to 32 bits; with isSigned the field is sign-extended. Other counts give 0.
    int ReadBits(int count, bool isSigned);
    // Copies up to `count` bits into `out`, packed from its first byte's top bit, and stops at
    // the end of the data; a partly filled last byte is stored with its low bits 0. Returns the
    // number of bits copied (0 when the data is used up already).
    int ReadBitsToBuffer(unsigned char* out, unsigned count);
    bool Overran() const { return overran; }

private:
    int NextBit();

    int byteIndex = 0;
    int bitIndex = 0;
    std::vector<unsigned char> data;
    bool overran = false;
};

class CZR_BitReader {
public:
    CZR_BitReader() = default;
    virtual ~CZR_BitReader();
    CZR_BitReader(const CZR_BitReader&) = delete;
    CZR_BitReader& operator=(const CZR_BitReader&) = delete;

    // Moves are plain arithmetic in 64 bits and may leave the data on either side; reads from
    // there give 0 (see above), and a move back into the data reads it again.
    virtual void Seek(int position);
    virtual int Skip(int count);
    // Moves to the next byte when bits of the current one were read.
    virtual void AlignToByte();
    // 1 to 32 bits; with isSigned the field is sign-extended. Other counts give 0.
    virtual int ReadBits(unsigned short count, bool isSigned);
    // The next whole byte without reading it; 0 past the data.
    virtual int PeekByte();
    // Each aligns first; 0 when too few bytes remain, and the position is then left.
    virtual int ReadUI8();
    virtual int ReadUI16();
    virtual int ReadUI32();
    virtual void Close();
    // Loads a whole regular file (never more than its length when opened, so a file that
    // grows, or claims a length it does not have, cannot keep the load going).
    [[nodiscard]] virtual bool LoadFile(const CZR_Path& path);
    [[nodiscard]] virtual bool SetData(const void* bytes, int length);

    std::int64_t GetPosition() const { return position; }
    int GetSize() const { return size; }
    const std::vector<unsigned char>& GetData() const { return data; }
    bool Overran() const { return overran; }

protected:
    // The bit source of ReadBits: the current byte, or -1 past the end.
    virtual int CurrentByte();
    // What a byte outside the data reads as.
    virtual int PastEndByte() const { return 0; }
    // Bytes from the current position on, for the integer readers; false when too few remain.
    virtual bool TakeBytes(unsigned char* out, int count);
    void Reset();
    // Whether `count` bytes from the position on lie inside the data.
    bool HoldsBytes(int count) const;

    std::vector<unsigned char> data;
    std::fstream stream;
    // Wider than any move: a run of int-sized skips cannot overflow it.
    std::int64_t position = 0;
    unsigned char bitIndex = 0;
    int size = 0;
    bool overran = false;
};

// Reads through the file stream opened by LoadFile rather than from memory.
class CZR_BitFileReader : public CZR_BitReader {
public:
    void Seek(int position) override;
    int Skip(int count) override;
    void AlignToByte() override;
    [[nodiscard]] bool LoadFile(const CZR_Path& path) override;

protected:
    int CurrentByte() override;
    // The stream's peek at the end of the file gives all one bits.
    int PastEndByte() const override { return 0xFF; }
    bool TakeBytes(unsigned char* out, int count) override;

private:
    // The stream put at the position when that lies within the file (else it is not read).
    void FollowPosition();
};
