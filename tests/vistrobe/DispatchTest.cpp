// Requests of the movie as a projector window answers them: the bridge requests (invoke in three
// steps, URL and file loads, posts) and the routing of API names to the window's families.

#include "foundation/ZR_SpecialFolders.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/vistrobe/ProjectorFixture.h"

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace tb = zr::tb;

namespace {

// The answer as a string; nullopt for no answer.
std::optional<std::string> Answer(char* text) {
    // A null text is the dispatcher's "no answer", and there is nothing to free.
    if (!text) {
        return std::nullopt;
    }
    // The text is copied before it is freed; the caller owns what Dispatch returns and releases it
    // with std::free.
    std::string answer(text);
    std::free(text);
    return answer;
}

// A family that records the methods it was asked for.
class RecordingFamily : public CZR_ApiFamily {
public:
    // No owning app is needed because Handle never uses one; seen is held by reference and must
    // outlive the family.
    explicit RecordingFamily(std::vector<std::string>& seen, std::string tag)
        : CZR_ApiFamily(nullptr), seen(seen), tag(std::move(tag)) {}
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override {
        // Entries read as tag, method and argument count, e.g. "Window:setTitle/2", so an empty
        // method shows as "Window:/2".
        seen.push_back(tag + ":" + std::string(method) + "/" + std::to_string(args.count));
        return ZR_ApiNewText("<true/>");
    }

private:
    std::vector<std::string>& seen;
    std::string tag;
};

} // namespace

class DispatchTest : public ProjectorTest {
protected:
    void SetUp() override {
        ProjectorTest::SetUp();
        WriteMovie("");
        Main();
        ASSERT_TRUE(Start());
        window = &Window();
    }

    std::optional<std::string> Request(const char* name, std::initializer_list<std::string> args,
                                       size_t* length = nullptr) {
        // RequestArgs holds the arguments in the count and array form Dispatch takes; it must live
        // until Dispatch returns.
        RequestArgs list(args);
        return Answer(window->Dispatch(length, name, list.count(), list.data()));
    }

    CZR_VistrobeWindow* window = nullptr;
};

// :request1 stores the invoked name and :request2 the first argument, and each answers the empty
// text; :request answers the invoke text built from both stored parts plus its own argument.
TEST_F(DispatchTest, InvokeIsDeliveredInThreeSteps) {
    EXPECT_EQ(Request(":request1", {"a"}), "");
    EXPECT_EQ(Request(":request2", {"b"}), "");
    EXPECT_EQ(Request(":request", {"c"}),
              "<invoke name=\"a\" returntype=\"javascript\"><arguments><string>b</string>"
              "<string>c</string></arguments></invoke>");
    // The parts stay until replaced, also across other requests.
    EXPECT_EQ(Request("Unknown.thing", {"x"}), std::nullopt);
    // Only the second part is replaced, so the name "a" stored before the unrelated request is
    // still used.
    EXPECT_EQ(Request(":request2", {"B"}), "");
    EXPECT_EQ(Request(":request", {"d"}),
              "<invoke name=\"a\" returntype=\"javascript\"><arguments><string>B</string>"
              "<string>d</string></arguments></invoke>");
}

// Every part is XML-escaped: the quote becomes &quot;, < and > become &lt; and &gt;, and & becomes
// &amp;.
TEST_F(DispatchTest, InvokePartsAreEscaped) {
    EXPECT_EQ(Request(":request1", {"f\"x"}), "");
    EXPECT_EQ(Request(":request2", {"<b>&"}), "");
    EXPECT_EQ(Request(":request", {"</string>"}),
              "<invoke name=\"f&quot;x\" returntype=\"javascript\"><arguments><string>&lt;b&gt;"
              "&amp;</string><string>&lt;/string&gt;</string></arguments></invoke>");
}

TEST_F(DispatchTest, BridgeRequestsWithoutArgumentsAnswerNothingAndChangeNothing) {
    ASSERT_EQ(Request(":request1", {"kept"}), "");
    ASSERT_EQ(Request(":request2", {"kept2"}), "");
    for (const char* name :
         {":request1", ":request2", ":request", ":getURL", ":postData", ":post"}) {
        // With zero arguments and a null array each bridge name answers nothing, and the stored
        // invoke parts are left as they were.
        EXPECT_EQ(Answer(window->Dispatch(nullptr, name, 0, nullptr)), std::nullopt) << name;
    }
    EXPECT_EQ(Request(":request", {"x"}),
              "<invoke name=\"kept\" returntype=\"javascript\"><arguments><string>kept2</string>"
              "<string>x</string></arguments></invoke>");
    // A null request name answers nothing as well.
    EXPECT_EQ(Answer(window->Dispatch(nullptr, nullptr, 0, nullptr)), std::nullopt);
}

