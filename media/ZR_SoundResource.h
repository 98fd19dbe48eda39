#pragma once

// The sound header inside a sound resource in its published big-endian layout, and the
// 36-byte sound description of its samples. Every field is read only when the bytes hold it.

#include <cstddef>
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
