#pragma once

// The movie exporter's settings and their dialogs. The choices are kept in an atom container in
// the movie toolkit's settings layout:
//
//   'envi' / 'enso'   one byte each: video / sound exported
//   'vide'/'sptl'     codec type ('avc1', 'mjpa', 'png ', 'raw '), codec 0, depth 24, quality
//   'vide'/'tprl'     temporal quality 0, frame rate (16.16), key frame interval
//   'vide'/'wdth'     width; 'vide'/'hegt' height (16.16; 0: the movie's size)
//   'soun'/'ssct'     sound format ('twos', 'sowt' or 'raw ')
//   'soun'/'ssrt'     sample rate (unsigned 16.16; 0: the movie's)
//   'soun'/'ssss'     sample size in bits (2 bytes); 'soun'/'sscc' channels (2 bytes, 0: the
//   movie's)
//
// The video settings dialog ("IDD_EXPORT_VIDEO") chooses codec, quality, frame rate, key frames
// and size; the sound settings dialog ("IDD_EXPORT_SOUND") whether sound goes along, and its rate,
// sample size and channels. Both come from the nib "export".

#include "media/ZR_AtomContainer.h"
#include "platform/media/MovieExport.h"
#include "ui/ZR_ControlButton.h"
#include "ui/ZR_ControlDropList.h"
#include "ui/ZR_ControlEditBox.h"
#include "ui/ZR_Dialog.h"

// Writes every choice of the options (the container itself is not part of them) into the
// container, replacing what it held. False when an atom cannot be written.
[[nodiscard]] bool ZR_WriteExportSettings(const zr::media::MovieExportOptions& options,
                                          CZR_AtomContainer* container);
// Reads the choices a container holds into the options; those it lacks, or holds too short or
// out of range, keep their values. False for a container holding none of them.
bool ZR_ReadExportSettings(const CZR_AtomContainer& container,
                           zr::media::MovieExportOptions* options);

// The results of the settings dialogs.
constexpr int kZR_ExportDialogOK = 1;
constexpr int kZR_ExportDialogCancel = 0;

class CZR_VideoExportDialog : public CZR_Dialog {
public:
    explicit CZR_VideoExportDialog(zr::media::MovieExportOptions* options) : options(options) {}

    // Modal until OK or Cancel; -1 when it cannot be made. OK keeps the choices in the options.
    int DoModal(zr::tb::WindowRef parent);
    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

private:
    using CZR_Dialog::DoModal;
    // The fields' values into the options; false (focus on the field) for one out of range.
    bool TakeChoices();

    zr::media::MovieExportOptions* options;
    CZR_ControlDropList codec;
    CZR_ControlDropList quality;
    CZR_ControlEditBox frameRate;
    CZR_ControlEditBox keyFrames;
    CZR_ControlEditBox width;
    CZR_ControlEditBox height;
};

class CZR_SoundExportDialog : public CZR_Dialog {
public:
    explicit CZR_SoundExportDialog(zr::media::MovieExportOptions* options) : options(options) {}

    int DoModal(zr::tb::WindowRef parent);
    bool OnInitDialog() override;
    bool OnCommand(zr::tb::UInt32 command, zr::tb::EventRef* event) override;

private:
    using CZR_Dialog::DoModal;

    zr::media::MovieExportOptions* options;
    CZR_ControlCheckBox sound;
    CZR_ControlDropList rate;
    CZR_ControlDropList size;
    CZR_ControlDropList channels;
};
