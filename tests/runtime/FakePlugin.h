#pragma once

// A plug-in of the test's own, installed as the current plug-in: its functions record every
// call the host makes as one line of text, and a test can script how it answers.

#include "platform/npapi/NPAPI.h"
#include "runtime/ZR_PluginLoader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FakePlugin {
public:
    FakePlugin();
    ~FakePlugin();
    FakePlugin(const FakePlugin&) = delete;
    FakePlugin& operator=(const FakePlugin&) = delete;

    // Answers.
    NPError newStreamAnswer = NPERR_NO_ERROR;
    int32_t writeReadyAnswer = 1 << 20;
    // Runs inside NPP_Write after it is recorded.
    std::function<void()> onWrite;

    // "NewStream <mime> <url>", "Write <offset> <len>", "DestroyStream <reason>",
    // "URLNotify <reason> <notify>"; the bytes written go to `data`.
    std::vector<std::string> calls;
    std::string data;

    static FakePlugin* current;

private:
    ZR_PLUGIN record_{};
    ZR_PLUGIN* previous_ = nullptr;
};
