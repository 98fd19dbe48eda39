/*
 * Drives the runtime's URL requests through the browser functions against a fake plug-in that
 * records each call as text: "NewStream <type> <url>", "Write <offset> <length>", "URLNotify
 * <reason> <n>" and "DestroyStream <reason>". javascript: URLs are answered inside the request
 * call. Bundle files and loopback HTTP loads arrive through the event loop, which PumpUntil
 * drives. Relative file paths resolve inside a temporary bundle's Resources folder, network
 * failures raise a notice through the toolbox harness, and destroying or cancelling an instance
 * must drop its loads. Each test gets a fresh instance, and teardown cancels and destroys it
 * before draining posted work.
 */
#include "platform/cf/CFBundle.h"
#include "platform/toolbox/EventLoop.h"
#include "runtime/ZR_BrowserFuncs.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_UrlRequest.h"
#include "tests/runtime/FakePlugin.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/toolbox/TestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using zr::test::LoopbackHttpExchange;
using zr::test::LoopbackHttpServer;

// Turns a small number into notify data, which the fake plug-in prints back as the last word of
// its URLNotify record.
void* Notify(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

// A bundle whose Resources folder holds "sub dir/my file.txt" and "a+b.txt".
class BundleFixture {
public:
    // Builds a bundle in a temporary folder and makes it the main bundle. The files a+b.txt and a
    // b.txt tell an encoded plus from a plus read as a blank. The links cover one that stays
    // inside Resources and three that lead out of the bundle: by absolute path, by ../ and to a
    // folder.
    BundleFixture() {
        const auto resources = dir.path() / "Test.app/Contents/Resources";
        std::filesystem::create_directories(resources / "English.lproj");
        zr::test::writeFile(resources / "sub dir/my file.txt", "in a sub-folder");
        zr::test::writeFile(resources / "a+b.txt", "plus");
        zr::test::writeFile(resources / "a b.txt", "space");
        zr::test::writeFile(dir.path() / "outside.txt", "outside");
        zr::test::writeFile(dir.path() / "outside dir/secret.txt", "secret");
        // Links inside the Resources folder: to a file beside them, and out of the bundle.
        std::filesystem::create_symlink("a+b.txt", resources / "inner link.txt");
        std::filesystem::create_symlink(dir.path() / "outside.txt", resources / "out.txt");
        std::filesystem::create_symlink("../../../outside.txt", resources / "up.txt");
        std::filesystem::create_symlink(dir.path() / "outside dir", resources / "out dir");
        zr::cf::setMainBundleFolder((dir.path() / "Test.app").string() + "/");
    }
    // Clears the main bundle folder so no later test resolves paths into the deleted temporary
    // folder.
    ~BundleFixture() { zr::cf::setMainBundleFolder(""); }
    // Ends in a slash, so expected paths are built by plain concatenation.
    std::string Resources() const { return (dir.path() / "Test.app/Contents/Resources/").string(); }
    std::string Outside() const { return (dir.path() / "outside.txt").string(); }

    zr::test::TempDir dir;
};

class UrlRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Harness failures become failures of whichever test raised them.
        harness.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
        instance = ZR_InstanceCreate(nullptr);
    }
    void TearDown() override {
        // Requests are cancelled before the instance goes, and timeouts return to their defaults.
        // Work already posted is then drained so it does not run during the next test.
        ZR_UrlRequestsCancel(instance);
        ZR_InstanceDestroy(instance);
        ZR_SetUrlRequestTimeoutsForTesting({}, {});
        zr::tb::RunPendingEvents();
    }

    // The NPP handed to the runtime is the address of the instance's own npp field.
    NPP npp() const { return &instance->npp; }

    // Runs posted work until the condition holds; a guard of real time keeps a fault from
    // hanging the test.
    static bool PumpUntil(const std::function<bool()>& done) {
        // Runs posted events until done() holds. When nothing was pending it sleeps 1 ms so
        // background server threads can progress, and after 20 s of real time it returns false for
        // the caller's ASSERT to report.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard) {
                return false;
            }
            if (zr::tb::RunPendingEvents() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }
    // Stops at the first URLNotify record; the tests expect DestroyStream to be recorded by that
    // point.
    bool PumpUntilNotified() {
        return PumpUntil([this] {
            for (const auto& call : plugin.calls) {
                if (call.starts_with("URLNotify")) {
                    return true;
                }
            }
            return false;
        });
    }

    zr::tb::TestHarness harness;
    FakePlugin plugin;
    BundleFixture bundle;
    ZR_PLUGININSTANCE* instance = nullptr;
};

