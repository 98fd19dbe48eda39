#pragma once

// Asks the update server which version of the application is current. A check blocks for as
// long as the probe and the query take (a few seconds at most), so callers run it on a worker
// thread; an object is self-contained and may be used on any one thread at a time.

#include "foundation/ZR_NetworkProbe.h"

#include <chrono>
#include <cstddef>
#include <string>

// The product code the program asks about.
inline constexpr int kZRUpdateProductCode = 1189;

// Where the query goes and how long it may take.
struct ZR_UpdateServer {
    // Scheme, host and port, without a path.
    std::string base = std::string("http://") + kZRUpdateHost;
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds totalTimeout{10000};
};

class CZR_UpdateCheck {
public:
    // The program's update server and probe hosts.
    CZR_UpdateCheck() = default;
    // Another server and probe, for tests.
    CZR_UpdateCheck(ZR_UpdateServer server, CZR_NetworkProbe probe);

    // True when the answer held two numbers; they are then in latestMajor and latestMinor.
    // False without asking when the probe finds no network, and then nothing is changed.
    [[nodiscard]] bool Check(int productCode, int currentMajor, int currentMinor);
    bool IsNewer() const;

    int currentMajor = 0;
    int currentMinor = 0;
    int latestMajor = 0;
    int latestMinor = 0;
    std::string url;

private:
    ZR_UpdateServer server;
    CZR_NetworkProbe probe;
};

// Reads an answer as pieces between full stops (runs of them count as one, leading ones are
// skipped; the text ends at the first NUL): the first piece's leading decimal number is the
// major, the second's the minor, anything after is ignored. Numbers are held at the ends of
// the int range. False when there is no second piece; the major is set whenever there is a
// first one.
[[nodiscard]] bool ZR_ParseUpdateAnswer(const unsigned char* bytes, size_t length, int* major,
                                        int* minor);
