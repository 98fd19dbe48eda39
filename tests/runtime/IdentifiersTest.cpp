/*
 * Tests the identifier table behind NPN_GetStringIdentifier. Ordinary names take positions from 1
 * in the order they are first asked for, in a list that ZR_FreeIdentifierList empties. A few fixed
 * names get constant numbers outside that list, and registered callback names map to
 * kZR_IdFirstCallback plus their index. SetUp registers the callback names and then empties the
 * list, so every test starts numbering at 1.
 */
#include "runtime/ZR_Identifiers.h"
#include "tests/runtime/CallbackNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// NPN_UTF8FromIdentifier returns a malloc'd copy, which is freed with free. A null answer becomes
// "<null>" so it can be compared like any other text.
std::string Utf8(NPIdentifier id) {
    const std::unique_ptr<NPUTF8, decltype(&std::free)> text(NPN_UTF8FromIdentifier(id),
                                                             &std::free);
    return text ? std::string(text.get()) : "<null>";
}

uint32_t Number(const char* name) {
    return ZR_IdentifierNumber(NPN_GetStringIdentifier(name));
}

class IdentifiersTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRuntimeCallbackNames();
        ZR_FreeIdentifierList();
    }
    void TearDown() override { ZR_FreeIdentifierList(); }
};

// Asking again for "location" returns its first position. The empty string takes a position like
// any other name. A null name gives a null identifier.
TEST_F(IdentifiersTest, NewNamesArePositionsFromOne) {
    EXPECT_EQ(Number("location"), 1u);
    EXPECT_EQ(Number("top"), 2u);
    EXPECT_EQ(Number("location"), 1u);
    // A callback name the plug-in asks about is listed like any other name.
    EXPECT_EQ(Number("onWindowResize"), 3u);
    EXPECT_EQ(Number(""), 4u);
    EXPECT_EQ(NPN_GetStringIdentifier(nullptr), nullptr);
}

// Only swhxCall is a string identifier with text. The other two fixed names answer neither as
// strings nor with text.
TEST_F(IdentifiersTest, FixedNames) {
    const struct {
        const char* name;
        uint32_t number;
        bool isString;
        std::string utf8;
    } cases[] = {
        {"swhxCall", kZR_IdSwhxCall, true, "swhxCall"},
        {"__flash__request", kZR_IdFlashRequest, false, "<null>"},
        {"_DoFSCommand", kZR_IdDoFSCommand, false, "<null>"},
    };
    for (const auto& c : cases) {
        const NPIdentifier id = NPN_GetStringIdentifier(c.name);
        EXPECT_EQ(ZR_IdentifierNumber(id), c.number) << c.name;
        EXPECT_EQ(NPN_IdentifierIsString(id), c.isString) << c.name;
        EXPECT_EQ(Utf8(id), c.utf8) << c.name;
    }
    // None of them takes a position.
    EXPECT_EQ(Number("first"), 1u);
}

// kZR_IdFirstCallback + 4 is the fifth registered name. The loop checks that all 12 names map to
// consecutive numbers, and that each callback identifier has text but is neither a string
// identifier nor matched by ZR_IdentifierIs. Unknown and null names answer 0.
TEST_F(IdentifiersTest, CallbackNumbersNameTheirCallbacks) {
    EXPECT_EQ(Utf8(ZR_IdentifierFromNumber(kZR_IdFirstCallback + 4)), "onWindowResize");
    uint32_t number = kZR_IdFirstCallback;
    for (const char* name : kRuntimeCallbackNames) {
        EXPECT_EQ(ZR_CallbackIdentifier(name), number) << name;
        const NPIdentifier id = ZR_IdentifierFromNumber(number);
        EXPECT_EQ(Utf8(id), name);
        EXPECT_FALSE(NPN_IdentifierIsString(id)) << name;
        EXPECT_FALSE(ZR_IdentifierIs(id, name)) << name;
        ++number;
    }
    EXPECT_EQ(ZR_CallbackIdentifier("noSuchCallback"), 0u);
    EXPECT_EQ(ZR_CallbackIdentifier(nullptr), 0u);
}

// With only "one" listed at position 1, the raw values 0, 2, one past the last callback number (12
// names) and all-ones name no entry.
TEST_F(IdentifiersTest, UnknownNumbersAnswerNothing) {
    Number("one");
    for (const uintptr_t raw : {uintptr_t{0}, uintptr_t{2}, uintptr_t{0xFEEBBCB},
                                uintptr_t{kZR_IdFirstCallback + 12}, ~uintptr_t{0}}) {
        const auto id = reinterpret_cast<NPIdentifier>(raw);
        EXPECT_FALSE(NPN_IdentifierIsString(id)) << raw;
        EXPECT_EQ(Utf8(id), "<null>") << raw;
        EXPECT_FALSE(ZR_IdentifierIs(id, "one")) << raw;
    }
}

// ZR_IdentifierIs compares case-sensitively and is false for a null name. It matches the fixed
// swhxCall but not __flash__request.
TEST_F(IdentifiersTest, NameTest) {
    const NPIdentifier location = NPN_GetStringIdentifier("location");
    EXPECT_TRUE(ZR_IdentifierIs(location, "location"));
    EXPECT_FALSE(ZR_IdentifierIs(location, "Location"));
    EXPECT_FALSE(ZR_IdentifierIs(location, nullptr));
    EXPECT_TRUE(NPN_IdentifierIsString(location));
    EXPECT_EQ(Utf8(location), "location");
    const NPIdentifier swhx = NPN_GetStringIdentifier("swhxCall");
    EXPECT_TRUE(ZR_IdentifierIs(swhx, "swhxCall"));
    EXPECT_FALSE(ZR_IdentifierIs(NPN_GetStringIdentifier("__flash__request"), "__flash__request"));
}

// An identifier is only its number. After the list is freed, "first" (number 1) names nothing;
// once "second" takes position 1, the old identifier reads as "second".
TEST_F(IdentifiersTest, FreeingTheListForgetsItsNames) {
    const NPIdentifier first = NPN_GetStringIdentifier("first");
    ZR_FreeIdentifierList();
    EXPECT_FALSE(NPN_IdentifierIsString(first));
    EXPECT_EQ(Number("second"), 1u);
    EXPECT_EQ(Utf8(first), "second");
}

} // namespace
