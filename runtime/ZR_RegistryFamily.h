#pragma once

// The "Registry." family: the movie opens preferences domains of its choice under handle numbers,
// reads and writes typed values by key, and closes a handle to write its changes. A closed store
// stays in the table without a domain: it answers its reads as missing and refuses its writes.
// Stores still open when the window goes write their changes then.

#include "foundation/ZR_Preferences.h"
#include "runtime/ZR_ApiFamily.h"

class CZR_ApiRegistry : public CZR_ApiFamily {
public:
    explicit CZR_ApiRegistry(CZR_Vistrobe* owner);

    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    // A domain the movie names becomes a file name: it must not be empty, hold a control
    // character, "/", "\\" or "..".
    static bool IsSafeDomain(const char* domain);

private:
    char* Open(const ZR_ApiArgs& args);
    char* Close(const ZR_ApiArgs& args);
    char* KeyExists(const ZR_ApiArgs& args);
    char* DeleteKey(const ZR_ApiArgs& args);
    char* GetString(const ZR_ApiArgs& args);
    char* SetString(const ZR_ApiArgs& args);
    char* GetInteger(const ZR_ApiArgs& args);
    char* SetInteger(const ZR_ApiArgs& args);
    char* GetBoolean(const ZR_ApiArgs& args);
    char* SetBoolean(const ZR_ApiArgs& args);
    char* SetFloat(const ZR_ApiArgs& args);
    char* GetFloat(const ZR_ApiArgs& args);

    CZR_ApiObjectTable<CZR_Preferences> stores;
};
