#pragma once

// Reading a movie for the stand-in plug-in: its header, background colour and the script in its
// Metadata tag; and the script's configuration, trigger blocks and actions.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct MovieInfo {
    bool ok = false; // a complete header was read
    bool compressed = false;
    uint8_t version = 0;
    uint32_t declaredLength = 0;
    int32_t widthPixels = 0;
    int32_t heightPixels = 0;
    uint32_t background = 0xFFFFFFFF; // 0xAARRGGBB, white when the movie sets none
    std::string metadata;             // the Metadata tag's text, up to its NUL
};

// Never reads outside `bytes`; a compressed body is expanded only up to the declared length
// and at most `kMaxExpanded` bytes.
constexpr uint32_t kMaxExpanded = 64u << 20;
MovieInfo ReadMovie(std::string_view bytes);

struct Action {
    std::string verb;
    std::vector<std::string> args;
};

struct Script {
    bool refuseNew = false;
    bool refuseStream = false;
    bool noObject = false;
    int stype = 1;
    int32_t writeReady = 1 << 20;
    // Keyed "loaded", "update", "notify", "destroy", "null N", "call NAME".
    std::map<std::string, std::vector<Action>> blocks;
};

// Whether the metadata text is a script (its first line is "#standin").
bool IsScript(std::string_view metadata);
// Unknown configuration lines and actions are kept; the runner logs and skips them.
Script ParseScript(std::string_view text);
// Splits a line into words; quoted words keep blanks and take the escapes of the script.
std::vector<std::string> SplitWords(std::string_view line);

std::string Base64Encode(std::string_view bytes);

} // namespace standin
