#pragma once

// What of the process's memory the system holds in RAM for it, for tests that memory freed is
// given back.

#include <cstddef>

namespace zr::test {

// The process's anonymous resident memory (its heap and private mappings, no file pages) that it
// holds, in bytes: pages lazily freed, which the system takes back without writing them anywhere
// whenever it needs memory, are not counted. 0 where the system does not say.
std::size_t HeldAnonymousBytes();

// The same with the pages lazily freed counted, as a system monitor reads the process's resident
// memory: they stay resident until the system is short of memory.
std::size_t ResidentAnonymousBytes();

} // namespace zr::test
