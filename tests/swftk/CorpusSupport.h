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

} // namespace swftest
