/*
 * Checks the HTTP fetch against a loopback server, started per test, that runs a handler for each
 * exchange and records every request as it arrived. Each test builds a spec through Get, fetches
 * it, then compares the response (error, status, body, headers) with what the server's record
 * shows was sent. The cases cover headers sent and dropped, body framing, which statuses succeed,
 * how redirects are followed and bounded, time-outs, size bounds and which schemes are fetched.
 * Where one server serves several cases, its record grows across them, so counts are taken as
 * differences.
 */
#include "platform/net/Http.h"

#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace zr::net;
using zr::test::LoopbackHttpExchange;
using zr::test::LoopbackHttpServer;

namespace {

// Bytes are copied one to one, so a NUL or a 0xff in a body survives the comparison.
std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Finds the first header whose name matches exactly, case included; "<absent>" stands for none, so
// a missing header and an empty value differ in a failed expectation.
std::string HeaderOf(const HttpResponse& r, std::string_view name) {
    for (const HttpHeader& h : r.headers) {
        if (h.name == name)
            return h.value;
    }
    return "<absent>";
}

// The method is left at its default, which the first test sees arrive as GET; both time-outs are
// bounded so a test against a stalled server still ends.
HttpRequestSpec Get(std::string url) {
    HttpRequestSpec spec;
    spec.url = std::move(url);
    spec.options.connectTimeout = std::chrono::seconds(5);
    spec.options.totalTimeout = std::chrono::seconds(20);
    return spec;
}

} // namespace

TEST(HttpFetch, GetSendsHeadersAndReturnsBodyStatusAndHeaders) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        x.Respond(200, "hello", {{"X-Reply", "yes"}});
    });
    HttpRequestSpec spec = Get(server.Url("/path?q=1"));
    // The header with an empty name is given along with the others but not looked up on arrival.
    spec.headers = {{"X-One", "1"}, {"X-Two", "two words"}, {"", "skipped"}};

    const HttpResponse r = Fetch(spec);

    ASSERT_TRUE(r.Succeeded()) << r.message;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Text(r.body), "hello");
    EXPECT_EQ(HeaderOf(r, "X-Reply"), "yes");
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/path?q=1");
    EXPECT_EQ(seen[0].Header("X-One"), "1");
    EXPECT_EQ(seen[0].Header("X-Two"), "two words");
    // A GET carries no body.
    EXPECT_TRUE(seen[0].body.empty());
}

TEST(HttpFetch, PostSendsHeadersAndExactBody) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "ok"); });
    // 5000 bytes with a NUL and a 0xff inside: the body must arrive byte for byte, not cut short
    // at the NUL.
    std::string body(5000, 'x');
    body[10] = '\0';
    body[11] = '\xff';
    HttpRequestSpec spec = Get(server.Url("/post"));
    spec.method = HttpMethod::Post;
    // A Content-Length of 3 and chunked encoding would misframe the 5000 bytes; the checks below
    // show both replaced.
    spec.headers = {{"Content-Type", "text/plain"},
                    {"X-Empty", ""},
                    {"Content-Length", "3"},
                    {"transfer-encoding", "chunked"}};
    spec.body = Bytes(body);

    const HttpResponse r = Fetch(spec);

    ASSERT_TRUE(r.Succeeded()) << r.message;
    EXPECT_EQ(Text(r.body), "ok");
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].Header("Content-Type"), "text/plain");
    // An empty value is still sent as a header, not dropped.
    EXPECT_TRUE(seen[0].HasHeader("X-Empty"));
    EXPECT_EQ(seen[0].Header("X-Empty"), "");
    // A large body goes out at once, without the 100-continue handshake.
    EXPECT_FALSE(seen[0].HasHeader("Expect"));
    // The caller's framing headers are not sent: the body is framed by its real length.
    EXPECT_EQ(seen[0].Header("Content-Length"), "5000");
    EXPECT_FALSE(seen[0].HasHeader("Transfer-Encoding"));
}

