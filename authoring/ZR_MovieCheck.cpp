/*
 * Decides whether a file can serve as a project's movie. The file must be a regular file that
 * opens and yields at least one byte. The SWF reader then gets the first try, and only when it
 * refuses the file do up to three leading bytes choose which refusal message is returned.
 */
#include "authoring/ZR_MovieCheck.h"

#include "swftk/ZR_SwfFileReader.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kUnreadable = 10521;
constexpr int kEmpty = 10522;
constexpr int kCompressedOtherwise = 10523;
constexpr int kDamaged = 10524;
constexpr int kNotAMovie = 10525;

bool StartsWith(const std::array<char, 3>& bytes, const char* signature) {
    return bytes[0] == signature[0] && bytes[1] == signature[1] && bytes[2] == signature[2];
}

} // namespace

int ZR_MovieRefusalReason(const CZR_Path& path) {
    std::error_code error;
    const std::filesystem::path file(path.text);
    if (!std::filesystem::is_regular_file(file, error))
        return kUnreadable;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return kUnreadable;
    std::array<char, 3> signature{};
    in.read(signature.data(), std::streamsize(signature.size()));
    if (in.gcount() == 0)
        return kEmpty;
    swftk::CZR_SwfFileReader reader;
    if (reader.Open(path, true))
        return 0;
    if (reader.lastError == swftk::kSwfErrorOpen)
        return kUnreadable;
    // Fewer than three bytes cannot hold a signature, so a short file the reader refused counts as
    // no movie at all.
    if (in.gcount() < std::streamsize(signature.size()))
        return kNotAMovie;
    if (StartsWith(signature, "ZWS"))
        return kCompressedOtherwise;
    if (StartsWith(signature, "FWS") || StartsWith(signature, "CWS"))
        return kDamaged;
    return kNotAMovie;
}
