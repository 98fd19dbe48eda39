/*
 * Computes MD5 digests through OpenSSL's EVP interface; each CZR_Md5 owns one context, released by
 * ContextFree. Init resets the digest and flags, Update feeds bytes from memory, an istream or a
 * stdio file, and Finalize stores the 16-byte result in the member array. Once libcrypto refuses a
 * step, the failed flag makes every later Update and Finalize do nothing, and the accessors keep
 * returning empty results. The stream and FILE constructors run the whole Init, Update, Finalize
 * sequence.
 */
#include "foundation/ZR_Digest.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kBlockSize = 1024;
// A stdio read at least as large as the stream's buffer goes straight to the file, so large
// blocks make a big file a few thousand reads instead of one per buffer of 4 KiB.
constexpr std::size_t kFileBlockSize = std::size_t{256} << 10;

} // namespace

void CZR_Md5::ContextFree::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

// A null context from EVP_MD_CTX_new does not throw; Init records it as failed.
CZR_Md5::CZR_Md5() : context(EVP_MD_CTX_new()) {
    Init();
}

CZR_Md5::CZR_Md5(std::istream& stream) : CZR_Md5() {
    Update(stream);
    Finalize();
}

CZR_Md5::CZR_Md5(std::ifstream& stream) : CZR_Md5() {
    Update(stream);
    Finalize();
}

CZR_Md5::CZR_Md5(std::FILE* file) : CZR_Md5() {
    Update(file);
    Finalize();
}

CZR_Md5::~CZR_Md5() = default;

void CZR_Md5::Init() {
    std::memset(digest, 0, sizeof digest);
    finalized = false;
    // EVP_DigestInit_ex restarts a context that was used before, so calling Init after Finalize
    // begins a new digest.
    failed = context == nullptr || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1;
}

void CZR_Md5::Update(const unsigned char* input, unsigned length) {
    // Zero-length input returns before the null check, so (nullptr, 0) is accepted. Input after
    // finalizing is ignored.
    if (finalized || failed || length == 0) {
        return;
    }
    if (input == nullptr || EVP_DigestUpdate(context.get(), input, length) != 1) {
        failed = true;
    }
}

void CZR_Md5::Update(std::istream& stream) {
    unsigned char block[kBlockSize];
    // A short last read sets eof, but gcount still holds the bytes read, and they are fed before
    // the loop ends. For example, 2,500 bytes arrive as 1,024, 1,024 and 452.
    while (stream.good()) {
        stream.read(reinterpret_cast<char*>(block), kBlockSize);
        Update(block, static_cast<unsigned>(stream.gcount()));
    }
}

void CZR_Md5::Update(std::ifstream& stream) {
    Update(static_cast<std::istream&>(stream));
}

void CZR_Md5::Update(std::FILE* file) {
    if (file == nullptr) {
        return;
    }
    // Kept on the heap rather than the stack; for_overwrite skips zeroing because only the bytes
    // fread fills are used.
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(kFileBlockSize);
    // A read error also returns 0 and ends the loop the same way end of file does.
    for (std::size_t got; (got = std::fread(block.get(), 1, kFileBlockSize, file)) > 0;) {
        Update(block.get(), static_cast<unsigned>(got));
    }
    std::fclose(file);
}

void CZR_Md5::Finalize() {
    if (finalized || failed) {
        return;
    }
    unsigned size = 0;
    // A size other than 16 counts as failure, so a partly filled digest is never reported.
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1 || size != kDigestSize) {
        failed = true;
        return;
    }
    finalized = true;
}

std::unique_ptr<unsigned char[]> CZR_Md5::RawDigest() const {
    if (!finalized) {
        return nullptr;
    }
    // Returns a copy that the caller owns apart from this object.
    auto bytes = std::make_unique<unsigned char[]>(kDigestSize);
    std::memcpy(bytes.get(), digest, kDigestSize);
    return bytes;
}

std::string CZR_Md5::HexDigest() const {
    if (!finalized) {
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * kDigestSize);
    for (const unsigned char byte : digest) {
        // High nibble first: the byte 0x3A gives '3', then 'a'.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::ostream& operator<<(std::ostream& stream, CZR_Md5& md5) {
    return stream << md5.HexDigest();
}