TEST_F(DispatchTest, GetUrlReadsFiles) {
    ASSERT_TRUE(zr::test::writeFile(resources / "data/in resources.txt", "relative text"));
    const auto outside = dir.path() / "outside.txt";
    // Nine bytes with a NUL at index 3, to separate the answer text from the answered length.
    ASSERT_TRUE(zr::test::writeFile(outside, std::string("abs\0olute", 9)));
    std::filesystem::create_directories(resources / "folder");
    // Links inside the Resources folder: one beside its target, two that lead out of the bundle.
    std::filesystem::create_symlink("data/in resources.txt", resources / "inner link.txt");
    std::filesystem::create_symlink(outside, resources / "out link.txt");
    std::filesystem::create_symlink(dir.path(), resources / "out folder");
    // A FIFO inside Resources, which must not be read as a file.
    ASSERT_EQ(mkfifo((resources / "pipe").c_str(), 0600), 0);

    struct Row {
        std::string url;
        std::optional<std::string> answer;
        size_t length;
    };
    const std::vector<Row> rows = {
        {"data/in resources.txt", "relative text", 13},
        {"file://data/in resources.txt", "relative text", 13},
        // The answer is text up to the first NUL; the length counts every byte.
        {"file://" + outside.string(), "abs", 9},
        {outside.string(), "abs", 9},
        {"data/missing.txt", std::nullopt, 0},
        {"folder", std::nullopt, 0},
        {"data/in%20resources.txt", std::nullopt, 0},
        {"inner link.txt", "relative text", 13},
        {"data/../data/in resources.txt", "relative text", 13},
        {"out link.txt", std::nullopt, 0},
        {"out folder/outside.txt", std::nullopt, 0},
        {"../../../outside.txt", std::nullopt, 0},
        {"pipe", std::nullopt, 0},
    };
    for (const Row& row : rows) {
        // Starting at 99 shows that every load writes the length, 0 when there is no answer.
        size_t length = 99;
        EXPECT_EQ(Request(":getURL", {row.url}, &length), row.answer) << row.url;
        EXPECT_EQ(length, row.length) << row.url;
    }
    // A URL with a NUL inside names no file.
    EXPECT_EQ(Request(":getURL", {std::string("data/in resources.txt\0x", 23)}), std::nullopt);
}

// Without stored data :post sends a GET with an empty body. :postData keeps its text, headers
// before the first NUL and the body after it, and answers the empty text.
TEST_F(DispatchTest, PostSendsTheStoredDataAfterPostData) {
    zr::test::LoopbackHttpServer server([](zr::test::LoopbackHttpExchange& exchange) {
        exchange.Respond(200, exchange.request.method + " " + exchange.request.body);
    });
    const std::string url = server.Url("/form");

    EXPECT_EQ(Request(":post", {url}), "GET ");
    // 23 bytes: the 12-byte header line "X-Test: yes\n", the NUL at index 12, then the 10-byte
    // body.
    EXPECT_EQ(Request(":postData", {std::string("X-Test: yes\n\0name=value", 23)}), "");
    EXPECT_EQ(Request(":post", {url}), "POST name=value");
    // The data stays for later posts; :getURL never posts.
    EXPECT_EQ(Request(":post", {url}), "POST name=value");
    // The stored data still exists, yet :getURL sends a plain GET without it.
    EXPECT_EQ(Request(":getURL", {url}), "GET ");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].Header("X-Test"), "yes");
    EXPECT_EQ(requests[1].target, "/form");
    // The stored header went only with the posts, never with the earlier GET.
    EXPECT_FALSE(requests[0].HasHeader("X-Test"));
}

// Header names are compared with surrounding blanks and tabs dropped. So "Host : elsewhere" is not
// sent, the given Content-Length is replaced by the body's real one, Transfer-Encoding is dropped,
// and of the two X-Test lines only the last is sent.
TEST_F(DispatchTest, PostHeadersAreFilteredByNameWithoutBlanks) {
    zr::test::LoopbackHttpServer server([](zr::test::LoopbackHttpExchange& exchange) {
        exchange.Respond(200, exchange.request.body);
    });
    const std::string url = server.Url("/form");
    // 92 bytes: five header lines of 17, 19, 28, 12 and 12 bytes, the NUL, then the 3-byte body
    // "n=v".
    const std::string data("Host : elsewhere\nContent-Length : 0\nTransfer-Encoding\t: chunked\n"
                           "X-Test: one\nX-Test: two\n\0n=v",
                           92);
    EXPECT_EQ(Request(":postData", {data}), "");
    EXPECT_EQ(Request(":post", {url}), "n=v");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    using Values = std::vector<std::string>;
    // Host stays the address that was really connected to, not the one in the data.
    EXPECT_EQ(requests[0].Values("Host"), Values{"127.0.0.1:" + std::to_string(server.Port())});
    EXPECT_EQ(requests[0].Values("Content-Length"), Values{"3"});
    EXPECT_EQ(requests[0].Values("Transfer-Encoding"), Values{});
    EXPECT_EQ(requests[0].Values("X-Test"), Values{"two"});
}

