#include "swftk/ZR_SwfReader.h"

#include "swftk/ZR_SwfConvert.h"
#include "swftk/ZR_SwfFiles.h"

#include "foundation/ZR_Path.h"

namespace swftk {

bool CZR_SwfReader::Open(const CZR_Path& path, bool checkSignature, std::uint32_t lengthOverride,
                         bool readTags) {
    return OpenFile(path, checkSignature, lengthOverride, readTags ? TagMode::All : TagMode::None);
}

bool CZR_SwfReader::OpenAndReadTags(const CZR_Path& path) {
    return OpenFile(path, true, 0, TagMode::Scan);
}

bool CZR_SwfReader::OpenStream(const CZR_Path& path, std::uint64_t& size) {
    Reset();
    if (stream.is_open()) {
        stream.close();
    }
    if (!detail::OpenInput(path, stream, size)) {
        lastError = kSwfErrorOpen;
        return false;
    }
    return true;
}

bool CZR_SwfReader::OpenFile(const CZR_Path& path, bool checkSignature,
                             std::uint32_t lengthOverride, TagMode mode) {
    std::uint64_t size = 0;
    if (!OpenStream(path, size)) {
        return false;
    }
    auto source = [this](std::uint8_t* into, std::uint64_t count) {
        stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
        return static_cast<std::uint64_t>(stream.gcount()) == count;
    };
    std::uint64_t available = size;
    if (checkSignature) {
        std::uint8_t signature[4] = {};
        const std::uint64_t got = size < 4 ? size : 4;
        if (got != 0 && !source(signature, got)) {
            signature[0] = 0;
        }
        if (signature[0] == 'C') {
            stream.close();
            return OpenExpanded(path, lengthOverride, mode);
        }
        if (got < 4 || signature[0] != 'F' || signature[1] != 'W' || signature[2] != 'S') {
            stream.close();
            lastError = kSwfErrorNotSwf;
            return false;
        }
        data.assign(signature, signature + 4);
        available -= 4;
    }
    const bool loaded = LoadMovie(source, available, lengthOverride);
    stream.close();
    if (!loaded || !ParseLoadedHeader(checkSignature)) {
        return false;
    }
    if (mode == TagMode::All) {
        ReadAllTags();
    } else if (mode == TagMode::Scan) {
        ScanTags();
    }
    return true;
}

bool CZR_SwfReader::OpenExpanded(const CZR_Path& path, std::uint32_t lengthOverride, TagMode mode) {
    CZR_Path expanded;
    if (!detail::ExpandToTempFile(path, expanded)) {
        lastError = kSwfErrorNotSwf;
        return false;
    }
    const bool opened = OpenFile(expanded, true, lengthOverride, mode);
    detail::DeleteFile(expanded);
    wasCompressed = true;
    return opened;
}

} // namespace swftk
