#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swftest {

// Header facts of one corpus movie, written by make_expected.py.
struct CorpusMovie {
    const char* name;
    char signature; // 'F', 'C' or 'Z'
    int version;
    std::int32_t xmin, xmax, ymin, ymax;
    int rateFraction, rateInteger;
    int frameCount;
    std::uint32_t lengthField;
    std::uint32_t fileSize;
    std::uint32_t crc; // CRC-32 of the uncompressed movie
};

const std::vector<CorpusMovie>& Corpus();
std::string CorpusPath(const CorpusMovie& movie);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
float Rate(const CorpusMovie& movie);

// A movie header for the frame rectangle (twips), rate and frame count, then `body` zero bytes;
// its length field is its size.
std::vector<std::uint8_t> MakeMovie(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax,
                                    std::int32_t ymax, float rate, int frames, std::size_t body);
// The compressed form: the first 8 bytes with "C" in front, then zlib level 9 of the rest.
std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& movie);
// Sets the length field (bytes 4 to 7).
void SetLengthField(std::vector<std::uint8_t>& movie, std::uint32_t length);

} // namespace swftest
