#pragma once

// The mounted volumes as the programs show them: the root file system first, then every file
// system of a block device or a network share in the order of the mount table; kernel and
// memory file systems are not volumes. Sizes come from statvfs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

struct MountedVolume {
    std::string name;       // the root's volume name for "/", else the mount point's last part
    std::string mountPoint; // absolute
};

struct VolumeSpace {
    uint64_t total = 0;
    uint64_t free = 0; // what an ordinary user may still write
};

// The volumes of the current mount table (or of the text set for tests).
std::vector<MountedVolume> MountedVolumes();
// Total and free bytes of the file system at the mount point; empty when it cannot be read.
std::optional<VolumeSpace> VolumeSpaceAt(const std::string& mountPoint);

// The volumes of a mount table in the kernel's format (octal escapes such as "\040" decoded).
std::vector<MountedVolume> ParseMountTable(std::string_view table);
// Replaces the system's mount table with a text for tests; empty restores the system's.
void SetMountTableForTesting(std::optional<std::string> table);

} // namespace zr::platform
