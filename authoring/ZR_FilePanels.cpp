/*
 * Sets up what the file panels share: the project filter followed by All Files, and the folder a
 * panel starts in.
 */
#include "authoring/ZR_FilePanels.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"
#include "ui/ZR_FileDialog.h"

namespace {

// The project file type of the file type table, whose extension is "vntl".
constexpr OSType kProjectFileType = ZR_FourCC('p', 'V', 't', 'l');

} // namespace

void ZR_AddProjectFilters(CZR_FileFilterList& filters) {
    filters.AddType(kProjectFileType, "Vintrel project", 0, kZR_FilterAppend);
    filters.AddAllFiles(kZR_FilterAppend);
}

std::string ZR_PanelStartFolder(const CZR_Path* recentFile) {
    CZR_Path folder;
    // The recent file's folder is used only when the pointer is not null, the path is not empty,
    // it has a parent, and that parent still exists.
    if (recentFile && !recentFile->IsEmpty() && ZR_PathGetParentFolder(*recentFile, folder) &&
        ZR_FolderExists(folder))
        return folder.text;
    const CZR_Path documents = ZR_GetDocumentsFolder();
    // The Documents folder is checked as well; an empty string leaves the choice to the panel.
    return ZR_FolderExists(documents) ? documents.text : std::string();
}
