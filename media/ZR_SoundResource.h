#pragma once

// The sound header inside a sound resource in its published big-endian layout, and the
// 36-byte sound description of its samples. Every field is read only when the bytes hold it.

#include <cstddef>
#include <cstdint>
#include <vector>

// The offset of the sound header: the data-offset parameter of the first sound or buffer
// command. 0 when there is none, or when the resource or that header is cut short.
long ZR_GetSoundHeaderOffset(const unsigned char* sound, size_t size);

// Makes `description` the 36-byte sound description of the header's samples and gives their
// place and amount; the result is dataOffset, where the samples start. Standard (8-bit mono),
// extended and compressed ('MAC3', 'MAC6', one or two channels) headers are read. Anything
// else, or a header that does not fit the bytes, gives 0 with frames and bytes 0 and a
// description of format 0.
long ZR_BuildSoundDescription(const unsigned char* sound, size_t size,
                              std::vector<unsigned char>& description, long* dataOffset,
                              long* frames, long* bytes);

// The uncompressed samples of a sound resource as a sound track takes them: the description,
// the media time scale (the whole part of the rate), the frame count and size, and where the
// samples lie.
struct ZR_SoundSamples {
    std::vector<unsigned char> description;
    uint32_t timeScale = 0;
    uint32_t frames = 0;
    uint32_t frameBytes = 0;
    size_t dataOffset = 0;
    size_t bytes = 0;
};

// False for compressed or unknown samples, samples of other than 8 or 16 bits, no channels, a
// rate below 1 Hz, no frames, or samples that run past the end of the resource.
[[nodiscard]] bool ZR_ReadSoundSamples(const unsigned char* sound, size_t size,
                                       ZR_SoundSamples* out);
