/*
 * Checks CZR_Preferences against the plist files it keeps under XDG_CONFIG_HOME, one file per
 * domain. Each fixture test writes through writer, and reopen() closes writer before reader opens
 * the same domain, so every value read has gone through the file and back. The fixture names the
 * domain after the running test, which keeps the tests' files apart. Further tests cover lossless
 * number conversion, failed reads that leave outputs unchanged, buffer limits, removal, saving on
 * close or on destruction, and refused domains, scopes and keys.
 */
#include "foundation/ZR_Preferences.h"

#include "platform/files/FileErrors.h"

#include "tests/support/TestEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zr::test::readFile;

namespace {

// The scope every test opens with; RefusedScopesAndDomains shows that 2 and -1 are refused.
constexpr int kCurrentUser = 1;

// Builds the path of a domain's file under XDG_CONFIG_HOME, so tests can check whether a store
// wrote it and what it holds.
fs::path fileOf(const std::string& domain) {
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / (domain + ".plist");
}

// Writes through one store and reads back through a fresh one opened after it closed.
class PreferencesStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(writer.Open(domain.c_str(), kCurrentUser)); }
    // Close must succeed before the reader opens, since the reader loads whatever the file holds
    // at that moment.
    void reopen() {
        ASSERT_TRUE(writer.Close());
        ASSERT_TRUE(reader.Open(domain.c_str(), kCurrentUser));
    }

    // Named after the running test, e.g. "test.RemovedKeyIsGoneAfterReopening", so each test
    // starts from its own file.
    std::string domain =
        std::string("test.") + testing::UnitTest::GetInstance()->current_test_info()->name();
    CZR_Preferences writer;
    CZR_Preferences reader;
};

TEST_F(PreferencesStoreTest, TypedValuesRoundTripThroughTheFile) {
    // Includes 0, 0xFF and markup characters, so the data must come back from the file as raw
    // bytes.
    const std::vector<uint8_t> bytes = {0, 1, 0xFF, '<', '&'};
    // Filled with i * 7 truncated to a byte, e.g. i = 40 gives 280 - 256 = 24, so a shifted or cut
    // copy would not compare equal.
    std::vector<uint8_t> ref(CZR_Preferences::kFSRefSize);
    for (size_t i = 0; i < ref.size(); ++i) {
        ref[i] = uint8_t(i * 7);
    }
    ASSERT_TRUE(writer.SetBool("bool", true));
    ASSERT_TRUE(writer.SetULong("ulong", 4294967295u));
    ASSERT_TRUE(writer.SetLong("long", -123456));
    ASSERT_TRUE(writer.SetFloat("float", 1.25f));
    ASSERT_TRUE(writer.SetDouble("double", 0.1));
    // A text with non-ASCII bytes, markup characters and quotes, which the file must keep byte for
    // byte.
    ASSERT_TRUE(writer.SetString("string", "Caf\xC3\xA9 <&> \"q\""));
    ASSERT_TRUE(writer.SetData("data", bytes.data(), int(bytes.size())));
    ASSERT_TRUE(writer.SetFSRef("ref", ref.data()));
    reopen();

    bool b = false;
    uint32_t u = 0;
    int32_t l = 0;
    float f = 0;
    double d = 0;
    char text[64];
    std::vector<uint8_t> data;
    std::vector<uint8_t> refBack(CZR_Preferences::kFSRefSize);
    EXPECT_TRUE(reader.GetBool("bool", &b) && b);
    EXPECT_TRUE(reader.GetULong("ulong", &u));
    EXPECT_EQ(u, 4294967295u);
    // Reading the unsigned value as signed gives the same 32 bits: 4294967295 is 0xFFFFFFFF, which
    // is -1.
    EXPECT_TRUE(reader.GetLong("ulong", &l));
    EXPECT_EQ(l, -1);
    EXPECT_TRUE(reader.GetLong("long", &l));
    EXPECT_EQ(l, -123456);
    EXPECT_TRUE(reader.GetFloat("float", &f));
    EXPECT_EQ(f, 1.25f);
    EXPECT_TRUE(reader.GetDouble("double", &d));
    // Exact equality: 0.1 has no exact binary form, so this passes only if the double is stored
    // without rounding.
    EXPECT_EQ(d, 0.1);
    ASSERT_TRUE(reader.GetString("string", text, sizeof text));
    EXPECT_STREQ(text, "Caf\xC3\xA9 <&> \"q\"");
    EXPECT_EQ(reader.GetData("data", data), int(bytes.size()));
    EXPECT_EQ(data, bytes);
    EXPECT_TRUE(reader.GetFSRef("ref", refBack.data()));
    EXPECT_EQ(refBack, ref);
    EXPECT_TRUE(reader.KeyExists("data"));
    // None of the reads above set the error.
    EXPECT_EQ(reader.error, 0);
}

