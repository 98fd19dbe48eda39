/*
 * Builds a byte vector from bit fields and whole values. WriteBits fills `pendingByte` from its
 * top bit and moves it into `data` only when a ninth bit arrives or FlushByte runs; the integer,
 * floating-point and string writers call FlushByte first. Integers go through StoreInteger, which
 * takes the byte order from `bigEndian`, and floating-point values go through StoreHostBytes,
 * which copies their memory bytes forward or reversed. `storedBytes` is set to data.size() after
 * each store so GetBitCount can add the pending bits. The rest of the file transforms byte buffers
 * in place, complementing them or rotating them as one bit string, and checks rotations by turning
 * each one back.
 */
#include "foundation/ZR_BitStream.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_String.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The largest length a 16-bit prefix can hold; longer texts are cut to it.
constexpr int kMaxString16 = 65535;
constexpr int kMaxRotationText = 255;

} // namespace

CZR_BitStream::~CZR_BitStream() = default;

void CZR_BitStream::FlushByte() {
    // Unfilled low bits of the pending byte stay 0: after WriteBits(5, 3) the flushed byte is
    // 0xA0.
    if (pendingBits == 0) {
        return;
    }
    data.push_back(pendingByte);
    storedBytes = static_cast<int>(data.size());
    pendingByte = 0;
    pendingBits = 0;
}

void CZR_BitStream::StoreInteger(std::uint32_t value, int byteCount) {
    FlushByte();
    for (int i = 0; i < byteCount; ++i) {
        // Example: 0x1234 over 2 bytes gives 0x12 0x34 big-endian and 0x34 0x12 otherwise. Bits
        // above byteCount bytes are dropped, so WriteShort(0x12345) stores 0x45 0x23 in a
        // little-endian stream.
        const int shift = 8 * (bigEndian ? byteCount - 1 - i : i);
        data.push_back(static_cast<unsigned char>(value >> shift));
    }
    storedBytes = static_cast<int>(data.size());
}

void CZR_BitStream::StoreHostBytes(const void* value, int byteCount, bool reversed) {
    FlushByte();
    const auto* bytes = static_cast<const unsigned char*>(value);
    for (int i = 0; i < byteCount; ++i) {
        data.push_back(bytes[reversed ? byteCount - 1 - i : i]);
    }
    storedBytes = static_cast<int>(data.size());
}

void CZR_BitStream::WriteChar(int value) {
    StoreInteger(static_cast<std::uint32_t>(value), 1);
}

void CZR_BitStream::WriteUChar(int value) {
    StoreInteger(static_cast<std::uint32_t>(value), 1);
}

void CZR_BitStream::WriteSChar(int value) {
    StoreInteger(static_cast<std::uint32_t>(value), 1);
}

void CZR_BitStream::WriteByte(int value) {
    StoreInteger(static_cast<std::uint32_t>(value), 1);
}

void CZR_BitStream::WriteShort(int value) {
    StoreInteger(static_cast<std::uint32_t>(value), 2);
}

void CZR_BitStream::WriteUShort(int value) {
    StoreInteger(static_cast<std::uint32_t>(value), 2);
}

void CZR_BitStream::WriteUI16(int value) {
    StoreInteger(static_cast<std::uint32_t>(value), 2);
}

void CZR_BitStream::WriteULong(std::uint32_t value) {
    StoreInteger(value, 4);
}

void CZR_BitStream::WriteLong(std::int32_t value) {
    StoreInteger(static_cast<std::uint32_t>(value), 4);
}

void CZR_BitStream::WriteUI32(std::uint32_t value) {
    StoreInteger(value, 4);
}

void CZR_BitStream::WriteFloat(float value) {
    // Always reversed, so on a little-endian host the most significant byte comes first.
    StoreHostBytes(&value, sizeof value, true);
}

void CZR_BitStream::WriteDouble(double value) {
    StoreHostBytes(&value, sizeof value, true);
}

