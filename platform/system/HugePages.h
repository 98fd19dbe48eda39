#pragma once

#include <cstddef>

namespace zr::platform {

// For a heap block of 4 MiB or more that is written whole soon after it is made (a large port or
// picture): asks for huge pages over its aligned inside, so filling it costs a few page faults
// instead of one per 4 KiB. Only advice about this block; a no-op where the system does not lend
// them.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

} // namespace zr::platform
