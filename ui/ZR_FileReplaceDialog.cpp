/*
 * Shows the replace and relocate prompts and keeps the folder list used to find moved files. The
 * replace prompt is a nib window whose four-character control signatures map to answer codes; with
 * one file it hides Stop and Apply to All, and with several it makes Stop both the Escape button
 * and the answer to a close. ZR_FSAskReplace and ZR_FSConfirmReplace ask only when the file
 * exists. CZR_FileRelocator runs a choose-file panel that shows only files named like the missing
 * one. The Relocation functions share one process-wide folder list that Remember adds to, Search
 * walks in order and Clear empties.
 */
#include "ui/ZR_FileReplaceDialog.h"

#include "platform/toolbox/Services.h"
#include "ui/ZR_Nib.h"

#include <memory>
#include <strings.h>
#include <vector>

namespace tb = zr::tb;

namespace {

constexpr char kPromptsNib[] = "prompts";
constexpr char kReplaceWindow[] = "IDD_FILE_REPLACE";
constexpr char kRelocateWindow[] = "IDD_FILE_RELOCATE";
// Where Don't Replace moves once the one-file layout hides Stop and Apply to All.
constexpr int kSingleDontReplaceX = 194;
constexpr int kSingleDontReplaceY = 94;

// Gives the four characters of the literal as a type code, compared with the control signatures
// and commands from the nib.
constexpr tb::OSType Code(const char (&s)[5]) {
    return tb::FourCC(s);
}

// Cut to at most `max` bytes without splitting a UTF-8 character.
std::string Bounded(std::string text, size_t max = kZR_PromptMessageMax) {
    if (text.size() <= max)
        return text;
    size_t end = max;
    // UTF-8 continuation bytes have top bits 10, so stepping back to a lead byte drops a partial
    // character. With max 5 on "abcdé…", where é is bytes C3 A9 at 4 and 5, text[5] is a
    // continuation byte, end becomes 4, and "abcd" remains.
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

bool Attach(CZR_Dialog& dialog, const char (&signature)[5], CZR_Control& control) {
    // Because of &&, the first control that fails stops the rest from being attached, and
    // OnInitDialog then fails.
    return dialog.AttachControl(Code(signature), &control) && control.SetSmallFont();
}

// One list for the whole process, made on first use; it holds folders in the order they were
// remembered, duplicates kept.
std::vector<std::unique_ptr<CZR_Path>>& RelocationFolders() {
    static std::vector<std::unique_ptr<CZR_Path>> folders;
    return folders;
}

} // namespace

int CZR_FileReplaceDialog::DoModal(tb::WindowRef parent_) {
    CZR_Nib nib;
    // Answers -1 without a path, a parent window or the nib, before any window is made.
    if (!path || !parent_ || !nib.Open(kPromptsNib))
        return -1;
    if (!CreateFromNib(&nib, kReplaceWindow, parent_, kZR_PromptUserValue))
        return -1;
    return RunModal();
}

bool CZR_FileReplaceDialog::OnInitDialog() {
    bool attached = Attach(*this, "sMsg", message) && Attach(*this, "ok  ", replace) &&
                    Attach(*this, "bDnt", dontReplace) && Attach(*this, "bStp", stop) &&
                    Attach(*this, "cAll", applyToAll);
    if (!attached)
        return false;
    // The message names the file and its parent folder; Bounded keeps it within
    // kZR_PromptMessageMax bytes.
    std::string text = "The item \"" + ZR_PathGetFileName(*path, false) + "\" in " +
                       ZR_PathGetParent(*path, false) + " already exists. Replace it?";
    message.SetText(Bounded(text).c_str(), false);
    if (!several) {
        applyToAll.Hide();
        stop.Hide();
        dontReplace.Move(kSingleDontReplaceX, kSingleDontReplaceY);
        return true;
    }
    // Escape cancels: with several files that is Stop (nothing replaced, nothing built), not
    // Don't Replace, which goes on with the others.
    return tb::SetWindowCancelButton(*GetWindowRef(), *stop.GetControlRef()) == tb::noErr;
}

// A sheet takes only its controls' hits; this one also hears its frame's close button, which a
// desktop without sheets draws on it.
int CZR_FileReplaceDialog::GetEventTypes(tb::EventTypeSpec* out) {
    const int count = CZR_Dialog::GetEventTypes(out);
    // Adds the close event only when the list has room; a full list is returned unchanged.
    if (count >= kZR_MaxDialogEventTypes)
        return count;
    out[count] = {tb::kEventClassWindow, tb::kEventWindowClose};
    return count + 1;
}

// Closed by its frame (or the desktop) before an answer: the same answer as Escape, so that a
// cancel never replaces, and never goes on building the rest when it could stop.
bool CZR_FileReplaceDialog::OnClose() {
    // Acts only while the modal loop waits with no answer yet (-1); otherwise the base class
    // handles the close.
    if (inModal && modalResult == -1)
        return EndDialog(several ? kZR_ReplaceStop : kZR_DontReplaceThis);
    return CZR_Dialog::OnClose();
}

bool CZR_FileReplaceDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    // Apply to All counts only with several files, since it is hidden for one.
    bool all = several && applyToAll.GetCheck();
    int answer = 0;
    if (command == Code("bStp"))
        answer = kZR_ReplaceStop;
    else if (command == Code("ok  "))
        answer = all ? kZR_ReplaceAll : kZR_ReplaceThis;
    else if (command == Code("bDnt"))
        answer = all ? kZR_DontReplaceAll : kZR_DontReplaceThis;
    // Commands other than the three buttons answer false and leave the dialog open.
    if (!answer)
        return false;
    EndDialog(answer);
    return true;
}

