/*
 * Builds one XML text file through a fixed-size block. Every write ends in Append, which copies
 * into the block: raw text, escaped text, paths, integers, base64 and values formatted by the
 * embedded stream. Flush passes a full block to the atomic file writer. Open must come first:
 * before it, and after Close, no block exists and writes are dropped. Close adds the trailer,
 * flushes the rest and commits; a write failure met while flushing stays in `failed` and turns
 * Close's result false.
 */
#include "foundation/ZR_XmlWriter.h"

#include "foundation/ZR_Base64.h"
#include "foundation/ZR_Files.h"
#include "platform/files/FileErrors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <locale>
#include <string>

namespace {

// kHeader opens an "xml" pseudo-root element that kTrailer closes in Close. kDeclaration replaces
// kHeader when the declaration option is set, and Close then ends with only a line feed.
constexpr char kHeader[] = "<xml version=\"1.0\">\n";
constexpr char kDeclaration[] = "<?xml version=\"1.0\" ?>\n";
constexpr char kTrailer[] = "\n</xml>\n";

// The escaped form of a byte that is not written as it is: markup characters and line ends as
// references, bytes of 0x80 and above as references to the byte's value. Empty for the others.
std::string_view Escape(unsigned char c, char (&reference)[6]) {
    // The returned view points either at a string literal or into `reference`, so the caller's
    // buffer must outlive the view until it is appended. Example: byte 0xE9 gives kHex[14] and
    // kHex[9], so "&#xe9;".
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '\n':
        return "&#x0a;";
    case '\r':
        return "&#x0d;";
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        break;
    }
    // Bytes below 0x80 that no case above matched, control bytes included, are written unchanged;
    // the empty view tells WriteEscaped so.
    if (c < 0x80) {
        return {};
    }
    reference[0] = '&';
    reference[1] = '#';
    reference[2] = 'x';
    reference[3] = kHex[c >> 4];
    reference[4] = kHex[c & 15];
    reference[5] = ';';
    return {reference, sizeof reference};
}

// The system's answer for a path that names no file: none for an empty one, a folder for one
// ending in a separator.
int NoFileNamed(const CZR_Path& path) {
    // Zero lets Open go on; any other result is an errno value.
    if (path.IsEmpty()) {
        return ENOENT;
    }
    return ZR_PathIsFolderForm(path) ? EISDIR : 0;
}

} // namespace

CZR_XmlWriter::StreamOutput::int_type CZR_XmlWriter::StreamOutput::overflow(int_type c) {
    // StreamOutput sets no put area, so each single character reaches overflow. An eof argument
    // carries no character and is dropped, and not_eof keeps the return from reading as a write
    // failure.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        writer_.Append(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
}

std::streamsize CZR_XmlWriter::StreamOutput::xsputn(const char* bytes, std::streamsize count) {
    // Reporting the full count tells the stream every byte was taken, even when no file is open
    // and Append drops them.
    writer_.Append(std::string_view(bytes, static_cast<size_t>(count)));
    return count;
}

CZR_XmlWriter::CZR_XmlWriter() {
    // Numbers are written in the classic form whatever the program's locale is.
    stream.imbue(std::locale::classic());
}

CZR_XmlWriter::~CZR_XmlWriter() {
    // A writer destroyed while open still writes the trailer and commits, but Close's result is
    // lost here; callers that must know about a failed save call Close themselves.
    Close();
}

void CZR_XmlWriter::Reset() {
    // Releases the block without flushing it, so Close flushes first. `open` is left to the
    // callers.
    block.reset();
    used = 0;
    failed = false;
}

void CZR_XmlWriter::AppendInParts(std::string_view bytes) {
    if (!block) {
        return;
    }
    while (!bytes.empty()) {
        // A full block is flushed only when more bytes arrive. Example: with 10 bytes of room and
        // 30 to add, 10 fill the block, it is flushed, and the other 20 start the next one.
        if (used == kBlockSize) {
            Flush();
        }
        const size_t part = std::min(bytes.size(), kBlockSize - used);
        std::memcpy(block.get() + used, bytes.data(), part);
        used += part;
        bytes.remove_prefix(part);
    }
}

void CZR_XmlWriter::Flush() {
    // Once a write fails, `failed` stays set for the rest of the document. `used` is cleared
    // either way so later writes still fit.
    failed = failed || !file.Write(block.get(), used);
    used = 0;
}

bool CZR_XmlWriter::Open(const CZR_Path& path, const CZR_XmlWriterOptions& options,
                         bool replaceExisting) {
    xmlPath = path;
    relativePaths = options.relativePaths;
    xmlDeclaration = options.xmlDeclaration;
    writeHeader = options.writeHeader;
    Reset();
    // The temporary file is made now, so that a folder that is missing or refuses it fails the
    // open, with the system's reason left in the last file error.
    if (const int error = NoFileNamed(xmlPath)) {
        ZR_SetLastFileError(ZR_OSErrFromErrno(error));
        return false;
    }
    ZR_FILEINFO info;
    info.creator = options.creator;
    info.type = options.type;
    open = file.Open(xmlPath, &info, replaceExisting);
    if (open) {
        // The block exists only after a successful open, which is what lets Append drop writes
        // while closed; the header is then its first content.
        block.reset(new char[kBlockSize]);
        if (writeHeader) {
            Append(xmlDeclaration ? kDeclaration : kHeader);
        }
    }
    return open;
}

