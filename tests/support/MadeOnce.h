#pragma once

// Files that take seconds to make and that many test programs read (movies made by the ffmpeg
// program), made once per build folder instead of once per test process. The first process makes
// them under a lock while the others wait. A set that could not be made whole is not shared: the
// process that made it reads it from a folder of its own until it ends (so its failures are made
// and reported once), and every other process makes the set again and reports its own failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zr::test {

struct MadeFiles {
    std::filesystem::path folder;
    std::vector<std::string> names; // the files made, in the order they were made
};

// Writes the files into the folder it is given and answers their names; `whole` is cleared when
// any could not be made.
using MakeFiles =
    std::function<std::vector<std::string>(const std::filesystem::path& folder, bool& whole)>;

// The folder the sets are kept in: ZR_TEST_CACHE when set, so several build folders of one
// checkout (the sanitizer passes of CI) make each set once; else the build folder's own.
std::filesystem::path testCacheRoot();

// The MD5 of a text, in hex: the key of a set of files, or of a kept answer, made from how it
// was made.
std::string Md5Hex(const std::string& text);

// The files made by `make` for `name`, made again when `key` (a hash of how they are made) changes.
MadeFiles madeOnce(const std::string& name, const std::string& key, const MakeFiles& make);

// As madeOnce, one file a case: `make(folder, case)` writes the file `nameOf(case)` names and
// answers whether it could; one it could not is a failure of the test that asked for the set.
template <typename Cases, typename NameOf, typename Make>
MadeFiles madeEach(const std::string& name, const std::string& key, const Cases& cases,
                   NameOf nameOf, Make make) {
    return madeOnce(name, key, [&](const std::filesystem::path& folder, bool& whole) {
        std::vector<std::string> names;
        for (const auto& c : cases) {
            const std::string file = nameOf(c);
            if (make(folder, c)) {
                names.push_back(file);
            } else {
                ADD_FAILURE() << "could not make " << file;
                whole = false;
            }
        }
        return names;
    });
}

} // namespace zr::test
