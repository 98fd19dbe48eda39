/*
 * Tests the HTTP request object: how its response buffer grows, how raw text is split into headers
 * and body, URL decoding, and sending GET and POST to a local loopback server. Each send test
 * starts its own server with the fixed routes below and then inspects both the request's response
 * and what the server recorded. Asynchronous completion is driven by running the toolbox event
 * loop by hand, and opening in a browser is checked through a replaced program runner so nothing
 * is really launched.
 */
#include "foundation/ZR_HttpRequest.h"

#include "platform/cf/CFBundle.h"
#include "platform/net/Browser.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

using zr::test::LoopbackHttpExchange;
using zr::test::LoopbackHttpServer;

namespace {

// Turns the response into text by its stored length, so embedded NULs are kept; a missing response
// gives empty text.
std::string ResponseText(const CZR_HttpRequest& r) {
    const auto* bytes = r.GetResponse();
    return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                               static_cast<size_t>(r.GetResponseLength()))
                 : std::string();
}

// Copies each header's name and value in stored order, so tests can compare whole lists.
std::vector<std::pair<std::string, std::string>> HeadersOf(const CZR_HttpRequest& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& h : r.headers)
        out.emplace_back(h->name, h->value);
    return out;
}

// A literal with its embedded NULs, less the terminating one.
template <size_t N> std::string Raw(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Reinterprets the text as unsigned bytes for the API.
const unsigned char* Bytes(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

// Answers by path: /ok "content", /missing 404, /empty an empty 200, /echo the request body.
LoopbackHttpServer::Handler Routes() {
    // Anything not matched, including /ok, gets "content".
    return [](LoopbackHttpExchange& x) {
        const std::string& t = x.request.target;
        if (t == "/missing")
            x.Respond(404, "<html>not found</html>");
        else if (t == "/empty")
            x.Respond(200, "");
        else if (t == "/echo")
            x.Respond(200, "echo:" + x.request.body);
        else
            x.Respond(200, "content");
    };
}

} // namespace

// Tracks capacity and length through appends that grow the buffer and one that fits in the spare
// room.
TEST(HttpRequestBuffer, ResponseGrowsInStepsWithRoomToSpare) {
    CZR_HttpRequest r;
    // Setting a null response leaves no buffer at all and no capacity.
    r.SetResponse(nullptr, 0);
    EXPECT_EQ(r.GetResponse(), nullptr);
    EXPECT_EQ(r.responseCapacity, 0);

    const std::vector<unsigned char> ten(10, 'a');
    // Growing makes room for the data plus 1024000 spare bytes: 10 + 1024000 = 1024010.
    r.AppendResponse(ten.data(), 10);
    EXPECT_EQ(r.responseCapacity, 1024010);
    EXPECT_EQ(r.GetResponseLength(), 10);

    // 10 + 1024001 = 1024011 bytes no longer fit in 1024010, so capacity becomes 1024011 + 1024000
    // = 2048011, with the old bytes kept in front.
    const std::vector<unsigned char> big(1024001, 'b');
    r.AppendResponse(big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(r.responseCapacity, 2048011);
    EXPECT_EQ(r.GetResponseLength(), 1024011);
    EXPECT_EQ(r.GetResponse()[9], 'a');
    EXPECT_EQ(r.GetResponse()[10], 'b');

    // Within the spare room nothing moves.
    const unsigned char* before = r.GetResponse();
    // 1024021 bytes still fit in 2048011, so the buffer does not move.
    r.AppendResponse(ten.data(), 10);
    EXPECT_EQ(r.GetResponse(), before);

    // Setting a response replaces the buffer and sizes it the same way: 3 + 1024000.
    r.SetResponse(Bytes("xyz"), 3);
    EXPECT_EQ(ResponseText(r), "xyz");
    EXPECT_EQ(r.responseCapacity, 1024003);
}

// Header lines end in CRLF or LF; the first NUL ends the headers, and everything after it, NULs
// included, is the body.
TEST(HttpRequestParsing, ParseRequestSplitsHeadersAndBody) {
    struct Case {
        std::string raw;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    // The last case shows a line with no colon dropped and a bare "A:" kept with an empty value.
    const Case cases[] = {
        {Raw("Content-Type: text/plain\r\nX-A:b\0hi"),
         {{"Content-Type", "text/plain"}, {"X-A", "b"}},
         "hi"},
        {"X-One: 1\nX-Two: 2", {{"X-One", "1"}, {"X-Two", "2"}}, ""},
        {Raw("\r\n\r\nX: y\n\n\0"), {{"X", "y"}}, ""},
        {Raw("\0body\0with nul"), {}, Raw("body\0with nul")},
        {"no colon here\nA:", {{"A", ""}}, ""},
    };
    // A fresh request per case, so headers never carry over between cases.
    for (const Case& c : cases) {
        CZR_HttpRequest r;
        r.ParseRequest(Bytes(c.raw.data()), static_cast<int>(c.raw.size()));
        EXPECT_EQ(HeadersOf(r), c.headers) << c.raw;
        int length = -1;
        const unsigned char* body = r.GetBody(&length);
        // The body may come back null when there is none, so its length is only used when a
        // pointer is returned.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), body ? length : 0), c.body)
            << c.raw;
    }
}

// Splits at the first colon, trims spaces and tabs around the name, and drops only one space after
// the colon from the value.
TEST(HttpRequestParsing, AddHeaderLineTakesOneSpaceAfterTheColon) {
    const struct {
        const char* line;
        bool added;
        const char* name;
        const char* value;
    } cases[] = {
        {"Name: value", true, "Name", "value"},
        {"Name:  two spaces", true, "Name", " two spaces"},
        {"Name:", true, "Name", ""},
        {": anonymous", true, "", "anonymous"},
        {"Time: 12:30 ", true, "Time", "12:30 "},
        {"no colon", false, "", ""},
        // The name is read the way a server reads it.
        {"Content-Length : 0", true, "Content-Length", "0"},
        {"Transfer-Encoding\t: chunked", true, "Transfer-Encoding", "chunked"},
        {" \tHost \t:x", true, "Host", "x"},
        {"   : blank", true, "", "blank"},
    };
    // A line with no colon adds nothing; every other line adds exactly one header.
    for (const auto& c : cases) {
        CZR_HttpRequest r;
        r.AddHeaderLine(c.line);
        ASSERT_EQ(r.headers.size(), c.added ? 1u : 0u) << c.line;
        if (c.added) {
            EXPECT_EQ(r.headers.front()->name, c.name);
            EXPECT_EQ(r.headers.front()->value, c.value);
        }
    }
}

// Decodes in place and returns its own argument: '+' becomes a space and %XX a byte, with hex
// digits of either case.
TEST(HttpRequestParsing, UrlDecodeInPlace) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b%41%2", "a bA2"},
        {"%7e%7E", "~~"},
        {"100%", "100"},
        {"%zz", "zz"},
        {"%%41", "A"},
        {"plain", "plain"},
        {"my+file%20name", "my file name"},
        {"", ""},
    };
    // Copied with its terminating NUL into a writable buffer, since the text is changed where it
    // lies.
    for (const auto& c : cases) {
        std::vector<char> text(c.in, c.in + std::strlen(c.in) + 1);
        // A '%' not followed by two hex digits is dropped and the characters after it are kept, so
        // "%2" gives "2" and "%%41" gives "A".
        EXPECT_EQ(ZR_UrlDecode(text.data()), text.data());
        EXPECT_STREQ(text.data(), c.out) << c.in;
    }
}

// Builds requests from text, from null and from a number, with the method passed as the second
// argument.
TEST(HttpRequestSetup, UrlFromTextOrStringNumber) {
    CZR_HttpRequest fromNull(nullptr, 0);
    EXPECT_EQ(fromNull.url, "");
    CZR_HttpRequest fromText("http://a/", 1);
    EXPECT_EQ(fromText.url, "http://a/");
    EXPECT_EQ(fromText.method, 1);
    fromText.SetUrl(nullptr);
    EXPECT_EQ(fromText.url, "");

    // With the bundle folder cleared, the number 4711 turns into the URL "4711".
    zr::cf::setMainBundleFolder("");
    CZR_HttpRequest fromNumber(4711, 0);
    EXPECT_EQ(fromNumber.url, "4711");
}

// Method 2 is never sent, GET is never sent asynchronously, and refused URLs fail before any
// connection, leaving the old response untouched.
TEST(HttpRequestSend, UnknownMethodsAndRefusedUrlsFailWithoutNetwork) {
    LoopbackHttpServer server(Routes());
    CZR_HttpRequest other(server.Url("/ok").c_str(), 2);
    EXPECT_FALSE(other.SendSync());
    EXPECT_FALSE(other.SendAsync());
    CZR_HttpRequest get(server.Url("/ok").c_str(), 0);
    EXPECT_FALSE(get.SendAsync()); // only POST goes asynchronously
    // A file URL, a non-ASCII URL, an empty one and an unknown scheme are all refused.
    for (const char* url : {"file:///etc/passwd", "http://127.0.0.1/\xc3\xa9", "", "gopher://a/"}) {
        CZR_HttpRequest r(url, 0);
        r.SetResponse(Bytes("kept"), 4);
        EXPECT_FALSE(r.SendSync()) << url;
        EXPECT_EQ(ResponseText(r), "kept") << url;
    }
    // The server saw nothing, showing every refusal happened before any network use.
    EXPECT_TRUE(server.Requests().empty());
}

// Sends GET to each route with an extra header and expects success only for 2xx answers.
TEST(HttpRequestSend, GetSucceedsOnlyFor2xxAndSendsTheHeaders) {
    LoopbackHttpServer server(Routes());
    const struct {
        const char* path;
        bool ok;
        const char* response;
    } cases[] = {
        {"/ok", true, "content"},
        {"/empty", true, ""},
        // An error page is a failure and is not left behind as if it were content.
        {"/missing", false, ""},
    };
    // Each request starts with "old" as its response, so the checks show whether it was replaced
    // or cleared.
    for (const auto& c : cases) {
        CZR_HttpRequest r(server.Url(c.path).c_str(), 0);
        r.AddHeader("X-Asked", "yes");
        r.SetResponse(Bytes("old"), 3);
        EXPECT_EQ(r.Send(true), c.ok) << c.path;
        EXPECT_EQ(ResponseText(r), c.response) << c.path;
        EXPECT_EQ(server.Requests().back().Header("X-Asked"), "yes");
        EXPECT_EQ(server.Requests().back().method, "GET");
    }
}

// Sends POST with headers and a body taken from raw request text, then checks an empty answer and
// an error answer.
TEST(HttpRequestSend, PostSendsHeadersAndBodyAndAcceptsAnEmptyAnswer) {
    LoopbackHttpServer server(Routes());
    CZR_HttpRequest echo(server.Url("/echo").c_str(), 1);
    const std::string raw =
        Raw("Content-Type: application/x-www-form-urlencoded\r\nX-Movie: 7\0a=1&b=2");
    // The part before the NUL becomes headers and the part after it becomes the body sent.
    echo.ParseRequest(Bytes(raw.data()), static_cast<int>(raw.size()));
    ASSERT_TRUE(echo.Send(true));
    EXPECT_EQ(ResponseText(echo), "echo:a=1&b=2");
    const auto seen = server.Requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.Header("X-Movie"), "7");
    EXPECT_EQ(seen.body, "a=1&b=2");

    // An empty 200 answer counts as success and replaces "old" with nothing.
    CZR_HttpRequest empty(server.Url("/empty").c_str(), 1);
    empty.SetResponse(Bytes("old"), 3);
    EXPECT_TRUE(empty.SendPost());
    EXPECT_EQ(empty.GetResponseLength(), 0);

    CZR_HttpRequest missing(server.Url("/missing").c_str(), 1);
    missing.SetResponse(Bytes("old"), 3);
    EXPECT_FALSE(missing.SendPost());
    // Unlike GET, a failed POST leaves the earlier response in place.
    EXPECT_EQ(ResponseText(missing), "old");
}

