#pragma once

// The data block appended to a Windows projector: tags, each its payload followed by an 8-byte
// header {int32 payload size, int32 type}, then the trailer FF EE 'Q' 'N'. Every integer is a
// little-endian int32; a string or blob is its bytes followed by their count, so every piece
// reads from its end. Types: 0 End, 1 VsData (settings file), 5 File (contents, name), 7 Mask
// (region data, name, window index), 8 Folder (End tag, contents, name). A sub-folder is a
// complete Folder tag inside its parent and is extracted inside it.
//
// The reader takes any bytes: every length is checked against what lies in front of it, names
// taken from the block must be one plain path component, folders nest at most
// kMaxFolderDepth deep, and nothing is written outside the extraction folder.

#include "foundation/ZR_Path.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CZR_VistrobeDataWriter;
class CZR_VistrobeDataReader;

constexpr int32_t kDataTagEnd = 0;
constexpr int32_t kDataTagVsData = 1;
constexpr int32_t kDataTagFile = 5;
constexpr int32_t kDataTagMask = 7;
constexpr int32_t kDataTagFolder = 8;
// Names are stored whole up to this length; longer ones are refused.
constexpr size_t kMaxDataTagName = 255;
constexpr int kMaxFolderDepth = 32;

// Reader errors.
constexpr int32_t kDataErrorNoFile = 100;
constexpr int32_t kDataErrorCannotOpen = 101;
constexpr int32_t kDataErrorNoTrailer = 102;
// Our own: a tag is damaged (a length outside the file, a bad name, folders nested too deep)
// or its file could not be extracted.
constexpr int32_t kDataErrorDamaged = 103;

class CZR_VistrobeDataTag {
public:
    explicit CZR_VistrobeDataTag(int32_t tagType = kDataTagEnd) : type(tagType) {}
    virtual ~CZR_VistrobeDataTag() = default;
    // Bytes appended; the End tag writes its 8-byte header and answers 0.
    virtual int32_t Write(CZR_VistrobeDataWriter& writer);
    // Payload bytes extracted, reading backwards from the reader's position.
    virtual int32_t Read(CZR_VistrobeDataReader& reader);

    int32_t type;
    int32_t size = 0;
};

class CZR_VistrobeDataTagEnd : public CZR_VistrobeDataTag {
public:
    CZR_VistrobeDataTagEnd() : CZR_VistrobeDataTag(kDataTagEnd) {}
};

class CZR_VistrobeDataTagVsData : public CZR_VistrobeDataTag {
public:
    CZR_VistrobeDataTagVsData() : CZR_VistrobeDataTag(kDataTagVsData) {}
    int32_t Write(CZR_VistrobeDataWriter& writer) override;
    // Extracts "vs.dat" into the reader's extraction folder.
    int32_t Read(CZR_VistrobeDataReader& reader) override;
    void SetPath(const CZR_Path& p) { path = p; }

    CZR_Path path;
};

class CZR_VistrobeDataTagFile : public CZR_VistrobeDataTag {
public:
    CZR_VistrobeDataTagFile() : CZR_VistrobeDataTag(kDataTagFile) {}
    // Stores the file name of `path`.
    int32_t Write(CZR_VistrobeDataWriter& writer) override;
    // Extracts into `destination`, or the reader's extraction folder when it is empty.
    int32_t Read(CZR_VistrobeDataReader& reader) override;
    void SetPath(const CZR_Path& p) { path = p; }
    void SetName(const std::string& n) { name = n; }
    void SetDestinationFolder(const CZR_Path& folder) { destination = folder; }

    CZR_Path path;
    std::string name;
    CZR_Path destination;
};

class CZR_VistrobeDataTagFolder : public CZR_VistrobeDataTag {
public:
    CZR_VistrobeDataTagFolder() : CZR_VistrobeDataTag(kDataTagFolder) {}
    // The size counts the contents and the name, not the opening End tag; the answer is every
    // byte appended.
    int32_t Write(CZR_VistrobeDataWriter& writer) override;
    int32_t Read(CZR_VistrobeDataReader& reader) override;
    void SetPath(const CZR_Path& p) { path = p; }
    void SetName(const std::string& n) { name = n; }
    void SetDestinationFolder(const CZR_Path& folder) { destination = folder; }
    // Sub-folders as complete Folder tags, then the files as File tags; bytes written.
    static int32_t WriteContents(CZR_VistrobeDataWriter& writer, const CZR_Path& folder, int depth);

    CZR_Path path;
    std::string name;
    CZR_Path destination;
    int depth = 0;
};

class CZR_VistrobeDataTagMask : public CZR_VistrobeDataTag {
public:
    CZR_VistrobeDataTagMask() : CZR_VistrobeDataTag(kDataTagMask) {}
    int32_t Write(CZR_VistrobeDataWriter& writer) override;
    // Extracts the region data under the mask name unless a file of that name exists already.
    int32_t Read(CZR_VistrobeDataReader& reader) override;
    void SetWindowIndex(int32_t index) { window_index = index; }
    void SetRegionData(std::unique_ptr<unsigned char[]> data, int32_t length);
    void SetPath(const CZR_Path& p) { path = p; }
    void SetName(const std::string& n) { name = n; }