TEST(HttpFetch, PostWithEmptyBodySendsZeroLength) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, ""); });
    HttpRequestSpec spec = Get(server.Url("/"));
    spec.method = HttpMethod::Post;

    const HttpResponse r = Fetch(spec);

    ASSERT_TRUE(r.Succeeded()) << r.message;
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // A POST with no body still states a length of zero.
    EXPECT_EQ(seen[0].Header("Content-Length"), "0");
}

TEST(HttpFetch, OnlyStatusesOf200To299Succeed) {
    struct Case {
        int status;
        std::string body;
        HttpError expected;
    };
    // The 204 is sent with BeginResponse alone and no body; the 302 has no Location, so it fails
    // as a status instead of being followed.
    const Case cases[] = {
        {200, "", HttpError::None},
        {204, "", HttpError::None},
        {299, "fine", HttpError::None},
        {302, "no location", HttpError::Status},
        {404, "missing page", HttpError::Status},
        {500, "broken", HttpError::Status},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&c](LoopbackHttpExchange& x) {
            if (c.status == 204)
                x.BeginResponse(204);
            else
                x.Respond(c.status, c.body);
        });
        const HttpResponse r = Fetch(Get(server.Url("/")));
        EXPECT_EQ(r.error, c.expected) << c.status;
        EXPECT_EQ(r.status, c.status);
        // An error page is never taken for the content.
        EXPECT_EQ(Text(r.body), c.expected == HttpError::None ? c.body : "") << c.status;
    }
}

TEST(HttpFetch, RedirectsAreFollowedUpToTheBound) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        const std::string& t = x.request.target;
        if (t == "/r1")
            x.Respond(302, "", {{"Location", "/r2"}});
        else if (t == "/r2")
            x.Respond(301, "", {{"Location", "/final"}});
        else if (t == "/loop")
            x.Respond(302, "", {{"Location", "/loop"}});
        else
            x.Respond(200, "done", {{"X-Final", "1"}});
    });
    struct Case {
        const char* path;
        int maxRedirects;
        HttpError expected;
        size_t requests;
    };
    // From /r1 the way goes to /r2 and then /final: two redirects and three requests. A bound of 2
    // is just enough; with 1 the fetch stops after the second request with TooManyRedirects; with
    // 0 nothing is followed and the 302 itself fails as a status. /loop with 5 makes its first
    // request and five follow-ups, six in all.
    const Case cases[] = {
        {"/r1", 5, HttpError::None, 3},
        {"/r1", 2, HttpError::None, 3},
        {"/r1", 1, HttpError::TooManyRedirects, 2},
        {"/r1", 0, HttpError::Status, 1},
        {"/loop", 5, HttpError::TooManyRedirects, 6},
    };
    // One server serves every case, so each case's count is the growth since the case before.
    size_t before = 0;
    for (const Case& c : cases) {
        HttpRequestSpec spec = Get(server.Url(c.path));
        spec.options.maxRedirects = c.maxRedirects;
        const HttpResponse r = Fetch(spec);
        EXPECT_EQ(r.error, c.expected) << c.path << " " << c.maxRedirects;
        const size_t now = server.Requests().size();
        EXPECT_EQ(now - before, c.requests) << c.path << " " << c.maxRedirects;
        before = now;
        if (c.expected == HttpError::None) {
            EXPECT_EQ(Text(r.body), "done");
            // Only the final response's headers are reported.
            EXPECT_EQ(HeaderOf(r, "X-Final"), "1");
            EXPECT_EQ(HeaderOf(r, "Location"), "<absent>");
        }
    }
}

TEST(HttpFetch, RedirectToAnotherSchemeIsRefused) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        // The Location leads to the file scheme; the redirect is refused instead of followed, and
        // no body is given.
        x.Respond(302, "", {{"Location", "file:///etc/passwd"}});
    });
    const HttpResponse r = Fetch(Get(server.Url("/")));
    EXPECT_EQ(r.error, HttpError::RefusedScheme) << r.message;
    EXPECT_TRUE(r.body.empty());
}

