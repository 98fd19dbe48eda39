#pragma once

// A started projector whose main window answers the movie's API requests, and tables of request
// text to exact answer text.

#include "tests/vistrobe/ProjectorFixture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The base64 form in which the movie passes texts.
std::string B64(const std::string& text);
// The answer "<string>" with the text base64-encoded.
std::string String(const std::string& text);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

struct RequestRow {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> answer; // none: no result
};

class ApiRequestTest : public ProjectorTest {
protected:
    // A project of a main window "Main" with the sub-windows "First" (which has its own
    // sub-window "Deep") and "Second", all but the main window hidden.
    void SetUp() override;

    std::optional<std::string> Request(const std::string& name,
                                       const std::vector<std::string>& args);
    // Runs the rows in order; each failure names its row.
    void CheckRows(const std::vector<RequestRow>& rows);

    CZR_VistrobeWindow* window = nullptr;
};
