#include "foundation/ZR_Digest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>

bool ZR_Crc32Init(std::uint32_t* crc) {
    if (crc != nullptr) {
        *crc = 0xFFFFFFFFu;
    }
    return true;
}

bool ZR_Crc32(const unsigned char* data, int length, std::uint32_t* crc) {
    if (length < 0 || crc == nullptr) {
        return false;
    }
    std::uint32_t value = 0;
    if (!ZR_Crc32Update(data, static_cast<std::size_t>(length), &value)) {
        return false;
    }
    *crc = value;
    return true;
}

bool ZR_Crc32String(const char* text, std::uint32_t* crc) {
    if (text == nullptr || crc == nullptr) {
        return false;
    }
    std::uint32_t value = 0;
    (void)ZR_Crc32Update(reinterpret_cast<const unsigned char*>(text), std::strlen(text), &value);
    *crc = value;
    return true;
}

bool ZR_Crc32Update(const unsigned char* data, std::size_t length, std::uint32_t* crc) {
    if (data == nullptr || crc == nullptr) {
        return false;
    }
    *crc = static_cast<std::uint32_t>(::crc32_z(*crc, data, length));
    return true;
}

namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Large enough that the per-read cost vanishes beside the CRC, small enough to stay in cache.
constexpr std::size_t kCrcBlockSize = std::size_t{128} << 10;

} // namespace

bool ZR_Crc32File(const CZR_Path& file, std::uint32_t* crc) {
    if (crc == nullptr) {
        return false;
    }
    const std::unique_ptr<std::FILE, FileClose> in(
        std::fopen(zr::fileSystemPath(file).c_str(), "rbe"));
    if (!in) {
        return false;
    }
    // Reads as large as the block go straight into it, past the stream's own buffer.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(kCrcBlockSize);
    std::uint32_t value = 0;
    while (true) {
        const std::size_t got = std::fread(block.get(), 1, kCrcBlockSize, in.get());
        if (!ZR_Crc32Update(block.get(), got, &value)) {
            return false;
        }
        if (got < kCrcBlockSize) {
            break;
        }
    }
    if (std::ferror(in.get())) {
        return false;
    }
    *crc = value;
    return true;
}

namespace {

constexpr std::size_t kBlockSize = 1024;

} // namespace

void CZR_Md5::ContextFree::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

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
    failed = context == nullptr || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1;
}

void CZR_Md5::Update(const unsigned char* input, unsigned length) {
    if (finalized || failed || length == 0) {
        return;
    }
    if (input == nullptr || EVP_DigestUpdate(context.get(), input, length) != 1) {
        failed = true;
    }
}

void CZR_Md5::Update(std::istream& stream) {
    unsigned char block[kBlockSize];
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
    unsigned char block[kBlockSize];
    for (std::size_t got; (got = std::fread(block, 1, kBlockSize, file)) > 0;) {
        Update(block, static_cast<unsigned>(got));
    }
    std::fclose(file);
}

void CZR_Md5::Finalize() {
    if (finalized || failed) {
        return;
    }
    unsigned size = 0;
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
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::ostream& operator<<(std::ostream& stream, CZR_Md5& md5) {
    return stream << md5.HexDigest();
}
