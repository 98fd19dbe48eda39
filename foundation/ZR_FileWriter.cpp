/*
 * CZR_FileWriter keeps all text in memory between Open and Close: Open creates an empty file with
 * the chosen type and creator, the stream operators add to the buffer, and Close passes the whole
 * buffer to ZR_FileSaveAtomically. CZR_OFStream is a standard file stream that only stores an
 * encoding value next to it.
 */
#include "foundation/ZR_FileWriter.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_Files.h"

#include <limits>

namespace {

constexpr OSType kTextType = ZR_FourCC('T', 'E', 'X', 'T');
constexpr OSType kTextCreator = ZR_FourCC('t', 't', 'e', 'x');

} // namespace

CZR_FileWriter::~CZR_FileWriter() {
    (void)Close();
}

bool CZR_FileWriter::Open(const CZR_Path& newPath, const ZR_FILEINFO* info, bool replace) {
    (void)Close();
    text.str({});
    good = true;
    // Reset to defaults first; a caller's record then replaces all of it, type and creator
    // included.
    record = ZR_FILEINFO{};
    record.type = kTextType;
    record.creator = kTextCreator;
    if (info != nullptr) {
        record = *info;
    }
    // Locked only once its content is saved.
    ZR_FILEINFO created = record;
    created.locked = false;
    if (!ZR_FSCreateFile(newPath, &created, replace)) {
        return false;
    }
    path = newPath;
    open = true;
    return true;
}

bool CZR_FileWriter::Close() {
    if (open) {
        // Cleared before saving, so a failed save is not tried again by a later Close or by the
        // destructor.
        open = false;
        const std::string bytes = text.str();
        text.str({});
        // replace is true because Open already created a file at this path.
        if (!ZR_FileSaveAtomically(path, bytes.data(), bytes.size(), &record, true)) {
            good = false;
        }
    }
    return good;
}

template <class T> CZR_FileWriter& CZR_FileWriter::Put(const T& value) {
    if (!open) {
        // A write while closed is dropped and only marks the writer bad.
        good = false;
        return *this;
    }
    text << value;
    return *this;
}

CZR_FileWriter& CZR_FileWriter::operator<<(const char* value) {
    // A null text writes nothing and does not mark the writer bad, even when the writer is closed.
    return value != nullptr ? Put(value) : *this;
}

CZR_FileWriter& CZR_FileWriter::operator<<(const void* value) {
    return Put(value);
}

CZR_FileWriter& CZR_FileWriter::operator<<(unsigned char value) {
    return Put(static_cast<char>(value));
}

CZR_FileWriter& CZR_FileWriter::operator<<(char value) {
    return Put(value);
}

CZR_FileWriter& CZR_FileWriter::operator<<(short value) {
    return Put(value);
}

CZR_FileWriter& CZR_FileWriter::operator<<(unsigned short value) {
    return Put(value);
}

CZR_FileWriter& CZR_FileWriter::operator<<(int value) {
    return Put(value);
}

CZR_FileWriter& CZR_FileWriter::operator<<(unsigned int value) {
    return Put(value);
}

CZR_FileWriter& CZR_FileWriter::operator<<(float value) {
    // Widened to double before output; the stream prints both types in the same default form.
    return Put(static_cast<double>(value));
}

CZR_FileWriter& CZR_FileWriter::operator<<(double value) {
    return Put(value);
}

CZR_OFStream::~CZR_OFStream() {
    if (is_open()) {
        flush();
        close();
    }
}

bool CZR_OFStream::Open(const char* path, std::ios::openmode mode, std::uint32_t newEncoding) {
    // Stored before the null check, so the encoding changes even when nothing is opened.
    encoding = newEncoding;
    if (path == nullptr) {
        return false;
    }
    open(path, mode);
    return is_open();
}

std::int32_t CZR_OFStream::Tell() {
    const std::streamoff position = tellp();
    // A failed tellp gives -1, and so does any position above INT32_MAX, such as 3 GB into the
    // file.
    return position >= 0 && position <= std::numeric_limits<std::int32_t>::max()
               ? static_cast<std::int32_t>(position)
               : -1;
}

bool ZR_FileOpenEncodedStream(const CZR_Path& path, CZR_OFStream& stream, std::ios::openmode mode) {
    const std::string posix = zr::fileSystemPath(path);
    return !posix.empty() && stream.Open(posix.c_str(), mode, ZR_GetStreamEncoding());
}
