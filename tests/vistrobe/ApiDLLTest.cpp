// The "DLL." family: argument records per type word, and requests answered through a projector
// window's dispatcher with bundles made around the system maths library.

#include "runtime/ZR_ApiDLL.h"
#include "tests/vistrobe/ApiRequests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns each text into a string NPVariant whose pointer and length point into texts. texts is
// declared before values, so it is filled first, and it must not change while the variants are
// read.
struct Args {
    explicit Args(std::vector<std::string> list) : texts(std::move(list)), values(texts.size()) {
        for (size_t i = 0; i < texts.size(); ++i) {
            values[i].type = NPVariantType_String;
            values[i].value.stringValue = {texts[i].c_str(), uint32_t(texts[i].size())};
        }
    }
    // The view borrows the buffer of values, so it is usable only while this Args lives.
    ZR_ApiArgs view() const { return {uint32_t(values.size()), values.data()}; }

    std::vector<std::string> texts;
    std::vector<NPVariant> values;
};

// Wraps the texts as variants and hands them to CZR_ApiDLL::BuildArguments; the Args holder lasts
// only for that call.
std::vector<CZR_ApiDLLArgument> Build(std::vector<std::string> list) {
    const Args args(std::move(list));
    return CZR_ApiDLL::BuildArguments(args.view());
}

// One expected record: the type word and value text fed in, then the kind and the four numeric
// fields the record should carry.
struct RecordRow {
    const char* type;
    const char* value;
    uint8_t kind;
    uint32_t word;
    uint32_t second;
    float single;
    double real;
};

TEST(ApiDLLArguments, OneRecordPerTypeWord) {
    // Value words give kinds 1 to 10 and pointer words give 11 to 21, while "void", unknown words
    // and other letter case give 0. Worked cases: "char" 321 keeps 321 & 0xFF = 65, "unsigned
    // short" 65537 keeps 1, and "long" 99999999999 stops at INT32_MAX. Pointer words read their
    // number toward zero, so "double*" -3.9 gives -3 and "float*" 12.9 gives 12.
    const RecordRow rows[] = {
        {"void", "7", 0, 0, 0, 0, 0},
        {"void*", "7", 21, 0, 0, 0, 0},
        {"integer", "-5", 2, uint32_t(-5), uint32_t(-5), 0, 0},
        {"integer*", "4096", 11, 4096, 0, 0, 0},
        {"char", "321", 3, 321 & 0xFF, 0, 0, 0},
        {"char", "-1", 3, 0xFF, 0, 0, 0},
        {"char*", "70000", 12, 70000, 0, 0, 0},
        {"unsigned char", "256", 4, 0, 0, 0, 0},
        {"unsigned char*", "9", 13, 9, 0, 0, 0},
        {"short", "70000", 5, 70000, 0, 0, 0},
        {"short*", "8", 14, 8, 0, 0, 0},
        {"unsigned short", "65537", 6, 1, 0, 0, 0},
        {"unsigned short*", "6", 15, 6, 0, 0, 0},
        {"long", "5", 7, 5, 0, 0, 0},
        {"long", "99999999999", 7, uint32_t(INT32_MAX), 0, 0, 0},
        {"long*", "12", 16, 12, 0, 0, 0},
        {"unsigned long", "-2", 8, uint32_t(-2), 0, 0, 0},
        {"unsigned long*", "3", 17, 3, 0, 0, 0},
        {"float", "1.5", 9, 0, 0, 1.5f, 0},
        {"float*", "12.9", 18, 12, 0, 0, 0},
        {"double", "2.75", 10, 0, 0, 0, 2.75},
        {"double", "-0.25", 10, 0, 0, 0, -0.25},
        {"double*", "-3.9", 19, uint32_t(-3), 0, 0, 0},
        {"double*", "1e300", 19, uint32_t(INT32_MAX), 0, 0, 0},
        {"bool", "true", 1, 1, 0, 0, 0},
        {"bool", "false", 1, 0, 0, 0, 0},
        {"bool*", "44", 20, 44, 0, 0, 0},
        {"Long", "5", 0, 0, 0, 0, 0},
        {"int", "5", 0, 0, 0, 0, 0},
        {"", "5", 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        // "1" and "f" fill the handle and name slots, so the single type/value pair after them is
        // the only record.
        const auto records = Build({"1", "f", row.type, row.value});
        ASSERT_EQ(records.size(), 1u) << row.type;
        const CZR_ApiDLLArgument& r = records[0];
        const std::string label = std::string(row.type) + " " + row.value;
        EXPECT_EQ(r.kind, row.kind) << label;
        EXPECT_EQ(r.word, row.word) << label;
        EXPECT_EQ(r.second, row.second) << label;
        EXPECT_EQ(r.single, row.single) << label;
        EXPECT_EQ(r.real, row.real) << label;
    }
}

// After the handle and name, arguments are read as type/value pairs. Fewer than four arguments
// give no record, and a type without its value is dropped. An unknown type word still gives a
// kind-0 record.
TEST(ApiDLLArguments, PairsAfterHandleAndName) {
    const struct {
        std::vector<std::string> args;
        std::vector<uint8_t> kinds;
    } cases[] = {
        {{}, {}},
        {{"1"}, {}},
        {{"1", "f"}, {}},
        {{"1", "f", "long"}, {}},
        {{"1", "f", "long", "5", "bool"}, {7}},
        {{"1", "f", "long", "5", "nonsense", "1", "bool", "1"}, {7, 0, 1}},
    };
    for (const auto& c : cases) {
        const auto records = Build(c.args);
        std::vector<uint8_t> kinds;
        for (const auto& r : records) {
            kinds.push_back(r.kind);
        }
        EXPECT_EQ(kinds, c.kinds) << c.args.size() << " arguments";
    }
    const auto records = Build({"1", "f", "long", "5", "bool"});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].word, 5u) << "the unpaired argument is not read";
}