TEST_F(UrlRequestTest, JavascriptUrlsAnswerTheInstanceText) {
    const char* url = "javascript:window.location";
    ASSERT_EQ(ZR_BrowserFuncs()->geturlnotify(npp(), url, nullptr, Notify(7)), NPERR_NO_ERROR);
    char expected[64];
    std::snprintf(expected, sizeof expected, "file://%" PRIXPTR "__flashplugin_unique__",
                  reinterpret_cast<uintptr_t>(instance));
    EXPECT_EQ(plugin.data, expected);
    EXPECT_EQ(plugin.calls, (Calls{"NewStream text/hxml javascript:window.location",
                                   "Write 0 " + std::to_string(std::strlen(expected)),
                                   "URLNotify 0 7", "DestroyStream 0"}));
}

TEST_F(UrlRequestTest, JavascriptAnswerRefusedByThePlugin) {
    // Even with the stream refused, the request itself succeeds; only the notify reports failure,
    // with reason 1 and notify data 1.
    plugin.newStreamAnswer = NPERR_GENERIC_ERROR;
    ASSERT_EQ(NPN_GetURLNotify(npp(), "javascript:x", nullptr, Notify(1)), NPERR_NO_ERROR);
    // A stream that never opened is not destroyed.
    EXPECT_EQ(plugin.calls, (Calls{"NewStream text/hxml javascript:x", "URLNotify 1 1"}));
}

TEST_F(UrlRequestTest, FilePaths) {
    const std::string res = bundle.Resources();
    const struct {
        std::string url;
        bool ok;
        std::string path;
    } cases[] = {
        {"sub%20dir/my%20file.txt", true, res + "sub dir/my file.txt"},
        {"sub+dir/my+file.txt", true, res + "sub dir/my file.txt"},
        {"file://sub%20dir/x", true, res + "sub dir/x"},
        {"a%2bb.txt", true, res + "a+b.txt"},
        // "file:///" keeps its third slash: the path is absolute.
        {"file:///tmp/x%41.swf", true, "/tmp/xA.swf"},
        {"/tmp/y.swf", true, "/tmp/y.swf"},
        {"\\x", true, res + "\\x"},
        {"./a.txt", true, res + "./a.txt"},
        // A relative path stays inside the Resources folder.
        {"../outside.txt", false, ""},
        {"sub dir/../../outside.txt", false, ""},
        {"%2e%2e/outside.txt", false, ""},
        {"..", false, ""},
        {"a%00b", false, ""},
        {"file://a%2500", true, res + "a%00"},
        {"", false, ""},
        {"file://", false, ""},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(ZR_UrlFilePath(c.url.c_str(), path), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(path, c.path) << c.url;
        }
    }
    std::string path;
    // A null URL is refused rather than read.
    EXPECT_FALSE(ZR_UrlFilePath(nullptr, path));
}

TEST_F(UrlRequestTest, FileLoads) {
    const struct {
        std::string url;
        std::string data;
    } cases[] = {
        {"sub%20dir/my%20file.txt", "in a sub-folder"},
        {"file://sub+dir/my+file.txt", "in a sub-folder"},
        {"a%2Bb.txt", "plus"},
        {"a+b.txt", "space"},
        {"file://" + bundle.Outside(), "outside"},
        {bundle.Outside(), "outside"},
        {"inner%20link.txt", "plus"},
    };
    for (const auto& c : cases) {
        plugin.calls.clear();
        plugin.data.clear();
        // Each load reports the URL exactly as requested, with the movie MIME type, one write,
        // notify reason 0 and then the end of the stream.
        ASSERT_EQ(NPN_GetURLNotify(npp(), c.url.c_str(), nullptr, Notify(3)), NPERR_NO_ERROR);
        ASSERT_TRUE(PumpUntilNotified()) << c.url;
        EXPECT_EQ(plugin.data, c.data) << c.url;
        EXPECT_EQ(plugin.calls, (Calls{"NewStream application/x-shockwave-flash " + c.url,
                                       "Write 0 " + std::to_string(c.data.size()), "URLNotify 0 3",
                                       "DestroyStream 0"}))
            << c.url;
    }
}

