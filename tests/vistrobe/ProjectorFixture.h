#pragma once

// A bundle-shaped temporary folder ("Test.app/Contents/Resources" with the stand-in plug-in)
// set as the main bundle, the stand-in's log, the toolbox test harness, and a runtime object.

#include "platform/toolbox/EventLoop.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ProjectorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stand-in movie "movie.swf" in Resources with the script (after "#standin").
    void WriteMovie(const std::string& script, int width = 200, int height = 100);
    // The main window's settings bound to "movie.swf".
    CZR_VistrobeData& Main();
    // Starts the runtime on the project as set up; false when the start failed.
    [[nodiscard]] bool Start();
    // The only (or first) window.
    CZR_VistrobeWindow& Window(size_t index = 0);
    // Runs the application loop over the scripted steps, then quits.
    void RunSteps();

    // The lines of a call; NPP_HandleEvent without null events.
    std::vector<nlohmann::json> Lines(const std::string& call) const;
    // The movie callbacks invoked, as "name(args)" with the JSON of the arguments.
    std::vector<std::string> Callbacks() const;
    // The plug-in events other than null events, as their `what`.
    std::vector<int> EventKinds() const;

    std::filesystem::path bundle;
    std::filesystem::path resources;
    zr::test::TempDir dir{"vistrobe"};
    zr::test::StandinLog log{dir.path() / "standin.jsonl"};
    std::unique_ptr<zr::tb::TestHarness> harness;
    std::unique_ptr<CZR_Vistrobe> app;
};

// Converts a text to the variants of a request's arguments.
class RequestArgs {
public:
    RequestArgs(std::initializer_list<std::string> texts);
    uint32_t count() const { return uint32_t(values.size()); }
    const NPVariant* data() const { return values.data(); }

private:
    std::vector<std::string> texts;
    std::vector<NPVariant> values;
};
