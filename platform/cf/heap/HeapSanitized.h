#pragma once

// Any C library header says which library this is.
#include <cstdlib>

namespace zr::cf {

// Under the address sanitizer heap blocks stay the sanitizer's own, so that their bounds are
// checked: the heap code then maps nothing apart, sets no heap aside and keeps none back.
inline constexpr bool kHeapSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Whether the heap code steers the C library's heap at all (sets free heap aside for a burst,
// keeps it back lazily freed, gives it back): it rests on the GNU C library's thresholds and
// trimming, and no other library has them. Elsewhere, as under the address sanitizer, bursts and
// give-backs leave the heap to the library and change nothing but the timing.
inline constexpr bool kHeapSteered = !kHeapSanitized &&
#if defined(__GLIBC__)
                                     true;
#else
                                     false;
#endif

} // namespace zr::cf