TEST(HttpFetch, CallerHeadersStayWithTheOriginAcrossRedirects) {
    LoopbackHttpServer other([](LoopbackHttpExchange& x) { x.Respond(200, "elsewhere"); });
    LoopbackHttpServer server([&other](LoopbackHttpExchange& x) {
        const std::string& t = x.request.target;
        if (t == "/same")
            x.Respond(302, "", {{"Location", "/final"}});
        else if (t == "/away")
            x.Respond(302, "moved", {{"Location", other.Url("/final")}});
        else
            x.Respond(200, "here");
    });
    // Back on the first origin the headers stay dropped: the other origin chose the way there.
    LoopbackHttpServer returning([&server](LoopbackHttpExchange& x) {
        x.Respond(307, "", {{"Location", server.Url("/final")}});
    });
    // `last` is the server that should receive the request for /final; `headersAtTheEnd` says
    // whether the caller's headers reach it.
    struct Case {
        std::string url;
        const LoopbackHttpServer& last;
        std::string body;
        bool headersAtTheEnd;
    };
    const Case cases[] = {
        {server.Url("/same"), server, "here", true},
        {server.Url("/away"), other, "elsewhere", false},
        {returning.Url("/x"), server, "here", false},
    };
    for (const Case& c : cases) {
        HttpRequestSpec spec = Get(c.url);
        // Both a custom header and a cookie are sent, so the rule is seen to hold for each kind.
        spec.headers = {{"X-Movie", "secret"}, {"Cookie", "session=1"}};
        const HttpResponse r = Fetch(spec);
        ASSERT_TRUE(r.Succeeded()) << c.url << ": " << r.message;
        EXPECT_EQ(Text(r.body), c.body) << c.url;
        const auto last = c.last.Requests().back();
        EXPECT_EQ(last.target, "/final") << c.url;
        EXPECT_EQ(last.HasHeader("X-Movie"), c.headersAtTheEnd) << c.url;
        EXPECT_EQ(last.HasHeader("Cookie"), c.headersAtTheEnd) << c.url;
    }
    // The request the caller addressed carries them.
    for (const auto& first : {server.Requests().front(), returning.Requests().front()})
        EXPECT_EQ(first.Header("X-Movie"), "secret") << first.target;
}

TEST(HttpFetch, RedirectedPostsKeepOrDropTheirBodyByStatus) {
    // A target "/to-NNN" answers with status NNN and a redirect to /final, which echoes back the
    // method and body it received.
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        const std::string& t = x.request.target;
        if (t.starts_with("/to-"))
            x.Respond(std::stoi(t.substr(4)), "", {{"Location", "/final"}});
        else
            x.Respond(200, x.request.method + " " + x.request.body);
    });
    const struct {
        int status;
        std::string answer;
    } cases[] = {
        {301, "GET "}, {302, "GET "}, {303, "GET "}, {307, "POST a=1"}, {308, "POST a=1"},
    };
    // 301, 302 and 303 turn the POST into a GET with no body; 307 and 308 keep the method and the
    // body "a=1".
    for (const auto& c : cases) {
        HttpRequestSpec spec = Get(server.Url("/to-" + std::to_string(c.status)));
        spec.method = HttpMethod::Post;
        spec.body = Bytes("a=1");
        const HttpResponse r = Fetch(spec);
        ASSERT_TRUE(r.Succeeded()) << c.status << ": " << r.message;
        EXPECT_EQ(Text(r.body), c.answer) << c.status;
    }
}

