#pragma once
// Internal to the projector builder: paths of the items it makes, the private folder an output
// is assembled in, and the move that never replaces.
#include "foundation/ZR_Path.h"

#include <string>

namespace zr::builder {

// Inside the staging folder: the new output, and the previous one parked while the new one is
// moved into place. Each in a folder of its own, so no output name meets them.
constexpr const char* kBuiltFolderName = "new";
constexpr const char* kPreviousFolderName = "previous";

CZR_Path childPath(const CZR_Path& folder, const std::string& name);
// The path with a trailing "/".
CZR_Path folderForm(CZR_Path path);
// The name an item is copied or stored under: its last component, also for a folder path
// ending in "/".
std::string itemName(CZR_Path path);
// The absolute path without a trailing separator, to tell whether two paths name one item.
std::string absoluteText(const CZR_Path& path);
// Any item at the path, a link included (a link is never followed).
bool itemExists(const CZR_Path& path);
// A folder itself, not a link to one.
bool isRealFolder(const CZR_Path& path);
// Moves an item into a folder under `name`; never replaces. A failure leaves its status in the
// last file error.
bool moveInto(const CZR_Path& item, const CZR_Path& folder, const std::string& name);
// Copies the item `source` names into `folder` under `name`, so that the copy stands on its
// own: a link is copied as what it names; inside a copied folder a link that leads to an item of
// that folder stays a link (made relative), and any other is replaced by a copy of what it
// names. False with `problem` set when a link leads nowhere or back into a folder being copied,
// or a copy fails.
[[nodiscard]] bool copyStandalone(const CZR_Path& source, const CZR_Path& folder,
                                  const std::string& name, std::string& problem);

// The private folder an output is assembled in; deleted with what is in it when the holder
// goes, unless kept (when the previous output could not be put back and is still parked in it).
class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // A new folder of its own inside `parent`, readable only by the user. On failure `problem`
    // says why in the system's words.
    [[nodiscard]] bool Create(const CZR_Path& parent, std::string& problem);
    const CZR_Path& path() const { return path_; }
    void Keep() { keep_ = true; }

private:
    CZR_Path path_;
    bool keep_ = false;
};

} // namespace zr::builder
