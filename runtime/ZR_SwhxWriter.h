#pragma once

#include "platform/npapi/NPAPI.h"

#include <cstddef>
#include <memory>
#include <string>

// Texts that cross the script bridge travel in base64; single values can also travel in the
// tagged swhx form ("n", "t", "f", "z", "i-12", "d19.5", "s5:hello", "j...").

// Holds the base64 text of the last string given and a buffer of serialised values.
class CZR_SwhxWriter {
public:
    CZR_SwhxWriter() = default;

    // Replaces the encoded text by the base64 of the string's bytes (without its NUL); the
    // buffer is not touched. A null string gives the empty text.
    void SetText(const char* text);
    // Appends "t" for 1 and "f" for any other value.
    void WriteBool(int value);
    // Appends "z" for 0, else "i" and the decimal number.
    void WriteInt(int value);
    // Appends "d" and the number with six decimals.
    void WriteDouble(double value);

    // The encoded text, or null before the first SetText.
    const char* Text() const { return text_.get(); }
    const std::string& Buffer() const { return buffer_; }

private:
    std::unique_ptr<char[]> text_;
    std::string buffer_;
};

// The decoded bytes of a base64 text followed by a NUL. Text that is not valid base64 decodes to
// the empty text; a null text gives null.
std::unique_ptr<char[]> ZR_Base64DecodeText(const char* text);

// Reads swhx values from one text it does not own.
class CZR_SwhxReader {
public:
    // Reads from the start of the text to its end or first NUL. Every tag found sets the variant
    // (a string is a `malloc` copy that the variant owns), so the last value in the text is the
    // one that remains; characters that are not tags are skipped. Returns 0.
    int Read(const char* text, NPVariant* variant);

private:
    int ReadInt();
    double ReadDouble();
    char* ReadString(bool escaped);
    bool AtEnd() const { return index_ >= length_; }

    const char* start_ = nullptr;
    size_t index_ = 0;
    size_t length_ = 0;
};
