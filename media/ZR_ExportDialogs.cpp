/*
 * Moves export choices between MovieExportOptions and an atom container, and runs the two settings
 * dialogs that edit them. Writing goes through ReplaceChild, so each setting atom is removed and
 * inserted afresh, with its numbers packed big-endian by PutBE. Reading uses ChildData, which
 * hands out an atom's bytes only when there are enough of them, and keeps any option whose atom is
 * missing or out of range. Both dialogs build from one nib and hold a pointer to the caller's
 * options: OnInitDialog fills the controls from them, OK validates and writes the choices back,
 * and Cancel leaves them as they were.
 */
#include "media/ZR_ExportDialogs.h"

#include "media/ZR_VideoExportSettings.h"
#include "ui/ZR_Nib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace tb = zr::tb;
using zr::media::ExportVideoCodec;
using zr::media::MovieExportOptions;

namespace {

// Both dialogs open this nib; the window name picks which dialog is built from it, and
// kExportUserValue goes with each to CreateFromNib.
constexpr char kExportNib[] = "export";
constexpr char kVideoWindow[] = "IDD_EXPORT_VIDEO";
constexpr char kSoundWindow[] = "IDD_EXPORT_SOUND";
constexpr int kExportUserValue = 32000;

constexpr ZR_AtomType kEnableVideo = ZR_FourCC("envi");
constexpr ZR_AtomType kEnableSound = ZR_FourCC("enso");
constexpr ZR_AtomType kVideo = ZR_FourCC("vide");
constexpr ZR_AtomType kSpatial = ZR_FourCC("sptl");
constexpr ZR_AtomType kTemporal = ZR_FourCC("tprl");
constexpr ZR_AtomType kSound = ZR_FourCC("soun");
constexpr ZR_AtomType kSoundFormat = ZR_FourCC("ssct");
constexpr ZR_AtomType kSoundRate = ZR_FourCC("ssrt");
constexpr ZR_AtomType kSoundSize = ZR_FourCC("ssss");
constexpr ZR_AtomType kSoundChannels = ZR_FourCC("sscc");
// Written into bytes 8–9 of the spatial atom; ReadVideoAtoms never reads it back.
constexpr int kSpatialDepth = 24;

// Pairs each codec with the four-character type stored in the spatial atom and the title shown in
// the codec list. The array order sets the list order, and TakeChoices depends on it matching the
// order OnInitDialog used.
struct CodecEntry {
    ExportVideoCodec codec;
    uint32_t type;
    const char* title;
};
constexpr CodecEntry kCodecs[] = {
    {ExportVideoCodec::H264, ZR_FourCC("avc1"), "H.264"},
    {ExportVideoCodec::Mjpeg, ZR_FourCC("mjpa"), "Motion JPEG"},
    {ExportVideoCodec::Png, ZR_FourCC("png "), "PNG"},
    {ExportVideoCodec::Raw, ZR_FourCC("raw "), "None"},
};

struct QualityEntry {
    int quality;
    const char* title;
};
// The quality list's choices in list order; OnInitDialog picks the entry nearest the stored
// quality, so a value between two entries snaps to one of them.
constexpr QualityEntry kQualities[] = {
    {zr::media::kExportQualityMin, "Least"},     {0x100, "Low"},
    {zr::media::kExportQualityNormal, "Medium"}, {zr::media::kExportQualityHigh, "High"},
    {zr::media::kExportQualityMax, "Best"},
};

// Index 0 of each sound list is "the movie's own".
constexpr int kSoundRates[] = {0, 8000, 11025, 22050, 32000, 44100, 48000};
// Sample sizes have no "movie's own" entry, so IndexOf shows a size that is not listed as 8 bits.
constexpr int kSoundSizes[] = {8, 16};
constexpr int kSoundChannelCounts[] = {0, 1, 2};

// Writes the low `bytes` bytes of value, most significant first, and drops any higher bytes:
// 0x0102 with 2 bytes gives 01 02.
void PutBE(unsigned char* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
    }
}

