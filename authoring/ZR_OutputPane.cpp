/*
 * Shows and edits a project's build outputs: the output folder, one check box per target and
 * option, the typed output names and the application icons. NameFields and CheckFields pair each
 * control with a project member and its setter through member pointers, so the refresh, command
 * and commit code walks one table instead of naming each control. Every change to the project goes
 * through ZR_RunOutputsEdit on the host. A name box commits on its own when OnControlChanged
 * reports that the change left it, or together with all the others through CommitAll. Refresh
 * copies the project back into every control, including the hidden ones.
 */
#include "authoring/ZR_OutputPane.h"

#include "authoring/ZR_EditHost.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "ui/ZR_FileDialog.h"
#include "ui/ZR_HelpTag.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>
#include <utility>

namespace tb = zr::tb;

namespace {

constexpr int kStringNone = 10021;
constexpr int kStringNameRefusedTitle = 2022;
constexpr int kStringNameRefusedText = 2023;
constexpr int kStringFolderRefusedTitle = 2024;
constexpr int kStringFolderRefusedText = 2025;

// The longest name a file may have.
constexpr size_t kMaxFileName = 255;

void SetHelp(CZR_Control& control, int stringId) {
    // A text missing from the table leaves the control without a tag.
    (void)CZR_HelpTag::SetTextFromStringId(*control.GetControlRef(), stringId);
}

} // namespace

// The two-character string makes the search cover both '/' and the NUL byte; a plain literal would
// stop at the NUL and test only '/'. For example, "My Movie" passes, while "a/b", "..", "" or a
// 256-byte name fail.
bool ZR_IsOutputFileName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxFileName && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

CZR_OutputPane::CZR_OutputPane(CZR_EditHost* host) : host(host) {}

CZR_OutputPane::~CZR_OutputPane() = default;

// Built anew on each call. The order ppc, intel, universal, win, linux is the index that
// CommitAll's five states and texts share.
std::array<CZR_OutputPane::NameField, 5> CZR_OutputPane::NameFields() {
    using L = CZR_VistrobeDataList;
    return {{{&ppcName, &L::output_macppc_filename, &L::SetOutputMacPpcFilename},
             {&intelName, &L::output_macintel_filename, &L::SetOutputMacIntelFilename},
             {&universalName, &L::output_macuniversal_filename, &L::SetOutputMacUniversalFilename},
             {&winName, &L::output_win_filename, &L::SetOutputWinFilename},
             {&linuxName, &L::output_linux_filename, &L::SetOutputLinuxFilename}}};
}

// Each command code equals the signature under which OnInitDialog attaches the same box, which
// lets OnCommand find the field a click belongs to.
std::array<CZR_OutputPane::CheckField, 9> CZR_OutputPane::CheckFields() {
    using L = CZR_VistrobeDataList;
    return {
        {{&defaultNamesCheck, tb::FourCC("cDef"), &L::output_default_filenames,
          &L::SetOutputDefaultFilenames},
         {&ppcCheck, tb::FourCC("cPpc"), &L::output_macppc, &L::SetOutputMacPpc},
         {&intelCheck, tb::FourCC("cInt"), &L::output_macintel, &L::SetOutputMacIntel},
         {&universalCheck, tb::FourCC("cUni"), &L::output_macuniversal, &L::SetOutputMacUniversal},
         {&macIconCheck, tb::FourCC("cMic"), &L::output_mac_appicon, &L::SetOutputMacAppIcon},
         {&winCheck, tb::FourCC("cWin"), &L::output_win, &L::SetOutputWin},
         {&winIconCheck, tb::FourCC("cWic"), &L::output_win_appicon, &L::SetOutputWinAppIcon},
         {&linuxCheck, tb::FourCC("cLnx"), &L::output_linux, &L::SetOutputLinux},
         {&linuxIconCheck, tb::FourCC("cLic"), &L::output_linux_appicon,
          &L::SetOutputLinuxAppIcon}}};
}

