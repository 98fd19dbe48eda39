#pragma once

// What of the process's memory the system holds in RAM for it, for tests that memory freed is
// given back.

#include <cstddef>

namespace zr::test {

// The process's anonymous resident memory (its heap and private mappings, no file pages) in
// bytes; 0 where the system does not say.
std::size_t AnonymousResidentBytes();

// Whether blocks freed go back to the C library's heap at once. Not under the address sanitizer,
// whose own allocator holds freed blocks back in a quarantine.
constexpr bool kHeapFreedAtOnce =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

} // namespace zr::test
