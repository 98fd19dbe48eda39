/*
 * Answers the file-system family of scripting requests. Path and text arguments arrive as base64
 * and are decoded, and each answer is an XML value text. Requests prefixed "File." go to numbered
 * stream objects. "File.new" creates such an object and stores it in the family's table, under a
 * handle from a counter shared across windows. Later File requests find their object by the handle
 * in argument 0. Each CZR_ApiFile holds at most one open stdio stream: open replaces it, and close
 * releases it. Everything else is matched by method name against a static table and calls the
 * foundation file functions once.
 */
#include "runtime/ZR_ApiFileSystem.h"

#include "foundation/ZR_DateTime.h"
#include "foundation/ZR_File.h"
#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/files/FolderNames.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace {

// File objects are numbered for the whole run, across windows.
CZR_ApiHandleCounter& FileCounter() {
    // The function-local static is created on first use and lives for the whole run, so every
    // family instance draws from the same sequence.
    static CZR_ApiHandleCounter counter;
    return counter;
}

// A value-initialised info record given to every create and save here, so that all files written
// by this family get the same type and creator.
const ZR_FILEINFO kUnknownTypeAndCreator{};

// A new name must stay in the item's folder.
bool IsPlainName(std::string_view name) {
    // Rejects "", "." and "..", and any name containing '/', because each of these would resolve
    // outside the item's own folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Standard stream modes only: "r", "w" or "a", then any of "+", "b", "t", "x".
bool IsStreamMode(std::string_view mode) {
    // For example, "r+b" and "wx" pass, while "rw" fails because 'w' is not one of the letters
    // allowed after the first, and "" fails.
    if (mode.empty() || std::string_view("rwa").find(mode[0]) == std::string_view::npos) {
        return false;
    }
    return mode.substr(1).find_first_not_of("+btx") == std::string_view::npos;
}

int HexValue(char c) {
    // Any character that is not a hex digit counts as 0. '0' falls through to that same 0, which
    // is its own value.
    if (c >= '1' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

// The item's data size; -1 when it cannot be read.
int64_t FileSize(const CZR_Path& path) {
    CZR_File file;
    (void)file.SetPath(path);
    return file.GetSize();
}

// Whole kilobytes; a missing file counts as empty.
int64_t WholeKilobytes(const CZR_Path& path) {
    const int64_t size = FileSize(path);
    // The division rounds down, so 2047 bytes gives 1. An unreadable size of -1 and a size of 0
    // both give 0.
    return size > 0 ? size / 1024 : 0;
}

char* Int64Result(int64_t value) {
    // The value is split into a signed high half and an unsigned low half for ResultInt64, which
    // puts them back together. -1 becomes high -1 and low 0xFFFFFFFF.
    return CZR_ApiFamily::ResultInt64(int32_t(uint64_t(value) >> 32), uint32_t(value));
}

// A decimal 64-bit number after optional blanks; 0 when there is none.
int64_t ToInt64(std::string_view text) {
    // Only spaces and tabs are skipped, and then one '+'. A '-' is left for from_chars, which
    // accepts it.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

struct SpecialFolder {
    const char* word;
    // A non-null simple is called and type and domain are ignored. A null simple means the folder
    // is looked up by type and domain.
    CZR_Path (*simple)(); // or a folder type in a domain
    OSType type;
    int domain;
};

CZR_Path AppSupportFolder() {
    return ZR_GetAppSupportFolder(2);
}

constexpr OSType Code(char a, char b, char c, char d) {
    // The first character goes in the top byte, so the four characters read in order from most to
    // least significant.
    return OSType(uint8_t(a)) << 24 | OSType(uint8_t(b)) << 16 | OSType(uint8_t(c)) << 8 |
           OSType(uint8_t(d));
}

// GetSpecialFolder matches the argument exactly and case-sensitively against word, and the first
// matching entry wins.
const SpecialFolder kSpecialFolders[] = {
    {"desktop", &ZR_GetDesktopFolder, 0, 0},
    {"app_files", &ZR_GetResourcesFolder, 0, 0},
    {"applications", nullptr, Code('a', 'p', 'p', 's'), 0},
    {"applications_user", nullptr, Code('a', 'p', 'p', 's'), 2},
    {"application_support", &AppSupportFolder, 0, 0},
    {"fonts", nullptr, Code('f', 'o', 'n', 't'), 2},
    {"documents", &ZR_GetDocumentsFolder, 0, 0},
    {"documents_shared", nullptr, Code('s', 'd', 'a', 't'), 2},
    {"library", nullptr, Code('d', 'l', 'i', 'b'), 2},
    {"movies", nullptr, Code('m', 'd', 'o', 'c'), 2},
    {"music", nullptr, Code(char(0xB5), 'd', 'o', 'c'), 2},
    {"pictures", nullptr, Code('p', 'd', 'o', 'c'), 2},
    {"preferences", nullptr, Code('p', 'r', 'e', 'f'), 2},
    {"system", nullptr, Code('m', 'a', 'c', 's'), 2},
    {"temp", &ZR_GetTempFolder, 0, 0},
    {"trash", nullptr, Code('t', 'r', 's', 'h'), 2},
    {"startup", nullptr, Code('e', 'm', 'p', 'z'), 2},
};

} // namespace

std::string ZR_ApiHexBytes(std::string_view digits) {
    std::string bytes;
    bytes.reserve(digits.size() / 2 + 1);
    // With an odd count, the first digit forms a byte on its own. "abc" gives 0x0A and then 0xBC,
    // and the empty text gives no bytes.
    if (digits.size() % 2 != 0) {
        bytes += char(HexValue(digits.front()));
        digits.remove_prefix(1);
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes += char(HexValue(digits[i]) * 16 + HexValue(digits[i + 1]));
    }
    return bytes;
}

// --- File objects --------------------------------------------------------------------------------

char* CZR_ApiFile::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiFile> kMethods[] = {
        {"open", &CZR_ApiFile::Open}, {"close", &CZR_ApiFile::Close}, {"getc", &CZR_ApiFile::Getc},
        {"putc", &CZR_ApiFile::Puts}, {"gets", &CZR_ApiFile::Gets},   {"puts", &CZR_ApiFile::Puts},
        {"seek", &CZR_ApiFile::Seek}, {"tell", &CZR_ApiFile::Tell},   {"eof", &CZR_ApiFile::Eof},
    };
    // A method not in the table gives no result.
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiFile::Open(const ZR_ApiArgs& args) {
    // The previous stream is closed first, so a failed open leaves the object with no stream
    // rather than an old one.
    stream.reset();
    const CZR_Path path = DecodePath(args, 1);
    const auto mode = DecodeText(args, 2);
    // The mode is checked before any file is created or opened. A mode that fails the check
    // returns false and leaves the object with no stream.
    if (!IsStreamMode(mode.get())) {
        return ResultBool(false);
    }
    // Only modes containing 'a' or 'w' create the file in advance. "r+" requires an existing file.
    const bool writes = std::strpbrk(mode.get(), "aw") != nullptr;
    if (writes && !ZR_FileExists(path)) {
        // Typed like every file the programs make; a failure shows in the open below.
        (void)ZR_FileCreate(path, &kUnknownTypeAndCreator, false);
    }
    stream.reset(ZR_FileOpen(path, mode.get()));
    return ResultBool(stream != nullptr);
}

char* CZR_ApiFile::Close(const ZR_ApiArgs&) {
    stream.reset();
    // Close always answers with no result, whether or not a stream was open.
    return nullptr;
}

char* CZR_ApiFile::Getc(const ZR_ApiArgs&) {
    const int c = stream ? std::fgetc(stream.get()) : EOF;
    if (c == EOF) {
        return ResultNull();
    }
    const char text[2] = {char(c), '\0'};
    // The character is sent base64-encoded as a one-character string. End of file or a missing
    // stream answers null.
    return ResultString(text, true);
}

char* CZR_ApiFile::Puts(const ZR_ApiArgs& args) {
    const auto text = DecodeText(args, 1);
    // Flushed at once, so a full disk or a size limit shows on this call.
    const bool written =
        stream && std::fputs(text.get(), stream.get()) != EOF && std::fflush(stream.get()) == 0;
    // Success gives no result, and only a failure answers false. The text written is argument 1
    // decoded up to its first NUL.
    return written ? nullptr : ResultBool(false);
}

char* CZR_ApiFile::Gets(const ZR_ApiArgs&) {
    char line[1024];
    // At most 1023 characters come back per call, with the newline kept when it fits. A longer
    // line arrives over several calls.
    if (!stream || !std::fgets(line, sizeof line, stream.get())) {
        return ResultNull();
    }
    return ResultString(line, true);
}

char* CZR_ApiFile::Seek(const ZR_ApiArgs& args) {
    if (!stream) {
        return ResultInt(-1);
    }
    const std::string_view origin = args.Text(2);
    // Argument 2 is read raw, not base64. "cur" and "end" select those origins, and any other text
    // seeks from the start.
    const int whence = origin == "cur" ? SEEK_CUR : origin == "end" ? SEEK_END : SEEK_SET;
    // Argument 1 is a raw decimal 64-bit offset, and the answer is 0 on success or -1 on failure.
    return ResultInt(fseeko(stream.get(), off_t(ToInt64(args.Text(1))), whence) == 0 ? 0 : -1);
}

char* CZR_ApiFile::Tell(const ZR_ApiArgs&) {
    // With no stream the answer is -1, and a failing ftello's -1 passes through unchanged.
    return Int64Result(stream ? int64_t(ftello(stream.get())) : -1);
}

char* CZR_ApiFile::Eof(const ZR_ApiArgs&) {
    // An object with no open stream always reports end of file.
    return ResultBool(!stream || std::feof(stream.get()) != 0);
}

// --- The family ----------------------------------------------------------------------------------

CZR_ApiFileSystem::CZR_ApiFileSystem(CZR_Vistrobe* owner)
    : CZR_ApiFamily(owner), files(FileCounter()) {}

char* CZR_ApiFileSystem::Handle(std::string_view method, const ZR_ApiArgs& args) {
    using F = CZR_ApiFileSystem;
    // Built once on first call. Some names share a handler, so each answer depends only on the
    // handler's own argument reading.
    static const ZR_ApiMethod<F> kMethods[] = {
        {"copyFile", &F::CopyFile},
        {"moveFile", &F::MoveFile},
        {"renameFile", &F::RenameFile},
        {"copyFolder", &F::CopyFile},
        {"createShortcut", &F::CreateShortcut},
        {"deleteFile", &F::DeleteFile},
        {"deleteFolder", &F::DeleteFolder},
        {"createFolder", &F::CreateFolder},
        {"saveFile", &F::SaveFile},
        {"saveFileHEX", &F::SaveFileHEX},
        {"fileExists", &F::FileExists},
        {"folderExists", &F::FileExists},
        {"listFiles", &F::ListFiles},
        {"listFolders", &F::ListFolders},
        {"getFileExtension", &F::GetFileExtension},
        {"setFileExtension", &F::SetFileExtension},
        {"getFileSizeBytes", &F::GetFileSizeBytes},
        {"getFileSizeKBytes", &F::GetFileSizeKBytes},
        {"getFileSizeMBytes", &F::GetFileSizeMBytes},
        {"getFileSizeGBytes", &F::GetFileSizeGBytes},
        {"getFileCreator", &F::GetFileCreator},
        {"getFileType", &F::GetFileType},
        {"getFileCreateDate", &F::GetFileCreateDate},
        {"getFileModifiedDate", &F::GetFileModifiedDate},
        {"getSpecialFolder", &F::GetSpecialFolder},
    };
    constexpr std::string_view kFilePrefix = "File.";
    // "File.gets" goes to HandleFile as "gets". Other names must match a table entry exactly.
    if (method.substr(0, kFilePrefix.size()) == kFilePrefix) {
        return HandleFile(method.substr(kFilePrefix.size()), args);
    }
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiFileSystem::HandleFile(std::string_view method, const ZR_ApiArgs& args) {
    if (method == "new") {
        // "File.new" reads no arguments. When the handles are used up, the object is dropped and
        // the answer is null.
        const int handle = files.Add(std::make_unique<CZR_ApiFile>(owner));
        return handle ? ResultInt(handle) : ResultNull();
    }
    // The object is found by the integer in argument 0. A handle this table never gave out answers
    // nothing.
    CZR_ApiFile* file = files.Find(args);
    return file ? file->Handle(method, args) : nullptr;
}

char* CZR_ApiFileSystem::CopyFile(const ZR_ApiArgs& args) {
    return ResultBool(ZR_FileCopy(DecodePath(args, 0), DecodePath(args, 1), nullptr, 0, nullptr));
}

char* CZR_ApiFileSystem::MoveFile(const ZR_ApiArgs& args) {
    CZR_Path path = DecodePath(args, 0);
    // Argument 0 is the source and argument 1 the destination.
    return ResultBool(ZR_FileMove(path, DecodePath(args, 1)));
}

char* CZR_ApiFileSystem::RenameFile(const ZR_ApiArgs& args) {
    CZR_Path path = DecodePath(args, 0);
    const auto name = DecodeText(args, 1);
    // The && short-circuits, so a name that fails IsPlainName is never passed to ZR_FileRename.
    return ResultBool(IsPlainName(name.get()) && ZR_FileRename(path, name.get(), true));
}

char* CZR_ApiFileSystem::CreateShortcut(const ZR_ApiArgs& args) {
    return ResultBool(ZR_MakeAliasFile(DecodePath(args, 0), DecodePath(args, 1)));
}

char* CZR_ApiFileSystem::DeleteFile(const ZR_ApiArgs& args) {
    return ResultBool(ZR_FileDelete(DecodePath(args, 0), false));
}

char* CZR_ApiFileSystem::DeleteFolder(const ZR_ApiArgs& args) {
    // The recursion flag is argument 1, base64 that must decode to "true" in any case.
    return ResultBool(ZR_FolderDelete(DecodePath(args, 0), DecodeBool(args, 1)));
}

char* CZR_ApiFileSystem::CreateFolder(const ZR_ApiArgs& args) {
    CZR_Path path = DecodePath(args, 0);
    return ResultBool(ZR_FolderCreate(path));
}

char* CZR_ApiFileSystem::SaveFile(const ZR_ApiArgs& args) {
    const auto text = DecodeText(args, 1);
    // DecodeText always NUL-terminates, so strlen measures the text up to its first NUL and any
    // bytes after it are not saved.
    return ResultBool(ZR_FileSaveAtomically(
        DecodePath(args, 0), text.get(), std::strlen(text.get()), &kUnknownTypeAndCreator, false));
}

char* CZR_ApiFileSystem::SaveFileHEX(const ZR_ApiArgs& args) {
    const auto digits = DecodeText(args, 1);
    // Argument 1 is base64 text of hex digits. "0aff" saves the two bytes 0x0A and 0xFF, and
    // non-hex characters count as 0.
    const std::string bytes = ZR_ApiHexBytes(digits.get());
    return ResultBool(ZR_FileSaveAtomically(DecodePath(args, 0), bytes.data(), bytes.size(),
                                            &kUnknownTypeAndCreator, false));
}

char* CZR_ApiFileSystem::FileExists(const ZR_ApiArgs& args) {
    // The same test answers both "fileExists" and "folderExists".
    return ResultBool(ZR_FileExists(DecodePath(args, 0)));
}

char* CZR_ApiFileSystem::List(const ZR_ApiArgs& args, bool foldersOnly) {
    std::string text = "<array>";
    const CZR_Path folder = DecodePath(args, 0);
    int position = 0;
    const auto append = [&](const char* name, bool isFolder) {
        if (foldersOnly && !isFolder) {
            return;
        }
        // position counts only entries actually listed, so skipped files leave no gaps in the ids
        // "0", "1", and so on.
        text.append("<property id='").append(std::to_string(position++));
        // The name is encoded into scratch and appended at once, before the next callback
        // overwrites scratch.
        text.append("'><string>").append(EncodeText(name)).append("</string></property>");
    };
    // Only an existing folder is listed: a missing one never lists its parent in its place.
    if (ZR_FolderExists(folder)) {
        (void)ZR_ReadFolderNames(zr::fileSystemPath(folder), append);
    }
    // A missing folder, or a failed read, still answers with a well-formed array: empty, or with
    // whatever was listed before the failure.
    text.append("</array>");
    return ZR_ApiNewText(text);
}

char* CZR_ApiFileSystem::ListFiles(const ZR_ApiArgs& args) {
    return List(args, false);
}

char* CZR_ApiFileSystem::ListFolders(const ZR_ApiArgs& args) {
    return List(args, true);
}

char* CZR_ApiFileSystem::GetFileExtension(const ZR_ApiArgs& args) {
    // The extension comes back base64-encoded.
    return ResultString(ZR_PathGetExtension(DecodePath(args, 0), false).c_str(), true);
}

char* CZR_ApiFileSystem::SetFileExtension(const ZR_ApiArgs& args) {
    CZR_Path path = DecodePath(args, 0);
    // The extension is replaced on a copy, so that the rename below can act on the original path
    // and take only the new file name.
    CZR_Path renamed = path;
    const auto extension = DecodeText(args, 1);
    // An extension is part of the name and never leads to another folder.
    if (std::strchr(extension.get(), '/')) {
        return ResultBool(false);
    }
    ZR_PathReplaceExtension(renamed, extension.get());
    const std::string name = ZR_PathGetFileName(renamed, false);
    // A replacement that leaves an empty, "." or ".." name is refused before any rename happens.
    return ResultBool(IsPlainName(name) && ZR_FileRename(path, name.c_str()));
}

char* CZR_ApiFileSystem::GetFileSizeBytes(const ZR_ApiArgs& args) {
    const int64_t size = FileSize(DecodePath(args, 0));
    // A missing file reports -1 from FileSize and is answered as 0.
    return Int64Result(size > 0 ? size : 0);
}

char* CZR_ApiFileSystem::GetFileSizeKBytes(const ZR_ApiArgs& args) {
    return Int64Result(WholeKilobytes(DecodePath(args, 0)));
}

char* CZR_ApiFileSystem::GetFileSizeMBytes(const ZR_ApiArgs& args) {
    // The value is whole kilobytes times 1/1024, so 1536 KB answers "1.50". Sizes below one
    // kilobyte answer "0.00".
    return ResultTwoDecimals(double(WholeKilobytes(DecodePath(args, 0))) * 0.0009765625);
}

char* CZR_ApiFileSystem::GetFileSizeGBytes(const ZR_ApiArgs& args) {
    // 524288 KB answers "0.50".
    return ResultTwoDecimals(double(WholeKilobytes(DecodePath(args, 0))) / 1048576.0);
}

char* CZR_ApiFileSystem::GetFileCreator(const ZR_ApiArgs& args) {
    CZR_File file;
    (void)file.SetPath(DecodePath(args, 0));
    // A path that cannot be set is left for GetCreator to answer. The four code bytes come back
    // base64-encoded.
    return ResultFourCC(file.GetCreator(), true);
}

char* CZR_ApiFileSystem::GetFileType(const ZR_ApiArgs& args) {
    CZR_File file;
    (void)file.SetPath(DecodePath(args, 0));
    return ResultFourCC(file.GetType(), true);
}

char* CZR_ApiFileSystem::GetFileCreateDate(const ZR_ApiArgs& args) {
    const CZR_Path path = DecodePath(args, 0);
    CZR_File file;
    CZR_DateTime date;
    // The answer is null when the item is missing, when its path cannot be set, or when the date
    // cannot be read.
    if (!ZR_FileExists(path) || !file.SetPath(path) || !file.GetCreationDate(date)) {
        return ResultNull();
    }
    return ResultDate(date);
}

char* CZR_ApiFileSystem::GetFileModifiedDate(const ZR_ApiArgs& args) {
    const CZR_Path path = DecodePath(args, 0);
    CZR_File file;
    CZR_DateTime date;
    // Applies the same null cases as the creation date: a missing item, a path that cannot be set,
    // or a date that cannot be read.
    if (!ZR_FileExists(path) || !file.SetPath(path) || !file.GetModificationDate(date)) {
        return ResultNull();
    }
    return ResultDate(date);
}

char* CZR_ApiFileSystem::GetSpecialFolder(const ZR_ApiArgs& args) {
    // The folder word is read raw, not base64, so "desktop" must arrive as plain text.
    const std::string_view word = args.Text(0);
    for (const auto& entry : kSpecialFolders) {
        if (word != entry.word) {
            continue;
        }
        const CZR_Path folder =
            entry.simple ? entry.simple() : ZR_GetSpecialFolder(entry.type, entry.domain);
        // A folder that cannot be found answers null, as an unknown word does.
        if (folder.IsEmpty()) {
            return ResultNull();
        }
        CZR_Path absolute;
        ZR_PathMakeAbsolute(absolute, folder);
        // The absolute form of the folder comes back base64-encoded.
        return ResultString(absolute.c_str(), true);
    }
    return ResultNull();
}
