/*
 * Tests the streaming fetch: each test starts a UrlStream against a loopback HTTP server or a
 * local file, pumps the main thread's event loop with PumpUntil until the Recorder sees what it
 * waits for, then checks what was reported. Recorder builds the UrlStreamClient whose three
 * callbacks log start, data and end in order, collect the bytes and chunk sizes, and note whether
 * any of them ran off the main thread. The tests rely on callbacks running only while events are
 * pumped, so a test can set Recorder::afterData after Start and still act inside the first data
 * callback, as the cancel tests do.
 */
#include "platform/net/Http.h"

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/EventLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zr::net;
using zr::test::LoopbackHttpExchange;
using zr::test::LoopbackHttpServer;

namespace {

// What a stream reported, in order, each on the thread that ran it.
struct Recorder {
    std::vector<std::string> events; // "start <status>", "data", "end <error>"
    std::string data;
    std::vector<size_t> chunkSizes;
    // The response handed to onEnd, kept so tests can check its error, status and message.
    HttpResponse outcome;
    bool ended = false;
    bool offMainThread = false;

    // The callbacks capture this, so the Recorder must stay at the same address, never moved or
    // copied, while a stream may still call it.
    UrlStreamClient Client() {
        UrlStreamClient c;
        c.onStart = [this](int status, const std::vector<HttpHeader>& headers) {
            Note("start " + std::to_string(status));
            startHeaders = headers;
        };
        c.onData = [this](const std::uint8_t* bytes, size_t size) {
            Note("data");
            data.append(reinterpret_cast<const char*>(bytes), size);
            chunkSizes.push_back(size);
            // Runs after the chunk is recorded, so a cancel from here still leaves that chunk in
            // data and chunkSizes.
            if (afterData)
                afterData();
        };
        c.onEnd = [this](const HttpResponse& r) {
            Note("end " + std::to_string(static_cast<int>(r.error)));
            outcome = r;
            ended = true;
        };
        return c;
    }
    void Note(std::string event) {
        // Sticky: once any callback runs off the main thread the flag stays set for the rest of
        // the test.
        offMainThread = offMainThread || !zr::tb::IsMainThread();
        events.push_back(std::move(event));
    }

    std::vector<HttpHeader> startHeaders;
    // Optional hook called from onData once per chunk; tests use it to cancel from inside a
    // callback.
    std::function<void()> afterData;
};

class HttpStream : public ::testing::Test {
protected:
    // Resets the toolbox on both sides of each test, so every test begins and ends with it in the
    // same state.
    void SetUp() override { zr::tb::ResetToolbox(); }
    void TearDown() override { zr::tb::ResetToolbox(); }

