#pragma once

// The identifiers that name methods and properties between the host and the plug-in. They are
// numbers: fixed ones for the host's own names, callback numbers for the movie's callbacks (the
// host invokes those by number), and 1-based positions of the names the plug-in asks about.
// A callback name the plug-in asks about gets a position, not its callback number: the plug-in
// recognises an invoked callback by asking for the identifier's name.

#include "platform/npapi/NPAPI.h"

#include <cstdint>

inline constexpr uint32_t kZR_IdSwhxCall = 0xFEEBBCC;
inline constexpr uint32_t kZR_IdFlashRequest = 0xFEEBBCD;
inline constexpr uint32_t kZR_IdDoFSCommand = 0xFEEBBCE;
inline constexpr uint32_t kZR_IdFirstCallback = 0xFEEBBCF;

inline NPIdentifier ZR_IdentifierFromNumber(uint32_t number) {
    return reinterpret_cast<NPIdentifier>(static_cast<uintptr_t>(number));
}
inline uint32_t ZR_IdentifierNumber(NPIdentifier identifier) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(identifier));
}

// "__flash__request" and "_DoFSCommand" get their fixed numbers, "swhxCall" its own unless the
// name is listed already, any other name its position in the list (appended when new). A null
// name gives the null identifier.
NPIdentifier NPN_GetStringIdentifier(const NPUTF8* name);
// True for a listed position and for the "swhxCall" number; false for everything else.
bool NPN_IdentifierIsString(NPIdentifier identifier);
// A `malloc` copy of the name of a callback number, a listed position or "swhxCall"; else null.
NPUTF8* NPN_UTF8FromIdentifier(NPIdentifier identifier);
// Whether the identifier is a listed position holding the name, or the "swhxCall" number and the
// name is "swhxCall". The other fixed numbers never pass.
bool ZR_IdentifierIs(NPIdentifier identifier, const char* name);

// Empties the list of names; their positions are given again from 1.
void ZR_FreeIdentifierList();

// Gives the name the next callback number, from kZR_IdFirstCallback up in registration order.
void ZR_RegisterCallbackName(const char* name);
// The first callback number registered for the name, or 0 when it has none.
uint32_t ZR_CallbackIdentifier(const char* name);