TEST_F(PreferencesStoreTest, NumbersConvertOnlyWithoutLoss) {
    ASSERT_TRUE(writer.SetDouble("half", 0.5));
    ASSERT_TRUE(writer.SetDouble("tenth", 0.1));
    ASSERT_TRUE(writer.SetDouble("three", 3.0));
    ASSERT_TRUE(writer.SetDouble("big", 1e10));
    ASSERT_TRUE(writer.SetLong("seven", 7));
    // 16777217 is 2^24 + 1, the first integer a float cannot hold, so it reads as a long and a
    // double but not as a float.
    ASSERT_TRUE(writer.SetLong("odd", 16777217));
    reopen();

    struct Case {
        const char* key;
        bool asFloat;
        bool asLong;
        bool asDouble;
    };
    // Expectations follow exact representability: 0.5 and 3.0 fit a float and 0.1 does not; 1e10
    // fits a float exactly but exceeds int32; only whole numbers within int32 read as long.
    const Case cases[] = {
        {"half", true, false, true}, {"tenth", false, false, true}, {"three", true, true, true},
        {"big", true, false, true},  {"seven", true, true, true},   {"odd", false, true, true},
    };
    for (const auto& c : cases) {
        // Outputs start at -9 so a refused conversion can be seen to leave them unchanged.
        float f = -9;
        int32_t l = -9;
        double d = -9;
        EXPECT_EQ(reader.GetFloat(c.key, &f), c.asFloat) << c.key;
        EXPECT_EQ(reader.GetLong(c.key, &l), c.asLong) << c.key;
        EXPECT_EQ(reader.GetDouble(c.key, &d), c.asDouble) << c.key;
        EXPECT_TRUE(c.asFloat || f == -9) << c.key;
        EXPECT_TRUE(c.asLong || l == -9) << c.key;
    }
    float half = 0;
    ASSERT_TRUE(reader.GetFloat("half", &half));
    EXPECT_EQ(half, 0.5f);
}

TEST_F(PreferencesStoreTest, MissingOrOtherKindLeavesTheOutputAlone) {
    ASSERT_TRUE(writer.SetString("text", "12"));
    ASSERT_TRUE(writer.SetLong("number", 1));
    ASSERT_TRUE(writer.SetData("data", "ab", 2));
    reopen();

    // Each key is tried only against getters of other kinds; "text" holds "12", so a string that
    // looks like a number is still not read as one.
    for (const char* key : {"missing", "text", "number", "data"}) {
        bool b = true;
        int32_t l = 5;
        char text[8] = "keep";
        std::vector<uint8_t> bytes = {9};
        unsigned char buffer[4] = {7, 7, 7, 7};
        const std::string k = key;
        if (k != "number") {
            EXPECT_FALSE(reader.GetBool(key, &b)) << key;
            EXPECT_FALSE(reader.GetLong(key, &l)) << key;
        }
        if (k != "text") {
            EXPECT_FALSE(reader.GetString(key, text, sizeof text)) << key;
            EXPECT_STREQ(text, "keep") << key;
        }
        if (k != "data") {
            EXPECT_EQ(reader.GetData(key, bytes), 0) << key;
            EXPECT_EQ(reader.GetDataMax(key, buffer, sizeof buffer), 0) << key;
            EXPECT_EQ(bytes, std::vector<uint8_t>{9}) << key;
        }
        // Every refused read left the outputs as they were set above.
        EXPECT_TRUE(b);
        EXPECT_EQ(l, 5);
        EXPECT_EQ(buffer[0], 7);
    }
    EXPECT_FALSE(reader.KeyExists("missing"));
    EXPECT_EQ(reader.error, 0);
}

