// Plug-in instances on the stand-in: embed parameters, start, the movie stream, events, destroy.

#include "platform/npapi/NPAPI.h"
#include "plugin_standin/movie/ZR_StandinMovie.h"
#include "runtime/ZR_PluginInstance.h"
#include "runtime/ZR_PluginLoader.h"
#include "runtime/ZR_PluginStream.h"
#include "tests/support/StandinHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Params = std::vector<std::pair<std::string, std::string>>;

// The host's drawing area; the movie declares its own 320 by 240 size.
constexpr int16_t kWidth = 64;
constexpr int16_t kHeight = 48;

// Names and Values split the pairs for comparison with the logged argn and argv.
std::vector<std::string> Names(const Params& params) {
    std::vector<std::string> out;
    for (const auto& p : params)
        out.push_back(p.first);
    return out;
}

std::vector<std::string> Values(const Params& params) {
    std::vector<std::string> out;
    for (const auto& p : params)
        out.push_back(p.second);
    return out;
}

// One loaded stand-in, one host with its pixels, a log.
class PluginInstance : public ::testing::Test {
protected:
    // Loads the "full" bundle and makes it the current plug-in. It then builds a host drawing into
    // pixels_, with a row stride of kWidth·4 bytes, and clears the log.
    void SetUp() override {
        plugin_.reset(ZR_PluginLoad(CZR_Path(zr::test::standinBundle("full").string()), nullptr));
        ASSERT_TRUE(plugin_);
        ZR_SetCurrentPlugin(plugin_.get());
        host_ = ZR_HostCreate({}, kWidth, kHeight);
        ZR_HostSetPixels(host_, {pixels_.data(), kWidth * 4, kWidth, kHeight});
        log_.clear();
    }
    // The host goes before the plug-in is unloaded. A test's instance holders are already gone by
    // this point.
    void TearDown() override {
        ZR_HostDestroy(host_);
        plugin_.reset();
    }

    // Writes a 320 by 240 movie with background 0x336699 and the given script lines. The canonical
    // path is returned so that it compares equal to the URL and sourcePath logged.
    std::string Movie(const std::string& script, bool compressed = false) {
        const auto path = zr::test::writeStandinMovie(dir_.path(), "movie.swf", 320, 240, 0x336699,
                                                      "#standin\n" + script, compressed);
        return std::filesystem::canonical(path).string();
    }

    // An instance embedded in the host, with "src" when given.
    ZR_InstanceHolder Embed(const std::string& src) {
        ZR_InstanceHolder instance(ZR_InstanceCreate(host_));
        // Ties the instance to the host so that host events reach it.
        host_->instance = instance.get();
        if (!src.empty())
            ZR_InstanceSetParam(instance.get(), "src", src.c_str());
        return instance;
    }

