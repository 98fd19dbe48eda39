// Linked into every program of the sanitizer and fuzz builds (see the top CMakeLists.txt).
//
// The address sanitizer's runtime (up to LLVM 16) hooks __tls_get_addr to learn where the
// thread-local blocks of late-loaded libraries lie. A block that happens to start 16 bytes past
// a page is taken for one carrying an old C library's header: the runtime reads the allocator's
// own chunk header in front of it as the block's place and size. The leak check at exit then
// scans that made-up range and its tracer dies of a segmentation fault, after every test passed.
// Our modules and the libraries they bring are loaded late, so their thread-local data is in
// such blocks. Without the hook the leak check does not scan those blocks: nothing of ours keeps
// its only pointer to the heap there.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
