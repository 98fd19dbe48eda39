// Arguments of any bytes (the input split at ","), every argument reader at every position (and
// past the end) and the result writers over what they read.
#include "runtime/ZR_ApiFamily.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A minimal concrete family that handles nothing, built with a null argument so the non-static
// EncodeText can be called.
class Family : public CZR_ApiFamily {
public:
    Family() : CZR_ApiFamily(nullptr) {}
    char* Handle(std::string_view, const ZR_ApiArgs&) override { return nullptr; }
};

// Aborting makes libFuzzer keep the input as a crash.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Takes a writer's result over and checks its frame.
void CheckResult(char* text, std::string_view open, std::string_view close) {
    Check(text != nullptr);
    const std::string_view all(text);
    Check(all.substr(0, open.size()) == open);
    // This is checked before the tail is cut, so the substr below never starts before the text.
    // For example, the frame "<string>" plus "</string>" needs at least 17 bytes.
    Check(all.size() >= open.size() + close.size());
    Check(all.substr(all.size() - close.size()) == close);
    const std::string_view inner = all.substr(open.size(), all.size() - open.size() - close.size());
    // The payload must hold no '<', so decoded text that contains one has to reach this point
    // escaped.
    Check(inner.find('<') == std::string_view::npos);
    // The caller owns the writer's result and releases it here with free.
    std::free(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    // Splitting at commas keeps empty pieces, so "a,,b" gives three pieces and an empty input
    // gives one. There is therefore always at least one argument.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<NPVariant> records(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        records[i].type = NPVariantType_String;
        // Each argument is a pointer and a length into the fuzz input, with no terminator after
        // it.
        records[i].value.stringValue = {pieces[i].data(), uint32_t(pieces[i].size())};
    }
    const ZR_ApiArgs args{uint32_t(records.size()), records.data()};
    Family family;
    // The loop runs one index past the last argument, so every reader also sees a missing
    // argument.
    for (uint32_t index = 0; index <= args.count; ++index) {
        const auto decoded = CZR_ApiFamily::DecodeText(args, index);
        Check(decoded != nullptr);
        // Decoding never lengthens the text: the result is at most the raw argument's byte count.
        Check(std::strlen(decoded.get()) <= args.Text(index).size());
        Check(CZR_ApiFamily::DecodePath(args, index).text == decoded.get());
        (void)CZR_ApiFamily::DecodeBool(args, index);
        (void)CZR_ApiFamily::IsTrue(args, index);

        // What is encoded decodes to the same text.
        const std::string encoded = family.EncodeText(decoded.get());
        NPVariant again{};
        again.type = NPVariantType_String;
        again.value.stringValue = {encoded.data(), uint32_t(encoded.size())};
        // A one-element argument array on the stack feeds the encoded text back through
        // DecodeText.
        Check(std::strcmp(CZR_ApiFamily::DecodeText({1, &again}, 0).get(), decoded.get()) == 0);

        CheckResult(CZR_ApiFamily::ResultString(decoded.get(), true), "<string>", "</string>");
        CheckResult(CZR_ApiFamily::ResultString(decoded.get(), false), "<string>", "</string>");
        const int32_t integer = CZR_ApiFamily::ToInt(args, index);
        CheckResult(CZR_ApiFamily::ResultInt(integer), "<number>", "</number>");
        CheckResult(CZR_ApiFamily::ResultFourCC(uint32_t(integer), false), "<string>", "</string>");
        const double number = CZR_ApiFamily::ToDouble(args, index);
        // The precision arguments come from the integer's remainders, so they can be negative. For
        // example, -45 gives -5 for both.
        CheckResult(CZR_ApiFamily::ResultNumber(number, integer % 40, integer % 20), "<number>",
                    "</number>");
        CheckResult(CZR_ApiFamily::ResultTwoDecimals(number), "<number>", "</number>");
    }
    return 0;
}
