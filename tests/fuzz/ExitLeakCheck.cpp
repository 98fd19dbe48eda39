// Places the first thread-local block of a late-loaded module (argument 1) where the address
// sanitizer's runtime mistakes it for an old C library's block (16 bytes past a page), then ends
// normally, so that the leak check at exit meets it. Run with the sanitizer's quarantine off, so
// that a freed block is the next one handed out. Prints "placed" and exits 0, or says why the
// block could not be placed and exits 77.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

constexpr int kCannotPlace = 77;
constexpr std::size_t kBlockSize = 32; // the module's thread-local data
constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kOldHeaderSize = 16;

using Touch = char* (*)();

// A heap block of the module's size where the runtime looks for the old header, or null.
void* MisleadingBlock(std::vector<void*>* passed) {
    for (int i = 0; i < 100000; ++i) {
        void* block = std::malloc(kBlockSize);
        if (reinterpret_cast<std::uintptr_t>(block) % kPage == kOldHeaderSize) {
            return block;
        }
        passed->push_back(block);
    }
    return nullptr;
}

int CannotPlace(const char* why) {
    std::printf("not placed: %s\n", why);
    return kCannotPlace;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return CannotPlace("usage: zr_exit_leak_check <module>");
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return CannotPlace(dlerror());
    }
    const auto touch = reinterpret_cast<Touch>(dlsym(module, "ZR_TouchThreadLocal"));
    if (touch == nullptr) {
        return CannotPlace("the module has no ZR_TouchThreadLocal");
    }
    std::vector<void*> passed;
    void* misleading = MisleadingBlock(&passed);
    std::free(misleading);
    // The first touch makes the C library allocate this thread's block for the module.
    const bool placed = misleading != nullptr && touch() == misleading;
    for (void* block : passed) {
        std::free(block);
    }
    if (!placed) {
        return CannotPlace("the module's block went elsewhere");
    }
    std::puts("placed");
    return 0;
}
