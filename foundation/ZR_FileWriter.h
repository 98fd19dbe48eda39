#pragma once

// Text file writers: CZR_FileWriter creates its file with a type and creator and collects what
// is written, saving it through a temporary file when it closes; CZR_OFStream is a file stream
// that remembers the text encoding chosen for its file (it converts nothing by it).

#include "foundation/ZR_FSRef.h"
#include "foundation/ZR_Path.h"

#include <cstdint>
#include <fstream>
#include <sstream>

class CZR_FileWriter {
public:
    CZR_FileWriter() = default;
    // Closes (and so saves) an open file.
    virtual ~CZR_FileWriter();
    CZR_FileWriter(const CZR_FileWriter&) = delete;
    CZR_FileWriter& operator=(const CZR_FileWriter&) = delete;

    // Creates the file empty (null record: type 'TEXT', creator 'ttex'); an existing file is
    // replaced only with `replace`. True when the file was made.
    [[nodiscard]] virtual bool Open(const CZR_Path& path, const ZR_FILEINFO* info, bool replace);
    // Saves what was written through a temporary file renamed over the path. False when that
    // fails or when a write was made while no file was open: such writes are lost, and said so.
    [[nodiscard]] virtual bool Close();
    bool IsOpen() const { return open; }
    // False once a write was lost (made while closed) or a save failed; Open starts over.
    bool Good() const { return good; }

    // Texts unchanged, pointers in the stream's hexadecimal form, characters as the byte itself,
    // integers in decimal, floating-point values in the stream's default form (6 significant
    // digits).
    CZR_FileWriter& operator<<(const char* text);
    CZR_FileWriter& operator<<(const void* pointer);
    CZR_FileWriter& operator<<(unsigned char value);
    CZR_FileWriter& operator<<(char value);
    CZR_FileWriter& operator<<(short value);
    CZR_FileWriter& operator<<(unsigned short value);
    CZR_FileWriter& operator<<(int value);
    CZR_FileWriter& operator<<(unsigned int value);
    CZR_FileWriter& operator<<(float value);
    CZR_FileWriter& operator<<(double value);

private:
    template <class T> CZR_FileWriter& Put(const T& value);

    std::ostringstream text;
    CZR_Path path;
    ZR_FILEINFO record;
    bool open = false;
    bool good = true;
};

class CZR_OFStream : public std::fstream {
public:
    explicit CZR_OFStream(std::uint32_t encoding = 0) : encoding(encoding) {}
    ~CZR_OFStream() override;

    // Opens with the standard open-mode flags; the encoding is kept also when that fails.
    [[nodiscard]] bool Open(const char* path, std::ios::openmode mode, std::uint32_t newEncoding);
    std::uint32_t GetEncoding() const { return encoding; }
    // The output position; -1 when it is unknown or beyond 32 bits.
    std::int32_t Tell();

private:
    std::uint32_t encoding;
};

// Opens the stream on the path with the framework's stream encoding; true when it is open.
[[nodiscard]] bool ZR_FileOpenEncodedStream(const CZR_Path& path, CZR_OFStream& stream,
                                            std::ios::openmode mode);
