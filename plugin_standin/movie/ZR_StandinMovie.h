#pragma once

// Test movies for the stand-in plug-in: one frame of the given size and background colour,
// carrying a stand-in script in its Metadata tag.

#include <cstdint>
#include <string>
#include <vector>

// The movie's bytes (uncompressed, version 10); `script` is stored as it is, so it should start
// with the line "#standin" for the plug-in to act on it.
std::vector<std::uint8_t> ZR_StandinMovieBytes(int width, int height, std::uint32_t rgb,
                                               const std::string& script);
// Writes the movie to `path`, compressed when asked; false when it cannot be written.
[[nodiscard]] bool ZR_WriteStandinMovie(const std::string& path, int width, int height,
                                        std::uint32_t rgb, const std::string& script,
                                        bool compressed);
