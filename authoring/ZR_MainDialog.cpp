/*
 * Runs the main window of the authoring program: it owns the project, its undo list, the
 * recent-project and recent-movie menus, the toolbar, two tab panes and a separate settings
 * window. OnInitDialog builds the controls, records the built frames that later resizes grow from,
 * loads the recent menus, resets the project and places both windows from the preferences, and
 * only then sets the flag that lets OnSize act. Commands are offered to the recent lists and the
 * settings-tab table before the main switch. Every command that would drop the project passes
 * through AskSave, and saving first commits the panes' pending edits.
 */
#include "authoring/ZR_MainDialog.h"

#include "authoring/ZR_AboutBox.h"
#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_FilePanels.h"
#include "authoring/ZR_MovieCheck.h"
#include "authoring/ZR_PreferencesDialog.h"
#include "authoring/ZR_ProjectSelectorDialog.h"
#include "foundation/ZR_SpecialFolders.h"
#include "platform/cf/heap/FreeHeap.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_FileDialog.h"
#include "ui/ZR_Help.h"
#include "ui/ZR_MessageBox.h"
#include "ui/ZR_Nib.h"
#include "ui/ZR_ScreenPlace.h"

#include <algorithm>
#include <string>

namespace tb = zr::tb;

namespace {

constexpr int kErrorTitle = 10000;
constexpr int kHelpMissing = 10526;
constexpr int kHelpNotOpened = 10527;
// The user value handed to the settings window when it is created from the nib.
constexpr int kSettingsUserValue = 2000;
// Between the main window and the settings window placed beside it, room for their frames.
constexpr int kSettingsGap = 16;
constexpr int kWindowsPaneId = 2200;
constexpr int kOutputPaneId = 2201;
// The File menu holds the two recent submenus at items 9 and 10; the Edit menu holds undo and
// redo.
constexpr int16_t kFileMenuId = 1000;
constexpr int16_t kEditMenuId = 1001;
constexpr int kRecentProjectsItem = 9;
constexpr int kRecentMoviesItem = 10;
constexpr int16_t kRecentProjectsMenuId = 3000;
constexpr int16_t kRecentMoviesMenuId = 3001;
constexpr int kRecentProjectsBase = 5000;
constexpr int kRecentMoviesBase = 5500;
// The save question offers yes, no and cancel; AskSave treats only the first two as going on.
constexpr tb::UInt32 kAskSaveFlags = kZR_MB_YesCancelNo | kZR_MB_IconCaution;
constexpr char kTitlePrefix[] = "Vintrel: ";
constexpr char kUntitled[] = "Untitled";
constexpr char kUntitledFile[] = "Untitled.vntl";
constexpr char kProjectExtension[] = "vntl";

constexpr tb::UInt32 kUndoCommand = tb::FourCC("undV");
constexpr tb::UInt32 kRedoCommand = tb::FourCC("redV");

struct ToolbarButton {
    tb::OSType code;
    int iconIndex;
    bool separatorBefore;
};
// Each button's iconIndex is a position in this array, so "mExp" at index 3 shows icon 1003 and
// "help" at index 4 shows icon 1005.
constexpr short kToolbarIcons[] = {1000, 1001, 1002, 1003, 1005};
constexpr ToolbarButton kToolbarButtons[] = {
    {tb::FourCC("new "), 0, false}, {tb::FourCC("open"), 1, false}, {tb::FourCC("save"), 2, false},
    {tb::FourCC("mExp"), 3, true},  {tb::FourCC("help"), 4, true},
};

struct SettingsTab {
    tb::UInt32 command;
    int index;
};
// Each command selects the tab at its index in the settings window.
constexpr SettingsTab kSettingsTabs[] = {
    {tb::FourCC("mSet"), 0},
    {tb::FourCC("mWnd"), 1},
    {tb::FourCC("mInp"), 2},
    {tb::FourCC("mFla"), 3},
};

// False for an empty path, a missing file or a folder, so a folder at the project path counts as
// no file.
bool IsExistingFile(const CZR_Path& path) {
    return !path.IsEmpty() && ZR_FileExists(path) && !ZR_FolderExists(path);
}

} // namespace

