#include "foundation/ZR_Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

std::string Text(const CZR_Base64& codec) {
    return std::string(codec.result.begin(), codec.result.end());
}

std::string EncodeText(const std::string& bytes) {
    CZR_Base64 codec;
    EXPECT_TRUE(codec.Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(bytes.size())));
    return Text(codec);
}

// Decoded bytes, or "<fail>" when the decoder refuses the text.
std::string DecodeText(const std::string& text) {
    CZR_Base64 codec;
    if (!codec.Decode(text.data(), static_cast<int>(text.size()))) {
        EXPECT_TRUE(codec.result.empty());
        return "<fail>";
    }
    return Text(codec);
}

struct Vector {
    const char* plain;
    const char* coded;
};

// The test vectors of RFC 4648, section 10.
constexpr Vector kRfcVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, RfcVectorsEncodeAndDecode) {
    for (const auto& v : kRfcVectors) {
        EXPECT_EQ(EncodeText(v.plain), v.coded) << v.plain;
        EXPECT_EQ(DecodeText(v.coded), v.plain) << v.coded;
    }
}

TEST(Base64Test, ShortInputsPadToFullGroups) {
    EXPECT_EQ(EncodeText("M"), "TQ==");
    EXPECT_EQ(EncodeText("Ma"), "TWE=");
    EXPECT_EQ(EncodeText("Man"), "TWFu");
}

TEST(Base64Test, DecodeTable) {
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"TWE=", "Ma"},
        {"TWE", "Ma"}, // unpadded last group
        {"TQ==", "M"},
        {"TQ", "M"},
        {"TQ=", "M"},
        {"TWFuTQ==TWFu", "ManM"},   // padding ends decoding; later groups are ignored
        {"TWFu\r\nTWE=", "<fail>"}, // line ends are not skipped in memory
        {"TWF", "Ma"},
        {"T", "<fail>"}, // a lone character cannot form a byte
        {"TWFuT", "<fail>"},
        {"=WFu", "<fail>"},
        {"T=Fu", "<fail>"},
        {"TW*u", "<fail>"},
        {"TWF*", "<fail>"},
        {"TW u", "<fail>"},
        {"TWFu-A==", "<fail>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeText(c.text), c.expected) << c.text;
    }
}

TEST(Base64Test, EmbeddedNulAndHighBytesAreRejected) {
    EXPECT_EQ(DecodeText(std::string("TW\0u", 4)), "<fail>");
    EXPECT_EQ(DecodeText("TW\xC3\xA9"), "<fail>");
}

TEST(Base64Test, NullAndNegativeArgumentsLeaveResultUntouched) {
    CZR_Base64 codec;
    ASSERT_TRUE(codec.Encode(reinterpret_cast<const unsigned char*>("Man"), 3));
    EXPECT_FALSE(codec.Encode(nullptr, 3));
    EXPECT_FALSE(codec.Decode(nullptr, 4));
    EXPECT_FALSE(codec.Encode(reinterpret_cast<const unsigned char*>("Man"), -1));
    EXPECT_FALSE(codec.Decode("TWFu", -4));
    EXPECT_EQ(Text(codec), "TWFu");
}

TEST(Base64Test, DecodeReadsOnlyTheGivenLength) {
    // The characters after `length` would fail the decoding if they were read.
    const char text[] = "TWFu*";
    CZR_Base64 codec;
    ASSERT_TRUE(codec.Decode(text, 4));
    EXPECT_EQ(Text(codec), "Man");
    // An exactly sized heap copy lets the address sanitizer catch any read past the end.
    for (size_t len = 0; len <= 8; ++len) {
        auto* exact = new char[len];
        std::memcpy(exact, "TWFuTWE=", len);
        codec.Decode(exact, static_cast<int>(len));
        delete[] exact;
    }
}

TEST(Base64Test, BinaryRoundTripsOfEveryLengthAndByte) {
    std::mt19937 random(42);
    for (int length = 0; length < 300; ++length) {
        std::string bytes(static_cast<size_t>(length), '\0');
        for (auto& b : bytes) {
            b = static_cast<char>(random() & 0xFF);
        }
        const std::string coded = EncodeText(bytes);
        EXPECT_EQ(coded.size(), static_cast<size_t>((length + 2) / 3 * 4));
        EXPECT_EQ(coded.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(DecodeText(coded), bytes) << "length " << length;
    }
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(DecodeText(EncodeText(all)), all);
}

TEST(Base64Test, GetTextNeedsRoomForTheNul) {
    CZR_Base64 codec;
    ASSERT_TRUE(codec.Decode("TWFu", 4));
    char buffer[8] = "xxxxxxx";
    EXPECT_FALSE(codec.GetText(buffer, 3));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(codec.GetText(buffer, 4));
    EXPECT_STREQ(buffer, "Man");
}

} // namespace