bool CZR_OutputPane::OnInitDialog() {
    const std::pair<tb::OSType, CZR_Control*> controls[] = {
        {tb::FourCC("sOut"), &folderLabel},       {tb::FourCC("bOut"), &folderButton},
        {tb::FourCC("cDef"), &defaultNamesCheck}, {tb::FourCC("xMac"), &macGroup},
        {tb::FourCC("cPpc"), &ppcCheck},          {tb::FourCC("ePpc"), &ppcName},
        {tb::FourCC("cInt"), &intelCheck},        {tb::FourCC("eInt"), &intelName},
        {tb::FourCC("cUni"), &universalCheck},    {tb::FourCC("eUni"), &universalName},
        {tb::FourCC("cMic"), &macIconCheck},      {tb::FourCC("sMic"), &macIconLabel},
        {tb::FourCC("bMic"), &macIconButton},     {tb::FourCC("xWin"), &winGroup},
        {tb::FourCC("cWin"), &winCheck},          {tb::FourCC("eWin"), &winName},
        {tb::FourCC("cWic"), &winIconCheck},      {tb::FourCC("sWic"), &winIconLabel},
        {tb::FourCC("bWic"), &winIconButton},     {tb::FourCC("xLin"), &linuxGroup},
        {tb::FourCC("cLnx"), &linuxCheck},        {tb::FourCC("eLnx"), &linuxName},
        {tb::FourCC("cLic"), &linuxIconCheck},    {tb::FourCC("sLic"), &linuxIconLabel},
        {tb::FourCC("bLic"), &linuxIconButton}};
    for (const auto& [signature, control] : controls)
        AttachControl(signature, control);
    // The name boxes report changes to this pane, which is how OnControlChanged learns that
    // editing has moved off one of them.
    for (const NameField& field : NameFields())
        field.box->SetNotifyDialog(this);
    // Only the Mac targets are offered; the other rows keep their stored values.
    CZR_Control* hidden[] = {&winGroup,     &winCheck,       &winName,        &winIconCheck,
                             &winIconLabel, &winIconButton,  &linuxGroup,     &linuxCheck,
                             &linuxName,    &linuxIconCheck, &linuxIconLabel, &linuxIconButton};
    for (CZR_Control* control : hidden)
        control->Hide();

    // Only the controls left visible get help tags; the hidden Windows and Linux rows get none.
    SetHelp(folderLabel, 2010);
    SetHelp(folderButton, 2011);
    SetHelp(defaultNamesCheck, 2012);
    SetHelp(ppcCheck, 2013);
    SetHelp(ppcName, 2014);
    SetHelp(intelCheck, 2015);
    SetHelp(intelName, 2016);
    SetHelp(universalCheck, 2017);
    SetHelp(universalName, 2018);
    SetHelp(macIconCheck, 2019);
    SetHelp(macIconLabel, 2020);
    SetHelp(macIconButton, 2021);
    return true;
}

// The check boxes are set from the stored flags before UpdateEnabling, which reads the project
// rather than the boxes.
void CZR_OutputPane::Refresh() {
    const CZR_VistrobeDataList& project = host->GetProject();
    ShowOutputFolder();
    for (const CheckField& field : CheckFields())
        field.box->SetCheck(project.*field.stored, true);
    ShowIconLabel(macIconLabel, project.output_mac_appicon_path);
    ShowIconLabel(winIconLabel, project.output_win_appicon_path);
    ShowIconLabel(linuxIconLabel, project.output_linux_appicon_path);
    ShowFileNames();
    UpdateEnabling();
}

// Only derived names can change when the project is renamed, so typed names still in the boxes are
// not overwritten here.
void CZR_OutputPane::RefreshFileNames() {
    if (defaultNamesCheck.GetCheck())
        ShowFileNames();
}

void CZR_OutputPane::ShowFileNames() {
    const CZR_VistrobeDataList& project = host->GetProject();
    for (const NameField& field : NameFields())
        field.box->SetText((project.*field.stored).c_str(), true);
}

// A stored folder that no longer exists is shown as the "none" text, while the stored path stays
// as it is.
void CZR_OutputPane::ShowOutputFolder() {
    const CZR_Path& folder = host->GetProject().output_folder;
    if (ZR_FolderExists(folder))
        folderLabel.SetText(ZR_PathGetAbsolute(folder, 0).c_str(), true);
    else
        folderLabel.SetTextFromStringId(kStringNone, true);
}

void CZR_OutputPane::ShowIconLabel(CZR_ControlStaticText& label, const CZR_Path& path) {
    if (ZR_FileExists(path))
        label.SetText(ZR_PathGetFileName(path, false).c_str(), true);
    else
        label.SetTextFromStringId(kStringNone, true);
}