// The panes and the settings window get this window as their host.
CZR_MainDialog::CZR_MainDialog() : windowListPane(this), outputPane(this), settingsWindow(this) {}

CZR_MainDialog::~CZR_MainDialog() = default;

// --- Building the window ------------------------------------------------------------------------

bool CZR_MainDialog::OnInitDialog() {
    // The title reads "Vintrel: Untitled" before the controls exist.
    SetTitleFromPath(nullptr);
    // On failure initialized stays false, so OnSize never moves the controls.
    if (!InitControls())
        return false;
    // OnSize grows the controls by the difference from this frame, so it must be taken before any
    // resize.
    GetBounds(&initialFrame);
    // Smaller, the controls would be cut: they never shrink below their built size.
    (void)tb::SetWindowMinimumSize(window, initialFrame.Width(), initialFrame.Height());
    tb::ControlRef paneHost = windowListPane.GetHostControl();
    // The pane host's built frame, which OnSize grows by the same differences.
    CZR_Control::GetRefBounds(&paneHost, &initialPaneFrame);
    anchors.Add(&tab, false, false, true, true);
    anchors.Add(&statusText, false, true, false, false);
    editMenu.Attach(menuBar.GetMenuHandle(kEditMenuId));
    BuildRecentMenus();
    ResetProject();
    RefreshPanes();
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    Move(preferences.main_window_x, preferences.main_window_y);
    settingsWindow.Move(preferences.settings_window_x, preferences.settings_window_y);
    // Only when the preferences hold no stored place for the settings window; otherwise the stored
    // place is used.
    if (!preferences.settings_window_placed)
        PlaceSettingsBeside();
    // The places were stored on a screen that may have been larger.
    ZR_KeepWindowOnScreen(window);
    ZR_KeepWindowOnScreen(*settingsWindow.GetWindowRef());
    settingsWindow.Show(true);
    // From here OnSize acts on resizes.
    initialized = true;
    return true;
}

// If either bounds call fails, nothing moves; the settings window's top always aligns with the
// main window's top.
void CZR_MainDialog::PlaceSettingsBeside() {
    tb::Rect main;
    tb::Rect settings;
    if (GetBounds(&main) != tb::noErr || settingsWindow.GetBounds(&settings) != tb::noErr)
        return;
    // On a narrow screen it stays on the screen, over as little of the main window as it can.
    const int rightmost = tb::GetMainScreenBounds().right - settings.Width() - kSettingsGap;
    settingsWindow.Move(
        std::max(int(settings.left), std::min(main.right + kSettingsGap, rightmost)), main.top);
}

// Only the settings window's creation decides the result; the control attaches here are not
// checked.
bool CZR_MainDialog::InitControls() {
    BuildToolbar();
    AttachControl(tb::FourCC("sSta"), &statusText);
    statusText.ClearText(false);
    AttachControl(tb::FourCC("tbSt"), &tab);
    CZR_Nib* nib = ZR_GetMainNib();
    windowListPane.AttachToPane(nib, kWindowsPaneId, window, kWindowsPaneId);
    outputPane.AttachToPane(nib, kOutputPaneId, window, kOutputPaneId);
    tab.AddPaneWithTitle(window, kWindowsPaneId, 1037);
    tab.AddPaneWithTitle(window, kOutputPaneId, 1038);
    // The settings window is created with the main window as its parent.
    return settingsWindow.CreateFromNib(nib, "IDD_SETTINGS_DIALOG", window, kSettingsUserValue);
}

// When the toolbar cannot be set up the window has no toolbar and no error is shown.
void CZR_MainDialog::BuildToolbar() {
    if (!toolbar.Init(window))
        return;
    toolbar.Prepare(0, 0);
    // Icons are added before the buttons so each button's iconIndex already names an added icon.
    for (short icon : kToolbarIcons)
        toolbar.AddIcon(icon, 0);
    for (const ToolbarButton& button : kToolbarButtons) {
        if (button.separatorBefore)
            toolbar.AddSeparator();
        toolbar.AddButton("", button.code, button.iconIndex, false, false);
    }
}

