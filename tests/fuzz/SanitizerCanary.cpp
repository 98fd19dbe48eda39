// Commits the one sanitizer finding its argument names, then says it went on. The sanitizer and
// fuzz builds must end the program at the finding, so "went on" never shows.

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Values the compiler cannot see through.
volatile int largest = INT_MAX;
volatile int wide = 40;

int SignedOverflow() {
    return largest + 1;
}

int ShiftOverflow() {
    return 1 << wide;
}

int HeapOverflow() {
    char* bytes = new char[4];
    const volatile int past = 4;
    bytes[past] = 1;
    const int got = bytes[past];
    delete[] bytes;
    return got;
}

} // namespace

int main(int argc, char** argv) {
    const struct {
        const char* name;
        int (*commit)();
    } kinds[] = {
        {"signed-overflow", SignedOverflow},
        {"shift-overflow", ShiftOverflow},
        {"heap-overflow", HeapOverflow},
    };
    for (const auto& kind : kinds) {
        if (argc == 2 && std::strcmp(argv[1], kind.name) == 0) {
            std::printf("%d\n", kind.commit());
            std::fflush(stdout);
            std::fputs("went on\n", stderr);
            return 0;
        }
    }
    std::fputs("usage: zr_sanitizer_canary signed-overflow|shift-overflow|heap-overflow\n", stderr);
    return 2;
}
