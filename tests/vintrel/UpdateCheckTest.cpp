/*
 * Tests for CZR_UpdateCheck against a loopback HTTP server. Each test builds a check whose network
 * probe targets the server's own port, calls Check with a product code and the current version,
 * then inspects the parsed latest version, IsNewer, the requests the server recorded and the url
 * field. The cases cover parsing of the answer body, status codes, redirects, a probe that cannot
 * connect, stalled responses and concurrent checks on separate objects.
 */
#include "authoring/ZR_UpdateCheck.h"

#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zr::test::LoopbackHttpExchange;
using zr::test::LoopbackHttpServer;

namespace {

// A check against a loopback server, probing the server's own port.
CZR_UpdateCheck LoopbackCheck(const LoopbackHttpServer& server,
                              std::chrono::milliseconds total = 5000ms) {
    ZR_UpdateServer settings;
    settings.base = server.Url("");
    settings.connectTimeout = 2000ms;
    settings.totalTimeout = total;
    // The probe lists one host and port, the server's own. NoRequestWithoutNetwork shows that when
    // no probe entry connects, Check sends no request at all.
    return CZR_UpdateCheck(settings, CZR_NetworkProbe({{"127.0.0.1", server.Port()}}, 2000ms));
}

LoopbackHttpServer::Handler Answer(int status, std::string body) {
    // The body is captured by value, so the handler keeps its own copy for as long as the server
    // holds it.
    return [status, body](LoopbackHttpExchange& exchange) { exchange.Respond(status, body); };
}

} // namespace

TEST(UpdateCheck, ReadsTheLatestVersionFromTheAnswer) {
    const struct {
        int status;
        std::string body;
        bool checked;
        int major;
        int minor;
        // The table traces the parser. "..1..9." still gives 1.9. " 2.x3" gives 2.0.
        // "99999999999.-3" holds INT_MAX and -3 and counts as checked. A body with no dot, such as
        // "17", fails yet records major 17. Any status but 200, even 203, fails with zeros, and so
        // does a body padded to about 2000 bytes.
        bool newer; // than 1.7
    } cases[] = {
        {200, "1.8", true, 1, 8, true},
        {200, "1.10", true, 1, 10, true},
        {200, "1.7", true, 1, 7, false},
        {200, "1.6", true, 1, 6, false},
        {200, "2.0", true, 2, 0, true},
        {200, "0.9", true, 0, 9, false},
        {200, "1.8.2\n", true, 1, 8, true},
        {200, "..1..9.", true, 1, 9, true},
        {200, " 2.x3", true, 2, 0, true},
        {200, "99999999999.-3", true, INT_MAX, -3, true},
        {200,
         std::string("1.\0"
                     "9",
                     4),
         false, 1, 0, false},
        {200, "17", false, 17, 0, true},
        {200, "", false, 0, 0, false},
        {200, "no version here", false, 0, 0, false},
        {203, "1.8", false, 0, 0, false},
        {404, "<html>1.8 not found.</html>", false, 0, 0, false},
        {500, "1.8", false, 0, 0, false},
        {200, "1.8" + std::string(2000, ' '), false, 0, 0, false},
    };
    // Every case gets a fresh server and check. The label keeps only 20 characters of the body so
    // the padded case stays readable.
    for (const auto& c : cases) {
        LoopbackHttpServer server(Answer(c.status, c.body));
        CZR_UpdateCheck check = LoopbackCheck(server);
        const std::string label = std::to_string(c.status) + " \"" + c.body.substr(0, 20) + "\"";
        EXPECT_EQ(check.Check(kZRUpdateProductCode, 1, 7), c.checked) << label;
        EXPECT_EQ(check.latestMajor, c.major) << label;
        EXPECT_EQ(check.latestMinor, c.minor) << label;
        EXPECT_EQ(check.IsNewer(), c.newer) << label;
        // The current version passed to Check is recorded in every case, including those where the
        // answer was rejected.
        EXPECT_EQ(check.currentMajor, 1) << label;
        EXPECT_EQ(check.currentMinor, 7) << label;
    }
}

TEST(UpdateCheck, AsksTheQueryOfTheProductCode) {
    LoopbackHttpServer server(Answer(200, "1.8"));
    CZR_UpdateCheck check = LoopbackCheck(server);
    ASSERT_TRUE(check.Check(kZRUpdateProductCode, 1, 7));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // kZRUpdateProductCode goes out as pcd=6951, and url records the whole address that was asked.
    EXPECT_EQ(requests[0].target, "/swupdate/swvers.php?pcd=6951");
    EXPECT_EQ(check.url, server.Url("/swupdate/swvers.php?pcd=6951"));
}

