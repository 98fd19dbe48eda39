#pragma once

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

} // namespace zr::cf
