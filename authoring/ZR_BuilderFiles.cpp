/*
 * File helpers for the projector builder. They form item paths, test for existence and real
 * folders, move without replacing, manage a private staging folder that deletes itself, and make a
 * copy that stands on its own. copyStandalone hands the work to StandaloneCopy, which copies the
 * canonical item and then walks the copy for symbolic links. Each link is kept, rewritten as a
 * relative link, or replaced by a recursive copy of what it leads to. chain_ holds the canonical
 * folders being copied at that moment, which lets the copy refuse cycles and deep nesting. The
 * File Manager helpers leave their status in the last file error for callers to read.
 */
#include "authoring/ZR_BuilderFiles.h"

#include "foundation/ZR_CopyEngine.h"
#include "foundation/ZR_Files.h"
#include "platform/files/FileErrors.h"
#include "platform/files/SpecialFolders.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zr::builder {

namespace {

namespace fs = std::filesystem;

// The name prefix handed to ZR_FSCreatePrivateFolder, which gives back the full name it used.
constexpr const char* kStagingPrefix = ".vintrel-build";
// Folders copied for links inside one another; deeper nesting is refused.
constexpr size_t kMaxLinkedFolders = 32;

// True when `path` is `folder` or lies below it (both canonical).
bool isWithin(const fs::path& path, const fs::path& folder) {
    // Example: for folder /a/b, path /a/b/c gives "c" (within) and /a/x gives "../x" (outside).
    // Equal paths give ".", which counts as within.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

bool copyItem(const fs::path& source, const fs::path& folder, const std::string& name) {
    // The trailing "/" gives the destination in folder form; kZRDuplicateFail makes an item
    // already at folder/name a failure rather than a replacement.
    return ZR_FileCopy(CZR_Path(source.string()), CZR_Path(folder.string() + "/"), name.c_str(),
                       kZRDuplicateFail, nullptr);
}

class StandaloneCopy {
public:
    explicit StandaloneCopy(std::string& problem) : problem_(problem) {}

    // Copies the real item behind `source` to `folder`/`name`, then settles the links in it.
    bool copy(const fs::path& source, const fs::path& folder, const std::string& name) {
        std::error_code error;
        // canonical follows every link, so a source that is a link copies what it leads to, and a
        // broken link fails here.
        const fs::path real = fs::canonical(source, error);
        if (error) {
            return fail("\"" + source.string() + "\" leads to nothing.");
        }
        // Refuses when a folder already being copied lies within real, that is, when real is that
        // folder or one of its parents; copying it would recurse without end.
        for (const fs::path& open : chain_) {
            if (isWithin(open, real)) {
                return fail("\"" + source.string() + "\" leads back into a folder it is in.");
            }
        }
        // The nesting limit is checked only after the cycle test, against the number of folders
        // open in chain_.
        if (chain_.size() >= kMaxLinkedFolders) {
            return fail("\"" + source.string() + "\" leads through too many linked folders.");
        }
        // The last file error is cleared first, so a stale code is not reported as the reason this
        // copy failed.
        ZR_SetLastFileError(noErr);
        if (!copyItem(real, folder, name)) {
            const std::string reason = ZR_FileErrorText(OSErr(ZR_GetLastFileError()));
            return fail(reason.empty() ? "Cannot copy \"" + source.string() + "\"." : reason + ".");
        }
        // A non-folder, or an item whose kind cannot be read, needs no link settling.
        if (!fs::is_directory(real, error)) {
            return true;
        }
        // real is pushed before the links are settled and popped afterwards whatever the result,
        // so nested copies see exactly the folders that enclose them.
        chain_.push_back(real);
        const bool settled = settleLinks(real, folder / name);
        chain_.pop_back();
        return settled;
    }

private:
    // Each link in the copy `copied` of the folder `real`: kept (relative) when it leads to an
    // item of the folder, else replaced by a copy of what it leads to.
    bool settleLinks(const fs::path& real, const fs::path& copied) {
        // All links are collected before any is changed, so removing links and copying in their
        // place does not disturb the walk. The iterator does not enter linked folders.
        std::vector<fs::path> links;
        std::error_code error;
        for (fs::recursive_directory_iterator it(copied, error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_symlink(error)) {
                links.push_back(it->path());
            }
        }
        // An error from constructing or advancing the iterator ends the loop and lands here.
        if (error) {
            return fail("Cannot read the copy of \"" + real.string() + "\".");
        }
        for (const fs::path& link : links) {
            if (!settleLink(real, copied, link)) {
                return false;
            }
        }
        return true;
    }

    bool settleLink(const fs::path& real, const fs::path& copied, const fs::path& link) {
        // The link's place relative to the copy maps it to the matching path in the real folder;
        // canonical on that path then follows the original link.
        const fs::path relative = link.lexically_relative(copied);
        const fs::path original = real / relative;
        std::error_code error;
        const fs::path text = fs::read_symlink(link, error);
        // The link's own text is resolved from the link's folder, relative to the copy's root.
        // Example: a link at sub/l with text "../x" gives "x", which stays inside; text "../../y"
        // gives "../y", which leaves.
        const fs::path inside = (relative.parent_path() / text).lexically_normal();
        // Absolute link text never counts as staying inside, even when it names an item of the
        // folder.
        const bool staysInside =
            !error && text.is_relative() && !inside.empty() && *inside.begin() != "..";
        const fs::path target = fs::canonical(original, error);
        if (error) {
            // A link to nothing is harmless only where it stays inside the folder.
            return staysInside || fail("\"" + original.string() + "\" leads to nothing.");
        }
        const bool targetInside = isWithin(target, real);
        // Only a link whose text stays inside and whose real target also lies in the folder is
        // left untouched.
        if (targetInside && staysInside) {
            return true;
        }
        // The link in the copy is removed before it is replaced, so the new link or copy can take
        // its name.
        fs::remove(link, error);
        if (error) {
            return fail("Cannot replace the link \"" + link.string() + "\".");
        }
        // The target is inside but the text is absolute or escapes, so the link is remade
        // relative. Example: real /r, target /r/a/f, and a link at copied/b/l give the link text
        // ../a/f.
        if (targetInside) {
            const fs::path within =
                (copied / target.lexically_relative(real)).lexically_relative(link.parent_path());
            fs::create_symlink(within, link, error);
            return !error || fail("Cannot make the link \"" + link.string() + "\".");
        }
        // The target lies outside the folder: what the link leads to is copied in its place,
        // recursively and under the same chain.
        return copy(original, link.parent_path(), link.filename().string());
    }

    // fail always answers false, so "return ok || fail(...)" reads as success, or failure with a
    // message.
    bool fail(const std::string& text) {
        problem_ = text;
        return false;
    }

    // A reference to the caller's string, so the copier must not outlive it; copyStandalone uses
    // it only as a temporary.
    std::string& problem_;
    std::vector<fs::path> chain_;
};

} // namespace

CZR_Path childPath(const CZR_Path& folder, const std::string& name) {
    CZR_Path out;
    ZR_PathCombineAbsolute(out, name.c_str(), folder);
    return out;
}

CZR_Path folderForm(CZR_Path path) {
    ZR_PathEnsureTrailingSlash(path);
    return path;
}

std::string itemName(CZR_Path path) {
    ZR_PathRemoveTrailingSeparator(path);
    return ZR_PathGetFileName(path, false);
}

std::string absoluteText(const CZR_Path& path) {
    CZR_Path plain = path;
    ZR_PathRemoveTrailingSeparator(plain);
    return ZR_PathGetAbsolute(plain, 0);
}

bool itemExists(const CZR_Path& path) {
    const std::string posix = zr::fileSystemPath(path);
    FSRef ref;
    // An empty file-system path counts as no item.
    return !posix.empty() && FSPathMakeRef(posix.c_str(), &ref, nullptr) == noErr;
}

bool isRealFolder(const CZR_Path& path) {
    CZR_Path plain = path;
    ZR_PathRemoveTrailingSeparator(plain);
    const std::string posix = zr::fileSystemPath(plain);
    FSRef ref;
    Boolean isFolder = false;
    return !posix.empty() && FSPathMakeRef(posix.c_str(), &ref, &isFolder) == noErr && isFolder;
}

bool moveInto(const CZR_Path& item, const CZR_Path& folder, const std::string& name) {
    const std::string from = zr::fileSystemPath(item);
    const std::string to = zr::fileSystemPath(folder);
    FSRef itemRef;
    FSRef folderRef;
    FSRef moved;
    // Empty paths give bdNamErr. Each later step runs only while err is noErr, and the first
    // error, or noErr, is stored as the last file error.
    OSErr err = from.empty() || to.empty() ? OSErr(bdNamErr) : noErr;
    if (err == noErr)
        err = FSPathMakeRef(from.c_str(), &itemRef, nullptr);
    if (err == noErr)
        err = FSPathMakeRef(to.c_str(), &folderRef, nullptr);
    if (err == noErr)
        err = ZR_FSMoveRename(&itemRef, &folderRef, name.c_str(), &moved);
    ZR_SetLastFileError(err);
    return err == noErr;
}

bool copyStandalone(const CZR_Path& source, const CZR_Path& folder, const std::string& name,
                    std::string& problem) {
    CZR_Path plain = source;
    // The trailing separator is removed before the path is converted for the copier.
    ZR_PathRemoveTrailingSeparator(plain);
    const std::string from = zr::fileSystemPath(plain);
    const std::string into = zr::fileSystemPath(folder);
    if (from.empty() || into.empty()) {
        problem = "Cannot copy \"" + source.text + "\".";
        return false;
    }
    // A fresh copier with an empty chain for each call.
    return StandaloneCopy(problem).copy(from, into, name);
}

StagingFolder::~StagingFolder() {
    // An empty path means Create never succeeded, and Keep leaves the folder on disk; the result
    // of the deletion is ignored.
    if (!path_.IsEmpty() && !keep_) {
        (void)ZR_FolderDelete(path_, true);
    }
}

bool StagingFolder::Create(const CZR_Path& parent, std::string& problem) {
    FSRef parentRef;
    FSRef made;
    std::string name;
    const std::string posix = zr::fileSystemPath(parent);
    OSErr err = posix.empty() ? OSErr(bdNamErr) : FSPathMakeRef(posix.c_str(), &parentRef, nullptr);
    if (err == noErr) {
        err = ZR_FSCreatePrivateFolder(&parentRef, kStagingPrefix, name, &made);
    }
    if (err != noErr) {
        problem = ZR_FileErrorText(err);
        return false;
    }
    // path_ is set only on success and in folder form, so after a failed Create the destructor
    // deletes nothing.
    path_ = folderForm(CZR_Path(ZR_FSRefGetPOSIXPath(&made)));
    return true;
}

} // namespace zr::builder