TEST_F(UrlRequestTest, RefusedFileStreamGetsNoData) {
    // A refused file stream gets no writes and no DestroyStream, and its notify still carries
    // reason 0.
    plugin.newStreamAnswer = NPERR_GENERIC_ERROR;
    ASSERT_EQ(NPN_GetURLNotify(npp(), "a+b.txt", nullptr, Notify(2)), NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntilNotified());
    EXPECT_EQ(plugin.calls,
              (Calls{"NewStream application/x-shockwave-flash a+b.txt", "URLNotify 0 2"}));
    EXPECT_TRUE(plugin.data.empty());
}

TEST_F(UrlRequestTest, FilesThatCannotBeRead) {
    // Missing, outside the Resources folder, a folder, and devices that would never end.
    // Links in the Resources folder that lead out of the bundle count as outside.
    for (const std::string url :
         {"missing.swf", "../outside.txt", "sub%20dir", "/dev/zero", "file:///dev/urandom", "/",
          "out.txt", "up.txt", "out%20dir/secret.txt", "file://out+dir/secret.txt"}) {
        plugin.calls.clear();
        ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), nullptr, Notify(4)), NPERR_NO_ERROR);
        // Each refusal is reported inside the call, with no pumping, as a lone URLNotify of reason
        // 1, and file failures raise no alert.
        EXPECT_EQ(plugin.calls, (Calls{"URLNotify 1 4"})) << url;
    }
    EXPECT_TRUE(harness.Alerts().empty());
}

// A FIFO would block the runtime at the open, waiting for a writer that never comes.
TEST_F(UrlRequestTest, FifosAreRefusedWithoutWaiting) {
    const std::string fifo = bundle.Resources() + "pipe";
    // An owner-only FIFO inside Resources, tried by its relative name and by its absolute path.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& url : {std::string("pipe"), "file://" + fifo}) {
        plugin.calls.clear();
        ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), nullptr, Notify(4)), NPERR_NO_ERROR);
        EXPECT_EQ(plugin.calls, (Calls{"URLNotify 1 4"})) << url;
    }
}

// A large file is neither read whole nor passed inside the plug-in's call: it arrives in chunks
// from the event loop, as HTTP data does, and other events run between them.
TEST_F(UrlRequestTest, FilesArriveInChunksFromTheEventLoop) {
    // Byte i holds i times 7 truncated to a byte, so a chunk delivered out of order or twice would
    // change the data.
    std::string body(250000, '\0');
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 7);
    }
    ASSERT_TRUE(zr::test::writeFile(bundle.Resources() + "large.bin", body));
    // After the first chunk is written, posts an event whose record shows where it ran among the
    // writes.
    plugin.onWrite = [this] {
        if (plugin.calls.back() == "Write 0 102400") {
            zr::tb::PostToMainThread([this] { plugin.calls.push_back("other event"); });
        }
    };
    ASSERT_EQ(NPN_GetURLNotify(npp(), "large.bin", nullptr, Notify(5)), NPERR_NO_ERROR);
    // Nothing reaches the plug-in during the request call, and the load counts as in flight.
    EXPECT_TRUE(plugin.calls.empty());
    EXPECT_EQ(ZR_UrlRequestsInFlight(), 1u);

    ASSERT_TRUE(PumpUntilNotified());
    EXPECT_EQ(plugin.data, body);
    Calls writes;
    for (const auto& call : plugin.calls) {
        if (call != "other event") {
            writes.push_back(call);
        }
    }
    // Chunks are 102400 bytes, and 250000 = 2 x 102400 + 45200, so there are three writes at
    // offsets 0, 102400 and 204800.
    EXPECT_EQ(writes, (Calls{"NewStream application/x-shockwave-flash large.bin", "Write 0 102400",
                             "Write 102400 102400", "Write 204800 45200", "URLNotify 0 5",
                             "DestroyStream 0"}));
    // The event posted during the first write ran before the last chunk was read.
    const auto other = std::find(plugin.calls.begin(), plugin.calls.end(), "other event");
    const auto last = std::find(plugin.calls.begin(), plugin.calls.end(), "Write 204800 45200");
    EXPECT_LT(other, last);
    EXPECT_EQ(ZR_UrlRequestsInFlight(), 0u);
}