int ZR_FSAskReplace(const CZR_Path* path, tb::WindowRef parent, int several) {
    // No prompt for a null path or a file that does not exist: -1 without showing anything.
    if (!path || !ZR_FileExists(*path))
        return -1;
    CZR_FileReplaceDialog dialog(path, several);
    return dialog.DoModal(parent);
}

bool ZR_ConfirmReplaceAlert(const char* itemName, bool, bool* answer) {
    tb::AlertRequest request;
    request.type = tb::kAlertCautionAlert;
    request.title = Bounded(std::string("The item \"") + (itemName ? itemName : "") +
                            "\" already exists in this location. Do you want to replace it "
                            "with this one?");
    request.defaultText = "Replace";
    request.cancelText = "Cancel";
    tb::DialogItemIndex hit = tb::kAlertStdAlertCancelButton;
    // A prompt that could not be shown never counts as consent.
    bool shown = tb::RunStandardAlert(request, &hit) == tb::noErr;
    // `answer` is optional; the return value only says whether the alert was shown.
    if (answer)
        *answer = shown && hit == tb::kAlertStdAlertOKButton;
    return shown;
}

bool ZR_FSConfirmReplace(const CZR_Path* path, bool centerOnParent) {
    // A file that does not exist needs no consent, so this answers true without asking.
    if (!path || !ZR_FileExists(*path))
        return true;
    bool answer = false;
    return ZR_ConfirmReplaceAlert(ZR_PathGetFileName(*path, false).c_str(), centerOnParent,
                                  &answer) &&
           answer;
}

int CZR_FileRelocatePromptDialog::DoModal(tb::WindowRef parent_) {
    CZR_Nib nib;
    if (!nib.Open(kPromptsNib) ||
        !CreateFromNib(&nib, kRelocateWindow, parent_, kZR_PromptUserValue))
        return -1;
    return RunModal();
}

bool CZR_FileRelocatePromptDialog::OnInitDialog() {
    bool attached =
        AttachControl(Code("sMsg"), &message) && AttachControl(Code("ok  "), &relocate) &&
        AttachControl(Code("bCan"), &cancel) && AttachControl(Code("bDnt"), &dontRelocate) &&
        AttachControl(Code("bRep"), &replace);
    if (!attached)
        return false;
    if (text && text->title)
        SetTitle(text->title);
    if (text && text->message)
        message.SetText(text->message, false);
    return true;
}

bool CZR_FileRelocatePromptDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    int answer = 0;
    // Cancel and Relocate answer with the type codes of their four-character strings taken as int,
    // while Don't Relocate and Replace use named constants.
    if (command == Code("bCan"))
        answer = int(Code("not!"));
    else if (command == Code("bDnt"))
        answer = kZR_DontRelocate;
    else if (command == Code("bRep"))
        answer = kZR_RelocateReplace;
    else if (command == Code("ok  "))
        answer = int(Code("ok  "));
    if (!answer)
        return false;
    EndDialog(answer);
    return true;
}

bool CZR_FileRelocator::ChooseReplacement(const CZR_Path* missing, CZR_Path* found,
                                          tb::WindowRef parent) {
    if (!missing || !found)
        return false;
    // Stored before the panel opens, because FilterItem compares each item with it while the panel
    // runs.
    missingPath = *missing;
    tb::FilePanelRequest request;
    request.mode = tb::FilePanelMode::ChooseFile;
    request.windowTitle = "Please Relocate: " + ZR_PathGetFileName(*missing, false);
    request.parent = parent;
    // Captures `this`, so the relocator must outlive every use of the request.
    request.objectFilter = [this](const std::string& item, bool isFolder) {
        return FilterItem(item, isFolder);
    };
    tb::FilePanelResult reply;
    if (!tb::RunFilePanel(request, &reply) || !reply.accepted || reply.paths.empty())
        return false;
    const std::string& chosen = reply.paths.front();
    // Only the first path is taken, and only when it is absolute; any further items are ignored.
    if (chosen.empty() || chosen[0] != '/')
        return false;
    *found = CZR_Path(chosen);
    return true;
}

bool CZR_FileRelocator::FilterItem(const std::string& itemPath, bool isFolder) const {
    if (isFolder)
        return true;
    // The names are compared without regard to case, so "Clip.MOV" is shown for a missing
    // "clip.mov"; folders always pass so the user can look through them.
    return strcasecmp(ZR_PathGetFileName(CZR_Path(itemPath), false).c_str(),
                      ZR_PathGetFileName(missingPath, false).c_str()) == 0;
}

bool ZR_RelocationSearch(const CZR_Path* missing, CZR_Path* found) {
    if (!missing || !found)
        return false;
    std::string name = ZR_PathGetFileName(*missing, false);
    // Tries each remembered folder in order, made absolute and joined with the missing name; the
    // first file that exists wins, and a folder whose join fails is skipped.
    for (const auto& folder : RelocationFolders()) {
        CZR_Path absolute;
        ZR_PathGetAbsolute(absolute, *folder, 0);
        CZR_Path candidate;
        if (!ZR_PathCombine(candidate, name.c_str(), absolute))
            continue;
        if (ZR_FileExists(candidate)) {
            *found = candidate;
            return true;
        }
    }
    return false;
}

void ZR_RelocationRemember(const CZR_Path* relocated) {
    // Remembers the folder that holds the relocated file, so later searches for missing files look
    // there first in turn.
    if (relocated)
        RelocationFolders().push_back(
            std::make_unique<CZR_Path>(ZR_PathGetParent(*relocated, false)));
}

// Empties the list; later searches find nothing until folders are remembered again.
void ZR_RelocationClear() {
    RelocationFolders().clear();
}
