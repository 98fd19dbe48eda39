// The end of a run: a quit or the last window closed before the loop runs, and loads still in
// flight when the run ends.

#include "runtime/ZR_UrlRequest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/vistrobe/ProjectorFixture.h"

#include <ostream>
#include <string>

namespace tb = zr::tb;

namespace {

struct EndingScript {
    const char* name;
    const char* trigger; // the block the ending runs in
    const char* ending;
};

// The project "vs.dat" with one main window showing "movie.swf".
void WriteSettings(const std::filesystem::path& resources) {
    CZR_VistrobeDataList project;
    project.main_data->swf = CZR_Path((resources / "movie.swf").string());
    project.main_data->window_name = "MainWindow";
    ASSERT_TRUE(project.WriteRuntimeSettings(CZR_Path((resources / "vs.dat").string())));
}

const EndingScript kEndings[] = {
    {"QuitInTheFirstFrame", "on loaded", "quit"},
    {"CloseInTheFirstFrame", "on loaded", "request Window.close MainWindow"},
    {"QuitWhileRunning", "on null 3", "quit"},
    {"CloseWhileRunning", "on null 3", "request Window.close MainWindow"},
};

void PrintTo(const EndingScript& row, std::ostream* out) {
    *out << row.name;
}

std::string Name(const ::testing::TestParamInfo<EndingScript>& info) {
    return info.param.name;
}

} // namespace

class RunEndTest : public ProjectorTest, public ::testing::WithParamInterface<EndingScript> {};

// Without a kept quit the loop would wait for a quit that came before it and run dry.
TEST_P(RunEndTest, TheRunEndsByItself) {
    const EndingScript& row = GetParam();
    WriteMovie(std::string(row.trigger) + "\n" + row.ending + "\n");
    WriteSettings(resources);

    EXPECT_EQ(ZR_VistrobeMain(), 0);

    EXPECT_EQ(log.linesOf("NPP_New").size(), 1u);
    EXPECT_EQ(log.linesOf("NPP_Destroy").size(), 1u);
    EXPECT_EQ(log.linesOf("NP_Shutdown").size(), 1u);
    EXPECT_TRUE(tb::GetWindowList().empty());
}

// A load to a server that never answers is still in flight when the run ends: it is freed before
// the program returns, while everything it refers to is there.
TEST_P(RunEndTest, LoadsInFlightAreFreedBeforeTheProgramReturns) {
    const EndingScript& row = GetParam();
    zr::test::LoopbackHttpServer server(
        [](zr::test::LoopbackHttpExchange& exchange) { (void)exchange.WaitForGate(); });
    WriteMovie("on loaded\ngeturlnotify " + server.Url("/never") + "\n" +
               (std::string(row.trigger) == "on loaded" ? "" : std::string(row.trigger) + "\n") +
               row.ending + "\n");
    WriteSettings(resources);

    EXPECT_EQ(ZR_VistrobeMain(), 0);

    EXPECT_EQ(ZR_UrlRequestsHeld(), 0u);
    EXPECT_EQ(log.linesOf("NPN_GetURLNotify").size(), 1u);
    // The movie's own stream only: the plug-in never heard of one that never began.
    EXPECT_EQ(log.linesOf("NPP_NewStream").size(), 1u);
    EXPECT_TRUE(log.linesOf("NPP_URLNotify").empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, RunEndTest, ::testing::ValuesIn(kEndings), Name);
