/*
 * Reads and writes video export settings in an atom container through the 'vide' atom under its
 * root: the frame rate as a 16.16 fixed value at byte 4 of 'tprl' (or in 'time'/'fps '), the size
 * as 16.16 'wdth' and 'hegt', and the codec from 'sptl', whose DV types fix 720 × 480 or 720 ×
 * 576. Read fills the object's width, height, frameRate, spatial and fixedSize from 'vide' and
 * falls back on the root's 'dvcv'; its outcome depends on the values these members already hold.
 * The Write methods add 'vide' when it is missing.
 */
#include "media/ZR_VideoExportSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr ZR_AtomType kVideo = ZR_FourCC("vide");
constexpr ZR_AtomType kTemporal = ZR_FourCC("tprl");
constexpr ZR_AtomType kSpatial = ZR_FourCC("sptl");
constexpr ZR_AtomType kWidth = ZR_FourCC("wdth");
constexpr ZR_AtomType kHeight = ZR_FourCC("hegt");
constexpr ZR_AtomType kTime = ZR_FourCC("time");
constexpr ZR_AtomType kFps = ZR_FourCC("fps ");
constexpr ZR_AtomType kDVSettings = ZR_FourCC("dvcv");
constexpr uint32_t kCodecDV = ZR_FourCC("dvc ");
constexpr uint32_t kCodecDVPal = ZR_FourCC("dvcp");
constexpr uint32_t kCodecDVPro = ZR_FourCC("dvpp");