TEST_F(PreferencesStoreTest, BuffersThatAreTooSmall) {
    ASSERT_TRUE(writer.SetData("data", "abcd", 4));
    ASSERT_TRUE(writer.SetString("text", "abcd"));
    reopen();

    char buffer[8] = "xxxxxxx";
    // Four bytes do not fit three, so nothing is copied and 0 is returned; exactly four bytes do
    // fit.
    EXPECT_EQ(reader.GetDataMax("data", buffer, 3), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(reader.GetDataMax("data", buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");

    // A zero size or a null buffer fails outright.
    EXPECT_FALSE(reader.GetString("text", buffer, 0));
    EXPECT_FALSE(reader.GetString("text", nullptr, 8));
    // A text that does not fit is a failure, with the buffer left terminated.
    std::strcpy(buffer, "zzzzzzz");
    // "abcd" needs 5 bytes with its terminator; with 4 the call fails and leaves an empty string.
    EXPECT_FALSE(reader.GetString("text", buffer, 4));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(reader.GetString("text", buffer, 5));
    EXPECT_STREQ(buffer, "abcd");
}

TEST_F(PreferencesStoreTest, RemovedKeyIsGoneAfterReopening) {
    ASSERT_TRUE(writer.SetBool("a", true));
    ASSERT_TRUE(writer.SetBool("b", true));
    // Closing and reopening first makes the removal act on a key loaded from the file rather than
    // one set in this session.
    ASSERT_TRUE(writer.Close());
    ASSERT_TRUE(writer.Open(domain.c_str(), kCurrentUser));
    ASSERT_TRUE(writer.RemoveKey("a"));
    reopen();
    EXPECT_FALSE(reader.KeyExists("a"));
    EXPECT_TRUE(reader.KeyExists("b"));
}

TEST_F(PreferencesStoreTest, CloseAfterReadsOnlySynchronisesNothing) {
    bool b = false;
    EXPECT_FALSE(writer.GetBool("a", &b));
    // Only reads happened, so Close has nothing to write and returns false, yet it still clears
    // the domain; a second Close also returns false.
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(writer.domain, nullptr);
    EXPECT_EQ(writer.ownedDomain, nullptr);
    EXPECT_FALSE(fs::exists(fileOf(domain)));
    EXPECT_FALSE(writer.Close());
}

TEST_F(PreferencesStoreTest, DestructionWritesPendingChanges) {
    {
        CZR_Preferences store;
        ASSERT_TRUE(store.Open(domain.c_str(), kCurrentUser));
        ASSERT_TRUE(store.SetBool("flag", true));
        // A set marks the store dirty but writes nothing until the store goes out of scope.
        EXPECT_TRUE(store.dirty);
        EXPECT_FALSE(fs::exists(fileOf(domain)));
    }
    EXPECT_NE(readFile(fileOf(domain)).find("<key>flag</key>"), std::string::npos);
}

TEST_F(PreferencesStoreTest, FailedSaveOnCloseSetsTheErrorAndKeepsTheOldFile) {
    ASSERT_TRUE(writer.SetLong("n", 1));
    ASSERT_TRUE(writer.Close());
    const std::string before = readFile(fileOf(domain));
    ASSERT_TRUE(writer.Open(domain.c_str(), kCurrentUser));
    ASSERT_TRUE(writer.SetLong("n", 2));
    {
        // Only renames fail, with EIO; every other file operation goes through, so what fails is
        // the save's rename.
        ZR_ScopedFileFault fault(
            [](ZR_FileOp op, const std::string&) { return op == ZR_FileOp::Rename ? EIO : 0; });
        EXPECT_FALSE(writer.Close());
    }
    // error holds the close failure; domain and dirty are cleared anyway, and the previous file
    // keeps its contents.
    EXPECT_EQ(writer.error, 603);
    EXPECT_EQ(writer.domain, nullptr);
    EXPECT_FALSE(writer.dirty);
    EXPECT_EQ(readFile(fileOf(domain)), before);
}

TEST(PreferencesStoreOpen, RefusedScopesAndDomains) {
    struct Case {
        const char* name;
        int scope;
        bool opens;
    };
    // A null domain opens; an empty name, a parent step, a separator or a control character is
    // refused, as is any scope other than 1.
    const Case cases[] = {
        {"test.scope", 1, true},  {nullptr, 1, true},
        {"test.scope", 2, false}, {"test.scope", -1, false},
        {"", 1, false},           {"../escape", 1, false},
        {"a/b", 1, false},        {"bad\x01name", 1, false},
    };
    for (const auto& c : cases) {
        CZR_Preferences store;
        EXPECT_EQ(store.Open(c.name, c.scope).saved, c.opens)
            << (c.name ? c.name : "null") << c.scope;
        // A refused domain leaves no domain string held; the scope refusals are not checked for
        // this.
        if (c.scope == 1 && !c.opens) {
            EXPECT_EQ(store.domain, nullptr);
            EXPECT_EQ(store.ownedDomain, nullptr);
        }
    }
    // "../escape" must not have written a file in the folder above the config folder.
    EXPECT_FALSE(
        fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "escape.plist"));
}

TEST(PreferencesStoreOpen, KeysThatCannotBeMadeSetTheirErrors) {
    CZR_Preferences store;
    ASSERT_TRUE(store.Open("test.keys", kCurrentUser));
    // Each setter reports its own error number for a null key, and SetString a further one for a
    // null value.
    EXPECT_FALSE(store.SetBool(nullptr, true));
    EXPECT_EQ(store.error, 610);
    EXPECT_FALSE(store.SetLong(nullptr, 1));
    EXPECT_EQ(store.error, 608);
    EXPECT_FALSE(store.SetDouble(nullptr, 1));
    EXPECT_EQ(store.error, 606);
    EXPECT_FALSE(store.SetString(nullptr, "v"));
    EXPECT_EQ(store.error, 604);
    EXPECT_FALSE(store.SetString("k", nullptr));
    EXPECT_EQ(store.error, 605);
    EXPECT_FALSE(store.SetData(nullptr, "v", 1));
    EXPECT_EQ(store.error, 611);
    EXPECT_FALSE(store.RemoveKey(nullptr));
    EXPECT_EQ(store.error, 602);
    // None of the failed calls marked the store dirty.
    EXPECT_FALSE(store.dirty);
    ASSERT_TRUE(store.SetBool("k", true));
    // A successful set does not clear the error left by the last failure.
    EXPECT_EQ(store.error, 602);
}

} // namespace