TEST(UpdateCheck, ARedirectIsNoAnswer) {
    LoopbackHttpServer server([](LoopbackHttpExchange& exchange) {
        if (exchange.request.target == "/portal") {
            exchange.Respond(200, "0.1");
        } else {
            exchange.Respond(302, "", {{"Location", "/portal"}});
        }
    });
    CZR_UpdateCheck check = LoopbackCheck(server);
    EXPECT_FALSE(check.Check(kZRUpdateProductCode, 1, 7));
    // Only one request arrives: the 302 is not followed to /portal, whose "0.1" would otherwise
    // have been read.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(UpdateCheck, NoRequestWithoutNetwork) {
    LoopbackHttpServer server(Answer(200, "1.8"));
    ZR_UpdateServer settings;
    settings.base = server.Url("");
    const uint16_t closed = zr::test::UnusedLoopbackPort();
    CZR_UpdateCheck check(settings,
                          CZR_NetworkProbe({{"127.0.0.1", closed}, {"127.0.0.1", closed}}, 1000ms));
    // These fields are preset so the test can see that a failed probe leaves the record untouched.
    check.latestMajor = 5;
    check.currentMinor = 3;
    EXPECT_FALSE(check.Check(kZRUpdateProductCode, 1, 7));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(check.latestMajor, 5) << "the record is left as it was";
    EXPECT_EQ(check.currentMinor, 3);
    EXPECT_TRUE(check.url.empty());
}

TEST(UpdateCheck, AStalledServerTimesOut) {
    // There are two stalls: no reply at all, and a header promising 3 bytes with only 2 written.
    const std::function<void(LoopbackHttpExchange&)> stalls[] = {
        [](LoopbackHttpExchange& exchange) { exchange.WaitForGate(); },
        [](LoopbackHttpExchange& exchange) {
            exchange.BeginResponse(200, {{"Content-Length", "3"}});
            exchange.Write("1.");
            exchange.WaitForGate();
        },
    };
    for (const auto& stall : stalls) {
        LoopbackHttpServer server(stall);
        // The total timeout is cut to 500ms. The 4s bound leaves room for the 2000ms connect
        // timeout plus some margin.
        CZR_UpdateCheck check = LoopbackCheck(server, 500ms);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(check.Check(kZRUpdateProductCode, 1, 7));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    }
}

// Callers run checks on worker threads; each check keeps to its own object.
TEST(UpdateCheck, ChecksOnSeveralThreadsAtOnce) {
    LoopbackHttpServer server(Answer(200, "3.4.1"));
    std::vector<CZR_UpdateCheck> checks;
    for (int i = 0; i < 4; ++i) {
        checks.push_back(LoopbackCheck(server));
    }
    // One byte each: the threads write their own elements at once, which packed bits cannot take.
    std::vector<char> results(checks.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < checks.size(); ++i) {
        // Product code 1189 is passed directly. The current minors run from 3 to 6 against a
        // latest of 3.4, so only the thread with i == 0 (3.3) sees a newer version.
        threads.emplace_back([&, i] { results[i] = checks[i].Check(1189, 3, int(i) + 3); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < checks.size(); ++i) {
        EXPECT_TRUE(results[i] != 0) << i;
        EXPECT_EQ(checks[i].latestMinor, 4) << i;
        EXPECT_EQ(checks[i].IsNewer(), i == 0) << i;
    }
}

TEST(UpdateCheck, NewerComparesMajorThenMinorAsNumbers) {
    const struct {
        int currentMajor, currentMinor, latestMajor, latestMinor;
        bool newer;
    } cases[] = {
        {1, 7, 1, 10, true}, {1, 7, 1, 7, false}, {1, 7, 2, 0, true},
        {1, 7, 1, 6, false}, {2, 0, 1, 9, false}, {1, 7, 0, 99, false},
    };
    for (const auto& c : cases) {
        // A default-constructed check with its four fields set by hand exercises IsNewer without
        // any network. The rows show that 1.10 beats 1.7 and that 0.99 loses to it.
        CZR_UpdateCheck check;
        check.currentMajor = c.currentMajor;
        check.currentMinor = c.currentMinor;
        check.latestMajor = c.latestMajor;
        check.latestMinor = c.latestMinor;
        EXPECT_EQ(check.IsNewer(), c.newer) << c.latestMajor << "." << c.latestMinor;
    }
}