    // Packs a pixel's four bytes, in memory order, with the first byte highest: the bytes FF 33 66
    // 99 read 0xFF336699.
    uint32_t Pixel(int h, int v) const {
        const uint8_t* p = pixels_.data() + (v * kWidth + h) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    zr::test::TempDir dir_;
    zr::test::StandinLog log_{dir_.path() / "log.jsonl"};
    ZR_PluginHolder plugin_;
    ZR_PLUGINHOST* host_ = nullptr;
    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(kWidth * kHeight * 4, 0);
};

// The six defaults come in a fixed order. A name matching one already present in any case replaces
// the value in place and keeps the first spelling, so "SRC" stays. New names are appended, and an
// int param is stored as decimal text. A null name or a null value is ignored, which leaves 8
// entries.
TEST(PluginInstanceParams, DefaultsInOrderThenReplacedInPlaceWhateverTheCase) {
    ZR_InstanceHolder instance(ZR_InstanceCreate(nullptr));
    const Params defaults = {{"type", "application/x-shockwave-flash"},
                             {"allowscriptaccess", "always"},
                             {"quality", "high"},
                             {"wmode", "opaque"},
                             {"salign", "LT"},
                             {"scale", "exactfit"}};
    EXPECT_EQ(instance->params, defaults);

    ZR_InstanceSetParam(instance.get(), "SRC", "a.swf");
    ZR_InstanceSetParam(instance.get(), "src", "b.swf");
    ZR_InstanceSetParam(instance.get(), "QUALITY", "low");
    ZR_InstanceSetIntParam(instance.get(), "width", -5);
    EXPECT_THAT(Names(instance->params), ElementsAre("type", "allowscriptaccess", "quality",
                                                     "wmode", "salign", "scale", "SRC", "width"));
    EXPECT_STREQ(ZR_InstanceGetParam(instance.get(), "Src"), "b.swf");
    EXPECT_STREQ(ZR_InstanceGetParam(instance.get(), "quality"), "low");
    EXPECT_STREQ(ZR_InstanceGetParam(instance.get(), "width"), "-5");
    EXPECT_EQ(ZR_InstanceGetParam(instance.get(), "menu"), nullptr);
    ZR_InstanceSetParam(instance.get(), nullptr, "x");
    ZR_InstanceSetParam(instance.get(), "x", nullptr);
    EXPECT_EQ(instance->params.size(), 8u);
}

// A transparent host changes the default wmode from "opaque" to "transparent".
TEST(PluginInstanceParams, TransparentHostStartsWithTransparentMode) {
    ZR_PLUGINHOST* host = ZR_HostCreate({}, 10, 10);
    host->flags |= kZR_HostTransparent;
    ZR_InstanceHolder instance(ZR_InstanceCreate(host));
    EXPECT_STREQ(ZR_InstanceGetParam(instance.get(), "wmode"), "transparent");
    instance.reset();
    ZR_HostDestroy(host);
}

// A window's settings become parameters after the defaults; the plug-in gets them in order.
struct EmbedCase {
    const char* name;
    bool transparent;
    Params set;      // as the window sets them, after "src"
    Params expected; // without "src", which follows "scale"
};

void PrintTo(const EmbedCase& c, std::ostream* out) {
    *out << c.name;
}

const Params kWindowDefaults = {{"quality", "high"}, {"menu", "true"}, {"scale", "exactfit"}};

Params Expected(const char* quality, const char* wmode, const char* scale, const Params& after) {
    Params p = {{"type", "application/x-shockwave-flash"},
                {"allowscriptaccess", "always"},
                {"quality", quality},
                {"wmode", wmode},
                {"salign", "LT"},
                {"scale", scale}};
    p.insert(p.end(), after.begin(), after.end());
    return p;
}

const EmbedCase kEmbedCases[] = {
    {"defaults", false, kWindowDefaults,
     Expected("high", "opaque", "exactfit", {{"menu", "true"}})},
    {"quality_low",
     false,
     {{"quality", "low"}, {"menu", "true"}},
     Expected("low", "opaque", "exactfit", {{"menu", "true"}})},
    {"quality_autolow",
     false,
     {{"quality", "autolow"}, {"menu", "true"}},
     Expected("autolow", "opaque", "exactfit", {{"menu", "true"}})},
    {"quality_autohigh",
     false,
     {{"quality", "autohigh"}, {"menu", "true"}},
     Expected("autohigh", "opaque", "exactfit", {{"menu", "true"}})},
    {"quality_medium",
     false,
     {{"quality", "medium"}, {"menu", "true"}},
     Expected("medium", "opaque", "exactfit", {{"menu", "true"}})},
    {"quality_best",
     false,
     {{"quality", "best"}, {"menu", "true"}},
     Expected("best", "opaque", "exactfit", {{"menu", "true"}})},
    {"wmode_transparent",
     true,
     {{"wmode", "transparent"}, {"quality", "high"}, {"menu", "true"}},
     Expected("high", "transparent", "exactfit", {{"menu", "true"}})},
    {"scale_showall",
     false,
     {{"quality", "high"}, {"menu", "true"}, {"scale", "showall"}},
     Expected("high", "opaque", "showall", {{"menu", "true"}})},
    {"scale_noborder",
     false,
     {{"quality", "high"}, {"menu", "true"}, {"scale", "noborder"}},
     Expected("high", "opaque", "noborder", {{"menu", "true"}})},
    {"menu_false",
     false,
     {{"quality", "high"}, {"menu", "false"}},
     Expected("high", "opaque", "exactfit", {{"menu", "false"}})},
    {"bgcolor",
     false,
     {{"bgcolor", "#336699"}, {"quality", "high"}, {"menu", "true"}},
     Expected("high", "opaque", "exactfit", {{"bgcolor", "#336699"}, {"menu", "true"}})},
};

class PluginEmbed : public PluginInstance, public ::testing::WithParamInterface<EmbedCase> {};

// Embed sets "src" before the window's settings, so "src" sits at index 6, right after "scale".
// The window's quality, wmode and scale replace defaults in place, while menu and bgcolor are
// appended after "src".
TEST_P(PluginEmbed, PluginReceivesTheParametersInOrder) {
    const EmbedCase& c = GetParam();
    if (c.transparent)
        host_->flags |= kZR_HostTransparent;
    const std::string movie = Movie("");
    ZR_InstanceHolder instance = Embed(movie);
    for (const auto& [name, value] : c.set)
        ZR_InstanceSetParam(instance.get(), name.c_str(), value.c_str());
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));

    Params expected = c.expected;
    expected.insert(expected.begin() + 6, {"src", movie});
    const json newp = log_.linesOf("NPP_New").at(0);
    EXPECT_EQ(newp["type"], "application/x-shockwave-flash");
    EXPECT_EQ(newp["mode"], NP_EMBED);
    EXPECT_EQ(newp["argn"].get<std::vector<std::string>>(), Names(expected));
    EXPECT_EQ(newp["argv"].get<std::vector<std::string>>(), Values(expected));
}

