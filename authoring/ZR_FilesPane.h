#pragma once

// The Files pane of the settings window (pane 2100): the window's movie, its facts and its extra
// files.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlListView.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_FilesPane : public CZR_Dialog {
public:
    explicit CZR_FilesPane(CZR_EditHost* host);
    ~CZR_FilesPane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    void SetData(CZR_VistrobeData* data);
    [[nodiscard]] bool Apply();

private:
    // The movie's path, frame size, frame rate and version from its header; the "none" label in
    // every field for no path or a file that is not a movie.
    void ShowMovieInfo(const CZR_Path* path);
    void RefreshList();
    void SelectRow(int row);
    void ChooseMovie();
    void AddFiles();
    void AddFolder();
    void RemoveFile();
    void RemoveAllFiles();

    CZR_ControlStaticText pathText;
    CZR_ControlButton browseButton;
    CZR_ControlStaticText widthText;
    CZR_ControlStaticText heightText;
    CZR_ControlStaticText rateText;
    CZR_ControlStaticText versionText;
    CZR_ControlListView list;
    CZR_ControlButton addFilesButton;
    CZR_ControlButton addFolderButton;
    CZR_ControlButton removeButton;
    CZR_ControlButton removeAllButton;
    CZR_VistrobeData* data = nullptr;
    CZR_EditHost* host;
};