TEST_F(UrlRequestTest, FileLoadsOfAnInstanceThatWentStop) {
    // Both iterations load the same 250000-byte file.
    ASSERT_TRUE(zr::test::writeFile(bundle.Resources() + "large.bin", std::string(250000, 'f')));
    // Once by the window closing before the first chunk, once by the plug-in inside a write.
    for (const bool insideAWrite : {false, true}) {
        plugin.calls.clear();
        plugin.onWrite = [this, insideAWrite] {
            if (insideAWrite) {
                ZR_InstanceDestroy(instance);
                instance = nullptr;
            }
        };
        ASSERT_EQ(NPN_GetURLNotify(npp(), "large.bin", nullptr, Notify(6)), NPERR_NO_ERROR);
        if (insideAWrite) {
            ASSERT_TRUE(PumpUntil([this] { return instance == nullptr; }));
        } else {
            ZR_InstanceDestroy(instance);
            instance = nullptr;
        }
        // Whichever way the instance went, its load has already left the in-flight count.
        EXPECT_EQ(ZR_UrlRequestsInFlight(), 0u);
        // A fresh instance, which may reuse the old address, is created and posted work is
        // drained, showing that no later chunk of the old load reaches the plug-in.
        instance = ZR_InstanceCreate(nullptr);
        zr::tb::RunPendingEvents();
        const Calls expected =
            insideAWrite
                ? Calls{"NewStream application/x-shockwave-flash large.bin", "Write 0 102400"}
                : Calls{};
        EXPECT_EQ(plugin.calls, expected) << insideAWrite;
    }
}

TEST_F(UrlRequestTest, UnknownInstancesAreRefused) {
    // An NPP the runtime never created, a null NPP and a null URL are each refused before anything
    // reaches the plug-in.
    NPP_t stranger{};
    EXPECT_EQ(NPN_GetURLNotify(&stranger, "a+b.txt", nullptr, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPN_PostURLNotify(nullptr, "a+b.txt", nullptr, 1, "x", false, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPN_GetURLNotify(npp(), nullptr, nullptr, nullptr), NPERR_INVALID_URL);
    EXPECT_TRUE(plugin.calls.empty());
}

TEST_F(UrlRequestTest, HttpGetStreamsTheResponse) {
    // The 250000-byte body arrives in an unknown number of writes, so only the first record, the
    // notify second to last and the final DestroyStream are checked; ASSERT_GE 4 keeps those
    // indexes valid. The _self target does not stop delivery to the plug-in.
    const std::string body(250000, 'x');
    LoopbackHttpServer server([&](LoopbackHttpExchange& x) { x.Respond(200, body); });
    const std::string url = server.Url("/movie.swf?a=1");
    ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), "_self", Notify(9)), NPERR_NO_ERROR);
    EXPECT_EQ(ZR_UrlRequestsInFlight(), 1u);
    ASSERT_TRUE(PumpUntilNotified());
    EXPECT_EQ(plugin.data, body);
    ASSERT_GE(plugin.calls.size(), 4u);
    EXPECT_EQ(plugin.calls.front(), "NewStream application/x-shockwave-flash " + url);
    EXPECT_EQ(plugin.calls[plugin.calls.size() - 2], "URLNotify 0 9");
    EXPECT_EQ(plugin.calls.back(), "DestroyStream 0");
    EXPECT_EQ(ZR_UrlRequestsInFlight(), 0u);
    // The server saw a single GET whose target kept its query string.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/movie.swf?a=1");
    EXPECT_TRUE(harness.Alerts().empty());
}

TEST_F(UrlRequestTest, RefusedHttpStreamGetsNoData) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "unwanted"); });
    // As with files, a refused HTTP stream gets no writes and its notify carries reason 0.
    plugin.newStreamAnswer = NPERR_GENERIC_ERROR;
    const std::string url = server.Url("/r");
    ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), nullptr, Notify(4)), NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntilNotified());
    EXPECT_EQ(plugin.calls,
              (Calls{"NewStream application/x-shockwave-flash " + url, "URLNotify 0 4"}));
    EXPECT_TRUE(plugin.data.empty());
}