INSTANTIATE_TEST_SUITE_P(WindowSettings, PluginEmbed, ::testing::ValuesIn(kEmbedCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StreamCase {
    int stype;
    bool delivered;
    std::vector<std::string> calls; // after NPP_New
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << "stype " << c.stype;
}

// NPAPI stream types: 1 (normal) and 3 (as file) receive the movie. 2 (seek) and 4 (as file only)
// get NPP_DestroyStream with no writes.
const StreamCase kStreamCases[] = {
    {1,
     true,
     {"NPP_GetValue", "NPP_SetWindow", "NPP_NewStream", "NPP_WriteReady", "NPP_Write",
      "NPP_DestroyStream", "movie"}},
    {3,
     true,
     {"NPP_GetValue", "NPP_SetWindow", "NPP_NewStream", "NPP_WriteReady", "NPP_Write",
      "NPP_StreamAsFile", "NPP_DestroyStream", "movie"}},
    {2, false, {"NPP_GetValue", "NPP_SetWindow", "NPP_NewStream", "NPP_DestroyStream", "movie"}},
    {4, false, {"NPP_GetValue", "NPP_SetWindow", "NPP_NewStream", "NPP_DestroyStream", "movie"}},
};

class PluginStreamType : public PluginInstance, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(PluginStreamType, MovieArrivesWholeOnlyForNormalAndFileStreams) {
    const StreamCase& c = GetParam();
    const std::string movie = Movie("stype " + std::to_string(c.stype) + "\n");
    ZR_InstanceHolder instance = Embed(movie);

    // Start returns whether the movie arrived, but the instance counts as started either way. Host
    // property 9 follows delivery.
    EXPECT_EQ(ZR_InstanceStart(instance.get()), c.delivered);
    EXPECT_TRUE(instance->started);
    EXPECT_EQ(instance->sourcePath, movie);
    EXPECT_EQ(ZR_HostGetProperty(host_, 9), c.delivered ? 1 : 0);

    std::vector<std::string> calls = log_.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "NPP_New");
    EXPECT_THAT(std::vector<std::string>(calls.begin() + 1, calls.end()),
                ElementsAreArray(c.calls));
    const json destroy = log_.linesOf("NPP_DestroyStream").at(0);
    EXPECT_EQ(destroy["url"], movie);
    // A delivered movie ends with NPRES_DONE, an undelivered one with NPRES_NETWORK_ERR. The
    // stream is never seekable.
    EXPECT_EQ(destroy["reason"], c.delivered ? NPRES_DONE : NPRES_NETWORK_ERR);
    const json newStream = log_.linesOf("NPP_NewStream").at(0);
    EXPECT_EQ(newStream["type"], "application/x-shockwave-flash");
    EXPECT_EQ(newStream["seekable"], false);

    const json m = log_.linesOf("movie").at(0);
    EXPECT_EQ(m["ok"], c.delivered);
    if (c.delivered) {
        EXPECT_EQ(m["source"], c.stype == NP_ASFILE ? "file" : "stream");
        EXPECT_EQ(m["width"], 320);
        EXPECT_EQ(m["height"], 240);
        EXPECT_EQ(m["background"], "#336699");
        EXPECT_EQ(log_.linesOf("NPP_Write").at(0)["len"], std::filesystem::file_size(movie));
    }
    if (c.stype == NP_ASFILE) {
        EXPECT_EQ(log_.linesOf("NPP_StreamAsFile").at(0)["fname"], movie);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, PluginStreamType, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) {
                             return "stype" + std::to_string(info.param.stype);
                         });

TEST_F(PluginInstance, FileGoesOverInChunksThePluginIsReadyFor) {
    // A movie of exactly 100000 bytes: the script is padded with a comment line.
    const std::string script = "#standin\nwriteready 16384\n#";
    // The pad grows the movie by one byte per character. base is the size with a 1000-byte pad, so
    // a pad of 100000 − base + 1000 makes the file exactly 100000 bytes.
    const size_t base = ZR_StandinMovieBytes(320, 240, 0, script + std::string(1000, 'x')).size();
    const auto path = dir_.path() / "big.swf";
    ASSERT_TRUE(ZR_WriteStandinMovie(path.string(), 320, 240, 0,
                                     script + std::string(100000 - base + 1000, 'x'), false));
    ASSERT_EQ(std::filesystem::file_size(path), 100000u);
    ZR_InstanceHolder instance = Embed(path.string());

    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    std::vector<std::pair<int, int>> writes;
    for (const json& w : log_.linesOf("NPP_Write"))
        writes.emplace_back(w["offset"], w["len"]);
    // Writes come in chunks of 16384: six full chunks end at 98304, leaving 100000 − 98304 = 1696
    // bytes.
    EXPECT_THAT(writes,
                ElementsAre(std::pair(0, 16384), std::pair(16384, 16384), std::pair(32768, 16384),
                            std::pair(49152, 16384), std::pair(65536, 16384),
                            std::pair(81920, 16384), std::pair(98304, 1696)));
    EXPECT_EQ(log_.linesOf("movie").at(0)["ok"], true);
}

TEST_F(PluginInstance, CompressedMovieIsReadFromTheStream) {
    ZR_InstanceHolder instance = Embed(Movie("", true));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    const json m = log_.linesOf("movie").at(0);
    EXPECT_EQ(m["compressed"], true);
    EXPECT_EQ(m["ok"], true);
    EXPECT_EQ(m["width"], 320);
    EXPECT_EQ(m["script"], true);
}

TEST_F(PluginInstance, RefusedInstanceStaysUnstartedAndIsNotDestroyedInThePlugin) {
    // The script makes NPP_New fail. The instance then stays unstarted, the running property stays
    // 0 and events are not handled. Releasing the instance calls nothing more in the plug-in.
    ZR_InstanceHolder instance = Embed(Movie("refuse new\n"));
    EXPECT_FALSE(ZR_InstanceStart(instance.get()));
    EXPECT_FALSE(instance->started);
    EXPECT_EQ(ZR_HostGetProperty(host_, 9), 0);
    NPEvent update{updateEvt, 0, 0, {}, 0};
    EXPECT_FALSE(ZR_HostHandleEvent(host_, &update));
    instance.reset();
    EXPECT_THAT(log_.calls(), ElementsAre("NPP_New"));
}

TEST_F(PluginInstance, SecondStartCallsNothing) {
    ZR_InstanceHolder instance = Embed(Movie(""));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    const size_t logged = log_.lines().size();
    // A second start returns false and logs no plug-in call.
    EXPECT_FALSE(ZR_InstanceStart(instance.get()));
    EXPECT_EQ(log_.lines().size(), logged);
}

TEST_F(PluginInstance, WithoutSourceThereIsNoStream) {
    ZR_InstanceHolder instance = Embed("");
    // Without "src" the start succeeds with sourcePath "empty" and opens no stream.
    EXPECT_TRUE(ZR_InstanceStart(instance.get()));
    EXPECT_EQ(instance->sourcePath, "empty");
    EXPECT_THAT(log_.calls(), ElementsAre("NPP_New", "NPP_GetValue", "NPP_SetWindow"));
    EXPECT_EQ(ZR_HostGetProperty(host_, 9), 1);
}

TEST_F(PluginInstance, MissingMovieFileFailsTheStartButTheInstanceRuns) {
    const std::string missing = (dir_.path() / "missing.swf").string();
    ZR_InstanceHolder instance = Embed(missing);
    // The stream is opened and then destroyed with NPRES_NETWORK_ERR, with no writes. Start fails,
    // but the instance stays started.
    EXPECT_FALSE(ZR_InstanceStart(instance.get()));
    EXPECT_TRUE(instance->started);
    EXPECT_EQ(instance->sourcePath, missing);
    EXPECT_TRUE(log_.linesOf("NPP_Write").empty());
    EXPECT_EQ(log_.linesOf("NPP_DestroyStream").at(0)["reason"], NPRES_NETWORK_ERR);
}

TEST_F(PluginInstance, RefusedStreamIsNeverDestroyed) {
    // A stream the plug-in refused in NPP_NewStream is never passed to NPP_DestroyStream.
    ZR_InstanceHolder instance = Embed(Movie("refuse stream\n"));
    EXPECT_FALSE(ZR_InstanceStart(instance.get()));
    EXPECT_EQ(log_.linesOf("NPP_NewStream").size(), 1u);
    EXPECT_TRUE(log_.linesOf("NPP_DestroyStream").empty());
}

TEST_F(PluginInstance, DestroyEndsTheInstanceOnce) {
    ZR_InstanceHolder instance = Embed(Movie(""));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    NPP npp = &instance->npp;
    EXPECT_EQ(ZR_InstanceFromNPP(npp), instance.get());
    log_.clear();
    // Releasing the holder clears the running property, the host's instance pointer and the npp
    // lookup.
    instance.reset();
    // The host's hold on the scriptable object goes first; the plug-in drops its own in
    // NPP_Destroy, which frees the object.
    EXPECT_THAT(log_.calls(), ElementsAre("NPP_Destroy", "object.deallocate"));
    EXPECT_EQ(ZR_HostGetProperty(host_, 9), 0);
    EXPECT_EQ(host_->instance, nullptr);
    EXPECT_EQ(ZR_InstanceFromNPP(npp), nullptr);
}

TEST_F(PluginInstance, WindowIsTheHostsDrawingArea) {
    ZR_InstanceHolder instance = Embed(Movie(""));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    const json w = log_.linesOf("NPP_SetWindow").at(0);
    EXPECT_EQ(w["width"], kWidth);
    EXPECT_EQ(w["height"], kHeight);
    EXPECT_EQ(w["type"], NPWindowTypeDrawable);
    // The clip is top, left, bottom, right: 0,0 to 48,64.
    EXPECT_EQ(w["clip"], json({0, 0, kHeight, kWidth}));
}

TEST_F(PluginInstance, UpdatePaintsTheFrameAreaInTheBackgroundColour) {
    ZR_InstanceHolder instance = Embed(Movie(""));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    // The event's message is the port's address, its time is 7 and its point is v=3, h=4, all of
    // which the log must echo.
    NPEvent update{updateEvt, reinterpret_cast<uintptr_t>(&host_->port), 7, {3, 4}, 0};
    EXPECT_TRUE(ZR_HostHandleEvent(host_, &update));
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0xFF336699u);
    EXPECT_EQ(Pixel(0, 0), 0xFF336699u);
    // The caption starts at 4,4 with the movie's name in white on the dark colour.
    bool caption = false;
    for (int v = 4; v < 14; ++v)
        for (int h = 4; h < 20; ++h)
            caption = caption || Pixel(h, v) == 0xFFFFFFFFu;
    EXPECT_TRUE(caption);
    const json e = log_.linesOf("NPP_HandleEvent").at(0);
    EXPECT_EQ(e["what"], updateEvt);
    EXPECT_EQ(e["when"], 7);
    EXPECT_EQ(e["v"], 3);
    EXPECT_EQ(e["h"], 4);
}

