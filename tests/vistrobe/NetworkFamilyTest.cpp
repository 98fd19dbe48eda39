// The "Network." family answered through a projector window's dispatcher, with the desktop's
// opener replaced by a recorder and the probe pointed at loopback ports.

#include "platform/net/Browser.h"
#include "runtime/ZR_ApiNetwork.h"
#include "runtime/ZR_ApiRouting.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/vistrobe/ApiRequests.h"

using namespace std::chrono_literals;
using Argv = std::vector<std::string>;

// Fixture whose recorder stands in for the desktop's opener: each start is kept as its argv in
// `started`, and `openerStarts` decides what the start reports.
class NetworkFamilyTest : public ApiRequestTest {
protected:
    void SetUp() override {
        ApiRequestTest::SetUp();
        zr::net::SetProgramRunnerForTesting([this](const Argv& argv) {
            started.push_back(argv);
            return openerStarts;
        });
    }
    void TearDown() override {
        // The runner gets an empty function before the base teardown, because the recorder
        // captures `this` and must not outlive the fixture.
        zr::net::SetProgramRunnerForTesting({});
        ApiRequestTest::TearDown();
    }

    CZR_ApiNetwork& Network() {
        // Casts what the family table holds under Network to the concrete type, so tests can swap
        // its probe.
        return *static_cast<CZR_ApiNetwork*>(window->GetFamilies().Find(ZR_ApiFamilyId::Network));
    }

    std::vector<Argv> started;
    // A test sets this false to make every later start report failure.
    bool openerStarts = true;
};

TEST_F(NetworkFamilyTest, OpenUrlHandsWebUrlsToTheBrowser) {
    zr::test::LoopbackHttpServer server(
        [](zr::test::LoopbackHttpExchange& exchange) { exchange.Respond(200, "page"); });
    const std::string page = server.Url("/page?a=1&b=2");
    // Only the web and mail URLs answer true, and an extra argument is ignored; other schemes,
    // option-like text, embedded newlines, bad base64 or no argument answer false; misspelled or
    // wrongly nested names get no answer at all.
    CheckRows({
        {"Network.HTTP.openURL", {B64(page)}, "<true/>"},
        {"Network.HTTP.openURL", {B64("https://example.com/a b"), "extra"}, "<true/>"},
        {"Network.HTTP.openURL", {B64("mailto:someone@example.com")}, "<true/>"},
        {"Network.HTTP.openURL", {B64("file:///etc/passwd")}, "<false/>"},
        {"Network.HTTP.openURL", {B64("javascript:alert(1)")}, "<false/>"},
        {"Network.HTTP.openURL", {B64("--help")}, "<false/>"},
        {"Network.HTTP.openURL", {B64("http://x/\n$(id)")}, "<false/>"},
        {"Network.HTTP.openURL", {B64("no url at all")}, "<false/>"},
        {"Network.HTTP.openURL", {"not base64 !"}, "<false/>"},
        {"Network.HTTP.openURL", {}, "<false/>"},
        {"Network.HTTP.openurl", {B64(page)}, std::nullopt},
        {"Network.HTTP.get", {B64(page)}, std::nullopt},
        {"Network.HTTP.", {B64(page)}, std::nullopt},
        {"Network.HTTP", {B64(page)}, std::nullopt},
        {"Network.FTP.openURL", {B64(page)}, std::nullopt},
        {"Network.FTP.", {}, std::nullopt},
        {"Network.openURL", {B64(page)}, std::nullopt},
        {"Network.", {}, std::nullopt},
    });
    // Exactly the three accepted URLs were started, in row order, each decoded into one argument
    // with its space kept.
    EXPECT_EQ(started, (std::vector<Argv>{{"xdg-open", page},
                                          {"xdg-open", "https://example.com/a b"},
                                          {"xdg-open", "mailto:someone@example.com"}}));
    // The server saw no request, so opening a URL never fetches it.
    EXPECT_TRUE(server.Requests().empty()) << "the page is never read";

    openerStarts = false;
    // A start that fails turns the answer into false.
    CheckRows({{"Network.HTTP.openURL", {B64(page)}, "<false/>"}});
}

TEST_F(NetworkFamilyTest, CheckConnectionAsksTheProbe) {
    zr::test::LoopbackHttpServer server([](zr::test::LoopbackHttpExchange&) {});
    const ZR_NetEndpoint open{"127.0.0.1", server.Port()};
    const ZR_NetEndpoint closed{"127.0.0.1", zr::test::UnusedLoopbackPort()};
    const struct {
        std::vector<ZR_NetEndpoint> endpoints;
        std::vector<std::string> args;
        std::optional<std::string> answer;
    } cases[] = {
        {{open, closed}, {}, "<true/>"},
        {{closed, open}, {}, "<true/>"},
        {{closed, closed}, {}, "<false/>"},
        {{closed, open}, {"ignored", "too"}, "<true/>"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh probe; one open endpoint in either position answers true, extra
        // arguments change nothing.
        Network().SetProbeForTesting(CZR_NetworkProbe(c.endpoints, 2000ms));
        EXPECT_EQ(Request("Network.checkConnection", c.args), c.answer);
    }
    // Names are case-sensitive, and checkConnection lives only at the family's top level.
    CheckRows({
        {"Network.checkconnection", {}, std::nullopt},
        {"Network.HTTP.checkConnection", {}, std::nullopt},
    });
    EXPECT_TRUE(started.empty()) << "no program is run";
}