// A name box is editable only when its target is on and default names are off. For example,
// output_macppc true with output_default_filenames true leaves ppcName disabled. The Mac icon
// check needs at least one Mac target, and its button also needs that check.
void CZR_OutputPane::UpdateEnabling() {
    const CZR_VistrobeDataList& project = host->GetProject();
    const bool typed = !project.output_default_filenames;
    const bool anyMac =
        project.output_macppc || project.output_macintel || project.output_macuniversal;
    ppcName.Enable(project.output_macppc && typed);
    intelName.Enable(project.output_macintel && typed);
    universalName.Enable(project.output_macuniversal && typed);
    macIconCheck.Enable(anyMac);
    macIconButton.Enable(anyMac && project.output_mac_appicon);
    winName.Enable(project.output_win && typed);
    winIconButton.Enable(project.output_win_appicon);
    linuxName.Enable(project.output_linux && typed);
}

// "cDef" is also in CheckFields, but this switch catches it first, so it goes to
// ToggleDefaultNames and shows the names rather than taking the plain check path. The Linux icon
// commands are reported as handled without doing anything.
bool CZR_OutputPane::OnCommand(tb::UInt32 command, tb::EventRef*) {
    using L = CZR_VistrobeDataList;
    switch (command) {
    case tb::FourCC("cDef"):
        ToggleDefaultNames();
        return true;
    case tb::FourCC("bOut"):
        ChooseOutputFolder();
        return true;
    case tb::FourCC("bMic"):
        ChooseIcon(tb::FourCC("ICNS"), &L::SetMacAppIconPath, macIconLabel,
                   &L::output_mac_appicon_path);
        return true;
    case tb::FourCC("bWic"):
        ChooseIcon(tb::FourCC("ICO "), &L::SetWinAppIconPath, winIconLabel,
                   &L::output_win_appicon_path);
        return true;
    case tb::FourCC("bLic"):
    case tb::FourCC("cLic"):
        return true;
    default:
        break;
    }
    for (const CheckField& field : CheckFields()) {
        if (field.command == command) {
            SetCheckOption(*field.box, field.set);
            return true;
        }
    }
    return false;
}

// The box state is read before the edit, so the setter receives the new state of the click.
void CZR_OutputPane::SetCheckOption(CZR_ControlCheckBox& box,
                                    void (CZR_VistrobeDataList::*set)(bool)) {
    const bool on = box.GetCheck();
    ZR_RunOutputsEdit(*host, [&] { (host->GetProject().*set)(on); });
    UpdateEnabling();
}

// Turning default names on shows the stored names at once. Turning them off leaves whatever the
// boxes show until the user types.
void CZR_OutputPane::ToggleDefaultNames() {
    const bool on = defaultNamesCheck.GetCheck();
    ZR_RunOutputsEdit(*host, [&] { host->GetProject().SetOutputDefaultFilenames(on); });
    if (on)
        ShowFileNames();
    UpdateEnabling();
}

void CZR_OutputPane::ChooseOutputFolder() {
    CZR_Path folder;
    // The panel opens in the folder chosen so far.
    if (!CZR_ChooseFolderDialog::Choose(window, folder, &host->GetProject().output_folder))
        return;
    // The builder writes into this folder: it must be one that exists.
    if (!ZR_FolderExists(folder)) {
        ZR_ErrorBoxFromIds(window, kStringFolderRefusedTitle, kStringFolderRefusedText);
        return;
    }
    // The folder is stored only after the existence check above, so a refused choice leaves the
    // project and label unchanged.
    ZR_RunOutputsEdit(*host, [&] { host->GetProject().SetOutputFolder(folder); });
    ShowOutputFolder();
}

// The filter offers the icon type and also all files.
void CZR_OutputPane::ChooseIcon(tb::OSType type, bool (CZR_VistrobeDataList::*set)(const CZR_Path&),
                                CZR_ControlStaticText& label,
                                const CZR_Path CZR_VistrobeDataList::*stored) {
    CZR_FileFilterList filters;
    filters.AddType(type, nullptr, 0, kZR_FilterAppend);
    filters.AddAllFiles(kZR_FilterAppend);
    CZR_FileDialogOptions options;
    CZR_FileDialog::GetDefaultOptions(&options);
    options.filters = &filters;
    CZR_FileDialogResult result;
    CZR_OpenFileDialog panel;
    if (!panel.Run(&result, window, &options))
        return;
    // The setter's result is dropped. The label is then read back from the stored member, so it
    // shows whatever the setter kept rather than the path that was chosen.
    ZR_RunOutputsEdit(*host, [&] { (void)(host->GetProject().*set)(result.path); });
    ShowIconLabel(label, host->GetProject().*stored);
}

