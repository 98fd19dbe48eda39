#pragma once

// Whether the network can be reached, and the program's fixed network hosts. The probe opens a
// TCP connection to each endpoint in turn (the next only when the one before fails), each within
// a deadline; no shell and no ping. The hosts are constants of the program, never read from
// outside; a test hands its own endpoints to the objects that ask.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The update server (reached over HTTP on its default port) and the two public probe hosts.
inline constexpr char kZRUpdateHost[] = "update.vintrel.invalid";
inline constexpr char kZRProbeHostFirst[] = "example.com";
inline constexpr char kZRProbeHostSecond[] = "example.org";
inline constexpr uint16_t kZRProbePort = 80;
inline constexpr std::chrono::milliseconds kZRProbeDeadline{3000};

struct ZR_NetEndpoint {
    std::string host;
    uint16_t port = 0;
};

class CZR_NetworkProbe {
public:
    // The two probe hosts.
    CZR_NetworkProbe();
    CZR_NetworkProbe(std::vector<ZR_NetEndpoint> endpoints,
                     std::chrono::milliseconds deadline = kZRProbeDeadline);

    // True when one of the endpoints accepts a connection; each gets the whole deadline.
    // Thread-safe; the name look-ups run off the calling thread.
    [[nodiscard]] bool IsReachable() const;

private:
    std::vector<ZR_NetEndpoint> endpoints;
    std::chrono::milliseconds deadline;
};

// The probe over the program's two probe hosts.
[[nodiscard]] bool IsNetworkReachable();