// Header names are compared with spaces trimmed and without regard to case, so later values win
// and the body's real length replaces Content-Length.
TEST(HttpRequestSend, PostHeadersAreFilteredByNameAndALaterOneReplacesAnEarlier) {
    LoopbackHttpServer server(Routes());
    CZR_HttpRequest r(server.Url("/echo").c_str(), 1);
    // Content-Length claims 0 and Transfer-Encoding chunked; the name is followed by spaces or
    // tabs before the colon.
    const std::string raw = Raw("Content-Length : 0\r\nTransfer-Encoding\t: chunked\r\n"
                                "X-Movie: one\r\nx-movie : two\0body");
    r.ParseRequest(Bytes(raw.data()), static_cast<int>(raw.size()));
    ASSERT_TRUE(r.SendPost());
    EXPECT_EQ(ResponseText(r), "echo:body");
    const auto seen = server.Requests().back();
    std::vector<std::pair<std::string, std::string>> sent;
    // Host, Accept and Content-Type are left out of the comparison, so only the headers taken from
    // the raw text are checked.
    for (const auto& [name, value] : seen.headers) {
        if (name != "Host" && name != "Accept" && name != "Content-Type")
            sent.emplace_back(name, value);
    }
    // Sorted because the order the server records headers in is not part of the check.
    std::sort(sent.begin(), sent.end());
    // Content-Length is the real body length 4, Transfer-Encoding is not sent, and only the later
    // movie header is kept, with its own spelling and value.
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"Content-Length", "4"},
                                                                      {"x-movie", "two"}}));
}

