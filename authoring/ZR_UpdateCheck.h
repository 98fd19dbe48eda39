#pragma once

// Asks the update server which version of the application is current.

#include <string>

class CZR_UpdateCheck {
public:
    // True when the answer held two numbers; they are then in latestMajor and latestMinor.
    [[nodiscard]] bool Check(int productCode, int currentMajor, int currentMinor);
    bool IsNewer() const;

    int currentMajor = 0;
    int currentMinor = 0;
    int latestMajor = 0;
    int latestMinor = 0;
    std::string url;
};
