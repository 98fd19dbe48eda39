// Tests and benchmarks run unbundled from the build tree, where no bundle holds the modules: this
// object, linked into them and never into a shipped program, adds the folder the build puts the
// modules in to where they are looked for.
#include "platform/system/OwnModules.h"

namespace {

const bool buildTreeAdded = [] {
    zr::platform::AddModuleFolder(ZR_MODULE_DIR);
    return true;
}();

} // namespace
