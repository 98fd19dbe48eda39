#pragma once

// The output pane of the main window (pane 2201): output folder, targets, file names and icons.
//
// A typed file name reaches the project when its box is left, on Return, Enter or Tab, or at
// CommitAll. An empty box, or the stored name, changes nothing. A typed name the builder could
// not use as one file in the output folder is refused: the stored name stays, the box shows it
// again and a message box says why.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

#include <array>
#include <string>

class CZR_EditHost;
class CZR_VistrobeData;
class CZR_VistrobeDataList;

// Whether the text may name a build output inside the output folder: one non-empty path
// component of at most 255 bytes, without "/" or NUL, and not "." or "..".
[[nodiscard]] bool ZR_IsOutputFileName(const std::string& name);

class CZR_OutputPane : public CZR_Dialog {
public:
    explicit CZR_OutputPane(CZR_EditHost* host);
    ~CZR_OutputPane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnControlChanged(zr::tb::ControlRef newControl, zr::tb::ControlRef oldControl) override;
    void Refresh();
    [[nodiscard]] bool CommitAll();
    void RefreshFileNames();

private:
    // A name box with the project member it shows and the setter that stores it.
    struct NameField {
        CZR_ControlEditBox* box;
        std::string CZR_VistrobeDataList::*stored;
        void (CZR_VistrobeDataList::*set)(const char*);
    };
    // A check box with its command, the project member it shows and the setter that stores it.
    struct CheckField {
        CZR_ControlCheckBox* box;
        zr::tb::UInt32 command;
        bool CZR_VistrobeDataList::*stored;
        void (CZR_VistrobeDataList::*set)(bool);
    };
    enum class NameText { Unchanged, Refused, Valid };

    std::array<NameField, 5> NameFields();
    // The default names' box first: the names it derives are stored before typed ones.
    std::array<CheckField, 9> CheckFields();
    NameField* FieldOf(zr::tb::ControlRef control, std::array<NameField, 5>& fields);
    NameText ReadName(const NameField& field, std::string& text);
    void CommitName(const NameField& field);
    // Whether every check box shows what the project holds.
    bool ChecksMatch(const CZR_VistrobeDataList& project);
    void ShowRefusedName(const NameField& field);
    void ShowFileNames();
    void ShowOutputFolder();
    void ShowIconLabel(CZR_ControlStaticText& label, const CZR_Path& path);
    void UpdateEnabling();
    void SetCheckOption(CZR_ControlCheckBox& box, void (CZR_VistrobeDataList::*set)(bool));
    void ToggleDefaultNames();
    void ChooseOutputFolder();
    void ChooseIcon(zr::tb::OSType type, bool (CZR_VistrobeDataList::*set)(const CZR_Path&),
                    CZR_ControlStaticText& label, const CZR_Path CZR_VistrobeDataList::*stored);

    CZR_ControlGroupBox macGroup;
    CZR_ControlGroupBox winGroup;
    CZR_ControlGroupBox linuxGroup;
    CZR_ControlCheckBox ppcCheck;
    CZR_ControlEditBox ppcName;
    CZR_ControlCheckBox intelCheck;
    CZR_ControlEditBox intelName;
    CZR_ControlCheckBox universalCheck;
    CZR_ControlEditBox universalName;
    CZR_ControlCheckBox macIconCheck;
    CZR_ControlStaticText macIconLabel;
    CZR_ControlButton macIconButton;
    CZR_ControlCheckBox winCheck;
    CZR_ControlEditBox winName;
    CZR_ControlCheckBox winIconCheck;
    CZR_ControlStaticText winIconLabel;
    CZR_ControlButton winIconButton;
    CZR_ControlCheckBox linuxCheck;
    CZR_ControlEditBox linuxName;
    CZR_ControlCheckBox linuxIconCheck;
    CZR_ControlStaticText linuxIconLabel;
    CZR_ControlButton linuxIconButton;
    CZR_ControlStaticText folderLabel;
    CZR_ControlButton folderButton;
    CZR_ControlCheckBox defaultNamesCheck;
    CZR_EditHost* host;
};
