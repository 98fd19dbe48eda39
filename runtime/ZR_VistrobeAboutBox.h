#pragma once

// The runtime's about box: the nib window "IDD_ABOUT", modal, closed by a click anywhere in it.
// Its texts and pictures are the nib's.

#include "ui/ZR_Dialog.h"

class CZR_VistrobeAboutBox : public CZR_Dialog {
public:
    CZR_VistrobeAboutBox() = default;

    bool OnInitDialog() override;
    bool OnPaint() override;
    bool OnLButtonDown(int x, int y, zr::tb::UInt32 modifiers) override;
};

// Runs a new about box modally over the parent window; its modal result.
int ZR_RunVistrobeAboutBox(zr::tb::WindowRef parent);
