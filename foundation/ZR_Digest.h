#pragma once

// CRC-32 (the IEEE 802.3 one, as zlib computes it) and MD5 (RFC 1321), both computed by the
// libraries that keep them: zlib and OpenSSL's libcrypto.

#include "foundation/ZR_Path.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

// Stores the CRC register's preset, 0xFFFFFFFF; always true.
bool ZR_Crc32Init(std::uint32_t* crc);
// The CRC-32 of `length` bytes (0 bytes give 0). False for null data or output or a negative
// length; nothing is stored then.
[[nodiscard]] bool ZR_Crc32(const unsigned char* data, int length, std::uint32_t* crc);
// The CRC-32 of the text's bytes before its NUL; false for a null text or output.
[[nodiscard]] bool ZR_Crc32String(const char* text, std::uint32_t* crc);
// Carries a running CRC-32 over `length` more bytes: `crc` holds the CRC-32 of what came before
// (0 for nothing) and takes that of everything so far, so a source fed in pieces gives what
// ZR_Crc32 gives for it whole. False for null data or output; nothing is stored then.
[[nodiscard]] bool ZR_Crc32Update(const unsigned char* data, std::size_t length,
                                  std::uint32_t* crc);
// The CRC-32 of a whole file, read in blocks through ZR_Crc32Update, so memory stays flat
// whatever the file's size. False when it cannot be opened or a read fails; nothing is stored.
[[nodiscard]] bool ZR_Crc32File(const CZR_Path& file, std::uint32_t* crc);

struct evp_md_ctx_st;

// An MD5 digest fed from memory, streams or a stdio file. Once finalized it takes no more input
// until Init starts it again.
class CZR_Md5 {
public:
    static constexpr int kDigestSize = 16;

    CZR_Md5();
    // Each feeds the whole source and finalizes.
    explicit CZR_Md5(std::istream& stream);
    explicit CZR_Md5(std::ifstream& stream);
    // The file is closed once it has been read.
    explicit CZR_Md5(std::FILE* file);
    ~CZR_Md5();
    CZR_Md5(const CZR_Md5&) = delete;
    CZR_Md5& operator=(const CZR_Md5&) = delete;

    void Init();
    void Update(const unsigned char* input, unsigned length);
    // Read in blocks of 1,024 bytes until the stream stops being good or a read gives nothing.
    void Update(std::istream& stream);
    void Update(std::ifstream& stream);
    // Reads until a read gives 0 bytes, then closes the file.
    void Update(std::FILE* file);
    void Finalize();

    bool IsFinalized() const { return finalized; }
    // The 16 digest bytes; null before Finalize, so nothing can read past a shorter result.
    std::unique_ptr<unsigned char[]> RawDigest() const;
    // 32 lower-case hexadecimal digits; empty before Finalize.
    std::string HexDigest() const;

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };

    std::unique_ptr<evp_md_ctx_st, ContextFree> context;
    unsigned char digest[kDigestSize] = {};
    bool finalized = false;
    // Set when libcrypto refused a step; the digest then never finalizes.
    bool failed = false;
};

std::ostream& operator<<(std::ostream& stream, CZR_Md5& md5);
