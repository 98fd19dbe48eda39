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

#include <functional>

class CZR_XmlReader;
class CZR_XmlWriter;

// The help document, beside the application.
constexpr char kZR_HelpFileName[] = "VintrelHelp.pdf";

// The project file's version, written into its root element and not read back.
constexpr int kZR_ProjectVersionMajor = 1;
constexpr int kZR_ProjectVersionMinor = 7;

// Writes the root element "vintrel" around the project element.
[[nodiscard]] bool ZR_WriteProjectRoot(CZR_XmlWriter& writer, CZR_VistrobeDataList& project);
enum class ZR_ProjectReadStatus { kRead, kNoProject, kTooDeep, kNotText };
// Reads the last project element of the document's "vintrel" elements into the project. The
// project stays untouched when the document holds none, its windows nest too deeply or a
// window's title or name is not UTF-8 once decoded; otherwise `beforeRead`, when given, is called
// first, to let go of what holds the project before it is replaced.
[[nodiscard]] ZR_ProjectReadStatus
ZR_ReadProjectDocument(const CZR_XmlReader& reader, CZR_VistrobeDataList& project,
                       const std::function<void()>& beforeRead = {});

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
    // The help document; a message when it is missing or does not open.
    void ShowHelp();
    void Quit();

    // True = go on (saved, or the changes dropped); false = the user cancelled or the save failed.
    [[nodiscard]] bool AskSave();
    bool IsModified() const;
    void ResetProject();
    // The project closed as File > New closes it: a new project in its place and in the panes,
    // and the memory of the old one's windows, rows and undo steps given back to the system.
    void CloseProject();
    void SetTitleFromPath(const char* name);
    bool NoteProjectPath(const CZR_Path& path);
    [[nodiscard]] bool SaveProject(const CZR_Path& path);
    [[nodiscard]] bool WriteProjectRoot(CZR_XmlWriter& writer);
    const CZR_Path& GetProjectPath() const { return projectPath; }
    CZR_WindowSettingsPane& GetSettingsWindow() { return settingsWindow; }
    const CZR_UndoList& GetUndoList() const { return undoList; }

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
    bool InitControls();
    // Right of the main window, at its top.
    void PlaceSettingsBeside();
    void BuildToolbar();
    void BuildRecentMenus();
    void UpdateUndoItems();
    void StoreWindowState();
    bool RunRecentCommand(zr::tb::UInt32 command);
    bool RunSettingsTabCommand(zr::tb::UInt32 command);
    // A save panel on the main window; false when it was cancelled or gave no path.
    [[nodiscard]] bool ChooseSavePath(const std::string& defaultName, CZR_Path& out);
    // The recent lists into the preferences, and the preferences to disk.
    void SavePreferences();
    // Where the project and movie panels start: the folder of the project, of the last project
    // or movie used, else Documents.
    std::string ProjectPanelFolder() const;
    std::string MoviePanelFolder() const;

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
    // Changes that made no undo step since the last save, new or open.
    bool dirty = false;
    bool initialized = false;
};
