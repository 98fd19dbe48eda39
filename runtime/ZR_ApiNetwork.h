#pragma once

// The "Network." family: web pages opened in the user's browser, and whether the network can be
// reached. The "HTTP." and "FTP." names other than "HTTP.openURL" answer nothing.

#include "foundation/ZR_NetworkProbe.h"
#include "runtime/ZR_ApiFamily.h"

class CZR_ApiNetwork : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    // Only http, https, ftp and mailto URLs go to the browser; nothing is downloaded.
    char* OpenUrl(const ZR_ApiArgs& args);
    // The program's connectivity probe; blocks for at most its deadlines.
    char* CheckConnection(const ZR_ApiArgs& args);

    // Test hook: the probe CheckConnection asks.
    void SetProbeForTesting(CZR_NetworkProbe replacement) { probe = std::move(replacement); }

private:
    CZR_NetworkProbe probe;
};
