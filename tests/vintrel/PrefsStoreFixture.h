#pragma once

// Tests of the preferences record and the recent lists: each test starts and ends with an empty
// preferences domain of the program, and has a private folder for the files its lists name.

#include "foundation/ZR_Preferences.h"
#include "platform/files/Preferences.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace zr::vintrel_test {

inline constexpr const char* kVintrelDomain = "com.orvane.vintrel";

class PrefsStoreFixture : public ::testing::Test {
protected:
    PrefsStoreFixture() { ResetDomain(); }
    ~PrefsStoreFixture() override { ResetDomain(); }

    static std::string DomainFile() {
        return zr::prefs::DomainFilePath(kVintrelDomain, zr::prefs::User::Current);
    }

    // Also writes out what a failed save left pending, so it cannot reach the next test.
    static void ResetDomain() {
        std::error_code ec;
        std::filesystem::remove_all(DomainFile(), ec);
        (void)zr::prefs::Synchronize(kVintrelDomain, zr::prefs::User::Current,
                                     zr::prefs::Host::Any);
        std::filesystem::remove_all(DomainFile(), ec);
    }

    // Changes the stored domain the way another run of the program would.
    static void Store(const std::function<void(CZR_Preferences&)>& change) {
        CZR_Preferences store;
        ASSERT_TRUE(store.Open(kVintrelDomain, 1));
        change(store);
        EXPECT_TRUE(store.Close());
    }

    // Runs a read on the stored domain.
    static void Read(const std::function<void(const CZR_Preferences&)>& read) {
        CZR_Preferences store;
        ASSERT_TRUE(store.Open(kVintrelDomain, 1));
        read(store);
        (void)store.Close();
    }

    static std::string StoredString(const char* key) {
        std::string text;
        Read([&](const CZR_Preferences& store) {
            char buffer[512] = {};
            if (store.GetString(key, buffer, sizeof buffer))
                text = buffer;
        });
        return text;
    }

    static bool Stored(const char* key) {
        bool exists = false;
        Read([&](const CZR_Preferences& store) { exists = store.KeyExists(key); });
        return exists;
    }

    // An existing file in the private folder.
    std::string MakeFile(const std::string& name) {
        const std::filesystem::path file = files.path() / name;
        EXPECT_TRUE(zr::test::writeFile(file, "x"));
        return file.string();
    }

    zr::test::TempDir files{"vintrel-prefs"};
};

} // namespace zr::vintrel_test
