#pragma once

#include "foundation/ZR_Files.h"
#include "foundation/ZR_Path.h"
#include "platform/files/FileTypes.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

// How a file is written: type and creator codes for the new file, paths relative to the file,
// and which header (if any) goes first.
struct CZR_XmlWriterOptions {
    CZR_XmlWriterOptions() = default;

    OSType type = kZRUnknownType;
    OSType creator = kZRUnknownType;
    bool relativePaths = false;  // paths are written relative to the XML file
    bool xmlDeclaration = false; // an XML declaration instead of the "xml" pseudo-root element
    bool writeHeader = true;
};

// Writes one XML text file: header and trailer, escaped text, typed values, paths and base64.
// The caller writes the markup itself. `Open` makes a temporary file beside the target, the
// document goes into it in blocks as it is written (a small one whole at `Close`), and `Close`
// renames it over the target, so a failed
// save leaves an existing file as it was and is reported, and a large document is never held
// whole in memory.
class CZR_XmlWriter {
public:
    CZR_XmlWriter();
    ~CZR_XmlWriter();
    CZR_XmlWriter(const CZR_XmlWriter&) = delete;
    CZR_XmlWriter& operator=(const CZR_XmlWriter&) = delete;

    // Starts the file and writes the header. False, with the system's reason in the last file
    // error, when the file cannot be made: its folder is missing or refuses it, or `replace` is
    // off and an item of that name exists.
    bool Open(const CZR_Path& path, const CZR_XmlWriterOptions& options, bool replace);
    // Writes the trailer and saves the file. False when the save failed; true when there was
    // nothing open to save.
    bool Close();

    // Inline, so that the length of a literal is known where it is written.
    CZR_XmlWriter& WriteText(const char* text) {
        if (text) {
            Append(std::string_view(text));
        }
        return *this;
    }
    CZR_XmlWriter& WriteText(std::string_view text) {
        Append(text);
        return *this;
    }
    void WriteEscaped(const char* text);
    void WritePath(const CZR_Path& path);
    CZR_XmlWriter& WritePath(const CZR_Path* path);

    CZR_XmlWriter& WriteBool(bool value);
    CZR_XmlWriter& WriteUChar(unsigned char value);
    CZR_XmlWriter& WriteChar(char value);
    CZR_XmlWriter& WriteShort(short value);
    CZR_XmlWriter& WriteUShort(unsigned short value);
    CZR_XmlWriter& WriteLong(int32_t value);
    CZR_XmlWriter& WriteULong(uint32_t value);
    CZR_XmlWriter& WriteLongLong(int64_t value);
    CZR_XmlWriter& WriteFloat(float value);
    CZR_XmlWriter& WriteDouble(double value);
    CZR_XmlWriter& WritePointer(const void* value);

    std::ostream& operator<<(unsigned char value);
    std::ostream& operator<<(char value);
    std::ostream& operator<<(unsigned short value);
    std::ostream& operator<<(short value);
    std::ostream& operator<<(unsigned int value);
    std::ostream& operator<<(int value);
    std::ostream& operator<<(long value);
    std::ostream& operator<<(float value);
    std::ostream& operator<<(double value);

    // Writes the base64 text of the bytes; returns the characters written (0 for null bytes).
    int WriteBase64(const unsigned char* bytes, int count);
    int WriteBase64String(const char* text);
    // Decodes `length` characters into the buffer; the byte count, or 0 when the text is not
    // base64 or its bytes are more than `size` (at most `size` bytes are written then).
    static int DecodeBase64(const char* text, int length, char* buffer, unsigned size);

    // Writes "<", the name and a space, then "/>" and a line feed when `selfClosing`.
    void StartElement(const char* name, bool selfClosing);

private:
    // Hands what the stream formats (floating point, pointers, the insertion operators) to the
    // writer's block, in order with everything else.
    class StreamOutput : public std::streambuf {
    public:
        explicit StreamOutput(CZR_XmlWriter& writer) : writer_(writer) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;

    private:
        CZR_XmlWriter& writer_;
    };

    // What the block holds before it goes to the file: large enough that writing costs few
    // system calls, small beside any document that needs more than one.
    static constexpr size_t kBlockSize = size_t(1) << 20;

    // Adds bytes to the block; dropped when no file is open. Most go in at once; the rest take
    // the way that passes full blocks on.
    void Append(std::string_view bytes) {
        if (bytes.empty()) {
            return; // an empty view may have no data to copy from
        }
        if (bytes.size() <= kBlockSize - used && block) {
            std::memcpy(block.get() + used, bytes.data(), bytes.size());
            used += bytes.size();
            return;
        }
        AppendInParts(bytes);
    }
    void Append(char c) { Append(std::string_view(&c, 1)); }
    void AppendInParts(std::string_view bytes);
    template <class Integer> CZR_XmlWriter& AppendInteger(Integer value);
    // Passes the block on to the temporary file; a failure sticks.
    void Flush();
    void Reset();

    // Held only while a file is open.
    std::unique_ptr<char[]> block;
    size_t used = 0;
    CZR_AtomicFileWriter file;
    bool failed = false;
    StreamOutput output{*this};
    std::ostream stream{&output};
    CZR_Path xmlPath;
    bool relativePaths = false;
    bool xmlDeclaration = false;
    bool writeHeader = true;
    bool open = false;
};
