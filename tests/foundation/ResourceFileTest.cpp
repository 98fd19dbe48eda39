/*
 * Checks resource lookup where a resource file is a folder ending in ".rsrc", with one folder per
 * four-character type and one file per id holding that resource's bytes. A lookup searches its own
 * file and then the files opened before it, so the fixture's "base" and "top" folders are opened
 * in that order and compared. Lookups must not change the current resource file, which the fixture
 * records at construction and each test restores. Further tests cover open failures, closing
 * exactly once, the chain lookups, the shared bundle file "main.rsrc" and decoded pictures.
 */
#include "foundation/ZR_ResourceFile.h"

#include "platform/cf/CFBundle.h"
#include "platform/toolbox/QuickDraw.h"
#include "tests/support/MaskPictures.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace tb = zr::tb;
using zr::test::TempDir;
using zr::test::writeFile;

constexpr uint32_t kData = tb::FourCC("xDAS");
constexpr uint32_t kPicture = tb::FourCC("GfXX");

// Two resource files in a temporary folder: "base.rsrc" opened first, "top.rsrc" after it.
class ResourceFileTest : public testing::Test {
protected:
    ResourceFileTest() {
        writeFile(Folder("base") / "xDAS/128", "base-128");
        writeFile(Folder("base") / "xDAS/200", "only in base");
        writeFile(Folder("top") / "xDAS/128", "top");
        // An empty resource, so a zero size still counts as found.
        writeFile(Folder("top") / "xDAS/0", "");
        writeFile(Folder("top") / "GfXX/-1", std::string("\0\1\2", 3));
        fs::create_directories(Folder("top") / "xDAS/300"); // damaged: a folder, not data
        // Files named x/128 inside the resource folder and beside it give a lookup that climbs out
        // of the type folders something to find, so such a lookup would show in the results.
        writeFile(Folder("top") / "x/128", "outside the type folders");
        writeFile(dir_.path() / "x/128", "outside the resource file");
        // A plain file with a resource file's name, for the damaged-file Open case.
        writeFile(dir_.path() / "plain.rsrc", "a file where a folder belongs");
    }
    fs::path Folder(const std::string& name) const { return dir_.path() / (name + ".rsrc"); }
    static std::string Bytes(ZR_ResourceHandle h) {
        // "<null>" marks a null handle so failed lookups compare as text.
        return h ? std::string(h->bytes.begin(), h->bytes.end()) : std::string("<null>");
    }

    TempDir dir_;
    // The current resource file before the test opens any, restored at the end of each test.
    tb::ResFileRefNum before_ = tb::CurResFile();
};

TEST_F(ResourceFileTest, GetFindsThisFileThenTheFilesOpenedBeforeIt) {
    CZR_ResourceFile base, top;
    ASSERT_TRUE(base.Open(Folder("base").string()));
    ASSERT_TRUE(top.Open(Folder("top").string()));
    // Opening made a file current; restoring the earlier one lets every check confirm that
    // GetResource leaves the current file alone.
    tb::UseResFile(before_);

    // From "top", id 200 is found in "base" opened before it, while from "base" id 128 is base's
    // own, since a file never searches files opened after it.
    const struct {
        const CZR_ResourceFile* file;
        uint32_t type;
        short id;
        bool found;
        std::string bytes;
    } cases[] = {
        {&top, kData, 128, true, "top"},
        {&top, kData, 200, true, "only in base"},
        {&base, kData, 128, true, "base-128"},
        {&top, kData, 0, true, ""},
        {&top, kPicture, -1, true, std::string("\0\1\2", 3)},
        {&top, kData, 129, false, "<null>"},
        {&top, kPicture, 128, false, "<null>"},
        {&top, kData, 300, false, "<null>"},              // a folder, not data
        {&top, tb::FourCC("../x"), 128, false, "<null>"}, // would leave the file's folder
        {&top, tb::FourCC("x/.."), 128, false, "<null>"},
    };
    for (const auto& c : cases) {
        const std::string what = tb::FourCCString(c.type) + " " + std::to_string(c.id);
        // The handle starts at a non-null address and size at -7, so a failed lookup must null the
        // handle and leave the size untouched.
        ZR_ResourceHandle handle = reinterpret_cast<ZR_ResourceHandle>(&c);
        long size = -7;
        EXPECT_EQ(c.file->GetResource(c.type, c.id, &handle, &size), c.found) << what;
        EXPECT_EQ(Bytes(handle), c.bytes) << what;
        EXPECT_EQ(size, c.found ? long(c.bytes.size()) : -7) << what;
        EXPECT_EQ(tb::CurResFile(), before_) << what << ": the current file is kept";
        EXPECT_TRUE(ZR_ReleaseResource(&handle));
        EXPECT_EQ(handle, nullptr);
    }
}

