// The ui tests run as if from an application bundle whose resources are the source tree's, so
// that the main nib is found by name the way the programs find them.
#include "tests/support/toolbox/SourceBundle.h"

namespace {

[[maybe_unused]] testing::Environment* const g_bundle = testing::AddGlobalTestEnvironment(
    new zr::test::SourceBundle({std::filesystem::path(ZR_SOURCE_DIR) / "resources"}));

} // namespace
