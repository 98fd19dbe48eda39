#pragma once

// Text helpers shared by the text-bearing controls.

#include <cstddef>
#include <string>
#include <string_view>

// The longest prefix of `text` of at most `limit` bytes that does not split a UTF-8 character.
inline size_t ZR_Utf8Prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit)
        return text.size();
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// Copies at most size - 1 bytes (whole characters) of `text` and a NUL into `buffer`; answers
// the number of bytes copied. Nothing for a null buffer or a size below 1.
inline int ZR_CopyTextCut(std::string_view text, char* buffer, int size) {
    if (!buffer || size < 1)
        return 0;
    size_t n = ZR_Utf8Prefix(text, size_t(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
    return int(n);
}

// The text of a length-prefixed string.
inline std::string ZR_PascalText(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}
