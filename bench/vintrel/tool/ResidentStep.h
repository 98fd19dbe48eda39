#pragma once
// The process's resident memory after a step, printed the same way by a tool and its peer.

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// The process's resident memory in KiB; 0 when the system does not say.
inline long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What of it is lazily freed, which the system takes back whenever it needs memory, in KiB; 0
// when the system does not say.
inline long LazilyFreedKiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string field;
    long kib = 0;
    while (rollup >> field) {
        if (field == "LazyFree:" && rollup >> kib)
            return kib;
    }
    return 0;
}

inline void PrintResident(const char* step) {
    std::printf("%s %ld KiB (lazily freed %ld KiB)\n", step, ResidentKiB(), LazilyFreedKiB());
    std::fflush(stdout);
}
