/*
 * Tests of the ZR_Fsu file functions against a real temporary folder. The fixture creates
 * "file.txt" and a "sub" folder, resolves FSRefs for the folder and the file, and reads the
 * folder's volume and node ID. Items can then be addressed by volume, parent ID and a
 * length-prefixed name. The tests check three things: lookup of items in the folder, reading
 * folder permissions into whichever outputs are given, and the order in which calls refuse input.
 * Null outputs give paramErr and non-folders give dirNFErr, both before any unsupported operation
 * answers wrgVolTypErr.
 */
#include "runtime/ZR_FsuRuntime.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using zr::test::TempDir;
using zr::test::writeFile;

class FsuRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeFile(dir.path() / "file.txt", "x"));
        std::filesystem::create_directory(dir.path() / "sub");
        // FSPathMakeRef resolves only existing items, so the refs are made after the file and the
        // folder exist.
        ASSERT_EQ(FSPathMakeRef(dir.str().c_str(), &folder, nullptr), noErr);
        ASSERT_EQ(FSPathMakeRef((dir.path() / "file.txt").c_str(), &file, nullptr), noErr);
        FSCatalogInfo info{};
        ASSERT_EQ(FSGetCatalogInfo(&folder, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr,
                                   nullptr, nullptr),
                  noErr);
        volume = info.volume;
        // The node ID is cast to the signed ID type that ZR_FsuLocationToItem takes.
        folderID = static_cast<SInt32>(info.nodeID);
    }

    TempDir dir;
    FSRef folder{};
    FSRef file{};
    FSVolumeRefNum volume = 0;
    SInt32 folderID = 0;
};

// A length-prefixed name.
std::basic_string<unsigned char> Name(const char* text) {
    // The first byte holds the length: Name("sub") is the bytes {3,'s','u','b'}. A length above
    // 255 would wrap in the cast; the tests use short names only.
    std::basic_string<unsigned char> name(1, static_cast<unsigned char>(std::strlen(text)));
    name.append(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    return name;
}

TEST_F(FsuRuntimeTest, LocationToItemNamesItemsInTheFolder) {
    struct Case {
        const char* name;
        OSErr result;
        const char* path; // of the item found
    };
    // An empty name finds the folder itself, whose path is dir/"". A missing name gives fnfErr,
    // and its output is not checked.
    const Case cases[] = {
        {"file.txt", noErr, "file.txt"},
        {"sub", noErr, "sub"},
        {"", noErr, ""},
        {"missing", fnfErr, nullptr},
    };
    for (const Case& c : cases) {
        FSRef item{};
        EXPECT_EQ(ZR_FsuLocationToItem(volume, folderID, Name(c.name).c_str(), &item), c.result)
            << c.name;
        if (c.path != nullptr) {
            FSRef expected{};
            ASSERT_EQ(FSPathMakeRef((dir.path() / c.path).c_str(), &expected, nullptr), noErr);
            // FSCompareFSRefs answers noErr only when both refs name the same item.
            EXPECT_EQ(FSCompareFSRefs(&item, &expected), noErr) << c.name;
        }
    }
}

TEST_F(FsuRuntimeTest, FolderAccessFillsTheOutputsGiven) {
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&folder, kFSCatInfoPermissions, &info, nullptr, nullptr, nullptr),
              noErr);
    // The outputs start at 99 so that a call which left them alone would fail the checks.
    UInt32 owner = 99, group = 99, rights = 99;
    EXPECT_EQ(ZR_FsuFolderAccessRead(&folder, &owner, &group, &rights), noErr);
    EXPECT_EQ(owner, info.permissions.userID);
    EXPECT_EQ(group, info.permissions.groupID);
    EXPECT_EQ(rights, info.permissions.userAccess);

    // Null outputs are skipped while the others are still filled.
    UInt32 onlyGroup = 99;
    EXPECT_EQ(ZR_FsuFolderAccessRead(&folder, nullptr, &onlyGroup, nullptr), noErr);
    EXPECT_EQ(onlyGroup, info.permissions.groupID);

    // The file is not a folder, so the call fails with dirNFErr before it writes any output: owner
    // keeps its 7.
    owner = 7;
    EXPECT_EQ(ZR_FsuFolderAccessRead(&file, &owner, nullptr, nullptr), dirNFErr);
    EXPECT_EQ(owner, 7u);
}

TEST_F(FsuRuntimeTest, MissingOutputsAndNonFoldersAreRefusedFirst) {
    FSRef out{};
    unsigned char name[32] = {};
    UInt16 size = 0;
    char buffer[64];
    struct Case {
        const char* call;
        OSErr result;
    };
    // Each call runs while the array is built, in the order listed. Every one must refuse its null
    // input with paramErr, before any check of whether the volume supports the operation.
    const Case cases[] = {
        {"LocationToItem null",
         ZR_FsuLocationToItem(volume, folderID, Name("file.txt").c_str(), nullptr)},
        {"FolderAccessRead null", ZR_FsuFolderAccessRead(nullptr, nullptr, nullptr, nullptr)},
        {"VolumeMountInfoLength null", ZR_FsuVolumeMountInfoLength(volume, nullptr)},
        {"VolumeMountInfoRead null", ZR_FsuVolumeMountInfoRead(volume, nullptr)},
        {"IdToName null", ZR_FsuIdToName(volume, 0, 1, nullptr)},
        {"DefaultFolderSwap null folder", ZR_FsuDefaultFolderSwap(nullptr, &out)},
        {"DefaultFolderSwap null out", ZR_FsuDefaultFolderSwap(&folder, nullptr)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, paramErr) << c.call;
    }
    // A non-folder is refused with dirNFErr, and the output ref is left as a null ref.
    EXPECT_EQ(ZR_FsuDefaultFolderSwap(&file, &out), dirNFErr);
    EXPECT_TRUE(ZR_FSRefIsNull(&out));

    // No counterpart here: refused as unsupported, never reported as done.
    EXPECT_EQ(ZR_FsuVolumeMountInfoLength(volume, &size), wrgVolTypErr);
    EXPECT_EQ(ZR_FsuVolumeMountInfoRead(volume, buffer), wrgVolTypErr);
    EXPECT_EQ(ZR_FsuIdToName(volume, 0, 1, name), wrgVolTypErr);
    EXPECT_EQ(ZR_FsuForkRangeLockOn(1, 10, 0), wrgVolTypErr);
    EXPECT_EQ(ZR_FsuForkRangeLockOff(1, 10, 0), wrgVolTypErr);
    // With a real folder and an output, the swap reaches the unsupported-operation answer.
    EXPECT_EQ(ZR_FsuDefaultFolderSwap(&folder, &out), wrgVolTypErr);
}

} // namespace
