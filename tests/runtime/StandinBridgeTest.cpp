// The browser table driven by the stand-in plug-in acting out a movie's script: each row is a
// call the plug-in made, as its log records it, and the answer it got.

#include "platform/cf/CFBundle.h"
#include "platform/net/Browser.h"
#include "platform/toolbox/EventLoop.h"
#include "runtime/ZR_Identifiers.h"
#include "runtime/ZR_InstanceCall.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_PluginLoader.h"
#include "runtime/ZR_ScriptObjects.h"
#include "runtime/ZR_UrlRequest.h"
#include "tests/runtime/CallbackNames.h"
#include "tests/runtime/RecordingRequests.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using Text = std::unique_ptr<char, decltype(&std::free)>;

const std::string kUserAgent = "Mozilla/5.0 (Macintosh; U; Intel Mac OS X; en) AppleWebKit/418 "
                               "(KHTML, like Gecko) Safari/417.9.3";

json Str(const std::string& text) {
    return {{"type", "string"}, {"value", text}};
}
json Void() {
    return {{"type", "void"}};
}

class StandinBridge : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRuntimeCallbackNames();
        RecordingRequests::seen.clear();
        RecordingRequests::answer = [](ZR_PLUGININSTANCE*, const std::string& name) -> char* {
            // Only Api.onInit gets an answer; any other request name returns null, which the
            // Evaluate rows show as a failed evaluation.
            return name == "Api.onInit" ? strdup("<true/>") : nullptr;
        };
        zr::net::SetProgramRunnerForTesting([this](const std::vector<std::string>& argv) {
            // argv.back() is taken as the URL being opened, and returning true reports the launch
            // as done.
            opened.push_back(argv.back());
            return true;
        });
        const auto resources = dir_.path() / "Test.app/Contents/Resources";
        std::filesystem::create_directories(resources / "English.lproj");
        // A space in both the folder name and the file name exercises the %20 decoding in the
        // geturlnotify row of ScriptAndUrlRows.
        zr::test::writeFile(resources / "sub dir/my file.txt", "in a sub-folder");
        // The relative sub%20dir load in ScriptAndUrlRows finds its file under this bundle's
        // Resources folder.
        zr::cf::setMainBundleFolder((dir_.path() / "Test.app").string() + "/");
        plugin_.reset(ZR_PluginLoad(CZR_Path(zr::test::standinBundle("full").string()), nullptr));
        ASSERT_TRUE(plugin_);
        ZR_SetCurrentPlugin(plugin_.get());
        host_ = ZR_HostCreate({}, 32, 32);
    }
    void TearDown() override {
        // Outstanding loads are cancelled before the instance they belong to is destroyed.
        ZR_UrlRequestsCancel(instance_.get());
        instance_.reset();
        ZR_HostDestroy(host_);
        plugin_.reset();
        // Drains events queued during teardown before the globals below are reset.
        zr::tb::RunPendingEvents();
        zr::net::SetProgramRunnerForTesting(nullptr);
        zr::cf::setMainBundleFolder("");
        RecordingRequests::answer = nullptr;
    }

    void Start(const std::string& script) {
        const auto movie = zr::test::writeStandinMovie(dir_.path(), "movie.swf", 100, 100, 0,
                                                       "#standin\n" + script);
        // The canonical path is kept because NPN_Invoke row 1 expects exactly this string as the
        // window location.
        moviePath = std::filesystem::canonical(movie).string();
        instance_.reset(ZR_InstanceCreate(host_));
        host_->instance = instance_.get();
        // Set before start, so requests made by the loaded block already reach RecordingRequests.
        instance_->requestHandler = RecordingRequests::Handle;
        ZR_InstanceSetParam(instance_.get(), "src", moviePath.c_str());
        ASSERT_TRUE(ZR_InstanceStart(instance_.get()));
    }

    // The n-th log line of a call.
    json Line(const std::string& call, size_t n = 0) const {
        const auto lines = log_.linesOf(call);
        // A missing line gives null JSON, so a row that asks for it fails with its message instead
        // of indexing out of range.
        return n < lines.size() ? lines[n] : json();
    }

    static bool PumpUntil(const std::function<bool()>& done) {
        // A 20-second guard turns a hang into a failed assertion.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard) {
                return false;
            }
            if (zr::tb::RunPendingEvents() == 0) {
                // Sleeps for 1 ms only when no event ran, so a busy queue is drained without
                // delay.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }

    std::vector<std::string> opened;
    std::string moviePath;
    zr::test::TempDir dir_;
    zr::test::StandinLog log_{dir_.path() / "log.jsonl"};
    ZR_PluginHolder plugin_;
    ZR_PLUGINHOST* host_ = nullptr;
    ZR_InstanceHolder instance_;
};

