#pragma once
// The lengths a movie or sound file states of itself, found where its format keeps them, so a fuzz
// input can state them otherwise than the content is: a WAV's RIFF and data chunk sizes and its
// fact sample count, an AVI's RIFF size and the sizes of its top-level chunks (its LIST forms, its
// idx1 index), an AIFF's FORM and SSND sizes and its frame count, a CAF's data chunk size, a FLAC's
// total samples, an MP3's Xing, Info or VBRI frame count and a Matroska segment's size.
// Writers over- and under-state these, and a reader must take none of them for content.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace zr::fuzz {

// A number of `bits` bits ending at the last of `bytes` bytes from `at`, in the byte order given.
struct StatedSize {
    size_t at = 0;
    int bytes = 4;
    bool bigEndian = false;
    int bits = 32;

    uint64_t Most() const { return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1; }

    uint64_t Read(std::span<const uint8_t> file) const {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | file[at + size_t(bigEndian ? i : bytes - 1 - i)];
        }
        return value & Most();
    }

    // Keeps the bits above the number (a Matroska size's length marker).
    void Write(std::span<uint8_t> file, uint64_t value) const {
        const uint64_t kept = (Read(file) ^ ReadAll(file)) | (value & Most());
        for (int i = 0; i < bytes; ++i) {
            file[at + size_t(bigEndian ? bytes - 1 - i : i)] = uint8_t(kept >> (8 * i));
        }
    }

private:
    uint64_t ReadAll(std::span<const uint8_t> file) const {
        StatedSize all = *this;
        all.bits = 64;
        return all.Read(file);
    }
};

namespace stated {

inline bool Is(std::span<const uint8_t> file, size_t at, const char* tag) {
    const size_t length = std::strlen(tag);
    return at + length <= file.size() && std::memcmp(file.data() + at, tag, length) == 0;
}

inline uint64_t Number(std::span<const uint8_t> file, size_t at, int bytes, bool bigEndian) {
    return StatedSize{at, bytes, bigEndian, bytes * 8}.Read(file);
}

// RIFF size, then each chunk's size and a fact chunk's sample count.
inline void Riff(std::span<const uint8_t> file, std::vector<StatedSize>& sizes) {
    sizes.push_back({4, 4, false, 32});
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint64_t size = Number(file, at + 4, 4, false);
        if (Is(file, at, "data")) {
            sizes.push_back({at + 4, 4, false, 32});
        } else if (Is(file, at, "fact") && at + 12 <= file.size()) {
            sizes.push_back({at + 8, 4, false, 32});
        }
        at += 8 + size + (size & 1);
    }
}

// RIFF size, then the size of each chunk in the RIFF form: the header and 'movi' lists, the index.
inline void Avi(std::span<const uint8_t> file, std::vector<StatedSize>& sizes) {
    sizes.push_back({4, 4, false, 32});
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint64_t size = Number(file, at + 4, 4, false);
        sizes.push_back({at + 4, 4, false, 32});
        at += 8 + size + (size & 1);
    }
}

// FORM size, then the COMM chunk's frame count and the SSND chunk's size.
inline void Aiff(std::span<const uint8_t> file, std::vector<StatedSize>& sizes) {
    sizes.push_back({4, 4, true, 32});
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint64_t size = Number(file, at + 4, 4, true);
        if (Is(file, at, "COMM") && at + 14 <= file.size()) {
            sizes.push_back({at + 10, 4, true, 32});
        } else if (Is(file, at, "SSND")) {
            sizes.push_back({at + 4, 4, true, 32});
        }
        at += 8 + size + (size & 1);
    }
}

// The data chunk's 64-bit size (all ones: up to the end of the file).
inline void Caf(std::span<const uint8_t> file, std::vector<StatedSize>& sizes) {
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint64_t size = Number(file, at + 4, 8, true);
        if (Is(file, at, "data")) {
            sizes.push_back({at + 4, 8, true, 64});
            return;
        }
        if (size > file.size()) {
            return;
        }
        at += 12 + size;
    }
}

// STREAMINFO's total samples: the 36 bits that end its 18th byte.
inline void Flac(std::span<const uint8_t> file, std::vector<StatedSize>& sizes) {
    if (file.size() >= 26) {
        sizes.push_back({21, 5, true, 36});
    }
}

// The frame count of a Xing or Info tag, or of a VBRI one, in the first frame.
inline void Mp3(std::span<const uint8_t> file, std::vector<StatedSize>& sizes) {
    const size_t end = std::min<size_t>(file.size(), 4096);
    for (size_t at = 0; at + 12 <= end; ++at) {
        if ((Is(file, at, "Xing") || Is(file, at, "Info")) && (file[at + 7] & 1)) {
            sizes.push_back({at + 8, 4, true, 32});
            return;
        }
        if (Is(file, at, "VBRI") && at + 18 <= end) {
            sizes.push_back({at + 14, 4, true, 32});
            return;
        }
    }
}

// The Segment element's size, an EBML number of one to eight bytes (all ones: unknown).
inline void Matroska(std::span<const uint8_t> file, std::vector<StatedSize>& sizes) {
    const size_t end = std::min<size_t>(file.size(), 4096);
    for (size_t at = 4; at + 5 <= end; ++at) {
        if (!Is(file, at, "\x18\x53\x80\x67")) {
            continue;
        }
        const uint8_t first = file[at + 4];
        int length = 1;
        while (length <= 8 && !(first & (0x80 >> (length - 1)))) {
            ++length;
        }
        if (length <= 8 && at + 4 + size_t(length) <= file.size()) {
            sizes.push_back({at + 4, length, true, 7 * length});
        }
        return;
    }
}

} // namespace stated

// The stated lengths the file's format keeps, as far as its bytes go.
inline std::vector<StatedSize> StatedSizesOf(std::span<const uint8_t> file) {
    std::vector<StatedSize> sizes;
    if (stated::Is(file, 0, "RIFF") && stated::Is(file, 8, "WAVE")) {
        stated::Riff(file, sizes);
    } else if (stated::Is(file, 0, "RIFF") && stated::Is(file, 8, "AVI ")) {
        stated::Avi(file, sizes);
    } else if (stated::Is(file, 0, "FORM") &&
               (stated::Is(file, 8, "AIFF") || stated::Is(file, 8, "AIFC"))) {
        stated::Aiff(file, sizes);
    } else if (stated::Is(file, 0, "caff")) {
        stated::Caf(file, sizes);
    } else if (stated::Is(file, 0, "fLaC")) {
        stated::Flac(file, sizes);
    } else if (stated::Is(file, 0, "\x1a\x45\xdf\xa3")) {
        stated::Matroska(file, sizes);
    } else {
        stated::Mp3(file, sizes);
    }
    return sizes;
}

// What a stated length becomes: `how`'s low two bits pick the truth moved by `step` (signed) times
// a power of two (`how`'s upper bits: 1 to 2^31, so a byte, a block and far past the end all
// come), none, all ones (unknown, or far past anything) or the truth halved.
inline uint64_t Restated(uint64_t truth, uint64_t most, uint8_t how, int8_t step) {
    switch (how & 3) {
    case 0: {
        const uint64_t moved = truth + uint64_t(int64_t(step) << ((how >> 2) % 32));
        return moved & most;
    }
    case 1:
        return 0;
    case 2:
        return most;
    default:
        return truth / 2;
    }
}

} // namespace zr::fuzz
