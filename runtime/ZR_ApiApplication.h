#pragma once

// The "Application." family: the application bundle's paths, the request for the user's
// attention (one for the whole process) and the end of the run.

#include "runtime/ZR_ApiFamily.h"

class CZR_ApiApplication : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    char* BounceDockIcon(const ZR_ApiArgs& args);
    char* GetFolder(const ZR_ApiArgs& args);
    char* GetFullPath(const ZR_ApiArgs& args);
    char* Quit(const ZR_ApiArgs& args);
};
