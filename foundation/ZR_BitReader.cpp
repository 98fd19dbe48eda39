/*
 * Reads bit fields, most significant bit first, and little-endian integers, either from a byte
 * vector (CZR_BitBuffer, CZR_BitReader) or through a file stream kept at the read position
 * (CZR_BitFileReader). Each reader holds a byte position and a bit index from 0 to 8. An index of
 * 8 means the byte is used up, and the move to the next byte waits for the next bit read or
 * AlignToByte. CZR_BitReader reads through the virtual CurrentByte, PastEndByte and TakeBytes,
 * which the file reader overrides to change the byte source. Both ReadBits end in FieldValue.
 */
#include "foundation/ZR_BitReader.h"

#include "foundation/ZR_Files.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// The `count`-bit field as read, sign-extended when asked; computed in 64 bits so a signed
// 32-bit field does not overflow.
int FieldValue(std::uint32_t value, int count, bool isSigned) {
    // Widened to 64 bits so that subtracting 2^count stays in range for a 32-bit field. Example:
    // value 5 (binary 101), count 3, signed: the top bit is set, so the result is 5 - 8 = -3.
    const std::int64_t field = value;
    if (isSigned && ((value >> (count - 1)) & 1) != 0) {
        return static_cast<int>(field - (std::int64_t{1} << count));
    }
    return static_cast<int>(static_cast<std::uint32_t>(field));
}

// Deleter for std::unique_ptr, so LoadFile closes the file on each return path.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Only regular files: opening a pipe would wait for a writer, and a device never ends.
bool IsRegularFile(const CZR_Path& path) {
    // The error_code overload turns a failed check into false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path.text, error);
}

} // namespace

// --- CZR_BitBuffer ----------------------------------------------------------------------------

void CZR_BitBuffer::Append(const unsigned char* bytes, int count) {
    if (bytes != nullptr && count > 0) {
        data.insert(data.end(), bytes, bytes + count);
    }
}

void CZR_BitBuffer::Clear() {
    data.clear();
    byteIndex = 0;
    bitIndex = 0;
    overran = false;
}

void CZR_BitBuffer::AlignToByte() {
    // A bitIndex of 8 (all of the byte read, not yet moved on) counts too, so a used-up byte is
    // left and not read again.
    if (bitIndex != 0) {
        ++byteIndex;
        bitIndex = 0;
    }
}

int CZR_BitBuffer::NextBit() {
    // bitIndex reaches 8 after a byte's last bit; the move to the next byte happens only here, on
    // the following read.
    if (bitIndex > 7) {
        ++byteIndex;
        bitIndex = 0;
    }
    const int shift = 7 - bitIndex++;
    if (byteIndex >= static_cast<int>(data.size())) {
        overran = true;
        return 0;
    }
    return (data[byteIndex] >> shift) & 1;
}

int CZR_BitBuffer::ReadBits(int count, bool isSigned) {
    if (count < 1 || count > 32) {
        return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 1) | static_cast<std::uint32_t>(NextBit());
    }
    return FieldValue(value, count, isSigned);
}

int CZR_BitBuffer::ReadBitsToBuffer(unsigned char* out, unsigned count) {
    const int end = static_cast<int>(data.size());
    if (out == nullptr || byteIndex >= end) {
        return 0;
    }
    int copied = 0;
    unsigned char pending = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Stops once the last byte is used up, so this never reads past the data or sets the
        // overrun flag.
        if (bitIndex > 7 && byteIndex + 1 >= end) {
            break;
        }
        // Bits fill `pending` from its top. After 12 bits, out[0] holds the first 8 and out[1]
        // holds the next 4 in its high half, so `out` needs (count + 7) / 8 bytes.
        pending = static_cast<unsigned char>(pending | (NextBit() << (7 - copied % 8)));
        if (++copied % 8 == 0) {
            out[copied / 8 - 1] = pending;
            pending = 0;
        }
    }
    if (copied % 8 != 0) {
        out[copied / 8] = pending;
    }
    return copied;
}

// --- CZR_BitReader ----------------------------------------------------------------------------

CZR_BitReader::~CZR_BitReader() = default;

void CZR_BitReader::Reset() {
    // LoadFile runs this first, so a failed load leaves an empty reader with no open stream.
    Close();
    data.clear();
    position = 0;
    bitIndex = 0;
    size = 0;
    overran = false;
}

void CZR_BitReader::Seek(int newPosition) {
    // No bounds check: reads from a position outside the data give past-end bytes and set the
    // overrun flag.
    position = newPosition;
}

int CZR_BitReader::Skip(int count) {
    position += count;
    return count;
}

void CZR_BitReader::AlignToByte() {
    if (bitIndex != 0) {
        ++position;
        bitIndex = 0;
    }
}

bool CZR_BitReader::HoldsBytes(int count) const {
    // In 64 bits so that `size - count` cannot overflow. Example: with size 10 and position 8, 2
    // bytes fit and 3 do not.
    return position >= 0 && position <= std::int64_t{size} - count;
}

int CZR_BitReader::CurrentByte() {
    return position >= 0 && position < static_cast<std::int64_t>(data.size())
               ? data[static_cast<std::size_t>(position)]
               : -1;
}