// Inverse of PutBE for up to 4 bytes: 01 02 gives 0x0102.
uint32_t GetBE(const unsigned char* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

// Removes the parent's first child of the type, if there is one, then inserts a new child holding
// data. When removal fails it returns false without inserting, so the old atom stays.
bool ReplaceChild(CZR_AtomContainer* container, ZR_Atom parent, ZR_AtomType type,
                  const std::vector<unsigned char>& data) {
    if (const ZR_Atom old = container->FindChildByIndex(parent, type, 1, nullptr);
        old && !container->RemoveAtom(old)) {
        return false;
    }
    return container->InsertChild(parent, type, 0, 1, data.data(), data.size()) != nullptr;
}

std::vector<unsigned char> BigEndian(uint32_t value, int bytes) {
    std::vector<unsigned char> data(static_cast<size_t>(bytes));
    PutBE(data.data(), value, bytes);
    return data;
}

// The root's first child of the type, or a new empty one when there is none; null when that
// insertion fails.
ZR_Atom EnsureChild(CZR_AtomContainer* container, ZR_AtomType type) {
    const ZR_Atom found = container->FindChildByIndex(container->Root(), type, 1, nullptr);
    return found ? found : container->InsertChild(container->Root(), type, 0, 1, nullptr, 0);
}

// The data of the first child of the type, when it holds at least `size` bytes.
const unsigned char* ChildData(const CZR_AtomContainer& container, ZR_Atom parent, ZR_AtomType type,
                               size_t size) {
    // A null parent, as when its group atom is absent, gives null without a lookup.
    const ZR_Atom atom = parent ? container.FindChildByIndex(parent, type, 1, nullptr) : nullptr;
    if (!atom || container.AtomData(atom).size() < size) {
        return nullptr;
    }
    return container.AtomData(atom).data();
}

// AVI gets 'raw ' for 8-bit samples and 'sowt' for other sizes; every other container gets 'twos'.
uint32_t SoundFormat(const MovieExportOptions& options) {
    if (options.container == zr::media::ExportContainer::Avi) {
        return ZR_FourCC(options.soundBits == 8 ? "raw " : "sowt");
    }
    return ZR_FourCC("twos");
}

// WriteVideo lays out the 'vide' atoms for size and frame rate. This then patches the key frame
// interval into the temporal atom and replaces the spatial atom. A codec not found in kCodecs
// leaves the type bytes 0, as the spatial buffer starts zeroed.
bool WriteVideoAtoms(const MovieExportOptions& options, CZR_AtomContainer* container) {
    CZR_VideoExportSettings video;
    if (!video.WriteVideo(container, options.width, options.height, float(options.frameRate))) {
        return false;
    }
    const ZR_Atom parent = container->FindChildByIndex(container->Root(), kVideo, 1, nullptr);
    const ZR_Atom temporal = container->FindChildByIndex(parent, kTemporal, 1, nullptr);
    std::vector<unsigned char> data = container->AtomData(temporal);
    // Offset 8 follows the temporal layout: quality at 0, frame rate at 4, key frame interval at
    // 8.
    PutBE(data.data() + 8, uint32_t(options.keyFrameInterval), 4);
    std::vector<unsigned char> spatial(CZR_VideoExportSettings::kSpatialSize);
    for (const CodecEntry& entry : kCodecs) {
        if (entry.codec == options.codec) {
            PutBE(spatial.data(), entry.type, 4);
        }
    }
    PutBE(spatial.data() + 8, kSpatialDepth, 2);
    // Quality sits at offset 10 because the 2-byte depth takes offsets 8–9.
    PutBE(spatial.data() + 10, uint32_t(options.quality), 4);
    return container->SetAtomData(temporal, data.data(), data.size()) &&
           ReplaceChild(container, parent, kSpatial, spatial);
}

// Creates 'soun' if needed and replaces its four children. The && chain stops at the first
// failure, leaving the later atoms as they were. The rate is shifted into 16.16 form: 44100 is
// written as 0xAC440000.
bool WriteSoundAtoms(const MovieExportOptions& options, CZR_AtomContainer* container) {
    const ZR_Atom sound = EnsureChild(container, kSound);
    return sound &&
           ReplaceChild(container, sound, kSoundFormat, BigEndian(SoundFormat(options), 4)) &&
           ReplaceChild(container, sound, kSoundRate,
                        BigEndian(uint32_t(options.soundRate) << 16, 4)) &&
           ReplaceChild(container, sound, kSoundSize, BigEndian(uint32_t(options.soundBits), 2)) &&
           ReplaceChild(container, sound, kSoundChannels,
                        BigEndian(uint32_t(options.soundChannels), 2));
}

// Each value is taken only when its atom is present and in range, so one bad atom doesn't block
// the others. It returns true whenever 'vide' exists, even if no value was taken.
bool ReadVideoAtoms(const CZR_AtomContainer& container, MovieExportOptions* options) {
    const ZR_Atom parent = container.FindChildByIndex(container.Root(), kVideo, 1, nullptr);
    if (!parent) {
        return false;
    }
    CZR_VideoExportSettings video;
    // Width and height are taken together. Both must lie in 0..16384 and be either both 0 (the
    // movie's size) or both non-zero.
    if (video.ReadWidth(&container, parent) && video.ReadHeight(&container, parent) &&
        video.width >= 0 && video.height >= 0 && video.width <= 16384 && video.height <= 16384 &&
        (video.width == 0) == (video.height == 0)) {
        options->width = video.width;
        options->height = video.height;
    }
    if (video.ReadFrameRate(&container, parent) && video.frameRate >= 0 &&
        video.frameRate <= zr::media::kExportMaxFrameRate) {
        options->frameRate = video.frameRate;
    }
    if (const unsigned char* temporal = ChildData(container, parent, kTemporal, 12)) {
        // Intervals above 1 << 20 (1048576) are cut down to that value, the same bound TakeChoices
        // enforces.
        options->keyFrameInterval = int(std::min<uint32_t>(GetBE(temporal + 8, 4), 1 << 20));
    }
    if (const unsigned char* spatial =
            ChildData(container, parent, kSpatial, CZR_VideoExportSettings::kSpatialSize)) {
        // An unknown codec type keeps the current codec; the quality is clamped to
        // kExportQualityMax.
        for (const CodecEntry& entry : kCodecs) {
            if (entry.type == GetBE(spatial, 4)) {
                options->codec = entry.codec;
            }
        }
        options->quality =
            int(std::min<uint32_t>(GetBE(spatial + 10, 4), zr::media::kExportQualityMax));
    }
    return true;
}

bool ReadSoundAtoms(const CZR_AtomContainer& container, MovieExportOptions* options) {
    const ZR_Atom sound = container.FindChildByIndex(container.Root(), kSound, 1, nullptr);
    if (!sound) {
        return false;
    }
    // A value is accepted only when it is one of the dialog's list entries, so a rate of 12000
    // leaves soundRate unchanged. The shift drops the 16.16 fraction.
    if (const unsigned char* rate = ChildData(container, sound, kSoundRate, 4);
        rate && std::ranges::count(kSoundRates, int(GetBE(rate, 4) >> 16))) {
        options->soundRate = int(GetBE(rate, 4) >> 16);
    }
    if (const unsigned char* size = ChildData(container, sound, kSoundSize, 2);
        size && std::ranges::count(kSoundSizes, int(GetBE(size, 2)))) {
        options->soundBits = int(GetBE(size, 2));
    }
    if (const unsigned char* channels = ChildData(container, sound, kSoundChannels, 2);
        channels && std::ranges::count(kSoundChannelCounts, int(GetBE(channels, 2)))) {
        options->soundChannels = int(GetBE(channels, 2));
    }
    return true;
}

// Sets *flag to whether the first byte is non-zero. Returns false, with *flag untouched, when the
// atom is missing or empty.
bool ReadFlag(const CZR_AtomContainer& container, ZR_AtomType type, bool* flag) {
    const unsigned char* data = ChildData(container, container.Root(), type, 1);
    if (data) {
        *flag = data[0] != 0;
    }
    return data != nullptr;
}

// Position of value in the list, or 0 when it is absent, which selects the list's first entry.
int IndexOf(const int* values, int count, int value) {
    const int* found = std::find(values, values + count, value);
    return found == values + count ? 0 : int(found - values);
}

// The array reference admits only four-character literals (plus the terminator) as signatures.
bool Attach(CZR_Dialog& dialog, const char (&signature)[5], CZR_Control& control) {
    return dialog.AttachControl(tb::FourCC(signature), &control);
}

// The field's whole number, or `fallback` for an empty field; false for anything else.
bool ReadNumber(CZR_ControlEditBox& field, double* value, double fallback) {
    // strtod must consume the whole text, so "12fps" fails, and so does a non-finite result such
    // as "inf".
    const std::string text = field.GetString();
    if (text.empty()) {
        *value = fallback;
        return true;
    }
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*value);
}

