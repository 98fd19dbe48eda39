#pragma once

// The "Debug." family: trace lines on the process's standard output.

#include "runtime/ZR_ApiFamily.h"

class CZR_ApiDebug : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    char* Trace(const ZR_ApiArgs& args);
};