TEST_F(ResourceFileTest, OpenFailsForMissingAndDamagedFilesAndKeepsWhatItHeld) {
    CZR_ResourceFile file;
    EXPECT_FALSE(file.Open((dir_.path() / "missing.rsrc").string()));
    // A folder that does not exist and a plain file both fail, and refNum stays 0.
    EXPECT_FALSE(file.Open((dir_.path() / "plain.rsrc").string()));
    EXPECT_EQ(file.refNum, 0);
    ZR_ResourceHandle handle = nullptr;
    EXPECT_FALSE(file.GetResource(kData, 128, &handle, nullptr));

    ASSERT_TRUE(file.Open(Folder("base").string()));
    const short held = file.refNum;
    // A failed Open keeps the file that was already held.
    EXPECT_FALSE(file.Open((dir_.path() / "missing.rsrc").string()));
    EXPECT_EQ(file.refNum, held);
    ASSERT_TRUE(file.GetResource(kData, 128, &handle, nullptr)) << "a null size pointer";
    EXPECT_EQ(Bytes(handle), "base-128");
    EXPECT_TRUE(ZR_ReleaseResource(&handle));
}

TEST_F(ResourceFileTest, CloseAndDestructionCloseTheFileOnce) {
    short number = 0;
    {
        CZR_ResourceFile file;
        EXPECT_TRUE(file.Close()) << "closing a closed holder";
        ASSERT_TRUE(file.Open(Folder("base").string()));
        number = file.refNum;
        ASSERT_TRUE(file.Open(Folder("top").string()));
        tb::UseResFile(number);
        EXPECT_EQ(tb::ResError(), tb::resFNotFound) << "reopening closes the file held before";
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(file.refNum, 0);
        EXPECT_TRUE(file.Close());

        number = tb::OpenResFile(Folder("base").string(), tb::fsRdPerm);
        ASSERT_GT(number, 0);
        // Attach adopts a number opened elsewhere, so the holder's destructor closes it.
        file.Attach(number);
        EXPECT_EQ(file.refNum, number);
    }
    tb::UseResFile(number);
    EXPECT_EQ(tb::ResError(), tb::resFNotFound) << "the destructor closes an attached file";
    tb::UseResFile(before_);
}

TEST_F(ResourceFileTest, ChainLookupsAndReleaseOfNull) {
    const tb::ResFileRefNum base = tb::OpenResFile(Folder("base").string(), tb::fsRdPerm);
    ASSERT_GT(base, 0);
    ZR_ResourceHandle handle = nullptr;
    long size = 0;
    ASSERT_TRUE(ZR_GetResource(kData, 200, &handle, &size));
    // "only in base" is 12 bytes.
    EXPECT_EQ(size, 12);
    // OpenResFile made base current, and ZR_GetResource searched from it without changing it.
    EXPECT_EQ(tb::CurResFile(), base);
    EXPECT_TRUE(ZR_ReleaseResource(&handle));
    EXPECT_TRUE(ZR_ReleaseResource(&handle)) << "a null handle";
    EXPECT_TRUE(ZR_ReleaseResource(nullptr));
    EXPECT_FALSE(ZR_GetResource(kData, 129, &handle, &size));
    EXPECT_EQ(handle, nullptr);
    tb::CloseResFile(base);
    tb::UseResFile(before_);
}

