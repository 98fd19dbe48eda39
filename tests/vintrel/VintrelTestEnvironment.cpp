// The tests run as if from the authoring program's bundle, whose resources are the source tree's
// (the program's nib and texts, and the shared prompts nib), so windows are found by name the
// way the program finds them.
#include "tests/support/toolbox/SourceBundle.h"

namespace {

[[maybe_unused]] testing::Environment* const g_bundle =
    testing::AddGlobalTestEnvironment(new zr::test::SourceBundle(
        {std::filesystem::path(ZR_SOURCE_DIR) / "authoring/resources",
         std::filesystem::path(ZR_SOURCE_DIR) / "resources/prompts.nib.xml"}));

} // namespace