TEST_F(StandinBridge, ObjectAndIdentifierRows) {
    Start("on loaded\n"
          "getvalue 15\n"
          "getvalue 4\n"
          "useragent\n"
          "ident swhxCall\n"
          "ident __flash__request\n"
          "ident _DoFSCommand\n"
          "utf8 0xFEEBBD3\n"
          "utf8 0xFEEBBCC\n"
          "isstring 0xFEEBBD3\n"
          "isstring 0xFEEBBCC\n"
          "getprop window location\n"
          "getprop window top\n"
          "getprop window __flash_getWindowLocation\n"
          "getprop window other\n"
          "invoke window __flash_getWindowLocation\n"
          "invoke last toString\n"
          "invoke window __flash_getTopLocation\n"
          "invoke last toString\n"
          "invoke window __flash__request s:Api.x i:5 true\n"
          "invoke window __flash__request s:f\n"
          "invoke window _DoFSCommand s:quit s:\n"
          "release window\n");
    const json invokeText = Str(R"(<invoke name="Api.x" returntype="javascript"><arguments>)"
                                R"(<number>5</number><true/></arguments></invoke>)");
    // Each row picks the n-th log line of a call and compares one field of it.
    const struct {
        std::string call;
        size_t n;
        std::string field;
        json expected;
    } rows[] = {
        {"NPN_GetValue", 0, "written", true},
        {"NPN_GetValue", 0, "result", 0},
        {"NPN_GetValue", 1, "written", false},
        {"NPN_GetValue", 1, "result", NPERR_INVALID_PARAM},
        {"NPN_UserAgent", 0, "result", kUserAgent},
        {"NPN_GetStringIdentifier", 0, "result", kZR_IdSwhxCall},
        {"NPN_GetStringIdentifier", 1, "result", kZR_IdFlashRequest},
        {"NPN_GetStringIdentifier", 2, "result", kZR_IdDoFSCommand},
        {"NPN_UTF8FromIdentifier", 0, "result", "onWindowResize"},
        {"NPN_UTF8FromIdentifier", 1, "result", "swhxCall"},
        {"NPN_IdentifierIsString", 0, "result", false},
        {"NPN_IdentifierIsString", 1, "result", true},
        {"NPN_GetProperty", 0, "value", Str("swhx")},
        {"NPN_GetProperty", 1, "result", true},
        {"NPN_GetProperty", 2, "value", Str("")},
        {"NPN_GetProperty", 3, "result", false},
        {"NPN_Invoke", 0, "result", true},
        {"NPN_Invoke", 1, "value", Str(moviePath)},
        {"NPN_Invoke", 2, "result", true},
        {"NPN_Invoke", 3, "value", Str("chrome://global/content/console.xul")},
        {"NPN_Invoke", 4, "value", invokeText},
        {"NPN_Invoke", 5, "value", Str(R"(<invoke name="f" returntype="javascript"></invoke>)")},
        {"NPN_Invoke", 6, "result", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Line(row.call, row.n)[row.field], row.expected)
            << row.call << " #" << row.n << " " << row.field;
    }
    // For object answers, only the type is checked.
    EXPECT_EQ(Line("NPN_GetProperty", 1)["value"]["type"], "object");
    EXPECT_EQ(Line("NPN_Invoke", 0)["value"]["type"], "object");
}

