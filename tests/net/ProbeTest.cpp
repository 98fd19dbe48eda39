#include "platform/net/Probe.h"

#include "platform/files/FileHandles.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

using namespace zr::net;
using namespace std::chrono_literals;

namespace {

using zr::files::UniqueFd;

// A socket of 127.0.0.1 listening on an ephemeral port with the given backlog, never accepting.
UniqueFd Listener(int backlog, uint16_t* port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Any failed step returns an empty UniqueFd and leaves *port untouched; callers check valid().
    if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd.get(), backlog) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return UniqueFd();
    }
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

TEST(ProbeHostNames, OnlyPlainHostNamesAndAddressesPass) {
    const std::string label63(63, 'a');
    const std::string label64(64, 'a');
    const struct {
        std::string host;
        bool valid;
    } cases[] = {
        {"example.com", true},
        {"a-b.c0.example", true},
        {"localhost", true},
        {"127.0.0.1", true},
        {label63 + ".com", true},
        {label64 + ".com", false},
        {"", false},
        {".", false},
        {"example.com.", false},
        {".example.com", false},
        {"a..b", false},
        {"-c", false},
        {"host-.com", false},
        {"-host.com", false},
        {"exa mple.com", false},
        {"example.com;id", false},
        {"$(id)", false},
        {"a/b", false},
        {"a:80", false},
        {"::1", false},
        {"ex\tample", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidHostName(c.host), c.valid) << c.host;
    }
    std::string longest;
    for (int i = 0; i < 4; ++i) {
        // Three 63-letter labels with their dots (3 × 64 = 192) plus a 61-letter label make 253
        // characters; one more letter must fail.
        longest += std::string(i == 3 ? 61 : 63, 'a') + (i == 3 ? "" : ".");
    }
    ASSERT_EQ(longest.size(), 253u);
    EXPECT_TRUE(IsValidHostName(longest));
    EXPECT_FALSE(IsValidHostName(longest + "a"));
}

TEST(Probe, ConnectsOnlyWhereSomethingListens) {
    uint16_t listening = 0;
    const UniqueFd listener = Listener(8, &listening);
    ASSERT_TRUE(listener.valid());
    const uint16_t closed = zr::test::UnusedLoopbackPort();
    const struct {
        std::string host;
        uint16_t port;
        std::chrono::milliseconds deadline;
        bool connects;
    } cases[] = {
        {"127.0.0.1", listening, 2000ms, true},       {"localhost", listening, 2000ms, true},
        {"127.0.0.1", closed, 2000ms, false},         {"127.0.0.1", 0, 2000ms, false},
        {"127.0.0.1", listening, 0ms, false},         {"127.0.0.1", listening, -5ms, false},
        {"127.0.0.1;true", listening, 2000ms, false},
    };
    // Port 0, a zero or negative deadline, and a host with a shell separator must all fail even
    // though the listener would accept.
    for (const auto& c : cases) {
        EXPECT_EQ(CanConnect(c.host, c.port, c.deadline), c.connects)
            << c.host << ":" << c.port << " within " << c.deadline.count() << " ms";
    }
}

// A listener whose queue is full drops new connection requests, so a connect hangs: the probe
// must give up at its deadline rather than wait for the system's own time-out.
TEST(Probe, GivesUpAtTheDeadline) {
    uint16_t port = 0;
    // A backlog of 0, so the eight connects below fill the queue and the probe's own connect
    // hangs.
    const UniqueFd listener = Listener(0, &port);
    ASSERT_TRUE(listener.valid());
    std::vector<UniqueFd> queued;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, so each connect returns at once; results are ignored and queued keeps the
        // sockets open for the rest of the test.
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        (void)::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued.push_back(std::move(fd));
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CanConnect("127.0.0.1", port, 300ms));
    // A 3 s bound against the 300 ms deadline leaves room for a slow machine while still catching
    // a probe that waits on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}