// 0 shows as an empty field, which ReadNumber's fallback turns back into 0. Other values use %g,
// so 29.97 becomes "29.97".
std::string NumberText(double value) {
    if (value == 0) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

// Writes the flags first, then the video atoms, then the sound atoms. A failing step ends the
// chain and returns false, with the earlier atoms already replaced.
bool ZR_WriteExportSettings(const MovieExportOptions& options, CZR_AtomContainer* container) {
    if (!container) {
        return false;
    }
    const unsigned char video = options.video ? 1 : 0;
    const unsigned char sound = options.sound ? 1 : 0;
    return ReplaceChild(container, container->Root(), kEnableVideo, {video}) &&
           ReplaceChild(container, container->Root(), kEnableSound, {sound}) &&
           WriteVideoAtoms(options, container) && WriteSoundAtoms(options, container);
}

// All four reads run, without short-circuiting, so each part that is present is applied even when
// others are missing.
bool ZR_ReadExportSettings(const CZR_AtomContainer& container, MovieExportOptions* options) {
    if (!options) {
        return false;
    }
    const bool video = ReadFlag(container, kEnableVideo, &options->video);
    const bool sound = ReadFlag(container, kEnableSound, &options->sound);
    const bool videoAtoms = ReadVideoAtoms(container, options);
    const bool soundAtoms = ReadSoundAtoms(container, options);
    return video || sound || videoAtoms || soundAtoms;
}

// Also returns -1 when no options pointer was given; otherwise it returns RunModal's result.
int CZR_VideoExportDialog::DoModal(tb::WindowRef parent_) {
    CZR_Nib nib;
    if (!options || !nib.Open(kExportNib) ||
        !CreateFromNib(&nib, kVideoWindow, parent_, kExportUserValue))
        return -1;
    return RunModal();
}

// Attaches each control by its signature and then fills the controls from *options; returns false
// if any control fails to attach.
bool CZR_VideoExportDialog::OnInitDialog() {
    const bool attached = Attach(*this, "pCdc", codec) && Attach(*this, "pQal", quality) &&
                          Attach(*this, "eFps", frameRate) && Attach(*this, "eKey", keyFrames) &&
                          Attach(*this, "eWid", width) && Attach(*this, "eHgt", height);
    if (!attached)
        return false;
    codec.ResetContent();
    // Only available codecs enter the list, so a list index need not equal a kCodecs index. If the
    // stored codec is unavailable, no entry gets selected here.
    for (const CodecEntry& entry : kCodecs) {
        if (!zr::media::ExportCodecAvailable(entry.codec))
            continue;
        const int index = codec.AddString(entry.title);
        if (entry.codec == options->codec)
            codec.SetCurSel(index);
    }
    quality.ResetContent();
    int nearest = 0;
    // The strict < keeps the earlier entry when two qualities are equally near.
    for (int i = 0; i < int(std::size(kQualities)); ++i) {
        quality.AddString(kQualities[i].title);
        if (std::abs(kQualities[i].quality - options->quality) <
            std::abs(kQualities[nearest].quality - options->quality))
            nearest = i;
    }
    quality.SetCurSel(nearest);
    frameRate.SetText(NumberText(options->frameRate).c_str(), false);
    keyFrames.SetText(NumberText(options->keyFrameInterval).c_str(), false);
    width.SetText(NumberText(options->width).c_str(), false);
    height.SetText(NumberText(options->height).c_str(), false);
    return true;
}

bool CZR_VideoExportDialog::TakeChoices() {
    MovieExportOptions chosen = *options;
    // Every field is parsed into a double first; an empty field counts as 0.
    double rate = 0, keys = 0, w = 0, h = 0;
    struct Field {
        CZR_ControlEditBox& field;
        double* value;
        bool ok;
    } fields[] = {{frameRate, &rate, false},
                  {keyFrames, &keys, false},
                  {width, &w, false},
                  {height, &h, false}};
    for (Field& f : fields)
        f.ok = ReadNumber(f.field, f.value, 0);
    chosen.frameRate = rate;
    // Non-integers and values above the limits become -1, so the checks below reject them: a width
    // of 640.5 becomes -1.
    chosen.keyFrameInterval = std::floor(keys) == keys && keys <= (1 << 20) ? int(keys) : -1;
    chosen.width = std::floor(w) == w && w <= 16384 ? int(w) : -1;
    chosen.height = std::floor(h) == h && h <= 16384 ? int(h) : -1;
    // Each field's own check: the first one that fails takes the focus.
    fields[0].ok = fields[0].ok && rate >= 0 && rate <= zr::media::kExportMaxFrameRate;
    fields[1].ok = fields[1].ok && chosen.keyFrameInterval >= 0;
    // The width field also fails when exactly one of width and height is 0, so the focus lands on
    // width for that mismatch.
    fields[2].ok = fields[2].ok && chosen.width >= 0 && (chosen.width == 0) == (chosen.height == 0);
    fields[3].ok = fields[3].ok && chosen.height >= 0;
    for (Field& f : fields) {
        if (!f.ok) {
            f.field.SetFocus();
            return false;
        }
    }
    // Maps the list selection back through the available codecs in kCodecs order. With Motion JPEG
    // unavailable, selection 1 is PNG. A selection that no counter value matches keeps the codec.
    int available = -1;
    for (const CodecEntry& entry : kCodecs) {
        if (zr::media::ExportCodecAvailable(entry.codec) && ++available == codec.GetCurSel())
            chosen.codec = entry.codec;
    }
    // Clamps an out-of-range selection into the quality table.
    chosen.quality =
        kQualities[std::clamp(quality.GetCurSel(), 0, int(std::size(kQualities)) - 1)].quality;
    *options = chosen;
    return true;
}

// Cancel ends the dialog with the options untouched. OK ends it only when TakeChoices succeeds;
// otherwise the dialog stays open with the focus on the bad field. Other commands return false as
// unhandled.
bool CZR_VideoExportDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    if (command == tb::FourCC("not!")) {
        EndDialog(kZR_ExportDialogCancel);
        return true;
    }
    if (command != tb::FourCC("ok  "))
        return false;
    if (TakeChoices())
        EndDialog(kZR_ExportDialogOK);
    return true;
}

