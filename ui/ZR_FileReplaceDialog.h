#pragma once

// Questions about files: whether an existing item may be replaced (the replace sheet, and a plain
// alert), and where a missing file went (the relocate prompt, a chooser showing only files of the
// missing name, and a list of folders where relocated files were found). The sheet and the prompt
// are windows of the nib "prompts".

#include "foundation/ZR_Path.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

// Answers of the replace sheet.
constexpr int kZR_ReplaceThis = 1000;
constexpr int kZR_ReplaceAll = 1001;
constexpr int kZR_DontReplaceThis = 1002;
constexpr int kZR_DontReplaceAll = 1003;
constexpr int kZR_ReplaceStop = 1004;
// Answers of the relocate prompt besides 'ok  ' (Relocate) and 'not!' (Cancel).
constexpr int kZR_DontRelocate = 1001;
constexpr int kZR_RelocateReplace = 1002;

constexpr int kZR_PromptUserValue = 20000;
constexpr size_t kZR_PromptMessageMax = 255;

class CZR_FileReplaceDialog : public CZR_Dialog {
public:
    // The path stays the caller's; `several` adds Apply To All and Stop.
    CZR_FileReplaceDialog(const CZR_Path* path, int several) : path(path), several(several) {}
    ~CZR_FileReplaceDialog() override = default;

    // A sheet on `parent` until answered; -1 when it cannot be made (no parent, no nib).
    int DoModal(zr::tb::WindowRef parent);
    bool OnInitDialog() override;
    int GetEventTypes(zr::tb::EventTypeSpec* out) override;
    bool OnClose() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

private:
    using CZR_Dialog::DoModal;

    const CZR_Path* path;
    CZR_ControlStaticText message;
    CZR_ControlButton replace;
    CZR_ControlButton dontReplace;
    CZR_ControlButton stop;
    CZR_ControlCheckBox applyToAll;
    int several;
};

// -1 without showing anything when the path does not exist; else the sheet's answer.
int ZR_FSAskReplace(const CZR_Path* path, zr::tb::WindowRef parent, int several);
// A caution alert asking to replace the item. False when the alert could not be shown; `answer`
// is true only when the user chose Replace.
bool ZR_ConfirmReplaceAlert(const char* itemName, bool centerOnParent, bool* answer);
// True when nothing is at the path or the user agreed to replace it.
bool ZR_FSConfirmReplace(const CZR_Path* path, bool centerOnParent);

struct ZR_PROMPTTEXT {
    const char* title;
    const char* message;
};

class CZR_FileRelocatePromptDialog : public CZR_Dialog {
public:
    explicit CZR_FileRelocatePromptDialog(const ZR_PROMPTTEXT* text) : text(text) {}
    ~CZR_FileRelocatePromptDialog() override = default;

    // 'ok  ' Relocate, 'not!' Cancel, 1001 Don't Relocate, 1002 Replace; -1 when not made.
    int DoModal(zr::tb::WindowRef parent);
    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

private:
    using CZR_Dialog::DoModal;

    CZR_ControlStaticText message;
    CZR_ControlButton relocate;
    CZR_ControlButton cancel;
    CZR_ControlButton dontRelocate;
    CZR_ControlButton replace;
    const ZR_PROMPTTEXT* text;
};

class CZR_FileRelocator {
public:
    // A choose-file panel titled after the missing file that shows folders and files of the
    // missing file's name (ignoring case). False on cancel or failure, `found` unchanged.
    bool ChooseReplacement(const CZR_Path* missing, CZR_Path* found, zr::tb::WindowRef parent);
    bool FilterItem(const std::string& itemPath, bool isFolder) const;

private:
    CZR_Path missingPath;
};

// Looks for the missing file's name in the remembered folders, first remembered first.
bool ZR_RelocationSearch(const CZR_Path* missing, CZR_Path* found);
// Remembers the relocated file's folder.
void ZR_RelocationRemember(const CZR_Path* relocated);
void ZR_RelocationClear();
