#pragma once
// An independent check of a built Mac projector bundle: its tree, Info.plist, PkgInfo, the
// settings file read back through the model's reader, and every copied file against its source.
// Written from the bundle's published layout, not from the builder.
#include <filesystem>
#include <string>
#include <vector>

class CZR_VistrobeDataList;

namespace zr::test {

// Every difference between two trees: item kinds, link targets, modes and bytes.
std::vector<std::string> compareTrees(const std::filesystem::path& expected,
                                      const std::filesystem::path& actual);

// A listing of a tree (path, kind, mode, size, bytes hash, mtime), to tell whether anything
// under it changed.
// Items under `skip` are left out.
std::string snapshotTree(const std::filesystem::path& root, const std::filesystem::path& skip = {});

struct BundleExpectation {
    std::filesystem::path bundle;
    std::filesystem::path templateFolder;
    // "p", "i" or "u".
    std::string runtimeFolder;
};

// The problems found; empty when the bundle is what the project asks for.
std::vector<std::string> checkMacBundle(const CZR_VistrobeDataList& project,
                                        const BundleExpectation& expected);

} // namespace zr::test