void CZR_MainDialog::BuildRecentMenus() {
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    // The movie list is attached only after the project list succeeds; a failure leaves the later
    // list unbuilt.
    const tb::MenuRef fileMenu = menuBar.GetMenuHandle(kFileMenuId);
    if (!recentProjects.Attach(fileMenu, kRecentProjectsItem, kRecentProjectsMenuId,
                               kRecentProjectsBase))
        return;
    recentProjects.LoadFrom(preferences.recent_projects);
    recentProjects.Rebuild();
    if (!recentMovies.Attach(fileMenu, kRecentMoviesItem, kRecentMoviesMenuId, kRecentMoviesBase))
        return;
    recentMovies.LoadFrom(preferences.recent_swf);
    recentMovies.Rebuild();
}

// --- Window events ------------------------------------------------------------------------------

bool CZR_MainDialog::OnClose() {
    // Closing the window goes through Quit, so a cancelled save question keeps it open.
    Quit();
    return true;
}

bool CZR_MainDialog::OnSize(int width, int height) {
    if (!initialized)
        return false;
    // Shrinking below the built size gives 0: with a built width of 640, a width of 700 gives dx
    // 60 and 600 gives 0.
    const int dx = std::max(0, width - initialFrame.Width());
    const int dy = std::max(0, height - initialFrame.Height());
    anchors.Resize(dx, dy);
    tab.Redraw();
    windowListPane.Resize(dx, dy);
    tb::ControlRef paneHost = windowListPane.GetHostControl();
    // The pane host is sized to its built size plus the same differences given to the anchored
    // controls.
    CZR_Control::SizeRef(initialPaneFrame.Width() + dx, initialPaneFrame.Height() + dy, &paneHost);
    return false;
}

bool CZR_MainDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    // Recent-file and settings-tab commands are tried first, before the fixed commands.
    if (RunRecentCommand(command) || RunSettingsTabCommand(command))
        return true;
    switch (command) {
    case tb::FourCC("new "):
        NewProject();
        return true;
    case tb::FourCC("open"):
        Open();
        return true;
    case tb::FourCC("save"):
        (void)Save();
        return true;
    case tb::FourCC("svas"):
        (void)SaveAs();
        return true;
    case tb::FourCC("mExp"):
        (void)Build();
        return true;
    case kUndoCommand:
        Undo();
        return true;
    case kRedoCommand:
        Redo();
        return true;
    case tb::FourCC("pref"):
        ShowPreferences();
        return true;
    case tb::FourCC("abou"):
        ShowAbout();
        return true;
    case tb::FourCC("help"):
        ShowHelp();
        return true;
    case tb::FourCC("quit"):
        Quit();
        return true;
    default:
        return false;
    }
}

bool CZR_MainDialog::RunRecentCommand(tb::UInt32 command) {
    // A recent-movie command is claimed here but does nothing.
    if (recentMovies.FindCommand(command))
        return true;
    const CZR_Path* recent = recentProjects.FindCommand(command);
    if (!recent)
        return false;
    // Opening adds the path to the list again, which may move or drop the entry.
    const CZR_Path path = *recent;
    // A cancelled save question leaves the current project open; the command is still claimed.
    if (AskSave())
        (void)OpenProject(path);
    return true;
}

bool CZR_MainDialog::RunSettingsTabCommand(tb::UInt32 command) {
    for (const SettingsTab& entry : kSettingsTabs) {
        if (entry.command == command) {
            // The commands are also the way back to a settings window that was closed; the
            // keys that follow go to the tab they chose.
            settingsWindow.SelectTab(entry.index);
            settingsWindow.Show(true);
            settingsWindow.BringToFront();
            settingsWindow.Activate(true);
            return true;
        }
    }
    return false;
}

// --- Title, modified state, undo ----------------------------------------------------------------

void CZR_MainDialog::SetTitleFromPath(const char* name) {
    // A null name gives "Vintrel: Untitled".
    const std::string title = std::string(kTitlePrefix) + (name ? name : kUntitled);
    SetTitle(title.c_str());
}