bool CZR_XmlWriter::Close() {
    if (!open) {
        return true;
    }
    // The trailer closes the pseudo-root only when Open wrote one; with a declaration or no
    // header, a line feed ends the last line instead.
    Append(writeHeader && !xmlDeclaration ? kTrailer : "\n");
    Flush();
    // Cleared before committing, so a second Close, including the destructor's, returns true at
    // once.
    open = false;
    // Committed even after a failure: that removes the temporary file.
    const bool saved = file.Commit() && !failed;
    Reset();
    return saved;
}

void CZR_XmlWriter::WriteEscaped(const char* text) {
    if (!text) {
        return;
    }
    // Runs of bytes written as they are go in whole.
    const char* run = text;
    const char* p = text;
    for (; *p; ++p) {
        char reference[6];
        const std::string_view escaped = Escape(static_cast<unsigned char>(*p), reference);
        if (escaped.empty()) {
            continue;
        }
        // Example: "a<b" appends "a", then "&lt;", and the run restarts after the '<'; the "b"
        // goes out after the loop.
        Append(std::string_view(run, static_cast<size_t>(p - run)));
        Append(escaped);
        run = p + 1;
    }
    Append(std::string_view(run, static_cast<size_t>(p - run)));
}

void CZR_XmlWriter::WritePath(const CZR_Path& path) {
    // Relative paths are taken against the path given to Open. Either form is escaped, since a
    // path may hold '&', quotes or bytes of 0x80 and above.
    const std::string text =
        relativePaths ? ZR_PathGetRelative(xmlPath, path) : ZR_PathGetAbsolute(path, 0);
    WriteEscaped(text.c_str());
}

CZR_XmlWriter& CZR_XmlWriter::WritePath(const CZR_Path* path) {
    if (path) {
        WritePath(*path);
    }
    return *this;
}

template <class Integer> CZR_XmlWriter& CZR_XmlWriter::AppendInteger(Integer value) {
    // The digits the classic locale's stream writes: no grouping, a minus sign only.
    char digits[24];
    // 24 bytes hold any integer type used here: an int64_t needs at most 19 digits and a sign, so
    // to_chars succeeds and `ptr` marks the end of the digits.
    const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
    Append(std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteBool(bool value) {
    Append(value ? std::string_view("true") : std::string_view("false"));
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteUChar(unsigned char value) {
    Append(static_cast<char>(value));
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteChar(char value) {
    Append(value);
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteShort(short value) {
    return AppendInteger(value);
}

CZR_XmlWriter& CZR_XmlWriter::WriteUShort(unsigned short value) {
    return AppendInteger(value);
}

CZR_XmlWriter& CZR_XmlWriter::WriteLong(int32_t value) {
    return AppendInteger(value);
}

CZR_XmlWriter& CZR_XmlWriter::WriteULong(uint32_t value) {
    return AppendInteger(value);
}

CZR_XmlWriter& CZR_XmlWriter::WriteLongLong(int64_t value) {
    return AppendInteger(value);
}

CZR_XmlWriter& CZR_XmlWriter::WriteFloat(float value) {
    // Widened so the stream's double formatting applies, with the stream's default six significant
    // digits.
    stream << static_cast<double>(value);
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteDouble(double value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WritePointer(const void* value) {
    stream << value;
    return *this;
}

std::ostream& CZR_XmlWriter::operator<<(unsigned char value) {
    // The character inserter writes the character, not its number; the stream is returned so more
    // output can chain into the same block.
    return stream << value;
}

std::ostream& CZR_XmlWriter::operator<<(char value) {
    return stream << value;
}

std::ostream& CZR_XmlWriter::operator<<(unsigned short value) {
    return stream << value;
}

std::ostream& CZR_XmlWriter::operator<<(short value) {
    return stream << value;
}

std::ostream& CZR_XmlWriter::operator<<(unsigned int value) {
    return stream << value;
}

std::ostream& CZR_XmlWriter::operator<<(int value) {
    return stream << value;
}

std::ostream& CZR_XmlWriter::operator<<(long value) {
    return stream << value;
}

std::ostream& CZR_XmlWriter::operator<<(float value) {
    return stream << static_cast<double>(value);
}

std::ostream& CZR_XmlWriter::operator<<(double value) {
    return stream << value;
}

int CZR_XmlWriter::WriteBase64(const unsigned char* bytes, int count) {
    CZR_Base64 codec;
    // A failed encode writes nothing and returns 0; the count is of base64 characters, not input
    // bytes.
    if (!codec.Encode(bytes, count)) {
        return 0;
    }
    Append(
        std::string_view(reinterpret_cast<const char*>(codec.result.data()), codec.result.size()));
    return static_cast<int>(codec.result.size());
}

int CZR_XmlWriter::WriteBase64String(const char* text) {
    if (!text) {
        return 0;
    }
    return WriteBase64(reinterpret_cast<const unsigned char*>(text),
                       static_cast<int>(std::strlen(text)));
}

int CZR_XmlWriter::DecodeBase64(const char* text, int length, char* buffer, unsigned size) {
    CZR_Base64 codec;
    if (!codec.Decode(text, length) || !buffer) {
        return 0;
    }
    const size_t count = codec.result.size();
    // Example: 10 decoded bytes and a size of 8 copy 8 bytes and return 0, so a zero result may
    // leave a partly filled buffer.
    const size_t copied = count < size ? count : size;
    std::memcpy(buffer, codec.result.data(), copied);
    return count > size ? 0 : static_cast<int>(count);
}

void CZR_XmlWriter::StartElement(const char* name, bool selfClosing) {
    if (!name) {
        return;
    }
    // Without selfClosing the tag is left open after the space, for the caller's attributes and
    // its own ">".
    Append('<');
    Append(std::string_view(name));
    Append(' ');
    if (selfClosing) {
        Append("/>\n");
    }
}
