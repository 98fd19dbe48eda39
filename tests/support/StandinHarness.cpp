#include "tests/support/StandinHarness.h"

#include "plugin_standin/movie/ZR_StandinMovie.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace zr::test {

std::filesystem::path standinBundle(const std::string& variant) {
    // Without ZR_STANDIN_ROOT the result is a path relative to the current folder.
    const char* root = std::getenv("ZR_STANDIN_ROOT");
    return std::filesystem::path(root ? root : "") / variant / "Flash Player.plugin";
}

std::filesystem::path standinExecutable(const std::string& variant) {
    return standinBundle(variant) / "Contents" / "MacOS" / "Flash Player";
}

StandinLog::StandinLog(const std::filesystem::path& file) : file_(file) {
    // Removing the file first means reads see only what is logged after construction. Before any
    // logging, or after clear, lines is empty because readFile of a missing file yields no bytes.
    std::filesystem::remove(file_);
    setenv("ZR_STANDIN_LOG", file_.c_str(), 1);
}

StandinLog::~StandinLog() {
    unsetenv("ZR_STANDIN_LOG");
}

std::vector<nlohmann::json> StandinLog::lines() const {
    std::vector<nlohmann::json> out;
    std::istringstream in(readFile(file_));
    std::string line;
    while (std::getline(in, line)) {
        // Parsing without exceptions gives a discarded value rather than throwing. It is still
        // appended, so the result has one entry per line of the file.
        nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << "not JSON: " << line;
        out.push_back(std::move(value));
    }
    return out;
}

std::vector<std::string> StandinLog::calls() const {
    std::vector<std::string> out;
    for (const nlohmann::json& line : lines())
        out.push_back(line.value("call", ""));
    return out;
}

std::vector<nlohmann::json> StandinLog::linesOf(const std::string& call) const {
    std::vector<nlohmann::json> out;
    for (nlohmann::json& line : lines())
        if (line.value("call", "") == call)
            out.push_back(std::move(line));
    return out;
}

void StandinLog::clear() const {
    std::filesystem::remove(file_);
}

std::filesystem::path writeStandinMovie(const std::filesystem::path& folder,
                                        const std::string& name, int width, int height,
                                        uint32_t rgb, const std::string& script, bool compressed) {
    const std::filesystem::path file = folder / name;
    EXPECT_TRUE(ZR_WriteStandinMovie(file.string(), width, height, rgb, script, compressed));
    return file;
}

} // namespace zr::test