    int32_t window_index = 0;
    std::unique_ptr<unsigned char[]> region_data;
    int32_t region_length = 0;
    CZR_Path path;
    std::string name;
};

// Appends a block to a file. The block is collected and written with the file's old bytes
// through a temporary file when closing; any failure on the way (an unreadable file, a name too
// long) makes Close fail and leaves the file as it was.
class CZR_VistrobeDataWriter {
public:
    CZR_VistrobeDataWriter() = default;
    ~CZR_VistrobeDataWriter();
    CZR_VistrobeDataWriter(const CZR_VistrobeDataWriter&) = delete;
    CZR_VistrobeDataWriter& operator=(const CZR_VistrobeDataWriter&) = delete;

    // Creates the file when missing; true when it can be appended to.
    [[nodiscard]] bool Open(const CZR_Path& path);
    int32_t AddTag(CZR_VistrobeDataTag& tag);
    int32_t AddTag(std::unique_ptr<CZR_VistrobeDataTag> tag);
    // Writes the trailer and the file; false when anything failed (nothing is written then).
    [[nodiscard]] bool Close();
    bool IsOpen() const { return open_; }
    bool Failed() const { return failed_; }
    // Marks the block failed (a folder nested too deep).
    void Fail() { failed_ = true; }

    int32_t WriteTagHeader(int32_t size, int32_t type);
    int32_t WriteInt32(int32_t value);
    int32_t WriteFileContents(const CZR_Path& path);
    int32_t WriteBlob(const unsigned char* bytes, int32_t length);
    int32_t WriteString(const std::string& text);
    int32_t WriteTrailer();

private:
    CZR_Path path_;
    std::vector<unsigned char> block_;
    bool open_ = false;
    bool failed_ = false;
};

struct CZR_VistrobeDataEntry {
    int64_t position = 0; // where the tag's payload ends
    std::unique_ptr<CZR_VistrobeDataTag> tag;
};

class CZR_VistrobeDataReader {
public:
    CZR_VistrobeDataReader() = default;
    ~CZR_VistrobeDataReader();
    CZR_VistrobeDataReader(const CZR_VistrobeDataReader&) = delete;
    CZR_VistrobeDataReader& operator=(const CZR_VistrobeDataReader&) = delete;

    // Errors 100 (no file) and 101 (cannot be read).
    [[nodiscard]] bool Open(const CZR_Path& path);
    // Error 102 without the trailer, 103 for a damaged block; what was extracted stays.
    [[nodiscard]] bool ReadAll();
    bool GetSettingsPath(CZR_Path& out) const;
    const CZR_VistrobeDataEntry* GetSettingsEntry() const { return settings_.get(); }
    const CZR_VistrobeDataEntry* FindFileByName(const char* name) const;
    const CZR_VistrobeDataEntry* FindMaskByWindow(int32_t index) const;
    void DeleteExtractedFiles();
    void ClearEntries();
    bool Close();
    int32_t GetError() const { return error_; }
    // The folder that extraction writes into: the work folder unless set.
    void SetExtractionFolder(const CZR_Path& folder) { extractionFolder_ = folder; }
    CZR_Path ExtractionFolder() const;
    const std::vector<std::unique_ptr<CZR_VistrobeDataEntry>>& Files() const { return files_; }
    const std::vector<std::unique_ptr<CZR_VistrobeDataEntry>>& Masks() const { return masks_; }

    // Backward primitives: each reads what ends at the position and moves the position to its
    // start. Reading in front of the file start sets the sticky failure and answers 0 or empty.
    int32_t ReadInt32Back();
    uint8_t ReadUInt8Back();
    int8_t ReadInt8Back();
    int16_t ReadInt16Back();
    std::string ReadStringBack();
    std::vector<unsigned char> ReadBlobBack();
    void SeekBack(int64_t count);
    int64_t Position() const { return position_; }
    bool Failed() const { return failed_; }
    // Marks the block damaged (a bad name, a failed extraction).
    void Fail() { failed_ = true; }

private:
    bool ReadBytesBack(void* out, int64_t count);

    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, FileCloser> file_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool failed_ = false;
    int32_t error_ = 0;
    CZR_Path extractionFolder_;
    std::vector<std::unique_ptr<CZR_VistrobeDataEntry>> files_;
    std::vector<std::unique_ptr<CZR_VistrobeDataEntry>> masks_;
    std::unique_ptr<CZR_VistrobeDataEntry> settings_;
};

// True for a name that is one plain path component: not empty, not "." or "..", without "/",
// "\" or NUL, at most kMaxDataTagName bytes.
bool ZR_IsPlainDataTagName(const std::string& name);