// Returns the first listed path that exists, or an empty path, which makes the request test skip.
fs::path MathLibrary() {
    for (const char* candidate :
         {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
          "/lib/aarch64-linux-gnu/libm.so.6", "/lib64/libm.so.6"}) {
        if (fs::exists(candidate)) {
            return candidate;
        }
    }
    return {};
}

class ApiDLLTest : public ApiRequestTest {
protected:
    // "<name>.bundle" in the test's folder whose executable links to the maths library.
    fs::path MakeBundle(const std::string& name) {
        const fs::path bundle = dir.path() / (name + ".bundle");
        fs::create_directories(bundle / "Contents" / "MacOS");
        // The bundle's executable is a symbolic link to the maths library, not a copy, laid out as
        // Contents/MacOS/<name>.
        fs::create_symlink(libm, bundle / "Contents" / "MacOS" / name);
        return bundle;
    }
    // Gives the form the dispatcher answers a number in, so rows can state expected handles.
    std::string Int(int value) { return "<number>" + std::to_string(value) + "</number>"; }

    fs::path libm = MathLibrary();
};

// Handles are numbered for the whole run, so the rows count from the first one handed out.
TEST_F(ApiDLLTest, RequestsAnswerThroughTheDispatcher) {
    if (libm.empty()) {
        GTEST_SKIP() << "no maths library found";
    }
    const std::string maths = B64(MakeBundle("Maths").string());
    const auto first = Request("DLL.open", {maths});
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->starts_with("<number>")) << *first;
    // The handle starts after the eight characters of "<number>", and stoi stops at the closing
    // tag.
    const int handle = std::stoi(first->substr(8));
    ASSERT_GT(handle, 0);
    const std::string h = std::to_string(handle);

    // Failed opens answer 0 and use no number, because the next good open gets handle + 1. Each
    // open of the same bundle gets a new handle. After the close, the next open gets handle + 2
    // rather than reusing h. Every call shape shown answers "<false/>", close answers nothing, and
    // unknown or differently cased names get no answer.
    CheckRows({
        {"DLL.open", {B64((dir.path() / "Missing.bundle").string())}, Int(0)},
        {"DLL.open", {"not base64 !"}, Int(0)},
        {"DLL.open", {}, Int(0)},
        {"DLL.open", {maths}, Int(handle + 1)},
        {"DLL.call", {h, "cos", "double", "0.5"}, "<false/>"},
        {"DLL.call", {h, "no_such_function"}, "<false/>"},
        {"DLL.call", {"999", "cos"}, "<false/>"},
        {"DLL.call", {h}, "<false/>"},
        {"DLL.call", {}, "<false/>"},
        {"DLL.close", {h}, std::nullopt},
        {"DLL.call", {h, "sin", "long", "5", "bool"}, "<false/>"},
        {"DLL.unknown", {h}, std::nullopt},
        {"DLL.Open", {maths}, std::nullopt},
        {"DLL.open", {maths}, Int(handle + 2)},
    });
}

} // namespace