void CZR_BitStreamLittleEndian::WriteFloat(float value) {
    // Reversed only on a big-endian host, so the low-order byte comes first on either kind of
    // host.
    StoreHostBytes(&value, sizeof value, !ZR_IsLittleEndianHost());
}

void CZR_BitStreamLittleEndian::WriteDouble(double value) {
    StoreHostBytes(&value, sizeof value, !ZR_IsLittleEndianHost());
}

void CZR_BitStream::WriteBits(int value, int count) {
    if (count < 1 || count > 32) {
        return;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    for (int bit = count - 1; bit >= 0; --bit) {
        // A full pending byte of 8 bits is not yet in `data`; it is stored only when the next bit
        // arrives or on a flush.
        if (pendingBits > 7) {
            FlushByte();
        }
        if (((bits >> bit) & 1) != 0) {
            // 0x80 >> pendingBits is the next free bit from the top.
            pendingByte = static_cast<unsigned char>(pendingByte | (0x80 >> pendingBits));
        }
        ++pendingBits;
    }
}

void CZR_BitStream::WriteBitStream(const CZR_BitStream& other) {
    // A copy, so that a stream may be appended to itself.
    const std::vector<unsigned char> bytes = other.data;
    // The pending count and byte are captured too, before the writes below change them when
    // `other` is this stream.
    const int pending = other.pendingBits;
    const unsigned char pendingValue = other.pendingByte;
    for (const unsigned char byte : bytes) {
        WriteBits(byte, 8);
    }
    if (pending > 0) {
        // Moves the pending bits down to the low end, where WriteBits takes them: 3 bits in 0xA0
        // become 5 (binary 101).
        WriteBits(pendingValue >> (8 - pending), pending);
    }
}

void CZR_BitStream::WriteBitsFrom(const CZR_BitStream& other, unsigned count) {
    const std::vector<unsigned char> bytes(other.data.begin(),
                                           other.data.begin() +
                                               std::min<std::size_t>(count / 8, other.data.size()));
    // Example: count 20 takes 2 stored bytes and then the top 4 bits of the pending byte.
    const int partial = static_cast<int>(count % 8);
    const unsigned char pendingValue = other.pendingByte;
    for (const unsigned char byte : bytes) {
        WriteBits(byte, 8);
    }
    if (partial > 0) {
        WriteBits(pendingValue >> (8 - partial), partial);
    }
}

void CZR_BitStream::Clear() {
    data.clear();
    storedBytes = 0;
    pendingBits = 0;
    pendingByte = 0;
}

int CZR_BitStream::GetBitCount() const {
    // Example: 2 stored bytes and 3 pending bits give 19.
    return 8 * storedBytes + pendingBits;
}

int CZR_BitStream::GetByteCount() const {
    // A partly filled pending byte counts as a whole one, as FlushByte would store it.
    return static_cast<int>(data.size()) + (pendingBits != 0 ? 1 : 0);
}

void CZR_BitStream::AppendBytes(const unsigned char* bytes, int count) {
    if (bytes == nullptr || count <= 0) {
        return;
    }
    // The bytes land ahead of any pending bits, which the next flush stores after them.
    data.insert(data.end(), bytes, bytes + count);
    storedBytes = static_cast<int>(data.size());
}

const std::vector<unsigned char>& CZR_BitStream::GetData(bool flush, unsigned char* pending) {
    // Without a flush the pending bits are not in the returned vector; `pending` receives their
    // byte, filled from the top.
    if (flush) {
        FlushByte();
    }
    if (pending != nullptr) {
        *pending = pendingByte;
    }
    return data;
}

void CZR_BitStream::WritePString(const unsigned char* text) {
    FlushByte();
    if (text == nullptr) {
        return;
    }
    // text[0] is the length, so text[0] + 1 bytes are read, the length byte included; the caller's
    // buffer must hold them.
    AppendBytes(text, text[0] + 1);
}

void CZR_BitStream::WriteString16(const char* text) {
    FlushByte();
    const int length =
        text != nullptr ? static_cast<int>(std::min<std::size_t>(std::strlen(text), kMaxString16))
                        : 0;
    // Written through the virtual WriteShort, so its byte order follows the stream; a null text
    // writes length 0 and no bytes.
    WriteShort(length);
    AppendBytes(reinterpret_cast<const unsigned char*>(text), length);
}

void CZR_BitStream::WriteWString(const wchar_t* text) {
    FlushByte();
    const std::wstring wide = text != nullptr ? std::wstring(text) : std::wstring();
    const std::string converted = ZR_WideToString(wide);
    // The count is the smallest of the character count, the converted byte count and 65535, so
    // AppendBytes never reads past `converted`.
    const std::size_t length = std::min({wide.size(), converted.size(), std::size_t{kMaxString16}});
    WriteShort(static_cast<int>(length));
    AppendBytes(reinterpret_cast<const unsigned char*>(converted.data()), static_cast<int>(length));
}

void CZR_BitStream::PokeByte(int value, int index) {
    if (index >= 0 && index < static_cast<int>(data.size())) {
        data[index] = static_cast<unsigned char>(value);
    }
}

void CZR_BitStream::StoreUI16LE(int value, int index) {
    // Written low byte first whatever the stream's order. The int comparison refuses a range that
    // reaches past the stored bytes, and any index when fewer than 2 are stored.
    if (index >= 0 && index <= static_cast<int>(data.size()) - 2) {
        data[index] = static_cast<unsigned char>(value);
        data[index + 1] = static_cast<unsigned char>(value >> 8);
    }
}

void CZR_BitStream::StoreUI32LE(int value, int index) {
    if (index >= 0 && index <= static_cast<int>(data.size()) - 4) {
        for (int i = 0; i < 4; ++i) {
            data[index + i] =
                static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
        }
    }
}

void CZR_BitStream::SaveFile(const char* name) {
    CZR_Path path;
    // A failure to build the path or to save is not reported.
    if (name != nullptr && ZR_PathNextToApplication(path, name, false)) {
        (void)SaveToPath(path);
    }
}

int CZR_BitStream::SaveToPath(const CZR_Path& path) {
    // Only the stored bytes are saved; pending bits are left out unless FlushByte ran first.
    return ZR_FileSaveAtomically(path, data.data(), data.size(), nullptr, true) ? 0 : -1;
}

// --- Byte-buffer transforms ---------------------------------------------------------------------

bool ZR_IsLittleEndianHost() {
    const std::uint16_t one = 1;
    unsigned char first = 0;
    // The first byte in memory of a 16-bit 1 is 1 only when the low byte comes first.
    std::memcpy(&first, &one, 1);
    return first == 1;
}

void ZR_InvertBytes(unsigned char* buffer, int length) {
    if (buffer == nullptr) {
        return;
    }
    for (int i = 0; i < length; ++i) {
        buffer[i] = static_cast<unsigned char>(~buffer[i]);
    }
}

void ZR_RotateBitsRight(unsigned char* buffer, int length, unsigned bits) {
    if (buffer == nullptr || length <= 0) {
        return;
    }
    // Computed in 64 bits so that 8 x length cannot overflow; amounts wrap modulo it.
    const auto bitCount = static_cast<std::uint64_t>(length) * 8;
    const std::uint64_t amount = bits % bitCount;
    const auto byteShift = static_cast<std::size_t>(amount / 8);
    const unsigned bitShift = static_cast<unsigned>(amount % 8);
    // A copy is read because output bytes overwrite input bytes that are still needed.
    const std::vector<unsigned char> copy(buffer, buffer + length);
    const auto size = static_cast<std::size_t>(length);
    for (std::size_t i = 0; i < size; ++i) {
        // Output byte i takes the tail of the byte byteShift before it and the head of the one
        // before that.
        const unsigned char from = copy[(i + size - byteShift) % size];
        // Adding 2 x size keeps the index from going negative, since byteShift is at most size -
        // 1. Example: bytes 0xAB 0xCD rotated right by 4 (bitShift 4, byteShift 0) give 0xDA 0xBC.
        const unsigned char before = copy[(i + 2 * size - byteShift - 1) % size];
        buffer[i] =
            bitShift == 0
                ? from
                : static_cast<unsigned char>((from >> bitShift) | (before << (8 - bitShift)));
    }
}

void ZR_RotateBitsLeft(unsigned char* buffer, int length, unsigned bits) {
    if (buffer == nullptr || length <= 0) {
        return;
    }
    const auto bitCount = static_cast<std::uint64_t>(length) * 8;
    const std::uint64_t amount = bits % bitCount;
    // Left by `amount` is right by bitCount - amount; the outer modulo turns an amount of 0 into 0
    // rather than bitCount. Example: 2 bytes left by 4 is 2 bytes right by 12.
    ZR_RotateBitsRight(buffer, length, static_cast<unsigned>((bitCount - amount) % bitCount));
}

void ZR_RotateBits(unsigned char* buffer, int length, int bits) {
    if (bits > 0) {
        ZR_RotateBitsRight(buffer, length, static_cast<unsigned>(bits));
    } else if (bits < 0) {
        // Negated in unsigned arithmetic, so INT_MIN gives its magnitude without overflow; -3
        // gives 3.
        ZR_RotateBitsLeft(buffer, length, 0u - static_cast<unsigned>(bits));
    }
}

void ZR_InvertAndRotate(unsigned char* buffer, int length, int bits) {
    // Complement and rotation commute, so this and ZR_RotateAndInvert give the same bytes.
    ZR_InvertBytes(buffer, length);
    ZR_RotateBits(buffer, length, bits);
}

void ZR_RotateAndInvert(unsigned char* buffer, int length, int bits) {
    ZR_RotateBits(buffer, length, bits);
    ZR_InvertBytes(buffer, length);
}

namespace {

// The self-test's report for one text; the transformed bytes are written as they are, NUL
// bytes included.
std::string RotationReport(const char* text, bool invert) {
    const std::string reference(text, std::min<std::size_t>(std::strlen(text), kMaxRotationText));
    const int n = static_cast<int>(reference.size());
    std::string work = reference;
    auto* bytes = reinterpret_cast<unsigned char*>(work.data());
    const auto transform = invert ? ZR_InvertAndRotate : ZR_RotateBits;
    std::string report = "TEST - " + reference + "\n";
    // For "ab" (16 bits) this gives 15 lines, for amounts 1 to 15.
    for (int i = 1; i < 8 * n; ++i) {
        report += std::to_string(i) + ": " + reference + " -> ";
        transform(bytes, n, i);
        report += work + " -> ";
        // Turning back by -i must restore the text; in inverted mode the two complements also
        // cancel.
        transform(bytes, n, -i);
        report += work;
        if (work != reference) {
            report += " ** FAILED **";
        }
        report += "\n";
    }
    return report;
}

} // namespace

void ZR_BitRotationTest(const char* text, std::FILE* report, bool invert) {
    if (text == nullptr || report == nullptr) {
        return;
    }
    const std::string lines = RotationReport(text, invert);
    std::fwrite(lines.data(), 1, lines.size(), report);
}

bool ZR_BitRotationTestRun() {
    std::string report = "***********************\n";
    for (const char* text : {"ab", "abc", "abcd", "abcde"}) {
        report += RotationReport(text, true);
    }
    // Before the program chose a current folder, the process's own is the current one.
    std::string folder = ZR_GetCurrentFolder().text;
    // When the process's directory cannot be read the test fails; otherwise a separator is
    // appended so the file name joins it.
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
        if (error) {
            return false;
        }
        folder += '/';
    }
    const CZR_Path path(folder + "bitstest.txt");
    return ZR_FileSaveAtomically(path, report.data(), report.size(), nullptr, true);
}
