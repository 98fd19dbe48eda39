// Stub, replaced by the main window's implementation.
#include "authoring/ZR_MainDialog.h"

CZR_MainDialog::CZR_MainDialog()
    : windowListPane(this), outputPane(this), settingsWindow(this) {}
CZR_MainDialog::~CZR_MainDialog() = default;
bool CZR_MainDialog::OnInitDialog() { return true; }
bool CZR_MainDialog::OnClose() { return true; }
bool CZR_MainDialog::OnCommand(zr::tb::UInt32, zr::tb::EventRef*) { return false; }
bool CZR_MainDialog::OnSize(int, int) { return false; }
void CZR_MainDialog::NewProject() {}
void CZR_MainDialog::ShowProjectSelector() {}
void CZR_MainDialog::Open() {}
bool CZR_MainDialog::Save() { return false; }
bool CZR_MainDialog::SaveAs() { return false; }
bool CZR_MainDialog::Build() { return false; }
void CZR_MainDialog::Undo() {}
void CZR_MainDialog::Redo() {}
void CZR_MainDialog::ShowPreferences() {}
void CZR_MainDialog::ShowAbout() {}
void CZR_MainDialog::Quit() {}
bool CZR_MainDialog::AskSave() { return true; }
bool CZR_MainDialog::IsModified() const { return false; }
void CZR_MainDialog::ResetProject() {}
void CZR_MainDialog::SetTitleFromPath(const char*) {}
bool CZR_MainDialog::NoteProjectPath(const CZR_Path&) { return true; }
bool CZR_MainDialog::SaveProject(const CZR_Path&) { return false; }
void CZR_MainDialog::PushUndoStep(std::unique_ptr<CZR_UndoCommand> step) { undoList.Push(std::move(step)); }
void CZR_MainDialog::MarkModified() {}
void CZR_MainDialog::SelectWindowData(CZR_VistrobeData*) {}
void CZR_MainDialog::RefreshWindowPanes() {}
void CZR_MainDialog::RefreshPanes() {}
bool CZR_MainDialog::CommitPaneEdits() { return true; }
bool CZR_MainDialog::AddRecentSwf(const CZR_Path&) { return true; }
bool CZR_MainDialog::ChooseSwf(CZR_Path&, zr::tb::WindowRef) { return false; }
bool CZR_MainDialog::OpenProject(const CZR_Path&) { return false; }
