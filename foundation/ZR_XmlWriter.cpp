#include "foundation/ZR_XmlWriter.h"

#include "foundation/ZR_Base64.h"
#include "foundation/ZR_Files.h"

#include <cstring>
#include <locale>
#include <string>

namespace {

constexpr char kHeader[] = "<xml version=\"1.0\">\n";
constexpr char kDeclaration[] = "<?xml version=\"1.0\" ?>\n";
constexpr char kTrailer[] = "\n</xml>\n";

// Appends the escaped form of one byte: markup characters and line ends as references, bytes
// of 0x80 and above as references to the byte's value, everything else as it is.
void AppendEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '\n':
        out += "&#x0a;";
        return;
    case '\r':
        out += "&#x0d;";
        return;
    case '"':
        out += "&quot;";
        return;
    case '&':
        out += "&amp;";
        return;
    case '\'':
        out += "&apos;";
        return;
    case '<':
        out += "&lt;";
        return;
    case '>':
        out += "&gt;";
        return;
    default:
        break;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    const char reference[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 15], ';'};
    out.append(reference, sizeof reference);
}

// Whether a folder holds the file that `path` names and, unless replacing, the name is free.
bool CanSaveAt(const CZR_Path& path, bool replace) {
    CZR_Path folder;
    if (path.IsEmpty() || ZR_PathIsFolderForm(path) || !ZR_PathGetParentFolder(path, folder)) {
        return false;
    }
    return replace || !ZR_FileExists(path);
}

} // namespace

CZR_XmlWriter::CZR_XmlWriter() {
    // Numbers are written in the classic form whatever the program's locale is.
    stream.imbue(std::locale::classic());
    Reset(false);
}

CZR_XmlWriter::~CZR_XmlWriter() {
    Close();
}

void CZR_XmlWriter::Reset(bool accept) {
    stream.str(std::string());
    // A stream in the bad state drops what is written to a writer that is not open.
    stream.clear(accept ? std::ios::goodbit : std::ios::badbit);
}

bool CZR_XmlWriter::Open(const CZR_Path& path, const CZR_XmlWriterOptions& options,
                         bool replaceExisting) {
    xmlPath = path;
    type = options.type;
    creator = options.creator;
    relativePaths = options.relativePaths;
    xmlDeclaration = options.xmlDeclaration;
    writeHeader = options.writeHeader;
    replace = replaceExisting;
    open = CanSaveAt(xmlPath, replace);
    Reset(open);
    if (open && writeHeader) {
        stream << (xmlDeclaration ? kDeclaration : kHeader);
    }
    return open;
}

bool CZR_XmlWriter::Close() {
    if (!open) {
        return true;
    }
    open = false;
    stream << (writeHeader && !xmlDeclaration ? kTrailer : "\n");
    bool saved = false;
    if (stream) {
        const std::string bytes = stream.str();
        ZR_FILEINFO info;
        info.creator = creator;
        info.type = type;
        saved = ZR_FileSaveAtomically(xmlPath, bytes.data(), bytes.size(), &info, replace);
    }
    Reset(false);
    return saved;
}

CZR_XmlWriter& CZR_XmlWriter::WriteText(const char* text) {
    if (text) {
        stream << text;
    }
    return *this;
}

void CZR_XmlWriter::WriteEscaped(const char* text) {
    if (!text) {
        return;
    }
    std::string escaped;
    escaped.reserve(std::strlen(text));
    for (const char* p = text; *p; ++p) {
        AppendEscaped(escaped, static_cast<unsigned char>(*p));
    }
    stream << escaped;
}

void CZR_XmlWriter::WritePath(const CZR_Path& path) {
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

CZR_XmlWriter& CZR_XmlWriter::WriteBool(bool value) {
    stream << (value ? "true" : "false");
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteUChar(unsigned char value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteChar(char value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteShort(short value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteUShort(unsigned short value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteLong(int32_t value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteULong(uint32_t value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteLongLong(int64_t value) {
    stream << value;
    return *this;
}

CZR_XmlWriter& CZR_XmlWriter::WriteFloat(float value) {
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
    if (!codec.Encode(bytes, count)) {
        return 0;
    }
    stream.write(reinterpret_cast<const char*>(codec.result.data()),
                 static_cast<std::streamsize>(codec.result.size()));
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
    const size_t copied = count < size ? count : size;
    std::memcpy(buffer, codec.result.data(), copied);
    return count > size ? 0 : static_cast<int>(count);
}

void CZR_XmlWriter::StartElement(const char* name, bool selfClosing) {
    if (!name) {
        return;
    }
    stream << '<' << name << ' ';
    if (selfClosing) {
        stream << "/>\n";
    }
}
