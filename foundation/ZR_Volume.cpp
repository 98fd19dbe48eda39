/*
 * Keeps only a 1-based index into the platform's list of mounted volumes and re-reads that list on
 * every query, so an index names whatever volume stands at that place now. Name and size lookups
 * check the index against the current list first. Sizes come from the platform in bytes and are
 * shifted or scaled into kilobytes, megabytes and gigabytes.
 */
#include "foundation/ZR_Volume.h"

#include "platform/files/FileManager.h"
#include "platform/system/MediaEject.h"
#include "platform/system/Volumes.h"

#include <numeric>

namespace {

// The system's event subtype of the eject key.
constexpr unsigned char kEjectKeySubtype = 10;

void PostSystemDefinedEvent(unsigned char subtype) {
    if (subtype == kEjectKeySubtype) {
        // The key is posted whether or not anything handles it.
        (void)zr::platform::PressEjectKey();
    }
}

// Scales whole kilobytes, not bytes: 1536 bytes gives 1 KB, so 0.0009765625 MB rather than 0.0015.
bool WholeKilobytes(const CZR_Volume& volume, double* total, double* free, double scale) {
    uint64_t kbTotal = 0;
    uint64_t kbFree = 0;
    // Null outputs are passed on as null, so only the sizes asked for are filled.
    if (!volume.GetSizeKB(total ? &kbTotal : nullptr, free ? &kbFree : nullptr)) {
        return false;
    }
    if (total) {
        *total = double(kbTotal) * scale;
    }
    if (free) {
        *free = double(kbFree) * scale;
    }
    return true;
}

// Gives 0 when the mount point cannot be turned into a reference.
int16_t RefNumOfMountPoint(const std::string& mountPoint) {
    FSRef ref;
    if (FSPathMakeRef(mountPoint.c_str(), &ref, nullptr) != noErr) {
        return 0;
    }
    return ZR_FSRefGetVolume(&ref);
}

} // namespace

int CZR_Volume::GetCount() {
    return int(zr::platform::MountedVolumes().size());
}

std::vector<int> CZR_Volume::ListIndexes() {
    // No volumes gives an empty list.
    std::vector<int> indexes(static_cast<size_t>(GetCount()));
    std::iota(indexes.begin(), indexes.end(), 1);
    return indexes;
}

bool CZR_Volume::SelectByIndex(int candidate) {
    if (candidate < 1 || candidate > GetCount()) {
        return false;
    }
    index = candidate;
    return true;
}

bool CZR_Volume::SelectByName(const char* name) {
    const std::string wanted = name ? name : "";
    const auto volumes = zr::platform::MountedVolumes();
    for (size_t i = 0; i < volumes.size(); ++i) {
        // An empty name matches the first volume; with no volumes mounted the result is false.
        if (wanted.empty() || volumes[i].name == wanted) {
            index = int(i) + 1;
            return true;
        }
    }
    return false;
}

bool CZR_Volume::SelectByRefNum(int16_t refNum) {
    const auto volumes = zr::platform::MountedVolumes();
    for (size_t i = 0; i < volumes.size(); ++i) {
        // A refNum of 0 is rejected first, because RefNumOfMountPoint also answers 0 on failure
        // and would otherwise match.
        if (refNum != 0 && RefNumOfMountPoint(volumes[i].mountPoint) == refNum) {
            index = int(i) + 1;
            return true;
        }
    }
    return false;
}

bool CZR_Volume::GetSizesOf(int16_t refNum, uint64_t* total, uint64_t* free) {
    // A fresh volume starts with index 0, so it reads sizes only if the lookup succeeds.
    CZR_Volume volume;
    return volume.SelectByRefNum(refNum) && volume.GetSizeBytes(total, free);
}

std::string CZR_Volume::GetName() const {
    const auto volumes = zr::platform::MountedVolumes();
    // Covers index 0 (none selected) and an index past the end after a volume is unmounted.
    if (index < 1 || size_t(index) > volumes.size()) {
        return "";
    }
    return volumes[size_t(index) - 1].name;
}

bool CZR_Volume::GetSizeBytes(uint64_t* total, uint64_t* free) const {
    // With both outputs null this answers true even when no volume is selected.
    if (!total && !free) {
        return true;
    }
    const auto volumes = zr::platform::MountedVolumes();
    if (index < 1 || size_t(index) > volumes.size()) {
        return false;
    }
    const auto space = zr::platform::VolumeSpaceAt(volumes[size_t(index) - 1].mountPoint);
    if (!space) {
        return false;
    }
    if (total) {
        *total = space->total;
    }
    if (free) {
        *free = space->free;
    }
    return true;
}

bool CZR_Volume::GetSizeKB(uint64_t* total, uint64_t* free) const {
    if (!GetSizeBytes(total, free)) {
        return false;
    }
    if (total) {
        *total >>= 10;
    }
    if (free) {
        *free >>= 10;
    }
    return true;
}

bool CZR_Volume::GetSizeMB(double* total, double* free) const {
    // 0.0009765625 is 1/1024.
    return WholeKilobytes(*this, total, free, 0.0009765625);
}

bool CZR_Volume::GetSizeGB(double* total, double* free) const {
    return WholeKilobytes(*this, total, free, 1.0 / 1048576.0);
}

bool ZR_OpenCDTray() {
    PostSystemDefinedEvent(kEjectKeySubtype);
    return true;
}

// This posts the same event as ZR_OpenCDTray.
bool ZR_CloseCDTray() {
    PostSystemDefinedEvent(kEjectKeySubtype);
    return true;
}
