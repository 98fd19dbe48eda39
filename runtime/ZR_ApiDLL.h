#pragma once

// The "DLL." family: code bundles opened under handle numbers, and functions in them looked up
// by name with a list of typed arguments. Looking a function up loads the bundle's executable;
// the function itself is never run.

#include "foundation/ZR_Library.h"
#include "runtime/ZR_ApiFamily.h"

#include <cstdint>
#include <string_view>
#include <vector>

// One argument of a call: the kind code (0 when empty) and the value in the field its kind uses.
struct CZR_ApiDLLArgument {
    uint8_t kind = 0;
    uint32_t word = 0;   // integers, pointers and bool; 8- and 16-bit values in the low bits
    uint32_t second = 0; // "integer" keeps its value here too
    float single = 0;
    double real = 0;
};

class CZR_ApiDLL : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    char* Open(const ZR_ApiArgs& args);
    char* Close(const ZR_ApiArgs& args);
    char* Call(const ZR_ApiArgs& args);

    // The records of the type word and value pairs after the handle and the function name; an
    // unpaired last argument is left out.
    static std::vector<CZR_ApiDLLArgument> BuildArguments(const ZR_ApiArgs& args);

private:
    CZR_ApiObjectTable<CZR_Library> libraries{Counter()};

    static CZR_ApiHandleCounter& Counter();
};
