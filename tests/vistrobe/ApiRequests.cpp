/*
 * Helpers for the request tests. B64 and String build arguments and expected answers, and
 * WriteFile and ReadFile move raw bytes. ApiRequestTest starts a projector whose main window has
 * two hidden sub windows and a hidden nested one. It then sends named requests to that window and
 * checks tables of rows against their answers.
 */
#include "tests/vistrobe/ApiRequests.h"

#include "foundation/ZR_Base64.h"
#include "tests/support/ScriptRequests.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string B64(const std::string& text) {
    CZR_Base64 coder;
    if (!coder.Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()))) {
        // An encoding failure yields an empty string, the same as encoding empty text.
        return "";
    }
    return std::string(coder.result.begin(), coder.result.end());
}

std::string String(const std::string& text) {
    return "<string>" + B64(text) + "</string>";
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ApiRequestTest::SetUp() {
    ProjectorTest::SetUp();
    WriteMovie("");
    CZR_VistrobeData& main = Main();
    main.window_name = "Main";
    for (const char* name : {"First", "Second"}) {
        CZR_VistrobeData* sub = main.AddSubWindow();
        sub->window_name = name;
        sub->window_is_visible = false;
    }
    // Deep sits under First, the first sub window added, so requests can reach a nested window.
    CZR_VistrobeData* deep = main.sub_data.front()->AddSubWindow();
    deep->window_name = "Deep";
    deep->window_is_visible = false;
    ASSERT_TRUE(Start());
    window = &Window();
}

std::optional<std::string> ApiRequestTest::Request(const std::string& name,
                                                   const std::vector<std::string>& args) {
    return zr::test::RequestAnswer(*window, name, args);
}

void ApiRequestTest::CheckRows(const std::vector<RequestRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const RequestRow& row = rows[i];
        EXPECT_EQ(Request(row.name, row.args), row.answer)
            << "row " << i << ": " << row.name << " with " << row.args.size() << " arguments";
    }
}
