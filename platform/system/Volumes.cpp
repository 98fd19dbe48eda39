/*
 * Builds the volume list from mount table text. MountedVolumes reads /proc/self/mounts, or the
 * text last given to SetMountTableForTesting, and passes it to ParseMountTable, which keeps device
 * and network mounts and names each one by its mount point. VolumeSpaceAt is separate and queries
 * statvfs for one mount point.
 */
#include "platform/system/Volumes.h"

#include "platform/cf/CFURL.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace zr::platform {
namespace {

// A function-local static that MountedVolumes and SetMountTableForTesting share; while it is
// empty, the system table is read.
std::optional<std::string>& TableOverride() {
    static std::optional<std::string> table;
    return table;
}

// Mount table fields escape blanks, tabs, line breaks and backslashes as three octal digits.
std::string Unescape(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash counts as an escape only when three octal digits follow it; any other
        // backslash, including one too near the end of the field, is copied unchanged.
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           std::all_of(field.begin() + long(i) + 1, field.begin() + long(i) + 4,
                                       [](char c) { return c >= '0' && c <= '7'; });
        if (!octal) {
            out += field[i];
            continue;
        }
        // Example: "\040" gives (0<<6)|(4<<3)|0 = 32, a blank, so "My\040Disk" becomes "My Disk".
        out +=
            char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
        i += 3;
    }
    return out;
}

bool IsNetworkType(std::string_view type) {
    constexpr std::array<std::string_view, 6> kTypes{"nfs",  "nfs4",  "cifs",
                                                     "smb3", "smbfs", "afpfs"};
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

bool IsVolumeSource(std::string_view source, std::string_view type) {
    // Loop devices carry packaged software images, not the user's disks.
    const bool disk = source.rfind("/dev/", 0) == 0 && source.rfind("/dev/loop", 0) != 0;
    return disk || IsNetworkType(type);
}

std::string NameOf(const std::string& mountPoint) {
    if (mountPoint == "/") {
        return zr::cf::rootVolumeName();
    }
    // Takes the text after the last slash, so "/media/usb" gives "usb".
    return mountPoint.substr(mountPoint.find_last_of('/') + 1);
}

std::string SystemTable() {
    // If the file cannot be opened, the table is empty and only the root volume is listed.
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::vector<MountedVolume> ParseMountTable(std::string_view table) {
    // The root comes first whatever the table holds; its own "/" line is then skipped as already
    // known.
    std::vector<MountedVolume> volumes{{NameOf("/"), "/"}};
    std::istringstream lines{std::string(table)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, mountPoint, type;
        if (!(fields >> source >> mountPoint >> type)) {
            continue;
        }
        mountPoint = Unescape(mountPoint);
        // The first line for a mount point wins, and later mounts on the same point are skipped.
        const bool known = std::any_of(volumes.begin(), volumes.end(), [&](const MountedVolume& v) {
            return v.mountPoint == mountPoint;
        });
        if (known || mountPoint.empty() || mountPoint[0] != '/' || !IsVolumeSource(source, type)) {
            continue;
        }
        volumes.push_back({NameOf(mountPoint), mountPoint});
    }
    return volumes;
}

std::vector<MountedVolume> MountedVolumes() {
    const auto& table = TableOverride();
    return ParseMountTable(table ? *table : SystemTable());
}

std::optional<VolumeSpace> VolumeSpaceAt(const std::string& mountPoint) {
    struct statvfs info {};
    if (statvfs(mountPoint.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_frsize is the unit the block counts use; when it is zero, f_bsize stands in.
    const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    // Uses f_bavail rather than f_bfree, so blocks reserved for the superuser do not count as
    // free.
    return VolumeSpace{uint64_t(info.f_blocks) * unit, uint64_t(info.f_bavail) * unit};
}

void SetMountTableForTesting(std::optional<std::string> table) {
    TableOverride() = std::move(table);
}

} // namespace zr::platform