TEST(HttpFetch, HeaderNamesAreComparedWithoutTheirBlanksAndInAnyCase) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "ok"); });
    HttpRequestSpec spec = Get(server.Url("/post"));
    spec.method = HttpMethod::Post;
    spec.body = Bytes("abc");
    // The names differ only in surrounding blanks or in case; trimmed and compared without case
    // they come to Content-Length, Transfer-Encoding, X-Padded, X-Twice, Accept and X-Last. The
    // two framing headers are dropped and the body's real length of 3 is sent.
    spec.headers = {{"Content-Length ", "0"}, {"Transfer-Encoding\t", "chunked"},
                    {" content-LENGTH", "1"}, {"\tX-Padded  ", "kept"},
                    {"X-Twice", "one"},       {"x-twice ", "two"},
                    {"Accept", "first"},      {"ACCEPT", "second"},
                    {"X-Last", "only"}};
    const HttpResponse r = Fetch(spec);

    ASSERT_TRUE(r.Succeeded()) << r.message;
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "abc");
    EXPECT_EQ(seen[0].Values("content-length"), std::vector<std::string>{"3"});
    EXPECT_TRUE(seen[0].Values("transfer-encoding").empty());
    // A later header of a name replaces an earlier one; names go out without blanks.
    EXPECT_EQ(seen[0].Values("x-twice"), std::vector<std::string>{"two"});
    EXPECT_EQ(seen[0].Values("accept"), std::vector<std::string>{"second"});
    EXPECT_EQ(seen[0].Header("X-Padded"), "kept");
    EXPECT_EQ(seen[0].Header("X-Last"), "only");
    for (const auto& [name, value] : seen[0].headers)
        EXPECT_EQ(name.find_first_of(" \t"), std::string::npos) << name;
}

TEST(HttpFetch, HeaderNamesHoldingAColonAreRefused) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "x"); });
    HttpRequestSpec spec = Get(server.Url("/"));
    spec.method = HttpMethod::Post;
    // A colon inside a name would end the name early on the wire; the fetch fails as BadRequest
    // and the server records no request.
    spec.headers = {{"Content-Length: 0\tX", "y"}};
    EXPECT_EQ(Fetch(spec).error, HttpError::BadRequest);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpFetch, StalledServersTimeOut) {
    struct Case {
        const char* name;
        bool sendHead;
        std::chrono::milliseconds total;
        std::chrono::milliseconds stall;
    };
    // The first case is bounded only by the total time, the other two only by the stall time; the
    // third receives a head and "partial" before going quiet, and the body keeps what arrived
    // before the time-out.
    const Case cases[] = {
        {"no answer, total time-out", false, std::chrono::milliseconds(300),
         std::chrono::milliseconds(0)},
        {"no answer, stall time-out", false, std::chrono::milliseconds(0),
         std::chrono::milliseconds(300)},
        {"answer begun then silent, stall time-out", true, std::chrono::milliseconds(0),
         std::chrono::milliseconds(300)},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&c](LoopbackHttpExchange& x) {
            if (c.sendHead) {
                x.BeginResponse(200, {{"Content-Length", "100"}});
                x.Write("partial");
            }
            // The handler holds here, so nothing more is written while the fetch waits.
            x.WaitForGate();
        });
        HttpRequestSpec spec = Get(server.Url("/"));
        spec.options.totalTimeout = c.total;
        spec.options.stallTimeout = c.stall;
        const HttpResponse r = Fetch(spec);
        EXPECT_EQ(r.error, HttpError::TimedOut) << c.name << ": " << r.message;
        EXPECT_EQ(Text(r.body), c.sendHead ? "partial" : "") << c.name;
    }
}

