#include "CorpusSupport.h"

#include <fstream>
#include <iterator>

namespace swftest {

const std::vector<CorpusMovie>& Corpus() {
    static const std::vector<CorpusMovie> movies = {
#include "CorpusExpected.inc"
    };
    return movies;
}

std::string CorpusPath(const CorpusMovie& movie) {
    return std::string(ZR_SWF_CORPUS) + "/" + movie.name;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

float Rate(const CorpusMovie& movie) {
    return static_cast<float>(movie.rateInteger) + static_cast<float>(movie.rateFraction) / 256.0f;
}

} // namespace swftest
