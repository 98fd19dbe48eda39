#pragma once

#include "foundation/ZR_Path.h"

#include <vector>

// Base64 in the standard alphabet with "=" padding and no line breaks. The coded bytes are kept
// in `result`, which callers read directly after a successful call.
class CZR_Base64 {
public:
    CZR_Base64() = default;
    ~CZR_Base64() = default;

    // Stores the base64 text of `count` bytes. False for null data or a negative count (the
    // result is then untouched).
    bool Encode(const unsigned char* data, int count);
    // Decodes `length` characters. Decoding stops with success at a "=" in the third or fourth
    // place of a group; a character outside the alphabet, a "=" elsewhere or a lone character in
    // the last group fails and leaves the result empty. False for a null text or a negative length
    // (the result is then untouched).
    bool Decode(const char* text, int length);
    // Encode / Decode of a whole file; false when it cannot be opened or read.
    bool EncodeFile(const CZR_Path& path);
    bool DecodeFile(const CZR_Path& path);
    // Copies the result and a NUL into the buffer; when they do not fit, stores the empty text and
    // returns false.
    bool GetText(char* buffer, int size) const;

    std::vector<unsigned char> result;
};

// Encodes one file into another with lines of `lineLength` / 4 groups (at least one), each ended
// by CR LF. 0 when the output was written and closed cleanly; -1 when a file cannot be opened.
int ZR_Base64EncodeFile(const CZR_Path& input, const CZR_Path& output, int lineLength);
// Decodes one file into another, skipping every character outside the alphabet (padding and line
// ends included). 0 when the output was written and closed cleanly; -1 when a file cannot be
// opened.
int ZR_Base64DecodeFile(const CZR_Path& input, const CZR_Path& output);
