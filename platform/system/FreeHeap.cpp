#include "platform/system/FreeHeap.h"

// Any C library header says which library this is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zr::platform {

void GiveBackFreeHeap() noexcept {
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

} // namespace zr::platform
