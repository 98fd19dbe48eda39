// The base64 decoders on arbitrary bytes, and both encoders on them as plain data. The file
// decoder agrees with the memory decoder on the alphabet characters of the input, and every
// encoding decodes back to the input.
#include "foundation/ZR_Base64.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// Files of this process for the inputs and outputs, removed when the process ends.
class Scratch {
public:
    Scratch() {
        std::random_device random;
        for (int attempt = 0; attempt < 16 && folder_.empty(); ++attempt) {
            const auto folder =
                std::filesystem::temp_directory_path() / ("base64-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(folder, error)) {
                folder_ = folder;
            }
        }
        if (folder_.empty()) {
            std::abort();
        }
    }
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    CZR_Path File(const char* name) const { return CZR_Path((folder_ / name).string()); }

private:
    std::filesystem::path folder_;
};

const Scratch& Files() {
    static const Scratch scratch;
    return scratch;
}

void Write(const CZR_Path& path, const std::string& bytes) {
    std::ofstream out(path.text, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        std::abort();
    }
}

std::string Read(const CZR_Path& path) {
    std::ifstream in(path.text, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const CZR_Base64& codec) {
    return std::string(codec.result.begin(), codec.result.end());
}

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CZR_Base64 memory;
    if (memory.Decode(input.data(), static_cast<int>(size)) && memory.result.size() > size) {
        std::abort();
    }

    // The file decoder keeps the alphabet characters only; a lone last one gives no byte.
    std::string kept;
    for (const char c : input) {
        if (IsAlphabet(c)) {
            kept.push_back(c);
        }
    }
    if (kept.size() % 4 == 1) {
        kept.pop_back();
    }
    const CZR_Path in = Files().File("in");
    const CZR_Path out = Files().File("out");
    const CZR_Path back = Files().File("back");
    Write(in, input);
    if (ZR_Base64DecodeFile(in, out) != 0 ||
        !memory.Decode(kept.data(), static_cast<int>(kept.size())) || Read(out) != Text(memory)) {
        std::abort();
    }

    // Both encoders decode back to the input.
    const int lineLength = size > 0 ? data[0] % 100 : 76;
    if (!memory.Encode(reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(size)) ||
        ZR_Base64EncodeFile(in, out, lineLength) != 0 || ZR_Base64DecodeFile(out, back) != 0 ||
        Read(back) != input) {
        std::abort();
    }
    const std::string coded = Text(memory);
    if (!memory.Decode(coded.data(), static_cast<int>(coded.size())) || Text(memory) != input) {
        std::abort();
    }
    return 0;
}