// Starts an asynchronous POST and runs the event loop by hand until the answer has been appended,
// or 20 seconds pass.
TEST(HttpRequestSend, AsynchronousPostAppendsOnTheMainThread) {
    // Reset before and after, so pending events from other tests neither run here nor remain
    // afterwards.
    zr::tb::ResetToolbox();
    LoopbackHttpServer server(Routes());
    CZR_HttpRequest r(server.Url("/echo").c_str(), 1);
    r.SetBody(Bytes("payload"), 7);
    // Send(false) chooses the asynchronous path, so it returns before the answer arrives.
    ASSERT_TRUE(r.Send(false));
    EXPECT_FALSE(r.IsAsyncFinished());
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // When no event ran, sleep briefly instead of spinning; the deadline keeps a lost answer from
    // hanging the test.
    while (!r.IsAsyncFinished() && std::chrono::steady_clock::now() < guard) {
        if (zr::tb::RunPendingEvents() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(r.IsAsyncFinished());
    EXPECT_EQ(ResponseText(r), "echo:payload");
    zr::tb::ResetToolbox();
}

// True only when the URL answers 2xx with a non-empty body; a null URL is false.
TEST(HttpRequestSend, UrlHasData) {
    LoopbackHttpServer server(Routes());
    EXPECT_TRUE(ZR_UrlHasData(server.Url("/ok").c_str()));
    EXPECT_FALSE(ZR_UrlHasData(server.Url("/empty").c_str()));
    EXPECT_FALSE(ZR_UrlHasData(server.Url("/missing").c_str()));
    EXPECT_FALSE(ZR_UrlHasData(nullptr));
}

// Replaces the program runner with a recorder and checks that only web URLs are opened, each
// passed as one argument.
TEST(HttpRequestBrowser, OpenInBrowserPassesTheUrlAsOneArgument) {
    std::vector<std::vector<std::string>> runs;
    // The recorder reports success without starting anything.
    zr::net::SetProgramRunnerForTesting([&runs](const std::vector<std::string>& argv) {
        runs.push_back(argv);
        return true;
    });
    // Query characters and quotes are passed through unchanged.
    CZR_HttpRequest web("https://example.com/?a=1&b='2'", 0);
    EXPECT_TRUE(web.OpenInBrowser());
    CZR_HttpRequest option("--no-sandbox", 0);
    EXPECT_FALSE(option.OpenInBrowser());
    CZR_HttpRequest file("file:///home/user/.bashrc", 0);
    EXPECT_FALSE(file.OpenInBrowser());
    // Put the default runner back before the assertions, so a failing check does not leave the
    // recorder in place.
    zr::net::SetProgramRunnerForTesting({});
    ASSERT_EQ(runs.size(), 1u);
    // Only the web URL ran; the option-like text and the file URL were refused before the runner
    // was called.
    EXPECT_EQ(runs[0], (std::vector<std::string>{"xdg-open", "https://example.com/?a=1&b='2'"}));
}
