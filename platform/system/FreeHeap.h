#pragma once

namespace zr::platform {

// Gives the system back every whole page of free heap, wherever it lies, once a large set of small
// blocks has been freed (a closed project's windows, rows and undo steps). On its own the C
// library gives back only free heap at the top of its heap, above its trim threshold; pages freed
// between blocks still in use stay resident. What stays after this: the blocks in use, free
// pieces smaller than a page, and each thread's small cache of freed blocks. Sets no allocator
// option; a no-op where the library has no such call.
void GiveBackFreeHeap() noexcept;

} // namespace zr::platform