int CZR_BitReader::ReadBits(unsigned short count, bool isSigned) {
    if (count < 1 || count > 32) {
        return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        // Virtual, so the file reader's stream follows when a used-up byte is left.
        if (bitIndex > 7) {
            AlignToByte();
        }
        int byte = CurrentByte();
        if (byte < 0) {
            overran = true;
            // A field that runs off the end still takes `count` bits, filled from the reader's
            // past-end byte.
            byte = PastEndByte();
        }
        value = (value << 1) | static_cast<std::uint32_t>((byte >> (7 - bitIndex)) & 1);
        ++bitIndex;
    }
    return FieldValue(value, count, isSigned);
}

int CZR_BitReader::PeekByte() {
    // Part way into a byte, the next whole byte is the one after `position`.
    const std::int64_t at = position + (bitIndex != 0 ? 1 : 0);
    return at >= 0 && at < static_cast<std::int64_t>(data.size())
               ? data[static_cast<std::size_t>(at)]
               : 0;
}

bool CZR_BitReader::TakeBytes(unsigned char* out, int count) {
    if (!HoldsBytes(count)) {
        return false;
    }
    std::copy_n(data.begin() + position, count, out);
    position += count;
    return true;
}

int CZR_BitReader::ReadUI8() {
    AlignToByte();
    unsigned char byte = 0;
    if (!TakeBytes(&byte, 1)) {
        overran = true;
        return 0;
    }
    return byte;
}

int CZR_BitReader::ReadUI16() {
    AlignToByte();
    unsigned char bytes[2];
    if (!TakeBytes(bytes, 2)) {
        overran = true;
        return 0;
    }
    return bytes[0] | (bytes[1] << 8);
}

int CZR_BitReader::ReadUI32() {
    AlignToByte();
    unsigned char bytes[4];
    if (!TakeBytes(bytes, 4)) {
        overran = true;
        return 0;
    }
    // The top byte is widened before its shift by 24, which would not fit an int for bytes from
    // 0x80 up. Bytes 0x78 0x56 0x34 0x12 give 0x12345678.
    const std::uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<int>(value);
}

void CZR_BitReader::Close() {
    if (stream.is_open()) {
        stream.close();
    }
}

bool CZR_BitReader::LoadFile(const CZR_Path& path) {
    Reset();
    if (!IsRegularFile(path)) {
        return false;
    }
    const std::unique_ptr<std::FILE, FileClose> file(ZR_FileOpen(path, "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    const long length = std::ftell(file.get());
    // Lengths above INT_MAX are rejected because `size` is an int.
    if (length < 0 || length > INT_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    data.resize(static_cast<std::size_t>(length));
    // A file that shrank meanwhile gives what it still holds; one that grew gives no more.
    data.resize(std::fread(data.data(), 1, data.size(), file.get()));
    if (std::ferror(file.get())) {
        data.clear();
        return false;
    }
    size = static_cast<int>(data.size());
    return true;
}

bool CZR_BitReader::SetData(const void* bytes, int length) {
    // Checked before Reset, so a rejected call keeps the current data; a null pointer with length
    // 0 loads empty data.
    if (length < 0 || (bytes == nullptr && length > 0)) {
        return false;
    }
    Reset();
    const auto* first = static_cast<const unsigned char*>(bytes);
    data.assign(first, first + length);
    size = length;
    return true;
}

// --- CZR_BitFileReader ------------------------------------------------------------------------

void CZR_BitFileReader::FollowPosition() {
    // Clears flags left by an earlier peek at the end or a short read, which would stop seekg.
    stream.clear();
    // Outside 0..size the stream is left alone; CurrentByte and TakeBytes check HoldsBytes before
    // reading it.
    if (position >= 0 && position <= size) {
        stream.seekg(position, std::ios::beg);
    }
}

void CZR_BitFileReader::Seek(int newPosition) {
    position = newPosition;
    FollowPosition();
}

int CZR_BitFileReader::Skip(int count) {
    position += count;
    FollowPosition();
    return count;
}

void CZR_BitFileReader::AlignToByte() {
    if (bitIndex != 0) {
        ++position;
        bitIndex = 0;
        FollowPosition();
    }
}

int CZR_BitFileReader::CurrentByte() {
    if (!HoldsBytes(1)) {
        return -1;
    }
    // peek does not move the stream; only TakeBytes and FollowPosition do.
    const auto byte = stream.peek();
    return byte == std::fstream::traits_type::eof() ? -1 : byte;
}

bool CZR_BitFileReader::TakeBytes(unsigned char* out, int count) {
    if (!HoldsBytes(count)) {
        return false;
    }
    stream.read(reinterpret_cast<char*>(out), count);
    // A short read clears the stream's flags and fails without moving `position`.
    if (stream.gcount() != count) {
        stream.clear();
        return false;
    }
    position += count;
    return true;
}

bool CZR_BitFileReader::LoadFile(const CZR_Path& path) {
    Reset();
    if (!IsRegularFile(path) || !ZR_FileOpenStream(path, stream, std::ios::in | std::ios::binary)) {
        return false;
    }
    stream.seekg(0, std::ios::end);
    const auto length = static_cast<std::streamoff>(stream.tellg());
    stream.seekg(0, std::ios::beg);
    if (!stream || length < 0 || length > INT_MAX) {
        Close();
        return false;
    }
    // Only `size` is set; `data` stays empty, as bytes come from the stream.
    size = static_cast<int>(length);
    return true;
}
