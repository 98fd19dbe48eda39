#pragma once

#include "projector_model/ZR_VistrobeDataList.h"
#include "tests/support/TestEnvironment.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace zr::model_test {

// A minimal movie: header with a frame of the given twips, one frame, an End tag.
// Compressed movies are zlib-compressed after their first 8 bytes.
std::string MakeSwf(int32_t widthTwips, int32_t heightTwips, bool compressed);

// The bytes of a fixture file, with every "@DIR@" replaced by the given folder.
std::string ReadFixture(const std::string& name, const std::string& folder = {});

// Every stored member of two records and of their subtrees (parents, serials and, when asked,
// the native size left aside). Reports differences as test failures.
void ExpectSameRecord(const CZR_VistrobeData& expected, const CZR_VistrobeData& actual,
                      bool compareNative = true, const std::string& where = "main");
// The stored members of two projects (project name, replace flags and load_error aside).
void ExpectSameProject(const CZR_VistrobeDataList& expected, const CZR_VistrobeDataList& actual);

// The project of the golden fixtures; its movies are created in the folder.
void BuildGoldenProject(CZR_VistrobeDataList& project, const std::filesystem::path& folder);

// Writes the project element into a file of its own, as a project file's writer would.
bool WriteProjectFile(CZR_VistrobeDataList& project, const std::filesystem::path& file);
// Reads the project element of such a file (the first child of the pseudo-root).
bool ReadProjectFile(CZR_VistrobeDataList& project, const std::filesystem::path& file);

CZR_Path PathOf(const std::filesystem::path& path);

// One change of a window record that both XML forms must carry: every word of every
// enumeration, texts with markup characters, line breaks and non-ASCII bytes, extreme numbers.
struct RecordCase {
    std::string name;
    std::function<void(CZR_VistrobeData&)> change;
};
std::vector<RecordCase> RecordRoundTripCases();

// One way of putting a start tag's attributes in another order; each is `name="value"` as
// written.
struct AttributeOrderCase {
    std::string name;
    std::function<void(std::vector<std::string>&)> reorder;
};
// Reversed, rotated, shuffled, and with unknown attributes (some named like a field but for a
// byte) put between the others.
std::vector<AttributeOrderCase> AttributeOrderCases();
// The text with the attributes of every start tag of `element` given in the order the case
// leaves them.
std::string ReorderAttributes(const std::string& text, const std::string& element,
                              const AttributeOrderCase& order);

using zr::test::FileSizeLimit;

} // namespace zr::model_test
