// The swhx value reader and the base64 text decoder over arbitrary bytes.
#include "runtime/ZR_SwhxWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The variant starts as Void, so a String type after Read can only mean the reader produced a
    // string.
    NPVariant variant{};
    variant.type = NPVariantType_Void;
    CZR_SwhxReader().Read(text.c_str(), &variant);
    if (variant.type == NPVariantType_String) {
        const NPString& s = variant.value.stringValue;
        // A string result must be no longer than the input and must end in a NUL just past its
        // length.
        if (s.UTF8Length > size || s.UTF8Characters[s.UTF8Length] != '\0') {
            std::abort();
        }
        // The string belongs to the caller here, which releases it with free.
        std::free(const_cast<NPUTF8*>(s.UTF8Characters));
    }
    const auto decoded = ZR_Base64DecodeText(text.c_str());
    // Decoding must give a result for any text, and it must be no longer than the input.
    if (decoded == nullptr || std::strlen(decoded.get()) > size) {
        std::abort();
    }
    CZR_SwhxWriter writer;
    // The writer is handed the decoded text only to run it over arbitrary content.
    writer.SetText(decoded.get());
    return 0;
}