TEST_F(UrlRequestTest, HttpPostSendsTheHeadersAndBodyOfTheRawText) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "posted"); });
    // The raw text is header lines, ending in CRLF or a bare LF, then a NUL, then the body. The
    // movie's own Host line is not sent.
    const std::string raw = std::string("Content-Type: application/x-www-form-urlencoded\r\n"
                                        "X-Movie: one\nHost: elsewhere.example\r\n") +
                            '\0' + "a=1&b=2";
    const std::string url = server.Url("/post");
    ASSERT_EQ(NPN_PostURLNotify(npp(), url.c_str(), nullptr, static_cast<uint32_t>(raw.size()),
                                raw.data(), false, Notify(5)),
              NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntilNotified());
    EXPECT_EQ(plugin.data, "posted");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "a=1&b=2");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].Header("X-Movie"), "one");
    // The server's name is the network layer's to send, not the movie's.
    EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(UrlRequestTest, ReservedPostHeadersAreKnownByTheirNameWithoutBlanks) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "posted"); });
    // Reserved names are matched despite blanks or a tab before the colon, a leading blank, or a
    // different letter case. Content-Length is recomputed from the 3-byte body, Transfer-Encoding
    // and Connection are dropped, and Host comes from the network layer.
    const std::string raw = std::string("Content-Length : 0\r\nTransfer-Encoding\t: chunked\r\n"
                                        "Host : x\r\n CONNECTION: keep-alive\r\n"
                                        "X-Movie: one\r\nX-Movie: two\r\n") +
                            '\0' + "a=1";
    const std::string url = server.Url("/post");
    ASSERT_EQ(NPN_PostURLNotify(npp(), url.c_str(), nullptr, static_cast<uint32_t>(raw.size()),
                                raw.data(), false, Notify(5)),
              NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntilNotified());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& seen = requests[0];
    EXPECT_EQ(seen.body, "a=1");
    using Values = std::vector<std::string>;
    EXPECT_EQ(seen.Values("Content-Length"), Values{"3"});
    EXPECT_EQ(seen.Values("Transfer-Encoding"), Values{});
    EXPECT_EQ(seen.Values("Host"), Values{"127.0.0.1:" + std::to_string(server.Port())});
    EXPECT_EQ(seen.Values("Connection"), Values{});
    // A later header of a name replaces an earlier one.
    EXPECT_EQ(seen.Values("X-Movie"), Values{"two"});
}

TEST_F(UrlRequestTest, PostWithoutABodyIsAGet) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, "got"); });
    const std::string url = server.Url("/x");
    // A null body of length 0 sends a GET even though POST was asked.
    ASSERT_EQ(NPN_PostURLNotify(npp(), url.c_str(), nullptr, 0, nullptr, false, Notify(2)),
              NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntilNotified());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
}

TEST_F(UrlRequestTest, HttpFailuresNotifyAndShowTheNetworkError) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(404, "not here"); });
    // Three failures: a 404 status, a loopback port with no listener, and a URL with no host.
    const struct {
        std::string name;
        std::string url;
    } cases[] = {
        {"status", server.Url("/missing")},
        {"refused", "http://127.0.0.1:" + std::to_string(zr::test::UnusedLoopbackPort()) + "/"},
        {"malformed", "http://"},
    };
    for (const auto& c : cases) {
        plugin.calls.clear();
        // An OK answer is queued before each request. The wait is for one alert more than before,
        // since alerts accumulate across cases.
        harness.AnswerAlert(zr::tb::kAlertStdAlertOKButton);
        const size_t alerts = harness.Alerts().size();
        ASSERT_EQ(NPN_GetURLNotify(npp(), c.url.c_str(), nullptr, Notify(6)), NPERR_NO_ERROR);
        ASSERT_TRUE(PumpUntil([&] { return harness.Alerts().size() > alerts; })) << c.name;
        // The stream never opened, so it is not destroyed.
        EXPECT_EQ(plugin.calls, (Calls{"URLNotify 1 6"})) << c.name;
        EXPECT_EQ(harness.Alerts().back().title, "Network Error");
        EXPECT_EQ(harness.Alerts().back().text, "An error occurred while downloading data");
        // A notice: other loads and quitting go on while it is up.
        EXPECT_FALSE(harness.Alerts().back().waits) << c.name;
    }
}

TEST_F(UrlRequestTest, StalledDownloadEndsWithTheNetworkError) {
    // Timeouts are shortened so the stall ends quickly, and teardown resets them. The server
    // promises 1000 bytes, sends 7 and then blocks.
    ZR_SetUrlRequestTimeoutsForTesting(std::chrono::milliseconds(2000),
                                       std::chrono::milliseconds(200));
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        x.BeginResponse(200, {{"Content-Length", "1000"}});
        x.Write("partial");
        x.WaitForGate();
    });
    harness.AnswerAlert(zr::tb::kAlertStdAlertOKButton);
    const std::string url = server.Url("/slow");
    ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), nullptr, Notify(8)), NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntil([&] { return !harness.Alerts().empty(); }));
    // Releases the blocked server thread once the alert is up. The stream had opened, so here the
    // failure notify of reason 1 is followed by DestroyStream 1.
    server.OpenGate();
    EXPECT_EQ(plugin.data, "partial");
    EXPECT_EQ(plugin.calls, (Calls{"NewStream application/x-shockwave-flash " + url, "Write 0 7",
                                   "URLNotify 1 8", "DestroyStream 1"}));
    EXPECT_EQ(harness.Alerts().back().title, "Network Error");
}