// Same creation path as the video dialog, using the sound window.
int CZR_SoundExportDialog::DoModal(tb::WindowRef parent_) {
    CZR_Nib nib;
    if (!options || !nib.Open(kExportNib) ||
        !CreateFromNib(&nib, kSoundWindow, parent_, kExportUserValue))
        return -1;
    return RunModal();
}

bool CZR_SoundExportDialog::OnInitDialog() {
    const bool attached = Attach(*this, "cSnd", sound) && Attach(*this, "pRat", rate) &&
                          Attach(*this, "pSiz", size) && Attach(*this, "pChn", channels);
    if (!attached)
        return false;
    sound.SetCheck(options->sound, false);
    // Values missing from a list select its first entry through IndexOf.
    rate.SetCurSel(IndexOf(kSoundRates, int(std::size(kSoundRates)), options->soundRate));
    size.SetCurSel(IndexOf(kSoundSizes, int(std::size(kSoundSizes)), options->soundBits));
    channels.SetCurSel(
        IndexOf(kSoundChannelCounts, int(std::size(kSoundChannelCounts)), options->soundChannels));
    return true;
}

bool CZR_SoundExportDialog::OnCommand(tb::UInt32 command, tb::EventRef*) {
    if (command == tb::FourCC("not!")) {
        EndDialog(kZR_ExportDialogCancel);
        return true;
    }
    if (command != tb::FourCC("ok  "))
        return false;
    // Clamps the selection into the list, so an index below 0 gives the first value.
    const auto pick = [](CZR_ControlDropList& list, const int* values, int count) {
        return values[std::clamp(list.GetCurSel(), 0, count - 1)];
    };
    // The sound dialog writes its choices straight into *options, since none of them can fail
    // validation.
    options->sound = sound.GetCheck();
    options->soundRate = pick(rate, kSoundRates, int(std::size(kSoundRates)));
    options->soundBits = pick(size, kSoundSizes, int(std::size(kSoundSizes)));
    options->soundChannels =
        pick(channels, kSoundChannelCounts, int(std::size(kSoundChannelCounts)));
    EndDialog(kZR_ExportDialogOK);
    return true;
}