bool CZR_MainDialog::NoteProjectPath(const CZR_Path& path) {
    // When the path is not added, neither the preferences nor the title change and false is
    // returned.
    if (!recentProjects.Add(path, true))
        return false;
    SavePreferences();
    // The title shows the full path or only the file name, as the preference chooses.
    const std::string name = ZR_GetAppPreferences().display_full_settings_path
                                 ? ZR_PathGetAbsolute(path, 0)
                                 : ZR_PathGetFileName(path, false);
    SetTitleFromPath(name.c_str());
    return true;
}

bool CZR_MainDialog::IsModified() const {
    // dirty covers changes stored without an undo step; the undo list covers the rest.
    return dirty || undoList.IsModified();
}

void CZR_MainDialog::MarkModified() {
    dirty = true;
}

// The undo list is cleared and dirty reset so a fresh project reads as unmodified; the tab returns
// to the first pane.
void CZR_MainDialog::ResetProject() {
    project.Reset();
    projectPath.Assign(nullptr);
    SetTitleFromPath(nullptr);
    undoList.Clear();
    dirty = false;
    UpdateUndoItems();
    tab.SetCurSel(0, true);
}

void CZR_MainDialog::CloseProject() {
    const zr::cf::HeapGiveBack giveBack;
    ResetProject();
    RefreshPanes();
}

void CZR_MainDialog::UpdateUndoItems() {
    // Both items are re-evaluated after any change to the undo list.
    editMenu.EnableItem(kUndoCommand, false, undoList.CanUndo());
    editMenu.EnableItem(kRedoCommand, false, undoList.CanRedo());
}

void CZR_MainDialog::PushUndoStep(std::unique_ptr<CZR_UndoCommand> step) {
    undoList.Push(std::move(step));
    UpdateUndoItems();
}

void CZR_MainDialog::Undo() {
    undoList.Undo();
    // Panes are refreshed after undo so they show the restored values.
    RefreshPanes();
    UpdateUndoItems();
}

void CZR_MainDialog::Redo() {
    undoList.Redo();
    RefreshPanes();
    UpdateUndoItems();
}

// --- Services to the panes ----------------------------------------------------------------------

void CZR_MainDialog::SelectWindowData(CZR_VistrobeData* data) {
    // A null record is passed on too, so the settings window shows no window.
    project.SetCurrentData(data);
    // Its movie file may have been replaced since it was bound; the panes show the size it has.
    if (data)
        (void)data->RefreshMovieSize();
    settingsWindow.SetData(data);
}

void CZR_MainDialog::RefreshWindowPanes() {
    windowListPane.RefillKeepSelection();
    settingsWindow.RefreshSize();
}

void CZR_MainDialog::RefreshPanes() {
    windowListPane.Refresh();
    outputPane.Refresh();
}

bool CZR_MainDialog::CommitPaneEdits() {
    // Each pane marks the project modified for what its commit changed. The settings window
    // has nothing to commit while it shows no window.
    return windowListPane.CommitName() && outputPane.CommitAll() &&
           (project.current_data == nullptr || settingsWindow.ApplyAll());
}

bool CZR_MainDialog::AddRecentSwf(const CZR_Path& path) {
    if (!recentMovies.Add(path, true))
        return false;
    SavePreferences();
    return true;
}

// path is written only when a movie is accepted; a cancelled panel returns false and leaves it as
// it was.
bool CZR_MainDialog::ChooseSwf(CZR_Path& path, tb::WindowRef parent) {
    CZR_FileFilterList filters;
    filters.AddSwfTypes();
    filters.AddAllFiles(kZR_FilterAppend);
    const std::string title = ZR_LocalizedOrEmpty(1000);
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    options.filters = &filters;
    options.windowTitle = title.c_str();
    const std::string folder = MoviePanelFolder();
    options.startFolder = folder.c_str();
    // A file that cannot be the movie is refused with its reason and the panel offered again.
    for (;;) {
        CZR_OpenFileDialog panel;
        CZR_FileDialogResult result;
        if (!panel.Run(&result, parent, &options) || !result.hasPath)
            return false;
        // Zero accepts the file; any other value is a string id of the reason shown in the error
        // box.
        const int reason = ZR_MovieRefusalReason(result.path);
        if (reason == 0) {
            path = result.path;
            return true;
        }
        const std::string name = ZR_PathGetFileName(result.path, false);
        const std::string why = ZR_LocalizedOrEmpty(reason);
        ZR_ErrorBoxFromIds(parent, kErrorTitle, kZR_MovieRefusedMessage, name.c_str(), why.c_str());
    }
}