TEST(HttpFetch, ResponsesPastTheSizeBoundFail) {
    struct Case {
        const char* name;
        size_t size;
        bool announced;
        HttpError expected;
    };
    // Announced bodies go out through Respond; unannounced ones through BeginResponse with no
    // length given by the handler, then a raw Write, so their size shows only as they arrive.
    // Exactly 1000 bytes is within the bound, 5000 fails either way, and the body kept never grows
    // past 1000.
    const Case cases[] = {
        {"announced, too large", 5000, true, HttpError::TooLarge},
        {"unannounced, too large", 5000, false, HttpError::TooLarge},
        {"announced, exactly the bound", 1000, true, HttpError::None},
        {"unannounced, exactly the bound", 1000, false, HttpError::None},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&c](LoopbackHttpExchange& x) {
            const std::string body(c.size, 'z');
            if (c.announced) {
                x.Respond(200, body);
            } else {
                x.BeginResponse(200);
                x.Write(body);
            }
        });
        HttpRequestSpec spec = Get(server.Url("/"));
        spec.options.maxResponseBytes = 1000;
        const HttpResponse r = Fetch(spec);
        EXPECT_EQ(r.error, c.expected) << c.name << ": " << r.message;
        EXPECT_LE(r.body.size(), 1000u) << c.name;
    }
}

TEST(HttpFetch, OnlyHttpHttpsAndFtpUrlsAreFetched) {
    const struct {
        const char* url;
        bool fetchable;
    } cases[] = {
        {"http://127.0.0.1/", true},
        {"HTTPS://example.invalid/", true},
        {"ftp://127.0.0.1/f", true},
        {"file:///etc/passwd", false},
        {"gopher://127.0.0.1/", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"/relative/path", false},
        {"ftps://127.0.0.1/", false},
        {"dict://127.0.0.1/", false},
    };
    // Each URL refused by IsFetchableUrl is refused by Fetch too, with RefusedScheme, so Fetch
    // keeps the rule on its own; ftps and dict are refused while an upper-case HTTPS is accepted.
    for (const auto& c : cases) {
        EXPECT_EQ(IsFetchableUrl(c.url), c.fetchable) << c.url;
        if (!c.fetchable) {
            EXPECT_EQ(Fetch(Get(c.url)).error, HttpError::RefusedScheme) << c.url;
        }
    }
}

TEST(HttpFetch, UpperCaseSchemeIsFetched) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "up"); });
    std::string url = server.Url("/");
    // The loopback URL begins with "http"; its first four letters become "HTTP", and the fetch
    // must still go through.
    url.replace(0, 4, "HTTP");
    const HttpResponse r = Fetch(Get(url));
    ASSERT_TRUE(r.Succeeded()) << r.message;
    EXPECT_EQ(Text(r.body), "up");
}

TEST(HttpFetch, HeadersWithLineBreaksAreRefusedBeforeSending) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "x"); });
    // A CR LF in a value, an LF in a name and a NUL in a value would each break a header line on
    // the wire; every one fails as BadRequest and the server records no request.
    const std::vector<HttpHeader> bad[] = {
        {{"X-A", "a\r\nHost: elsewhere"}},
        {{"X-B\nInjected", "b"}},
        {{"X-C", std::string("c\0d", 3)}},
    };
    for (const auto& headers : bad) {
        HttpRequestSpec spec = Get(server.Url("/"));
        spec.headers = headers;
        EXPECT_EQ(Fetch(spec).error, HttpError::BadRequest) << headers[0].name;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpFetch, RefusedConnectionIsAConnectError) {
    // A loopback port with nothing listening, so the connection is refused; the message must say
    // something about it.
    const std::string url =
        "http://127.0.0.1:" + std::to_string(zr::test::UnusedLoopbackPort()) + "/";
    const HttpResponse r = Fetch(Get(url));
    EXPECT_EQ(r.error, HttpError::Connect) << r.message;
    EXPECT_FALSE(r.message.empty());
}

TEST(HttpFetch, EndlessResponseHeadersFail) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        x.Write("HTTP/1.1 200 OK\r\n");
        // Header lines of about a kilobyte each, up to 1000 of them, with no blank line ever
        // ending the head; the fetch must give up with TooLarge. The loop stops early once a Write
        // returns false.
        const std::string line = "X-Pad: " + std::string(1000, 'p') + "\r\n";
        for (int i = 0; i < 1000 && x.Write(line); ++i) {
        }
    });
    const HttpResponse r = Fetch(Get(server.Url("/")));
    EXPECT_EQ(r.error, HttpError::TooLarge) << r.message;
}