// Returns a pointer into the caller's array, which must stay alive while the pointer is used;
// OnControlChanged keeps its own local copy for this reason.
CZR_OutputPane::NameField* CZR_OutputPane::FieldOf(tb::ControlRef control,
                                                   std::array<NameField, 5>& fields) {
    for (NameField& field : fields) {
        if (*field.box->GetControlRef() == control)
            return &field;
    }
    return nullptr;
}

bool CZR_OutputPane::OnControlChanged(tb::ControlRef, tb::ControlRef oldControl) {
    auto fields = NameFields();
    const NameField* field = FieldOf(oldControl, fields);
    // Changes that leave any control other than a name box are not handled here.
    if (!field)
        return false;
    CommitName(*field);
    return true;
}

// With a stored name of "Movie", a box holding "Movie" or "" gives Unchanged, so clearing a box
// never stores an empty name. "Film" gives Valid, and "a/b" gives Refused.
CZR_OutputPane::NameText CZR_OutputPane::ReadName(const NameField& field, std::string& text) {
    text = field.box->GetString();
    // A stored name that the rule refuses (from a project file) is not refused again at each
    // commit: it was not typed.
    if (text.empty() || text == host->GetProject().*field.stored)
        return NameText::Unchanged;
    return ZR_IsOutputFileName(text) ? NameText::Valid : NameText::Refused;
}

void CZR_OutputPane::CommitName(const NameField& field) {
    std::string text;
    switch (ReadName(field, text)) {
    case NameText::Unchanged:
        return;
    case NameText::Refused:
        ShowRefusedName(field);
        return;
    case NameText::Valid:
        ZR_RunOutputsEdit(*host, [&] { (host->GetProject().*field.set)(text.c_str()); });
        return;
    }
}

// The box goes back to the stored name before the message appears, so the refused text is not
// committed on a later pass.
void CZR_OutputPane::ShowRefusedName(const NameField& field) {
    field.box->SetText((host->GetProject().*field.stored).c_str(), true);
    ZR_ErrorBoxFromIds(window, kStringNameRefusedTitle, kStringNameRefusedText);
}

// Used to skip the undo step when no check box differs from the project.
bool CZR_OutputPane::ChecksMatch(const CZR_VistrobeDataList& project) {
    const auto checks = CheckFields();
    return std::all_of(checks.begin(), checks.end(), [&](const CheckField& field) {
        return field.box->GetCheck() == project.*field.stored;
    });
}

// Every name is classified against the project as it stood before the step, because the setters
// inside the step change the stored values that ReadName compares against.
bool CZR_OutputPane::CommitAll() {
    CZR_VistrobeDataList& project = host->GetProject();
    auto fields = NameFields();
    std::array<NameText, 5> states{};
    std::array<std::string, 5> texts;
    for (size_t i = 0; i < fields.size(); ++i)
        states[i] = ReadName(fields[i], texts[i]);
    // One step for everything the boxes held that the project did not; a commit that would
    // change nothing (every click in the window list, every save) takes none.
    const bool typed = std::find(states.begin(), states.end(), NameText::Valid) != states.end();
    if (typed || !ChecksMatch(project))
        ZR_RunOutputsEdit(*host, [&] {
            for (const CheckField& field : CheckFields())
                (project.*field.set)(field.box->GetCheck());
            for (size_t i = 0; i < fields.size(); ++i) {
                if (states[i] == NameText::Valid)
                    (project.*fields[i].set)(texts[i].c_str());
            }
        });
    // All refused boxes are reset to their stored names and share a single message. The result is
    // true whether or not any name was refused.
    bool refused = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (states[i] == NameText::Refused) {
            fields[i].box->SetText((project.*fields[i].stored).c_str(), true);
            refused = true;
        }
    }
    if (refused)
        ZR_ErrorBoxFromIds(window, kStringNameRefusedTitle, kStringNameRefusedText);
    return true;
}
