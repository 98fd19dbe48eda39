// The late-loaded module of ExitLeakCheck.cpp: thread-local data of a known size, allocated by
// the C library for each thread at its first touch.

namespace {

thread_local char data[32];

} // namespace

extern "C" __attribute__((visibility("default"))) char* ZR_TouchThreadLocal() {
    data[0] = 1;
    return data;
}
