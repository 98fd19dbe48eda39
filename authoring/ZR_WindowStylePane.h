#pragma once

// The Window pane of the settings window (pane 2101): kind, title, size, position, buttons and
// mask.

#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlDropList.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Dialog.h"

#include <array>
#include <cstdint>
#include <functional>

class CZR_EditHost;
class CZR_VistrobeData;

class CZR_WindowStylePane : public CZR_Dialog {
public:
    // What the boxes store: typed numbers beyond these are pinned to them, so the runtime never
    // opens a window of no size, of absurd size or far off every screen.
    static constexpr int32_t kMinSize = 1;
    static constexpr int32_t kMaxSize = 16384;
    static constexpr int32_t kMinPercent = 1;
    static constexpr int32_t kMaxPercent = 100;
    static constexpr int32_t kMinPosition = -32768;
    static constexpr int32_t kMaxPosition = 32767;
    // The longest title kept, in bytes (cut at a character boundary).
    static constexpr int kTitleBytes = 255;

    explicit CZR_WindowStylePane(CZR_EditHost* host);
    ~CZR_WindowStylePane() override;

    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;
    bool OnControlChanged(zr::tb::ControlRef newControl, zr::tb::ControlRef oldControl) override;
    void SetData(CZR_VistrobeData* data);
    void RefreshSize();
    [[nodiscard]] bool Apply();

private:
    using ListSetter = void (CZR_VistrobeData::*)(int32_t);
    using FlagSetter = void (CZR_VistrobeData::*)(bool);
    // A check box with the member it shows and the setter that stores it.
    struct CheckRow {
        zr::tb::OSType signature;
        CZR_ControlCheckBox* box;
        bool CZR_VistrobeData::*member;
        FlagSetter setter;
    };
    // A list with its setter and what it updates in the pane once chosen.
    struct ListRow {
        zr::tb::OSType signature;
        CZR_ControlDropList* list;
        ListSetter setter;
        void (CZR_WindowStylePane::*then)();
    };
    static constexpr int kCheckCount = 7;
    static constexpr int kListCount = 4;

    std::array<CheckRow, kCheckCount> Checks();
    std::array<ListRow, kListCount> Lists();
    CZR_ControlEditBox* BoxOf(zr::tb::ControlRef control);
    void Edit(const std::function<void()>& apply);
    void OnList(const ListRow& row);
    void CommitBox(CZR_ControlEditBox& box);
    void StoreBox(CZR_ControlEditBox& box);
    void ShowBox(CZR_ControlEditBox& box);
    void ChooseMask();

    void EnableEditable(bool on);
    void ShowByType();
    void LayOutChecks(bool standard);
    void MoveBelowChecks(int by);
    void EnableByStyle();
    void ShowSizeMode();
    void ShowPositionMode();
    void ShowMaskLabel();

    CZR_ControlEditBox title;
    CZR_ControlDropList type;
    CZR_ControlDropList style;
    CZR_ControlCheckBox maximize;
    CZR_ControlCheckBox minimize;
    CZR_ControlCheckBox closeBox;
    CZR_ControlCheckBox resizable;
    CZR_ControlCheckBox visible;
    CZR_ControlCheckBox menuBar;
    CZR_ControlCheckBox fullscreen;
    CZR_ControlStaticText maskCaption;
    CZR_ControlStaticText maskName;
    CZR_ControlButton maskButton;
    CZR_ControlDropList size;
    CZR_ControlEditBox width;
    CZR_ControlEditBox height;
    CZR_ControlStaticText widthPercent;
    CZR_ControlStaticText heightPercent;
    CZR_ControlStaticText widthCaption;
    CZR_ControlStaticText heightCaption;
    CZR_ControlDropList position;
    CZR_ControlEditBox x;
    CZR_ControlEditBox y;
    CZR_ControlStaticText xCaption;
    CZR_ControlStaticText yCaption;
    CZR_VistrobeData* data = nullptr;
    CZR_EditHost* host;
    // How far the controls below the check boxes are moved up from their place in the nib.
    int belowChecksRaised = 0;
};
