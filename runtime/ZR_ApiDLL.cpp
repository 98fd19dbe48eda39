/*
 * Turns the movie's library requests into library objects kept under handle numbers, plus typed
 * argument records. "open" loads a bundle from a decoded path and answers its handle, or 0 on
 * failure. "call" builds one record per type word and value pair, finds the library from the
 * arguments and looks the function up by name. Handles come from one static counter shared by
 * every instance of the family.
 */
#include "runtime/ZR_ApiDLL.h"

namespace {

// How a value text is read for a type word: not at all, as an integer, as its low 8 or 16 bits, as
// a floating number, as a number truncated to a word, or as a truth value.
enum class ValueRead { None, Integer, Low8, Low16, Number, NumberAsWord, Truth };

struct TypeWord {
    const char* word;
    uint8_t kind;
    ValueRead read;
};

// Pointer kinds carry the address as a 32-bit word. Scalar "float" and "double" keep the
// fraction of their value text.
constexpr TypeWord kTypeWords[] = {
    {"void", 0, ValueRead::None},
    {"void*", 21, ValueRead::None},
    {"integer", 2, ValueRead::Integer},
    {"integer*", 11, ValueRead::Integer},
    {"char", 3, ValueRead::Low8},
    {"char*", 12, ValueRead::Integer},
    {"unsigned char", 4, ValueRead::Low8},
    {"unsigned char*", 13, ValueRead::Integer},
    {"short", 5, ValueRead::Integer},
    {"short*", 14, ValueRead::Integer},
    {"unsigned short", 6, ValueRead::Low16},
    {"unsigned short*", 15, ValueRead::Integer},
    {"long", 7, ValueRead::Integer},
    {"long*", 16, ValueRead::Integer},
    {"unsigned long", 8, ValueRead::Integer},
    {"unsigned long*", 17, ValueRead::Integer},
    {"float", 9, ValueRead::Number},
    {"float*", 18, ValueRead::NumberAsWord},
    {"double", 10, ValueRead::Number},
    {"double*", 19, ValueRead::NumberAsWord},
    {"bool", 1, ValueRead::Truth},
    {"bool*", 20, ValueRead::Integer},
};

// Exact, case-sensitive match; an unknown word gives null.
const TypeWord* FindTypeWord(std::string_view word) {
    for (const auto& entry : kTypeWords) {
        if (word == entry.word) {
            return &entry;
        }
    }
    return nullptr;
}

// The word a double truncates to, held at the ends of the 32-bit range.
uint32_t TruncatedWord(double value) {
    // The negated test also catches NaN, which answers 0. Values at or below INT32_MIN clamp to
    // 0x80000000, and values at or above INT32_MAX clamp to 0x7FFFFFFF. Example: -2.7 truncates to
    // -2, the word 0xFFFFFFFE.
    if (!(value > double(INT32_MIN))) {
        return value != value ? 0 : uint32_t(INT32_MIN);
    }
    if (value >= double(INT32_MAX)) {
        return uint32_t(INT32_MAX);
    }
    return uint32_t(int32_t(value));
}

CZR_ApiDLLArgument MakeArgument(const ZR_ApiArgs& args, uint32_t typeIndex) {
    CZR_ApiDLLArgument record;
    const TypeWord* type = FindTypeWord(args.Text(typeIndex));
    // An unknown type word and "void" both leave the record empty with kind 0.
    if (!type || type->kind == 0) {
        return record;
    }
    record.kind = type->kind;
    const uint32_t valueIndex = typeIndex + 1;
    switch (type->read) {
    case ValueRead::None:
        break;
    case ValueRead::Integer:
        record.word = uint32_t(CZR_ApiFamily::ToInt(args, valueIndex));
        record.second = type->kind == 2 ? record.word : 0;
        break;
    case ValueRead::Low8:
        // Example: 300 keeps its low 8 bits, 44; in the Low16 case, 70000 gives 4464.
        record.word = uint8_t(CZR_ApiFamily::ToInt(args, valueIndex));
        break;
    case ValueRead::Low16:
        record.word = uint16_t(CZR_ApiFamily::ToInt(args, valueIndex));
        break;
    case ValueRead::Number:
        // Kind 9 is "float", stored in single; "double" goes to real.
        if (type->kind == 9) {
            record.single = float(CZR_ApiFamily::ToDouble(args, valueIndex));
        } else {
            record.real = CZR_ApiFamily::ToDouble(args, valueIndex);
        }
        break;
    case ValueRead::NumberAsWord:
        record.word = TruncatedWord(CZR_ApiFamily::ToDouble(args, valueIndex));
        break;
    case ValueRead::Truth:
        record.word = CZR_ApiFamily::IsTrue(args, valueIndex) ? 1 : 0;
        break;
    }
    return record;
}

} // namespace

CZR_ApiHandleCounter& CZR_ApiDLL::Counter() {
    static CZR_ApiHandleCounter counter;
    return counter;
}

char* CZR_ApiDLL::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiDLL> kMethods[] = {
        {"open", &CZR_ApiDLL::Open},
        {"close", &CZR_ApiDLL::Close},
        {"call", &CZR_ApiDLL::Call},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiDLL::Open(const ZR_ApiArgs& args) {
    auto library = std::make_unique<CZR_Library>();
    if (!library->Load(DecodePath(args, 0))) {
        return ResultInt(0);
    }
    return ResultInt(libraries.Add(std::move(library)));
}

char* CZR_ApiDLL::Close(const ZR_ApiArgs&) {
    return nullptr;
}

std::vector<CZR_ApiDLLArgument> CZR_ApiDLL::BuildArguments(const ZR_ApiArgs& args) {
    std::vector<CZR_ApiDLLArgument> records;
    // Pairs start at index 2, after the handle and the function name. Example: count 7 gives (7 -
    // 2) / 2 = 2 pairs at indexes 2 and 4, dropping the unpaired seventh argument; a count below 2
    // gives none.
    const uint32_t pairs = args.count < 2 ? 0 : (args.count - 2) / 2;
    records.reserve(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        records.push_back(MakeArgument(args, 2 + 2 * i));
    }
    return records;
}

char* CZR_ApiDLL::Call(const ZR_ApiArgs& args) {
    const auto records = BuildArguments(args);
    (void)records; // how they would be passed to the function is not settled, so it is not run
    if (CZR_Library* library = libraries.Find(args)) {
        // Copied into a string so the name passed on ends in a NUL.
        const std::string name(args.Text(1));
        (void)library->GetProcAddress(name.c_str());
    }
    return ResultBool(false);
}