// --- Commands -----------------------------------------------------------------------------------

bool CZR_MainDialog::AskSave() {
    // An unmodified project goes on without asking.
    if (!IsModified())
        return true;
    BringToFront();
    Activate(true);
    const tb::OSType answer = ZR_MessageBoxFromIds(window, kAskSaveFlags, 10500, 10501);
    // No discards the changes and goes on; Yes goes on only if the save succeeds; Cancel stops.
    if (answer == kZR_ResultNo)
        return true;
    if (answer == kZR_ResultOK)
        return Save();
    return false;
}

void CZR_MainDialog::NewProject() {
    if (!AskSave())
        return;
    // The old project is closed before the selector, so a cancelled selector leaves an empty
    // project.
    CloseProject();
    ShowProjectSelector();
}

void CZR_MainDialog::ShowProjectSelector() {
    // Both windows stay hidden while the modal selector runs and are shown again whatever its
    // result.
    settingsWindow.Hide();
    Hide();
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    CZR_ProjectSelectorDialog selector(this, &preferences);
    const int result = selector.DoModal(ZR_GetMainNib(), "IDD_PROJECT_SELECTOR", nullptr, 2002);
    if (result == int(kZR_ResultOK)) {
        if (preferences.project_command == CZR_AppPreferences::kNewFromSwf) {
            // Binding the movie makes no undo step; the new project still has unsaved work.
            if (project.main_data->SetSwf(selector.GetMovie())) {
                MarkModified();
                (void)AddRecentSwf(selector.GetMovie());
            }
            // The settings show the main window, which holds the movie (or is to get one).
            (void)project.SetCurrentData(project.main_data.get());
        }
        // Every accepted choice other than kOpen refreshes the panes; kOpen does not.
        if (preferences.project_command != CZR_AppPreferences::kOpen)
            RefreshPanes();
        SavePreferences();
    }
    Show(true);
    settingsWindow.Show(true);
}

void CZR_MainDialog::Open() {
    if (!AskSave())
        return;
    CZR_FileFilterList filters;
    ZR_AddProjectFilters(filters);
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    options.filters = &filters;
    const std::string folder = ProjectPanelFolder();
    options.startFolder = folder.c_str();
    CZR_OpenFileDialog panel;
    CZR_FileDialogResult result;
    // A cancelled panel, or one with no path, leaves the current project open.
    if (panel.Run(&result, window, &options) && result.hasPath)
        (void)OpenProject(result.path);
}

bool CZR_MainDialog::ChooseSavePath(const std::string& defaultName, CZR_Path& out) {
    CZR_FileFilterList filters;
    ZR_AddProjectFilters(filters);
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    options.filters = &filters;
    options.fileName = defaultName.c_str();
    const std::string folder = ProjectPanelFolder();
    options.startFolder = folder.c_str();
    options.defaultExtension = kProjectExtension;
    CZR_SaveFileDialog panel;
    CZR_FileDialogResult result;
    // out is assigned only when the panel returns a path.
    if (!panel.Run(&result, window, &options) || !result.hasPath)
        return false;
    out = result.path;
    return true;
}

std::string CZR_MainDialog::ProjectPanelFolder() const {
    // With no current project path the panel starts from the most recent project.
    return ZR_PanelStartFolder(projectPath.IsEmpty() ? recentProjects.GetAt(0) : &projectPath);
}

std::string CZR_MainDialog::MoviePanelFolder() const {
    const CZR_Path* movie = recentMovies.GetAt(0);
    // Without a recent movie, the movie panel starts where the project panel would.
    return movie ? ZR_PanelStartFolder(movie) : ProjectPanelFolder();
}

