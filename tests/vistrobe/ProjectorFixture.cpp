#include "tests/vistrobe/ProjectorFixture.h"

#include "platform/cf/CFBundle.h"

using nlohmann::json;

void ProjectorTest::SetUp() {
    harness = std::make_unique<zr::tb::TestHarness>();
    // Harness failures are turned into non-fatal test failures, so the test keeps running and
    // reports every message.
    harness->OnFailure([](const std::string& message) { ADD_FAILURE() << message; });
    bundle = dir.path() / "Test.app";
    resources = bundle / "Contents/Resources";
    std::filesystem::create_directories(resources / "English.lproj");
    std::filesystem::create_directory_symlink(zr::test::standinBundle("full"),
                                              resources / "Flash Player.plugin");
    std::filesystem::copy_file(std::filesystem::path(ZR_RESOURCES_DIR) / "main.nib.xml",
                               resources / "main.nib.xml");
    std::filesystem::copy_file(std::filesystem::path(ZR_RESOURCES_DIR) /
                                   "English.lproj/Localizable.strings",
                               resources / "English.lproj/Localizable.strings");
    // The folder is given with a trailing slash, for example "/tmp/x/Test.app/".
    zr::cf::setMainBundleFolder(bundle.string() + "/");
    app = std::make_unique<CZR_Vistrobe>();
}

void ProjectorTest::TearDown() {
    // A test may already have shut down and reset the runtime itself, so this check avoids a
    // second Shutdown.
    if (app) {
        app->Shutdown();
        app.reset();
    }
    harness.reset();
    // Clearing the folder keeps the next test from inheriting this test's bundle.
    zr::cf::setMainBundleFolder("");
}

void ProjectorTest::WriteMovie(const std::string& script, int width, int height) {
    // The script always follows a "#standin" header line, so WriteMovie("quit") stores
    // "#standin\nquit".
    zr::test::writeStandinMovie(resources, "movie.swf", width, height, 0x336699,
                                "#standin\n" + script);
}

CZR_VistrobeData& ProjectorTest::Main() {
    CZR_VistrobeData& main = *app->GetProject().main_data;
    // Each call resets swf to this path, which overwrites any earlier change a test made to it.
    main.swf = CZR_Path("/elsewhere/movie.swf");
    return main;
}

bool ProjectorTest::Start() {
    // What Init does before it starts.
    ZR_RegisterMovieCallbacks();
    return app->Start(&app->GetProject());
}

CZR_VistrobeWindow& ProjectorTest::Window(size_t index) {
    // at() throws std::out_of_range when no window has that index.
    return *app->GetWindows().at(index);
}

void ProjectorTest::RunSteps() {
    // The quit is queued before the loop is entered, so Run has a pending quit to end on.
    harness->QuitApplication();
    harness->Run();
}

std::vector<json> ProjectorTest::Lines(const std::string& call) const {
    std::vector<json> out;
    for (const json& line : log.linesOf(call)) {
        // Lines without a "what" field read as -1 and are kept; only what == 0 is dropped.
        if (call == "NPP_HandleEvent" && line.value("what", -1) == 0) {
            continue;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> ProjectorTest::Callbacks() const {
    std::vector<std::string> out;
    for (const json& line : log.linesOf("object.invoke")) {
        // A line with name "f" and args [1,"a"] gives f[1,"a"]; a line without args gives f[].
        out.push_back(line.value("name", "") + line.value("args", json::array()).dump());
    }
    return out;
}

std::vector<int> ProjectorTest::EventKinds() const {
    std::vector<int> out;
    for (const json& line : Lines("NPP_HandleEvent")) {
        // Because Lines has already removed null events, 0 never appears here; -1 marks a line
        // without "what".
        out.push_back(line.value("what", -1));
    }
    return out;
}

// Each variant points at the characters of a string held in texts. texts is filled before the loop
// and never changed afterwards, so those pointers stay valid while the object lives.
RequestArgs::RequestArgs(std::initializer_list<std::string> list) : texts(list) {
    for (const std::string& text : texts) {
        NPVariant value{};
        value.type = NPVariantType_String;
        value.value.stringValue = NPString{text.data(), uint32_t(text.size())};
        values.push_back(value);
    }
}
