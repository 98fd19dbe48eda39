#pragma once

// The "Clipboard." family: text on the system clipboard.

#include "runtime/ZR_ApiFamily.h"

class CZR_ApiClipboard : public CZR_ApiFamily {
public:
    using CZR_ApiFamily::CZR_ApiFamily;
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    // Leaves an empty text on the clipboard.
    char* Clear(const ZR_ApiArgs& args);
    char* CopyString(const ZR_ApiArgs& args);
    // No result when the clipboard holds no text.
    char* Paste(const ZR_ApiArgs& args);
    // "copy" and "cut": the movie copies its own selection; nothing to do here.
    char* Nothing(const ZR_ApiArgs& args);
};
