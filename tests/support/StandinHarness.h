#pragma once

// Test helpers around the stand-in plug-in: its bundles, its JSON-lines log and test movies.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zr::test {

// The bundle folder "Flash Player.plugin" of a stand-in variant ("full", "no_shutdown", ...).
std::filesystem::path standinBundle(const std::string& variant);
// The shared library inside that bundle.
std::filesystem::path standinExecutable(const std::string& variant);

// Points the stand-in's log at a fresh file for the object's lifetime.
class StandinLog {
public:
    explicit StandinLog(const std::filesystem::path& file);
    ~StandinLog();
    StandinLog(const StandinLog&) = delete;
    StandinLog& operator=(const StandinLog&) = delete;

    // Every line so far; a line that is not JSON fails the test.
    std::vector<nlohmann::json> lines() const;
    // The "call" of every line, in order.
    std::vector<std::string> calls() const;
    // The lines of one call, in order.
    std::vector<nlohmann::json> linesOf(const std::string& call) const;
    // Forgets what was logged so far.
    void clear() const;

private:
    std::filesystem::path file_;
};

// Writes a stand-in test movie into `folder`; its path.
std::filesystem::path writeStandinMovie(const std::filesystem::path& folder,
                                        const std::string& name, int width, int height,
                                        uint32_t rgb, const std::string& script,
                                        bool compressed = false);

} // namespace zr::test