TEST_F(StandinBridge, ScriptAndUrlRows) {
    // Every request to the loopback server gets a 200 answer with the same body.
    zr::test::LoopbackHttpServer server(
        [](zr::test::LoopbackHttpExchange& x) { x.Respond(200, "from the server"); });
    Start("on loaded\n"
          "getvalue 15\n"
          "request Api.onInit b64:Hello\n"
          "request Api.unknown\n"
          "request :getURL data/x.txt\n"
          "eval \"var __flash_temp = \\\"x\\\\ty\\\";\"\n"
          "eval \"var __flash_temp = \\\"x\";\n"
          "eval alert(1)\n"
          "geturlnotify javascript:go\n"
          "geturlnotify sub%20dir/my%20file.txt\n"
          "geturlnotify missing.swf\n"
          "geturl http://example.com/page\n"
          "geturl javascript:go\n"
          "posturlnotify " +
          server.Url("/post") + " \"X-Movie: one\\x00a=1&b=2\"\n" + "geturlnotify " +
          server.Url("/get") + "\n");
    // Evaluate rows 0 to 2 are the three requests, which the handler answers only for Api.onInit.
    // Rows 3 to 5 are the evals: the __flash_temp assignment yields its decoded string, with \t
    // turned into a tab; the unterminated one fails; and alert(1) answers void. The http geturl
    // succeeds, while the javascript geturl is refused.
    const struct {
        std::string call;
        size_t n;
        std::string field;
        json expected;
    } rows[] = {
        {"NPN_Evaluate", 0, "value", Str("<true/>")},
        {"NPN_Evaluate", 1, "result", false},
        {"NPN_Evaluate", 2, "result", false},
        {"NPN_Evaluate", 3, "value", Str("x\ty")},
        {"NPN_Evaluate", 4, "result", false},
        {"NPN_Evaluate", 5, "value", Void()},
        {"NPN_GetURLNotify", 0, "result", 0},
        {"NPN_GetURL", 0, "result", 0},
        {"NPN_GetURL", 1, "result", NPERR_INVALID_URL},
        {"NPN_PostURLNotify", 0, "result", 0},
        // The javascript load and the missing file end inside the plug-in's calls, in order.
        {"NPP_URLNotify", 0, "reason", 0},
        {"NPP_URLNotify", 0, "notify", 1},
        {"NPP_URLNotify", 1, "reason", 1},
        {"NPP_URLNotify", 1, "notify", 3},
        {"NPP_NewStream", 1, "type", "text/hxml"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Line(row.call, row.n)[row.field], row.expected)
            << row.call << " #" << row.n << " " << row.field;
    }
    // Requests reach the handler as name(args), with b64 arguments left encoded.
    EXPECT_EQ(
        RecordingRequests::seen,
        (std::vector<std::string>{"Api.onInit(SGVsbG8=)", "Api.unknown()", ":getURL(data/x.txt)"}));
    // The http geturl without notify is handed to the program runner rather than loaded.
    EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/page"}));

    // The file and the two http loads finish later, on the main thread.
    ASSERT_TRUE(PumpUntil([&] { return log_.linesOf("NPP_URLNotify").size() == 5; }));
    // Filters by URL, because lines from the asynchronous loads can interleave.
    const auto ofFile = [this](const std::string& call) {
        std::vector<json> lines;
        for (const json& line : log_.linesOf(call)) {
            if (line["url"] == "sub%20dir/my%20file.txt") {
                lines.push_back(line);
            }
        }
        return lines;
    };
    ASSERT_EQ(ofFile("NPP_NewStream").size(), 1u);
    // Loaded from the bundle, the file comes with the Flash movie type.
    EXPECT_EQ(ofFile("NPP_NewStream")[0]["type"], "application/x-shockwave-flash");
    ASSERT_EQ(ofFile("NPP_Write").size(), 1u);
    // 15 is the byte length of "in a sub-folder", delivered in a single write.
    EXPECT_EQ(ofFile("NPP_Write")[0]["len"], 15);
    ASSERT_EQ(ofFile("NPP_URLNotify").size(), 1u);
    EXPECT_EQ(ofFile("NPP_URLNotify")[0]["reason"], 0);
    EXPECT_EQ(ofFile("NPP_URLNotify")[0]["notify"], 2);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The server's order of arrival is not relied on, so each request is matched by its target.
    for (const auto& request : requests) {
        if (request.target == "/post") {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.Header("X-Movie"), "one");
            EXPECT_EQ(request.body, "a=1&b=2");
        } else {
            EXPECT_EQ(request.method, "GET");
        }
    }
    // Notifications 2 to 4 are the asynchronous loads, and all of them finish with reason 0.
    for (size_t n = 2; n < 5; ++n) {
        EXPECT_EQ(Line("NPP_URLNotify", n)["reason"], 0);
    }
}

// The host calls a movie callback; inside it the movie calls the host, whose request handler
// calls the movie again.
TEST_F(StandinBridge, CallbacksNestWithRequests) {
    Start("on call apiInitFinished\n"
          "request Api.onInit\n"
          "return s:done\n"
          "on call onMenuCommand\n"
          "return s:menu\n");
    std::string inner;
    // The handler re-enters the movie with two string arguments while the outer callback is still
    // running, and keeps the movie's answer.
    RecordingRequests::answer = [&inner](ZR_PLUGININSTANCE* instance, const std::string&) {
        const Text text(ZR_InstanceCallMovie2(instance, "onMenuCommand", "File", "Open"),
                        &std::free);
        inner = text ? text.get() : "<null>";
        return strdup("<true/>");
    };
    log_.clear();
    // A callback's answer is heap text owned by the caller, freed here through Text.
    const Text answer(ZR_InstanceCallMovie(instance_.get(), "apiInitFinished", 0, nullptr),
                      &std::free);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer.get(), "done");
    // The nested call got its own block's answer even though it ran inside apiInitFinished.
    EXPECT_EQ(inner, "menu");
    EXPECT_EQ(RecordingRequests::seen, (std::vector<std::string>{"Api.onInit()"}));
    // The plug-in fetches the window object on its first request.
    EXPECT_EQ(log_.calls(), (std::vector<std::string>{"object.invoke", "NPN_GetValue",
                                                      "object.invoke", "NPN_Evaluate"}));
    // The inner invoke comes before NPN_Evaluate in the log because the handler answers the
    // evaluation only after calling back into the movie.
    EXPECT_EQ(Line("object.invoke", 0)["name"], "apiInitFinished");
    EXPECT_EQ(Line("object.invoke", 1)["name"], "onMenuCommand");
    EXPECT_EQ(Line("NPN_Evaluate")["value"], Str("<true/>"));
}

} // namespace