    // Runs posted work until the condition holds; a guard of real time keeps a fault from
    // hanging the test.
    static bool PumpUntil(const std::function<bool()>& done) {
        // The 20 s guard matches the totalTimeout that Spec gives every request.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            // Sleeps only when no event ran, so the loop neither spins idle nor waits while work
            // is arriving.
            if (zr::tb::RunPendingEvents() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static HttpRequestSpec Spec(std::string url) {
        HttpRequestSpec spec;
        spec.url = std::move(url);
        spec.options.totalTimeout = std::chrono::seconds(20);
        return spec;
    }
};

// Deterministic filler whose letters depend on position, so a lost, repeated or reordered chunk
// changes the text: i = 0 gives 'a', i = 1 gives 'h', i = 251 gives (1757 + 1) % 26 = 16, 'q'.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

} // namespace

TEST_F(HttpStream, DeliversChunksInOrderOnTheMainThread) {
    const std::string body = Pattern(10000);
    LoopbackHttpServer server([&body](LoopbackHttpExchange& x) {
        x.BeginResponse(200, {{"X-Kind", "pattern"}});
        // Several writes, so the data arrives in more than one piece.
        for (size_t at = 0; at < body.size(); at += 3000)
            x.Write(std::string_view(body).substr(at, 3000));
    });
    Recorder rec;

    // The last argument caps each chunk at 1000 bytes; the server's writes of 3000, 3000, 3000 and
    // 1000 bytes must reach onData in pieces no larger than that.
    auto stream = UrlStream::Start(Spec(server.Url("/data")), rec.Client(), 1000);
    ASSERT_TRUE(PumpUntil([&] { return rec.ended; }));

    EXPECT_FALSE(rec.offMainThread);
    // At least one start, one data and one end.
    ASSERT_GE(rec.events.size(), 3u);
    EXPECT_EQ(rec.events.front(), "start 200");
    EXPECT_EQ(rec.events.back(), "end 0");
    EXPECT_EQ(rec.data, body);
    for (size_t size : rec.chunkSizes)
        EXPECT_LE(size, 1000u);
    EXPECT_TRUE(std::any_of(rec.startHeaders.begin(), rec.startHeaders.end(),
                            [](const HttpHeader& h) { return h.name == "X-Kind"; }));
    EXPECT_TRUE(rec.outcome.Succeeded());
    EXPECT_EQ(rec.outcome.status, 200);
    // Finished holds once the end has been delivered.
    EXPECT_TRUE(stream->Finished());
}

TEST_F(HttpStream, PostSendsBodyAndEmptyAnswerStillStartsAndEnds) {
    // An empty 200 body: the expected events hold no data entry, so an empty answer calls onData
    // zero times yet still starts and ends.
    LoopbackHttpServer server([](LoopbackHttpExchange& x) { x.Respond(200, ""); });
    HttpRequestSpec spec = Spec(server.Url("/post"));
    spec.method = HttpMethod::Post;
    spec.headers = {{"X-Movie", "1"}};
    // A zero byte inside the body checks that it is sent by length, not cut short as a C string.
    spec.body = {'a', 0, 'b'};
    Recorder rec;

    auto stream = UrlStream::Start(spec, rec.Client());
    ASSERT_TRUE(PumpUntil([&] { return rec.ended; }));

    EXPECT_EQ(rec.events, (std::vector<std::string>{"start 200", "end 0"}));
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // Built with an explicit length of 3 so the embedded zero byte is kept in the comparison.
    EXPECT_EQ(seen[0].body, std::string("a\0b", 3));
    EXPECT_EQ(seen[0].Header("X-Movie"), "1");
}

TEST_F(HttpStream, FailuresEndWithoutStartOrData) {
    struct Case {
        const char* name;
        std::string path;
        HttpError expected;
    };
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        if (x.request.target == "/missing")
            x.Respond(404, "error page");
        else
            x.Respond(200, std::string(5000, 'q'));
    });
    // Each case must end with a lone end event carrying its error: a 404 fails before any start, a
    // file URL is refused by scheme, and a port with no listener fails to connect.
    const Case cases[] = {
        {"status", server.Url("/missing"), HttpError::Status},
        {"scheme", "file:///etc/passwd", HttpError::RefusedScheme},
        {"refused connection",
         "http://127.0.0.1:" + std::to_string(zr::test::UnusedLoopbackPort()) + "/",
         HttpError::Connect},
    };
    for (const Case& c : cases) {
        Recorder rec;
        auto stream = UrlStream::Start(Spec(c.path), rec.Client());
        ASSERT_TRUE(PumpUntil([&] { return rec.ended; })) << c.name;
        EXPECT_EQ(rec.events,
                  (std::vector<std::string>{"end " + std::to_string(static_cast<int>(c.expected))}))
            << c.name;
        EXPECT_FALSE(rec.offMainThread) << c.name;
    }
}

TEST_F(HttpStream, SizeBoundEndsTheStream) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        x.BeginResponse(200);
        x.Write(std::string(5000, 'q'));
    });
    HttpRequestSpec spec = Spec(server.Url("/"));
    // The server sends 5000 bytes in one write against a bound of 1000, so the stream must end
    // with TooLarge having delivered no more than the bound.
    spec.options.maxResponseBytes = 1000;
    Recorder rec;

    auto stream = UrlStream::Start(spec, rec.Client());
    ASSERT_TRUE(PumpUntil([&] { return rec.ended; }));

    EXPECT_EQ(rec.outcome.error, HttpError::TooLarge);
    EXPECT_LE(rec.data.size(), 1000u);
}

