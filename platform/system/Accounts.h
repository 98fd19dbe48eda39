#pragma once

// User and group names and ids from the system's account database, and whether a file system
// is mounted read-only, and an item's inode number.

#include <cstdint>
#include <optional>
#include <string>

namespace zr::platform {

std::optional<std::uint32_t> UserIdOfName(const std::string& name);
std::optional<std::uint32_t> GroupIdOfName(const std::string& name);
std::optional<std::string> UserNameOfId(std::uint32_t id);
std::optional<std::string> GroupNameOfId(std::uint32_t id);
// Empty when the file system at the path cannot be asked.
std::optional<bool> IsReadOnlyFileSystem(const std::string& path);
// The inode number of the item at the path (a link itself, not its target).
bool InodeOf(const std::string& path, std::uint64_t& inode);

} // namespace zr::platform
