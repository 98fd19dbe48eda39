#pragma once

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
    // Copies the result and a NUL into the buffer; when they do not fit, stores the empty text and
    // returns false.
    bool GetText(char* buffer, int size) const;

    std::vector<unsigned char> result;
};
