#pragma once
// A sandbox for builder tests: a small template folder, source files, an output folder and a
// project pointing at them.
#include "authoring/ZR_VistrobeBuilder.h"
#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/authoring/BundleChecker.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zr::test {

class BuilderScene {
public:
    BuilderScene();

    // A real (stand-in) movie in src/<folder>/<name>.
    std::filesystem::path movie(const std::string& name, const std::string& folder = "");
    // A file with the given bytes in src/<relative>.
    std::filesystem::path file(const std::string& relative, const std::string& bytes,
                               unsigned mode = 0644);
    // A 2x2 picture that opens as a mask.
    std::filesystem::path maskPicture(const std::string& name);

    // Enables exactly one Mac target with the given file name.
    void enableOnly(int kind, const std::string& fileName);
    bool build();

    std::vector<std::string> check(const std::string& fileName,
                                   const std::string& runtimeFolder) const;
    // Names in the output folder.
    std::vector<std::string> outputNames() const;

    TempDir root{"zrbuilder"};
    std::filesystem::path templateFolder;
    std::filesystem::path sources;
    std::filesystem::path output;
    CZR_VistrobeDataList project;
    CZR_VistrobeBuilder builder;
    std::vector<std::string> statuses;
};

} // namespace zr::test
