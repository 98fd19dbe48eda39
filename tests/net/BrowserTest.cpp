/*
 * Checks that the URL opener hands only http, https, ftp and mailto URLs to the desktop opener,
 * each as a single argument after "xdg-open", and that a URL with shell characters, a leading
 * dash, a line break, a NUL, another scheme or no scheme is refused. A fixture swaps in a recorder
 * for the program runner, so no program is ever started, and the tests read back what would have
 * run.
 */
#include "platform/net/Browser.h"

#include <gtest/gtest.h>

using namespace zr::net;

namespace {

// Records the argument lists instead of starting programs.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each call appends its whole argument list and returns `answer`, so a test can make the
        // opener look as if it could not start.
        SetProgramRunnerForTesting([this](const std::vector<std::string>& argv) {
            runs.push_back(argv);
            return answer;
        });
    }
    // An empty runner is given back because the recorder captures `this`, which does not outlive
    // the fixture.
    void TearDown() override { SetProgramRunnerForTesting({}); }

    std::vector<std::vector<std::string>> runs;
    bool answer = true;
};

} // namespace

TEST_F(BrowserTest, OpensOnlyWebAndMailUrlsWithTheDesktopOpener) {
    const struct {
        std::string url;
        bool opened;
    } cases[] = {
        {"http://example.com/a b?c=1;d", true},
        {"HTTPS://example.com/", true},
        {"ftp://example.com/file", true},
        {"mailto:someone@example.com", true},
        {"$(touch /tmp/x);`id`|http://x", false},
        {"-http://example.com", false},
        {"--help", false},
        {"", false},
        {"http:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/home/user/page.html", false},
        {"http://example.com/\nsecond line", false},
        {std::string("http://example.com/\0x", 21), false},
    };
    for (const auto& c : cases) {
        // Cleared per case, so the size check sees only this URL's run.
        runs.clear();
        EXPECT_EQ(OpenUrlInBrowser(c.url), c.opened) << c.url;
        if (c.opened) {
            ASSERT_EQ(runs.size(), 1u) << c.url;
            // The URL is one argument of its own: nothing in it is read by a shell.
            EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            // A refused URL must never reach the runner at all.
            EXPECT_TRUE(runs.empty()) << c.url;
        }
    }
}

TEST_F(BrowserTest, OpenerThatCannotStartIsAFailure) {
    // With the runner reporting failure, the opener is still run once and its failure passed on as
    // the result.
    answer = false;
    EXPECT_FALSE(OpenUrlInBrowser("http://example.com/"));
    EXPECT_EQ(runs.size(), 1u);
}