// The bundle's "main.rsrc" is opened once for the whole process, so its whole life is one test:
// missing first, then present.
TEST_F(ResourceFileTest, BundleFileIsRetriedUntilItOpensAndThenKeptOpen) {
    const fs::path bundle = dir_.path() / "Vintrel.app";
    const fs::path resources = bundle / "Contents/Resources";
    fs::create_directories(resources);
    // The bundle folder ends in a slash; Contents/Resources exists but holds no main.rsrc yet.
    zr::cf::setMainBundleFolder(bundle.string() + "/");

    ZR_ResourceHandle handle = reinterpret_cast<ZR_ResourceHandle>(this);
    // With no main.rsrc the shared lookup fails, nulls the non-null handle it was given and keeps
    // no file.
    EXPECT_FALSE(ZR_GetSharedAppResource(kPicture, 128, &handle, nullptr));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ZR_GetSharedAppResourceFile(), nullptr);

    // Without "main.rsrc" the app lookup uses the current chain.
    const tb::ResFileRefNum top = tb::OpenResFile(Folder("top").string(), tb::fsRdPerm);
    ASSERT_GT(top, 0);
    EXPECT_TRUE(ZR_GetAppResource(kData, 128, &handle, nullptr));
    EXPECT_EQ(Bytes(handle), "top");
    EXPECT_EQ(tb::CurResFile(), top);
    EXPECT_TRUE(ZR_ReleaseResource(&handle));
    tb::CloseResFile(top);
    tb::UseResFile(before_);

    // The failed attempts above left nothing cached, so the file copied in now is opened by the
    // next lookup.
    fs::copy(Folder("top"), resources / "main.rsrc", fs::copy_options::recursive);
    writeFile(resources / "main.rsrc/GfXX/128", "splash");
    long size = 0;
    ASSERT_TRUE(ZR_GetSharedAppResource(kPicture, 128, &handle, &size));
    EXPECT_EQ(Bytes(handle), "splash");
    // "splash" is 6 bytes.
    EXPECT_EQ(size, 6);
    EXPECT_TRUE(ZR_ReleaseResource(&handle));

    CZR_ResourceFile* shared = ZR_GetSharedAppResourceFile();
    ASSERT_NE(shared, nullptr);
    const short number = shared->refNum;
    const tb::ResFileRefNum current = tb::CurResFile();
    // Fifty rounds of both lookups must keep the same shared file, its number and the current
    // file.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(ZR_GetAppResource(kData, 128, &handle, nullptr));
        EXPECT_TRUE(ZR_ReleaseResource(&handle));
        ASSERT_TRUE(ZR_GetSharedAppResource(kPicture, 128, &handle, nullptr));
        EXPECT_TRUE(ZR_ReleaseResource(&handle));
    }
    EXPECT_EQ(ZR_GetSharedAppResourceFile(), shared);
    EXPECT_EQ(shared->refNum, number);
    EXPECT_EQ(tb::CurResFile(), current);
    // A file opened next gets the next number: the lookups opened nothing more.
    const tb::ResFileRefNum next = tb::OpenResFile(Folder("base").string(), tb::fsRdPerm);
    EXPECT_EQ(next, number + 1);
    tb::CloseResFile(next);
    tb::UseResFile(before_);
    zr::cf::setMainBundleFolder("");
}

TEST_F(ResourceFileTest, PicturesAreDecodedOnceAndDrawnAtTheirOwnSize) {
    fs::create_directories(Folder("pict") / "PICT");
    // A 64 by 32 picture whose pixels are checked as black below.
    zr::test::writeGreyPicture(Folder("pict") / "PICT/128", 64, 32, 0);
    // Bytes that are not an image under 129; 130 does not exist.
    writeFile(Folder("pict") / "PICT/129", "not an image");
    CZR_ResourceFile file;
    ASSERT_TRUE(file.Open(Folder("pict").string()));
    tb::UseResFile(file.refNum);

    tb::PicHandle picture = nullptr;
    ASSERT_TRUE(ZR_GetPicture(128, &picture));
    tb::PicHandle again = nullptr;
    ASSERT_TRUE(ZR_GetPicture(128, &again));
    // A second request for the same id returns the same picture handle rather than decoding again.
    EXPECT_EQ(again, picture) << "one picture per resource";
    for (const short id : {129, 130}) {
        // Reset to a non-null handle so each failure is seen to null it.
        again = picture;
        EXPECT_FALSE(ZR_GetPicture(id, &again)) << id;
        EXPECT_EQ(again, nullptr) << id;
    }
    const tb::Rect frame = tb::GetPictureFrame(picture);
    EXPECT_EQ(frame.bottom, 32);
    EXPECT_EQ(frame.right, 64);

    tb::GWorldPtr world{};
    // A 100 by 100 world with 32 bits a pixel.
    ASSERT_EQ(tb::NewGWorld(&world, 32, tb::Rect{0, 0, 100, 100}), tb::noErr);
    tb::GrafPtr saved{};
    tb::GetPort(&saved);
    tb::SetPort(world);
    // Draws with the top-left corner at h 10, v 20 at the picture's own 64 by 32 size; a null
    // picture draws nothing.
    ZR_DrawPicture(&picture, 10, 20);
    ZR_DrawPicture(nullptr, 0, 0);
    tb::SetPort(saved);
    // Drawn into {top 20, left 10, bottom 52, right 74}; the white world shows around it.
    const struct {
        int h, v;
        bool black;
    } pixels[] = {{10, 20, true},  {73, 51, true},  {9, 20, false}, {10, 19, false},
                  {74, 51, false}, {73, 52, false}, {40, 35, true}};
    // (10,20) and (73,51) are the first and last pixels inside; one step past either edge on
    // either axis must be white.
    for (const auto& p : pixels) {
        // The top byte is masked off so only the colour is compared.
        const uint32_t rgb = tb::GetPixel32(world, p.h, p.v) & 0xFFFFFF;
        EXPECT_EQ(rgb, p.black ? 0u : 0xFFFFFFu) << p.h << "," << p.v;
    }
    tb::DisposeGWorld(world);
    tb::UseResFile(before_);
}

} // namespace
