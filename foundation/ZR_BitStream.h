#pragma once

// CZR_BitStream builds bytes from bit fields (most significant bit first), bytes, integers,
// floating-point values and length-prefixed strings; CZR_BitStreamBigEndian and
// CZR_BitStreamLittleEndian fix the byte order of the multi-byte writes. Beside them: in-place
// transforms of a byte buffer (complement, rotation as one bit string) and their self-test.

#include "foundation/ZR_Path.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CZR_BitStream {
public:
    CZR_BitStream() = default;
    virtual ~CZR_BitStream();

    // Every byte, integer, floating-point and string writer starts on a byte boundary: pending
    // bits are stored first.
    virtual void WriteChar(int value);
    virtual void WriteUChar(int value);
    virtual void WriteSChar(int value);
    // The base class and the little-endian stream store the low byte first, the big-endian
    // stream the high byte.
    virtual void WriteShort(int value);
    virtual void WriteUShort(int value);
    virtual void WriteULong(std::uint32_t value);
    virtual void WriteLong(std::int32_t value);
    // The low `count` bits (1 to 32), most significant first; other counts write nothing.
    virtual void WriteBits(int value, int count);
    // The base class and the big-endian stream write the reverse of the host's memory order.
    virtual void WriteFloat(float value);
    virtual void WriteDouble(double value);
    // Every bit of the other stream, its pending bits included, wherever this one stands.
    virtual void WriteBitStream(const CZR_BitStream& other);
    // The other stream's first count / 8 stored bytes (no more than it has), then the top
    // count % 8 bits of its pending byte.
    virtual void WriteBitsFrom(const CZR_BitStream& other, unsigned count);
    virtual void WriteByte(int value);
    virtual void WriteUI16(int value);
    virtual void WriteUI32(std::uint32_t value);

    void Clear();
    int GetBitCount() const;
    int GetByteCount() const;
    void FlushByte();
    // Appended as they are, without flushing: pending bits stay pending.
    void AppendBytes(const unsigned char* bytes, int count);
    const std::vector<unsigned char>& GetData(bool flush, unsigned char* pending);
    // A length byte and that many bytes.
    void WritePString(const unsigned char* text);
    // A 16-bit length (at most 65535) through WriteShort, then that many bytes.
    void WriteString16(const char* text);
    // The text converted to the framework's encoding: a 16-bit length through WriteShort, then
    // that many bytes. The length is the number of characters (at most 65535), or the converted
    // text's byte count when that is shorter, so it never counts bytes that are not there.
    void WriteWString(const wchar_t* text);
    // Overwrite stored bytes; a range that is not stored already is left alone.
    void PokeByte(int value, int index);
    void StoreUI16LE(int value, int index);
    void StoreUI32LE(int value, int index);
    // The stored bytes (not the pending byte) saved through a temporary file next to the
    // application, replacing an old file; nothing happens when that fails.
    void SaveFile(const char* name);
    // The same for a path: 0 once saved, -1 when the file could not be written.
    int SaveToPath(const CZR_Path& path);

protected:
    explicit CZR_BitStream(bool bigEndianOrder) : bigEndian(bigEndianOrder) {}
    void StoreInteger(std::uint32_t value, int byteCount);
    void StoreHostBytes(const void* value, int byteCount, bool reversed);

    bool bigEndian = false;
    int pendingBits = 0;
    int storedBytes = 0;
    std::vector<unsigned char> data;
    unsigned char pendingByte = 0;
};

class CZR_BitStreamBigEndian : public CZR_BitStream {
public:
    CZR_BitStreamBigEndian() : CZR_BitStream(true) {}
};

class CZR_BitStreamLittleEndian : public CZR_BitStream {
public:
    CZR_BitStreamLittleEndian() : CZR_BitStream(false) {}
    // In the host's memory order.
    void WriteFloat(float value) override;
    void WriteDouble(double value) override;
};

bool ZR_IsLittleEndianHost();
void ZR_InvertBytes(unsigned char* buffer, int length);
// Rotate the buffer, taken as one bit string of 8 x length bits with the first byte's top bit
// first, towards its end (right) or its start (left); amounts wrap modulo the bit count.
void ZR_RotateBitsRight(unsigned char* buffer, int length, unsigned bits);
void ZR_RotateBitsLeft(unsigned char* buffer, int length, unsigned bits);
// Right for a positive amount, left for a negative one.
void ZR_RotateBits(unsigned char* buffer, int length, int bits);
void ZR_InvertAndRotate(unsigned char* buffer, int length, int bits);
void ZR_RotateAndInvert(unsigned char* buffer, int length, int bits);
// Rotates the text (cut to 255 characters) by every amount from 1 to its bit count - 1 and
// back, writing one report line for each to `report`.
void ZR_BitRotationTest(const char* text, std::FILE* report, bool invert);
// Runs the self-test on "ab" to "abcde" into "bitstest.txt" in the current folder (the
// process's own until the program sets one); false when the report could not be written.
[[nodiscard]] bool ZR_BitRotationTestRun();
