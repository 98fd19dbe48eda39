#include "authoring/ZR_FilePanels.h"

#include "foundation/ZR_Files.h"
#include "foundation/ZR_SpecialFolders.h"
#include "ui/ZR_FileDialog.h"

#include <iterator>

namespace {

// The project file type of the file type table, whose extension is "vntl".
constexpr OSType kProjectFileType = ZR_FourCC('p', 'V', 't', 'l');
// The file types of the pictures the projector reads a mask from.
constexpr OSType kMaskPictureTypes[] = {
    ZR_FourCC('P', 'N', 'G', 'f'), ZR_FourCC('J', 'P', 'E', 'G'), ZR_FourCC('G', 'I', 'F', 'f'),
    ZR_FourCC('T', 'I', 'F', 'F'), ZR_FourCC('B', 'M', 'P', 'f')};

} // namespace

void ZR_AddProjectFilters(CZR_FileFilterList& filters) {
    filters.AddType(kProjectFileType, "Vintrel project", 0, kZR_FilterAppend);
    filters.AddAllFiles(kZR_FilterAppend);
}

void ZR_AddMaskFilters(CZR_FileFilterList& filters) {
    filters.AddGroup("Pictures", int(std::size(kMaskPictureTypes)), kMaskPictureTypes,
                     kZR_FilterAppend);
    for (OSType type : kMaskPictureTypes)
        filters.AddType(type, nullptr, 0, kZR_FilterAppend);
    filters.AddAllFiles(kZR_FilterAppend);
}

std::string ZR_PanelStartFolder(const CZR_Path* recentFile) {
    CZR_Path folder;
    if (recentFile && !recentFile->IsEmpty() && ZR_PathGetParentFolder(*recentFile, folder) &&
        ZR_FolderExists(folder))
        return folder.text;
    const CZR_Path documents = ZR_GetDocumentsFolder();
    return ZR_FolderExists(documents) ? documents.text : std::string();
}