// Written when they change, not only at quit: a second program started meanwhile (or one started
// after this one ended without its quit) finds them. A failure here is told at quit, which
// writes them again.
void CZR_MainDialog::SavePreferences() {
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    recentProjects.SaveTo(preferences.recent_projects);
    recentMovies.SaveTo(preferences.recent_swf);
    // When the write fails, the menus keep their current entries and are not reloaded.
    if (!preferences.Save())
        return;
    // The save took in what other runs of the program added meanwhile.
    recentProjects.LoadFrom(preferences.recent_projects);
    recentProjects.Rebuild();
    recentMovies.LoadFrom(preferences.recent_swf);
    recentMovies.Rebuild();
}

bool CZR_MainDialog::Save() {
    if (!CommitPaneEdits())
        return false;
    // A project never saved has an empty path, so the panel is shown with "Untitled.vntl".
    CZR_Path target = projectPath;
    // A file deleted since it was opened or saved is asked for again.
    if (!IsExistingFile(target) && !ChooseSavePath(kUntitledFile, target))
        return false;
    return SaveProject(target);
}

bool CZR_MainDialog::SaveAs() {
    if (!CommitPaneEdits())
        return false;
    // Save As always asks for a path; it suggests the current file's name only when that file
    // still exists.
    const std::string defaultName =
        IsExistingFile(projectPath) ? ZR_PathGetFileName(projectPath, false) : kUntitledFile;
    CZR_Path target;
    return ChooseSavePath(defaultName, target) && SaveProject(target);
}

void CZR_MainDialog::ShowPreferences() {
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    CZR_PreferencesDialog dialog(&preferences);
    if (dialog.DoModal(ZR_GetMainNib(), "IDD_PREFS", nullptr, 2003) != int(kZR_ResultOK))
        return;
    // The new limits apply to the menus before the preferences are written.
    recentProjects.SetMax(preferences.recent_projects.GetLimit(), true);
    recentMovies.SetMax(preferences.recent_swf.GetLimit(), true);
    SavePreferences();
}

void CZR_MainDialog::ShowAbout() {
    ZR_ABOUTINFO info;
    info.resourceId = 128;
    info.versionMajor = kZR_ProjectVersionMajor;
    info.versionMinor = kZR_ProjectVersionMinor;
    info.textX = 10;
    info.textY = 40;
    CZR_AboutBox about(info);
    about.DoModal(ZR_GetMainNib(), "IDD_ABOUT", nullptr, 0);
}

void CZR_MainDialog::ShowHelp() {
    if (ZR_ShowHelp(nullptr, nullptr))
        return;
    CZR_Path file;
    const bool located = ZR_PathNextToApplication(file, kZR_HelpFileName, false);
    // The message shows the absolute path when the file was located, else only the help file name.
    const std::string shown = located ? ZR_PathGetAbsolute(file, 0) : kZR_HelpFileName;
    // A help file that exists but did not open gets one message; a missing one gets the other.
    const int message = located && IsExistingFile(file) ? kHelpNotOpened : kHelpMissing;
    ZR_ErrorBoxFromIds(window, kErrorTitle, message, shown.c_str());
}

// Copies window places, sizes, settings visibility and the recent lists into the preferences
// object; nothing is written here.
void CZR_MainDialog::StoreWindowState() {
    CZR_AppPreferences& preferences = ZR_GetAppPreferences();
    tb::Rect frame;
    GetBounds(&frame);
    preferences.main_window_x = frame.left;
    preferences.main_window_y = frame.top;
    preferences.main_window_width = frame.Width();
    preferences.main_window_height = frame.Height();
    settingsWindow.GetBounds(&frame);
    preferences.settings_window_x = frame.left;
    preferences.settings_window_y = frame.top;
    preferences.settings_window_width = frame.Width();
    preferences.settings_window_height = frame.Height();
    preferences.settings_window_visible = settingsWindow.IsVisible();
    recentProjects.SaveTo(preferences.recent_projects);
    recentMovies.SaveTo(preferences.recent_swf);
}

void CZR_MainDialog::Quit() {
    // A cancelled save question keeps the program running, and no state is stored.
    if (!AskSave())
        return;
    StoreWindowState();
    tb::QuitApplicationEventLoop();
}