TEST_F(UrlRequestTest, LoadsOfAnInstanceThatWentAreDropped) {
    // The server holds every response until its gate opens. Its request count is cumulative, so
    // the second iteration waits for 2.
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        x.WaitForGate();
        x.Respond(200, "late");
    });
    for (const bool cancelled : {true, false}) {
        plugin.calls.clear();
        const std::string url = server.Url(cancelled ? "/cancelled" : "/forgotten");
        ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), nullptr, Notify(1)), NPERR_NO_ERROR);
        ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == (cancelled ? 1u : 2u); }));
        if (cancelled) {
            // Cancelling empties the in-flight count at once, before the instance is destroyed.
            ZR_UrlRequestsCancel(instance);
            EXPECT_EQ(ZR_UrlRequestsInFlight(), 0u);
        }
        ZR_InstanceDestroy(instance);
        instance = nullptr;
        // In the other iteration the response is released after the instance is gone, and it must
        // be dropped when it arrives.
        if (!cancelled) {
            server.OpenGate();
        }
        // Waits until no load is in flight, checks that neither way delivered anything, and then
        // creates the instance that the next iteration and teardown use.
        ASSERT_TRUE(PumpUntil([] { return ZR_UrlRequestsInFlight() == 0; }));
        EXPECT_TRUE(plugin.calls.empty());
        instance = ZR_InstanceCreate(nullptr);
    }
    EXPECT_TRUE(harness.Alerts().empty());
}

TEST_F(UrlRequestTest, DestroyingTheInstanceEndsItsLoadsAtOnce) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        x.WaitForGate();
        x.Respond(200, "late");
    });
    const std::string url = server.Url("/pending");
    ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), nullptr, Notify(1)), NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1u; }));
    // Destroying alone, without ZR_UrlRequestsCancel, ends the load, as the in-flight count
    // checked without pumping shows.
    ZR_InstanceDestroy(instance);
    // A new instance may be given the same address; nothing of the old load may reach it.
    EXPECT_EQ(ZR_UrlRequestsInFlight(), 0u);
    instance = ZR_InstanceCreate(nullptr);
    // The late response is let through only after the new instance exists.
    server.OpenGate();
    zr::tb::RunPendingEvents();
    EXPECT_TRUE(plugin.calls.empty());
}

// The plug-in closes its window while the first bytes arrive.
TEST_F(UrlRequestTest, InstanceClosedFromInsideAWrite) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        x.BeginResponse(200);
        x.Write("first");
        x.WaitForGate();
        x.Write("second");
    });
    // Kept by value because the write callback sets instance to null while this NPP is still used
    // afterwards.
    NPP closing = npp();
    plugin.onWrite = [this, closing] {
        // Inside the first write, the plug-in cancels its loads and destroys its instance.
        ZR_UrlRequestsCancel(instance);
        ZR_InstanceDestroy(instance);
        instance = nullptr;
        // The window is closing: the movie's further loads are refused.
        EXPECT_EQ(NPN_GetURLNotify(closing, "a+b.txt", nullptr, nullptr),
                  NPERR_INVALID_INSTANCE_ERROR);
    };
    const std::string url = server.Url("/close");
    ASSERT_EQ(NPN_GetURLNotify(npp(), url.c_str(), nullptr, Notify(1)), NPERR_NO_ERROR);
    ASSERT_TRUE(PumpUntil([this] { return instance == nullptr; }));
    // Releases the rest of the response after the instance is gone; the second chunk must not be
    // written.
    server.OpenGate();
    zr::tb::RunPendingEvents();
    EXPECT_EQ(plugin.calls, (Calls{"NewStream application/x-shockwave-flash " + url, "Write 0 5"}));
    // The old NPP no longer maps to an instance, and no load remains in flight.
    EXPECT_EQ(ZR_InstanceFromNPP(closing), nullptr);
    EXPECT_EQ(ZR_UrlRequestsInFlight(), 0u);
}

} // namespace
