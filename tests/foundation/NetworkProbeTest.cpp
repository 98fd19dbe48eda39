/*
 * Checks CZR_NetworkProbe against a loopback HTTP server whose handler does nothing, since
 * accepting the connection is all the cases need. Each case builds its own probe over a list of
 * host and port endpoints and compares IsReachable with the expected answer.
 */
#include "foundation/ZR_NetworkProbe.h"

#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

// The endpoints are asked in order, the next only when the one before fails.
TEST(NetworkProbe, ReachableWhenAnyEndpointAccepts) {
    zr::test::LoopbackHttpServer server([](zr::test::LoopbackHttpExchange&) {});
    const ZR_NetEndpoint open{"127.0.0.1", server.Port()};
    const ZR_NetEndpoint closed{"127.0.0.1", zr::test::UnusedLoopbackPort()};
    // The host text carries a shell-style command after the address; even with the server's open
    // port it must count as unreachable, and the next endpoint is still tried after it.
    const ZR_NetEndpoint refused{"127.0.0.1 ; true", server.Port()};
    const struct {
        const char* label;
        std::vector<ZR_NetEndpoint> endpoints;
        bool reachable;
    } cases[] = {
        {"first open", {open, closed}, true},         {"second open", {closed, open}, true},
        {"both closed", {closed, closed}, false},     {"invalid host name", {refused}, false},
        {"invalid then open", {refused, open}, true}, {"none", {}, false},
    };
    for (const auto& c : cases) {
        // An empty endpoint list must answer unreachable rather than succeed by default.
        EXPECT_EQ(CZR_NetworkProbe(c.endpoints, 2000ms).IsReachable(), c.reachable) << c.label;
    }
}