struct PaintCase {
    const char* name;
    const char* script;
    uint32_t left, middle, right; // pixels in each third of the bottom row
};

void PrintTo(const PaintCase& c, std::ostream* out) {
    *out << c.name;
}

// With "probe", the left third is opaque red and the middle is black at 0x80 alpha. The right
// third keeps the buffer's zeros. "none" leaves all three at 0.
const PaintCase kPaintCases[] = {
    {"movie", "", 0xFF336699, 0xFF336699, 0xFF336699},
    {"solid", "on loaded\npaint solid FF102030\n", 0xFF102030, 0xFF102030, 0xFF102030},
    {"probe", "on loaded\npaint probe\n", 0xFFFF0000, 0x80000000, 0},
    {"none", "on loaded\npaint none\n", 0, 0, 0},
};

class PluginPaint : public PluginInstance, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PluginPaint, UpdatePaintsThePattern) {
    ZR_InstanceHolder instance = Embed(Movie(GetParam().script));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    NPEvent update{updateEvt, 0, 0, {}, 0};
    EXPECT_TRUE(ZR_HostHandleEvent(host_, &update));
    EXPECT_EQ(Pixel(1, kHeight - 1), GetParam().left);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight - 1), GetParam().middle);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), GetParam().right);
    EXPECT_EQ(log_.linesOf("NPP_HandleEvent").at(0)["painted"], GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PluginPaint, ::testing::ValuesIn(kPaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginInstance, UpdatesPaintWhicheverSurfaceThePortShowsNow) {
    ZR_InstanceHolder instance = Embed(Movie("on loaded\npaint probe\n"));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    // Two buffers in turn, as a transparent window renders over white and over black.
    std::vector<uint8_t> white(pixels_.size(), 0xFF), black(pixels_.size(), 0);
    NPEvent update{updateEvt, 0, 0, {}, 0};
    ZR_HostSetPixels(host_, {white.data(), kWidth * 4, kWidth, kHeight});
    EXPECT_TRUE(ZR_HostHandleEvent(host_, &update));
    ZR_HostSetPixels(host_, {black.data(), kWidth * 4, kWidth, kHeight});
    EXPECT_TRUE(ZR_HostHandleEvent(host_, &update));

    const size_t middle = (kWidth / 2) * 4, right = (kWidth - 1) * 4;
    EXPECT_EQ(white[middle], 0x80);
    EXPECT_EQ(white[right + 1], 0xFF); // untouched
    EXPECT_EQ(black[middle], 0x80);
    EXPECT_EQ(black[right + 1], 0x00);
    EXPECT_EQ(black[1], 0xFF);  // red on the left
    // pixels_ was the port's buffer before the switch and stays all zeros.
    EXPECT_EQ(Pixel(1, 1), 0u); // the window's own pixels were not drawn into
}

TEST_F(PluginInstance, EntriesThePluginLeftEmptyAreNeverCalled) {
    // With no newstream, start fails but the instance is started. With no event entry, updates are
    // not handled. No stream reaches the plug-in, so nothing is destroyed.
    plugin_->funcs.newstream = nullptr;
    plugin_->funcs.event = nullptr;
    ZR_InstanceHolder instance = Embed(Movie(""));
    EXPECT_FALSE(ZR_InstanceStart(instance.get())); // the movie cannot be streamed
    EXPECT_TRUE(instance->started);
    NPEvent update{updateEvt, 0, 0, {}, 0};
    EXPECT_FALSE(ZR_HostHandleEvent(host_, &update));
    EXPECT_TRUE(log_.linesOf("NPP_DestroyStream").empty());

    // Without newp, a new instance cannot start at all.
    plugin_->funcs.newp = nullptr;
    ZR_InstanceHolder second(ZR_InstanceCreate(nullptr));
    EXPECT_FALSE(ZR_InstanceStart(second.get()));
    EXPECT_FALSE(second->started);
}

TEST_F(PluginInstance, MoreParametersThanThePluginCanBeToldAreRefused) {
    ZR_InstanceHolder instance = Embed(Movie(""));
    // 32768 parameters exceed what an int16 count holds, so the start is refused before any
    // plug-in call and nothing is logged.
    instance->params.resize(INT16_MAX + 1, {"p", "v"});
    EXPECT_FALSE(ZR_InstanceStart(instance.get()));
    EXPECT_FALSE(instance->started);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(PluginInstance, NullEventsDriveTheScript) {
    // The script acts on the second null event. The first update still shows the movie's
    // background, and the next one shows the solid green.
    ZR_InstanceHolder instance = Embed(Movie("on null 2\npaint solid FF00FF00\n"));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    NPEvent null{nullEvent, 0, 0, {}, 0};
    NPEvent update{updateEvt, 0, 0, {}, 0};
    EXPECT_FALSE(ZR_HostHandleEvent(host_, &null)); // null events are not "handled"
    EXPECT_TRUE(ZR_HostHandleEvent(host_, &update));
    EXPECT_EQ(Pixel(10, 10), 0xFF336699u);
    ZR_HostHandleEvent(host_, &null);
    EXPECT_TRUE(ZR_HostHandleEvent(host_, &update));
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
}

TEST_F(PluginInstance, EventsNeedAHandlerAndAStartedInstance) {
    NPEvent update{updateEvt, 0, 0, {}, 0};
    // Events are refused with no instance, before the start, for a null event and once the handler
    // is cleared; the plug-in never sees any of them.
    EXPECT_FALSE(ZR_HostHandleEvent(host_, &update)); // no instance
    ZR_InstanceHolder instance = Embed(Movie(""));
    EXPECT_FALSE(ZR_HostHandleEvent(host_, &update)); // not started
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    EXPECT_FALSE(ZR_HostHandleEvent(host_, nullptr));
    host_->eventHandler = nullptr; // the window is going
    EXPECT_FALSE(ZR_HostHandleEvent(host_, &update));
    EXPECT_TRUE(log_.linesOf("NPP_HandleEvent").empty());
}

TEST_F(PluginInstance, ChunksNeverExceedWhatThePluginIsReadyFor) {
    ZR_InstanceHolder instance = Embed(Movie("writeready 10\n"));
    ASSERT_TRUE(ZR_InstanceStart(instance.get()));
    log_.clear();
    const std::string bytes(25, 'b');

    // With writeready 10, a 25-byte chunk at offset 100 goes over as 10, 10 and 5 at offsets 100,
    // 110 and 120. The call returns 25 and leaves the stream's end at 25.
    ZR_PLUGINSTREAM* stream = ZR_StreamCreate(&instance->npp, "x.txt", "text/plain", nullptr);
    ASSERT_TRUE(ZR_StreamOpen(stream));
    EXPECT_EQ(ZR_StreamWriteChunk(stream, bytes.data(), 100, 25), 25);
    EXPECT_EQ(stream->stream.end, 25u);
    // A memory write sends the same bytes from offset 0 in chunks of the same sizes. A zero length
    // or a null buffer writes nothing and returns 0.
    EXPECT_TRUE(ZR_StreamWriteMemory(stream, bytes.data(), 25));
    EXPECT_EQ(ZR_StreamWriteChunk(stream, bytes.data(), 0, 0), 0);
    EXPECT_EQ(ZR_StreamWriteChunk(stream, nullptr, 0, 5), 0);
    ZR_StreamClose(stream, NPRES_DONE);

    std::vector<std::pair<int, int>> writes;
    for (const json& w : log_.linesOf("NPP_Write"))
        writes.emplace_back(w["offset"], w["len"]);
    EXPECT_THAT(writes, ElementsAre(std::pair(100, 10), std::pair(110, 10), std::pair(120, 5),
                                    std::pair(0, 10), std::pair(10, 10), std::pair(20, 5)));
    EXPECT_EQ(log_.linesOf("NPP_DestroyStream").at(0)["reason"], NPRES_DONE);
}

// Only records the runtime holds live are accepted. An unknown NPP_t is refused, as is a copied
// NPStream whose ndata points at a live stream, and so is a stream pointer after its stream is
// closed.
TEST_F(PluginInstance, PointersFromThePluginAreCheckedAgainstLiveRecords) {
    ZR_InstanceHolder instance = Embed(Movie(""));
    NPP_t foreign{};
    EXPECT_EQ(ZR_InstanceFromNPP(&foreign), nullptr);
    EXPECT_EQ(ZR_InstanceFromNPP(nullptr), nullptr);

    ZR_PLUGINSTREAM* stream = ZR_StreamCreate(&instance->npp, "u", "text/plain", nullptr);
    NPStream other{};
    other.ndata = stream; // claims to be the live stream's record
    EXPECT_EQ(ZR_StreamFromNPStream(&stream->stream), stream);
    EXPECT_EQ(ZR_StreamFromNPStream(&other), nullptr);
    EXPECT_EQ(ZR_StreamFromNPStream(nullptr), nullptr);
    NPStream* gone = &stream->stream;
    ZR_StreamClose(stream, NPRES_DONE);
    EXPECT_EQ(ZR_StreamFromNPStream(gone), nullptr);
}

// The host's window is its port, and the port draws into its pixels. Property 8 reads the
// transparent flag and property 9 sets or clears the running flag. A write to property 11 has no
// effect, and it reads 0.
TEST(PluginHost, FlagPropertiesAndTheDrawingArea) {
    ZR_PLUGINHOST* host = ZR_HostCreate({}, 30, 20);
    EXPECT_EQ(host->npWindow.window, &host->port);
    EXPECT_EQ(host->port.port, &host->pixels);
    EXPECT_EQ(host->eventHandler, &ZR_HostPassEvent);
    EXPECT_EQ(ZR_HostGetProperty(host, 8), 0);
    host->flags |= kZR_HostTransparent;
    EXPECT_EQ(ZR_HostGetProperty(host, 8), 1);
    ZR_HostSetProperty(host, 9, 1);
    EXPECT_EQ(host->flags & kZR_HostInstanceRunning, kZR_HostInstanceRunning);
    ZR_HostSetProperty(host, 9, 0);
    EXPECT_EQ(host->flags & kZR_HostInstanceRunning, 0);
    ZR_HostSetProperty(host, 11, 1);
    EXPECT_EQ(ZR_HostGetProperty(host, 11), 0);
    ZR_HostDestroy(host);
}

// With no current plug-in, an instance cannot start. A stream still opens, but its writes pass 0
// bytes. The saved plug-in is restored afterwards for the other tests.
TEST(PluginWithoutPlugin, StreamsOpenButNothingIsPassed) {
    ZR_PLUGIN* saved = ZR_CurrentPlugin();
    ZR_SetCurrentPlugin(nullptr);
    ZR_InstanceHolder instance(ZR_InstanceCreate(nullptr));
    EXPECT_FALSE(ZR_InstanceStart(instance.get()));
    ZR_PLUGINSTREAM* stream = ZR_StreamCreate(&instance->npp, "u", "text/plain", nullptr);
    EXPECT_TRUE(ZR_StreamOpen(stream));
    EXPECT_EQ(ZR_StreamWriteChunk(stream, "abc", 0, 3), 0);
    ZR_StreamClose(stream, NPRES_DONE);
    ZR_SetCurrentPlugin(saved);
}

} // namespace