TEST_F(HttpStream, NothingIsReportedAfterCancelMidStream) {
    // Written by the server thread after its second write and read here, hence atomic.
    std::atomic<bool> served{false};
    LoopbackHttpServer server([&served](LoopbackHttpExchange& x) {
        x.BeginResponse(200);
        x.Write(std::string(500, 'A'));
        // The handler stalls here until OpenGate, so the cancel from the first data callback
        // happens before the 'B' bytes are sent.
        x.WaitForGate();
        x.Write(std::string(500, 'B'));
        served = true;
    });
    Recorder rec;
    std::unique_ptr<UrlStream> stream;
    // stream is assigned by Start below before any event is pumped, so this lambda never runs
    // while it is still null.
    rec.afterData = [&] { stream->Cancel(); };

    stream = UrlStream::Start(Spec(server.Url("/")), rec.Client());
    ASSERT_TRUE(PumpUntil([&] { return !rec.chunkSizes.empty(); }));
    // Cancel finishes the stream at once, before the server has sent the rest.
    EXPECT_TRUE(stream->Finished());
    server.OpenGate();
    // Waits until the server has written the 'B' bytes, then gives posted work about 100 ms (50
    // rounds of 2 ms), so any late report would show up in the checks.
    ASSERT_TRUE(PumpUntil([&] { return served.load(); }));
    // Let whatever the worker still posts reach the loop.
    for (int i = 0; i < 50; ++i) {
        zr::tb::RunPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    EXPECT_EQ(rec.events, (std::vector<std::string>{"start 200", "data"}));
    EXPECT_EQ(rec.data, std::string(500, 'A'));
    stream->Cancel(); // twice is harmless
}

TEST_F(HttpStream, DestroyingInFlightOrAfterTheEndReportsNothingMore) {
    LoopbackHttpServer server([](LoopbackHttpExchange& x) {
        if (x.request.target == "/hold") {
            x.BeginResponse(200);
            x.WaitForGate();
        } else {
            x.Respond(200, "quick");
        }
    });
    Recorder held;
    auto inFlight = UrlStream::Start(Spec(server.Url("/hold")), held.Client());
    // Waits until the server holds the request, so the stream is destroyed while its handler keeps
    // the response open at the gate.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
    // Destroys the stream mid-response; held must receive nothing from here on.
    inFlight.reset();

    Recorder done;
    auto finished = UrlStream::Start(Spec(server.Url("/quick")), done.Client());
    ASSERT_TRUE(PumpUntil([&] { return done.ended; }));
    // Cancel and destruction after the end must add nothing to done's events.
    finished->Cancel();
    finished.reset();
    // Releases the held handler only after both resets; one more round of events then gives any
    // stray report a chance to appear.
    server.OpenGate();
    zr::tb::RunPendingEvents();

    EXPECT_TRUE(held.events.empty());
    EXPECT_EQ(done.events, (std::vector<std::string>{"start 200", "data", "end 0"}));
}

TEST_F(HttpStream, SeveralStreamsRunAtOnce) {
    LoopbackHttpServer server(
        [](LoopbackHttpExchange& x) { x.Respond(200, "body of " + x.request.target); });
    // Each stream gets its own recorder, so interleaved callbacks cannot mix up bodies.
    Recorder recs[3];
    std::vector<std::unique_ptr<UrlStream>> streams;
    for (int i = 0; i < 3; ++i)
        streams.push_back(
            UrlStream::Start(Spec(server.Url("/" + std::to_string(i))), recs[i].Client()));
    ASSERT_TRUE(PumpUntil([&] { return recs[0].ended && recs[1].ended && recs[2].ended; }));
    // Each body must name its own target, so no stream received another's answer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(recs[i].data, "body of /" + std::to_string(i));
}

TEST_F(HttpStream, FilesArriveInChunksOnTheMainThread) {
    zr::test::TempDir dir;
    const std::string body = Pattern(10000);
    ASSERT_TRUE(zr::test::writeFile(dir.path() / "data.bin", body));
    zr::files::RegularFile file;
    ASSERT_TRUE(file.Open((dir.path() / "data.bin").string()));
    Recorder rec;
    // With a cap of 1000, the 10000-byte file must arrive as exactly ten chunks of 1000, so chunk
    // sizes are checked exactly rather than just bounded.
    const auto stream = UrlStream::StartFile(std::move(file), rec.Client(), 1000);
    ASSERT_TRUE(PumpUntil([&] { return rec.ended; }));
    EXPECT_TRUE(rec.outcome.Succeeded()) << rec.outcome.message;
    EXPECT_EQ(rec.data, body);
    EXPECT_EQ(rec.chunkSizes, std::vector<size_t>(10, 1000));
    // A file stream starts with status 0, as there is no HTTP status.
    EXPECT_EQ(rec.events.front(), "start 0");
    EXPECT_FALSE(rec.offMainThread);
    EXPECT_TRUE(stream->Finished());
}

TEST_F(HttpStream, CancelledFileStreamsReportNothingMore) {
    zr::test::TempDir dir;
    // 100000 bytes at 1000 a chunk leaves 99 chunks that must never be reported after the cancel.
    ASSERT_TRUE(zr::test::writeFile(dir.path() / "data.bin", Pattern(100000)));
    zr::files::RegularFile file;
    ASSERT_TRUE(file.Open((dir.path() / "data.bin").string()));
    Recorder rec;
    auto stream = UrlStream::StartFile(std::move(file), rec.Client(), 1000);
    // Set after StartFile returns; no callback runs before the pump below, so the first chunk
    // still triggers the cancel.
    rec.afterData = [&] { stream->Cancel(); };
    // Waits for Finished rather than ended, since a cancelled stream must not call onEnd.
    ASSERT_TRUE(PumpUntil([&] { return stream->Finished(); }));
    stream.reset();
    // One more round of events after destruction catches anything already posted.
    zr::tb::RunPendingEvents();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"start 0", "data"}));
}
