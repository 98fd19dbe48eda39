#pragma once

// The authoring application's document window "IDD_MAIN_DIALOG": owns the project, its path, the
// undo history, the settings window and the two panes of its tab, and is the target of every
// menu and toolbar command.

#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_OutputPane.h"
#include "authoring/ZR_RecentList.h"
#include "authoring/ZR_UndoList.h"
#include "authoring/ZR_WindowListPane.h"
#include "authoring/ZR_WindowSettingsPane.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "ui/ZR_ControlAnchors.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_ControlTab.h"
#include "ui/ZR_ControlToolbar.h"
#include "ui/ZR_Menu.h"

class CZR_MainDialog : public CZR_Dialog, public CZR_EditHost {
public:
    CZR_MainDialog();
    ~CZR_MainDialog() override;

    bool OnInitDialog() override;
    bool OnClose() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnSize(int width, int height) override;

    // Commands.
    void NewProject();
    void ShowProjectSelector();
    void Open();
    [[nodiscard]] bool Save();
    [[nodiscard]] bool SaveAs();
    [[nodiscard]] bool Build();
    void Undo();
    void Redo();
    void ShowPreferences();
    void ShowAbout();
    void Quit();

    // True = go on (saved, or the changes dropped); false = the user cancelled or the save failed.
    [[nodiscard]] bool AskSave();
    bool IsModified() const;
    void ResetProject();
    void SetTitleFromPath(const char* name);
    bool NoteProjectPath(const CZR_Path& path);
    [[nodiscard]] bool SaveProject(const CZR_Path& path);
    const CZR_Path& GetProjectPath() const { return projectPath; }
    CZR_WindowSettingsPane& GetSettingsWindow() { return settingsWindow; }

    // CZR_EditHost.
    CZR_VistrobeDataList& GetProject() override { return project; }
    void PushUndoStep(std::unique_ptr<CZR_UndoCommand> step) override;
    void MarkModified() override;
    void SelectWindowData(CZR_VistrobeData* data) override;
    void RefreshWindowPanes() override;
    void RefreshPanes() override;
    [[nodiscard]] bool CommitPaneEdits() override;
    bool AddRecentSwf(const CZR_Path& path) override;
    [[nodiscard]] bool ChooseSwf(CZR_Path& path, zr::tb::WindowRef parent) override;
    [[nodiscard]] bool OpenProject(const CZR_Path& path) override;

private:
    CZR_ControlToolbar toolbar;
    CZR_ControlTab tab;
    CZR_ControlStaticText statusText;
    CZR_WindowListPane windowListPane;
    CZR_OutputPane outputPane;
    CZR_WindowSettingsPane settingsWindow;
    CZR_MenuBar menuBar;
    CZR_Menu editMenu;
    CZR_RecentMenu recentProjects;
    CZR_RecentMenu recentMovies;
    CZR_VistrobeDataList project;
    CZR_UndoList undoList;
    CZR_Path projectPath;
    zr::tb::Rect initialFrame{};
    zr::tb::Rect initialPaneFrame{};
    CZR_ControlAnchors anchors;
};
