// A call's arguments of any bytes (the input split at ","), read into argument records: one per
// whole pair after the handle and the name, and an empty record for a word that is no type.
#include "runtime/ZR_ApiDLL.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == ',') {
            parts.emplace_back();
        } else {
            parts.back().push_back(char(data[i]));
        }
    }
    std::vector<NPVariant> values(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        values[i].type = NPVariantType_String;
        values[i].value.stringValue = NPString{parts[i].data(), uint32_t(parts[i].size())};
    }
    const ZR_ApiArgs args{uint32_t(values.size()), values.data()};
    const auto records = CZR_ApiDLL::BuildArguments(args);
    Check(records.size() == (values.size() < 2 ? 0 : (values.size() - 2) / 2));
    for (const auto& record : records) {
        Check(record.kind <= 21);
        if (record.kind == 0 || record.kind == 21) {
            Check(record.word == 0 && record.second == 0 && record.single == 0 &&
                  record.real == 0);
        }
    }
    return 0;
}