// A 404 reply answers nothing, so its body "gone" never reaches the movie, and the length is set
// to 0.
TEST_F(DispatchTest, FailedHttpLoadAnswersNothing) {
    zr::test::LoopbackHttpServer server(
        [](zr::test::LoopbackHttpExchange& exchange) { exchange.Respond(404, "gone"); });
    size_t length = 5;
    EXPECT_EQ(Request(":getURL", {server.Url("/missing")}, &length), std::nullopt);
    EXPECT_EQ(length, 0u);
}

// The text before the first dot must equal a family's prefix exactly, case included. The rest,
// even when empty, goes to that family as its method, and names without a matching prefix answer
// nothing.
TEST_F(DispatchTest, NamesAreRoutedByFamilyPrefix) {
    std::vector<std::string> seen;
    // The recording families replace the window's own Window and AppleScript families.
    window->GetFamilies().Register(ZR_ApiFamilyId::Window,
                                   std::make_unique<RecordingFamily>(seen, "Window"));
    window->GetFamilies().Register(ZR_ApiFamilyId::AppleScript,
                                   std::make_unique<RecordingFamily>(seen, "AppleScript"));

    struct Row {
        const char* name;
        std::optional<std::string> answer;
    };
    const Row rows[] = {
        {"Window.setTitle", "<true/>"}, {"Windows.setTitle", std::nullopt},
        {"Window", std::nullopt},       {"window.setTitle", std::nullopt},
        {"Apple.run", std::nullopt},    {"AppleScript.run", "<true/>"},
        {"System.x", std::nullopt},     {":unknown", std::nullopt},
        {"Window.", "<true/>"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Request(row.name, {"a", "b"}), row.answer) << row.name;
    }
    // Only the three names with an exact prefix reached a family, each with both arguments.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Window:setTitle/2", "AppleScript:run/2", "Window:/2"}));
}

TEST_F(DispatchTest, MovieRequestsReachTheWindowThroughTheBridge) {
    // The fixture's app is shut down and replaced so that Start reads the movie written below
    // instead of the empty one from SetUp.
    app->Shutdown();
    log.clear();
    app = std::make_unique<CZR_Vistrobe>();
    WriteMovie("on null 1\n"
               "request :request1 name\n"
               "request :request2 b64:second\n"
               "request :request third\n");
    Main();
    ASSERT_TRUE(Start());
    // Gives the movie's null handler time to send its three requests before the steps are run.
    harness->Wait(0.1);
    RunSteps();

    const auto evaluated = log.linesOf("NPN_Evaluate");
    ASSERT_EQ(evaluated.size(), 3u);
    // The invoke carries :request2's argument in the encoded form it was sent in, not decoded.
    EXPECT_EQ(evaluated[2]["value"]["value"],
              "<invoke name=\"name\" returntype=\"javascript\"><arguments><string>c2Vjb25k"
              "</string><string>third</string></arguments></invoke>");
}

TEST_F(DispatchTest, MovieClosingItsOwnWindowInsideItsCallEndsTheRun) {
    app->Shutdown();
    log.clear();
    app = std::make_unique<CZR_Vistrobe>();
    WriteMovie("on null 2\n"
               "request Window.close MainWindow\n"
               "request Window.after MainWindow\n");
    Main();
    ASSERT_TRUE(Start());
    // A family that closes the named window from inside the plug-in's call.
    class Closing : public CZR_ApiFamily {
    public:
        explicit Closing(CZR_Vistrobe* app) : CZR_ApiFamily(app) {}
        char* Handle(std::string_view method, const ZR_ApiArgs& args) override {
            const std::string name(args.Text(0));
            // owner is the app given to the constructor; the window is looked up by name on each
            // call, so a closed window is not found.
            CZR_VistrobeWindow* target = owner->FindWindowByName(name.c_str());
            if (method == "close" && target) {
                // The window is closed while its own plug-in is still inside the call that made
                // this request.
                target->Close();
            }
            // Returning nullptr gives the movie a void result.
            return target ? ZR_ApiNewText("<true/>") : nullptr;
        }
    };
    // Registered on the main window before the run, so the movie's first request already reaches
    // this family.
    Window().GetFamilies().Register(ZR_ApiFamilyId::Window, std::make_unique<Closing>(app.get()));

    // The loop ends with the last window; without that it would run dry and fail.
    harness->Run();

    // The close went through in full: the window is shut, its plug-in instance is gone and was
    // destroyed exactly once.
    EXPECT_FALSE(Window().IsOpen());
    EXPECT_EQ(Window().GetInstance(), nullptr);
    EXPECT_EQ(log.linesOf("NPP_Destroy").size(), 1u);
    // The call after the close found no window of that name.
    const auto evaluated = log.linesOf("NPN_Evaluate");
    ASSERT_EQ(evaluated.size(), 2u);
    // The second request found no window named MainWindow, so the movie got a void result.
    EXPECT_EQ(evaluated[1]["value"]["type"], "void");
}
