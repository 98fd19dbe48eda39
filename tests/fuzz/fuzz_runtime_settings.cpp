// A runtime settings file from anywhere: it is taken only when its bytes, and every window's
// title and name as decoded from them, are UTF-8 (told here by decoding each character), and
// what is read writes out and reads back to the same file.
#include "FuzzScratch.h"
#include "FuzzText.h"

#include "foundation/ZR_XmlReader.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using zr::fuzz::Check;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Decodes every character and keeps to the code points UTF-8 may carry: the shortest form, no
// surrogates, nothing past U+10FFFF.
bool DecodesAsUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || bytes.size() - i < size_t(length))
            return false;
        uint32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3F);
        }
        constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += size_t(length);
    }
    return true;
}

bool TextsDecodeAsUtf8(const CZR_VistrobeData& window) {
    if (!DecodesAsUtf8(window.window_title) || !DecodesAsUtf8(window.window_name))
        return false;
    for (const auto& sub : window.sub_data) {
        if (!TextsDecodeAsUtf8(*sub))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zr::fuzz::ScratchFile input("zr-fuzz-vsdat-in-");
    static const zr::fuzz::ScratchFile output("zr-fuzz-vsdat-out-");
    input.Write(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    CZR_XmlReader reader;
    if (reader.Load(CZR_Path(input.path())))
        Check(reader.IsUtf8() == DecodesAsUtf8(bytes));

    CZR_VistrobeDataList project;
    if (!project.ReadRuntimeSettings(CZR_Path(input.path()))) {
        Check(project.load_error != 0);
        return 0;
    }
    Check(project.load_error == 0 && DecodesAsUtf8(bytes) && TextsDecodeAsUtf8(*project.main_data));
    // A movie or mask name that is no file name is refused on writing.
    if (!project.WriteRuntimeSettings(CZR_Path(output.path())))
        return 0;
    const std::string first = ReadAll(output.path());
    CZR_VistrobeDataList again;
    Check(again.ReadRuntimeSettings(CZR_Path(output.path())));
    Check(again.WriteRuntimeSettings(CZR_Path(output.path())));
    Check(ReadAll(output.path()) == first);
    return 0;
}