int32_t GetBE32(const unsigned char* p) {
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

void PutBE32(unsigned char* p, int32_t value) {
    const auto v = uint32_t(value);
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

double Fix2X(int32_t fixed) {
    return fixed / 65536.0;
}

int32_t X2Fix(double value) {
    // Rounds to the nearest 1/65536 and saturates: 29.97 gives 1964114 and 40000 gives INT32_MAX.
    // The negated test catches NaN, which becomes 0, as well as values at or below INT32_MIN.
    const double scaled = std::round(value * 65536.0);
    if (!(scaled > std::numeric_limits<int32_t>::min())) {
        return std::isnan(scaled) ? 0 : std::numeric_limits<int32_t>::min();
    }
    return scaled >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                         : int32_t(scaled);
}

int32_t Long2Fix(int32_t value) {
    // Widened to 64 bits before clamping: 720 gives 47185920, while 40000 would overflow 32 bits
    // and is clamped to INT32_MAX.
    const int64_t fixed = int64_t(value) * 65536;
    return int32_t(std::clamp<int64_t>(fixed, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

int32_t Fix2Long(int32_t fixed) {
    // Integer division truncates toward zero, so -1.5 (-98304) gives -1 and 1.99 gives 1.
    return fixed / 65536;
}

bool Usable(const CZR_AtomContainer* container) {
    return container && !container->IsEmpty();
}

// The first atom of the type under the parent whose data holds at least `size` bytes.
const std::vector<unsigned char>* DataOf(const CZR_AtomContainer* container, ZR_Atom parent,
                                         ZR_AtomType type, size_t size) {
    if (!Usable(container)) {
        return nullptr;
    }
    // Only the first atom of the type (index 1) is looked at; a later one with enough data is not
    // tried.
    const ZR_Atom atom = container->FindChildByIndex(parent, type, 1, nullptr);
    if (!atom || container->AtomData(atom).size() < size) {
        return nullptr;
    }
    return &container->AtomData(atom);
}

ZR_Atom EnsureVideo(CZR_AtomContainer* container) {
    const ZR_Atom video = container->FindChildByIndex(container->Root(), kVideo, 1, nullptr);
    // A null result from either call goes back to the caller, and each Write method then returns
    // false.
    return video ? video : container->InsertChild(container->Root(), kVideo, 0, 1, nullptr, 0);
}

bool InsertTemporal(CZR_AtomContainer* container, ZR_Atom video, float rate) {
    // The temporal atom is all zeros except for the rate at byte 4.
    unsigned char temporal[CZR_VideoExportSettings::kTemporalSize] = {};
    PutBE32(temporal + 4, X2Fix(rate));
    return container->InsertChild(video, kTemporal, 0, 1, temporal, sizeof temporal) != nullptr;
}

// Sets the rate into an existing 'tprl' under 'vide', else into an existing 'time'/'fps '.
// False when there is neither; `ok` takes the result of the change.
bool SetExistingRate(CZR_AtomContainer* container, ZR_Atom video, float rate, bool& ok) {
    if (const ZR_Atom temporal = container->FindChildByIndex(video, kTemporal, 1, nullptr)) {
        std::vector<unsigned char> data = container->AtomData(temporal);
        // Data longer than kTemporalSize is kept whole, and shorter data is padded with zeros so
        // that bytes 4 to 7 exist.
        data.resize(std::max(data.size(), size_t(CZR_VideoExportSettings::kTemporalSize)));
        PutBE32(data.data() + 4, X2Fix(rate));
        ok = container->SetAtomData(temporal, data.data(), data.size());
        return true;
    }
    const ZR_Atom time = container->FindChildByIndex(container->Root(), kTime, 1, nullptr);
    if (const ZR_Atom fps = container->FindChildByIndex(time, kFps, 1, nullptr)) {
        std::vector<unsigned char> data = container->AtomData(fps);
        data.resize(std::max(data.size(), size_t(4)));
        // Here the rate fills the atom's first 4 bytes instead of sitting at byte 4.
        PutBE32(data.data(), X2Fix(rate));
        ok = container->SetAtomData(fps, data.data(), data.size());
        return true;
    }
    return false;
}

bool ReplaceFixed(CZR_AtomContainer* container, ZR_Atom video, ZR_AtomType type, int value) {
    // Only the first atom of the type is removed, and when that removal fails nothing is inserted,
    // so the old value stays.
    if (const ZR_Atom old = container->FindChildByIndex(video, type, 1, nullptr);
        old && !container->RemoveAtom(old)) {
        return false;
    }
    unsigned char fixed[4];
    PutBE32(fixed, Long2Fix(value));
    return container->InsertChild(video, type, 0, 1, fixed, sizeof fixed) != nullptr;
}

} // namespace

bool CZR_VideoExportSettings::ReadDVSize(const CZR_AtomContainer* container) {
    const auto* data = DataOf(container, container ? container->Root() : nullptr, kDVSettings, 1);
    if (!data) {
        return false;
    }
    width = 720;
    // A nonzero first byte of 'dvcv' means 480 lines and a zero byte means 576; the width is 720
    // either way.
    height = (*data)[0] != 0 ? 480 : 576;
    fixedSize = true;
    return true;
}

bool CZR_VideoExportSettings::ReadSpatial(const CZR_AtomContainer* container, ZR_Atom parent) {
    const auto* data = DataOf(container, parent, kSpatial, kSpatialSize);
    if (!data) {
        return false;
    }
    // spatial is copied before the codec check, so a non-DV codec still replaces it while width,
    // height and fixedSize keep their values.
    std::memcpy(spatial, data->data(), kSpatialSize);
    const auto codecType = uint32_t(GetBE32(spatial));
    if (codecType == kCodecDV) {
        width = 720;
        height = 480;
    } else if (codecType == kCodecDVPal || codecType == kCodecDVPro) {
        width = 720;
        height = 576;
    } else {
        return false;
    }
    fixedSize = true;
    return true;
}

bool CZR_VideoExportSettings::ReadFrameRate(const CZR_AtomContainer* container, ZR_Atom parent) {
    const auto* data = DataOf(container, parent, kTemporal, 8);
    if (!data) {
        return false;
    }
    // Example: bytes 00 0F 00 00 at offset 4 read as 15.0.
    frameRate = float(Fix2X(GetBE32(data->data() + 4)));
    return true;
}

bool CZR_VideoExportSettings::ReadWidth(const CZR_AtomContainer* container, ZR_Atom parent) {
    const auto* data = DataOf(container, parent, kWidth, 4);
    if (!data) {
        return false;
    }
    width = Fix2Long(GetBE32(data->data()));
    return true;
}

bool CZR_VideoExportSettings::ReadHeight(const CZR_AtomContainer* container, ZR_Atom parent) {
    const auto* data = DataOf(container, parent, kHeight, 4);
    if (!data) {
        return false;
    }
    height = Fix2Long(GetBE32(data->data()));
    return true;
}

bool CZR_VideoExportSettings::ReadVideo(const CZR_AtomContainer* container) {
    if (!Usable(container)) {
        return false;
    }
    const ZR_Atom video = container->FindChildByIndex(container->Root(), kVideo, 1, nullptr);
    if (!video) {
        return false;
    }
    (void)ReadFrameRate(container, video);
    (void)ReadSpatial(container, video);
    // Width and height may come from 'sptl' or from values the object held before this call; in
    // either case 'wdth' and 'hegt' are not read.
    if (width != 0 && height != 0) {
        return true;
    }
    // Both are read before they are combined, so each one takes effect even when the other is
    // missing.
    const bool haveWidth = ReadWidth(container, video);
    const bool haveHeight = ReadHeight(container, video);
    return haveWidth && haveHeight;
}

bool CZR_VideoExportSettings::Read(const CZR_AtomContainer* container) {
    (void)ReadVideo(container);
    // ReadVideo's result is not used. One nonzero dimension from any source is enough to return
    // true, and 'dvcv' is tried only when both are 0.
    if (width != 0 || height != 0) {
        return true;
    }
    return ReadDVSize(container);
}

bool CZR_VideoExportSettings::WriteVideo(CZR_AtomContainer* container, int newWidth, int newHeight,
                                         float rate) {
    if (!Usable(container)) {
        return false;
    }
    const ZR_Atom video = EnsureVideo(container);
    if (!video) {
        return false;
    }
    // Unlike WriteFrameRate, a missing 'tprl' is added even when 'time'/'fps ' took the rate.
    const bool hadTemporal = container->FindChildByIndex(video, kTemporal, 1, nullptr) != nullptr;
    bool ok = true;
    (void)SetExistingRate(container, video, rate, ok);
    if (!hadTemporal) {
        ok = InsertTemporal(container, video, rate) && ok;
    }
    // The size is written only after the rate went in; a failed rate change leaves 'wdth' and
    // 'hegt' untouched.
    return ok && WriteSize(container, newWidth, newHeight);
}

bool CZR_VideoExportSettings::WriteSize(CZR_AtomContainer* container, int newWidth, int newHeight) {
    if (!Usable(container)) {
        return false;
    }
    const ZR_Atom video = EnsureVideo(container);
    if (!video) {
        return false;
    }
    // Height is tried even when width failed, and the result is true only when both were replaced.
    const bool widthDone = ReplaceFixed(container, video, kWidth, newWidth);
    return ReplaceFixed(container, video, kHeight, newHeight) && widthDone;
}

bool CZR_VideoExportSettings::WriteFrameRate(CZR_AtomContainer* container, float rate) {
    if (!Usable(container)) {
        return false;
    }
    const ZR_Atom video = EnsureVideo(container);
    if (!video) {
        return false;
    }
    bool ok = false;
    // An existing 'tprl' or 'time'/'fps ' is updated in place and its result returned; a new
    // 'tprl' is added only when neither exists.
    if (SetExistingRate(container, video, rate, ok)) {
        return ok;
    }
    return InsertTemporal(container, video, rate);
}

void ZR_CopyPathFSSpec(const CZR_Path& path, FSSpec* out) {
    *out = ZR_PathGetFSSpec(path);
}
