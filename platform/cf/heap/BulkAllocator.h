#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zr::cf {

// Storage for arrays of megabytes (a large document's bytes and its tree). Each such block is
// mapped on its own and, where the system lends them, backed by huge pages: filling it then
// costs a few page faults instead of one per 4 KiB, which on some machines is most of the time
// a large project takes to open. Smaller blocks, and every block under the address sanitizer,
// come from the ordinary heap. Null when there is no memory.
void* BulkAllocate(std::size_t bytes) noexcept;
// Gives back a block from BulkAllocate with the same size.
void BulkFree(void* block, std::size_t bytes) noexcept;

template <class T> struct BulkAllocator {
    using value_type = T;

    BulkAllocator() = default;
    template <class U> BulkAllocator(const BulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* block = BulkAllocate(count * sizeof(T));
        if (!block) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t count) noexcept { BulkFree(block, count * sizeof(T)); }

    // Elements that a resize adds are default-initialised: a file's bytes are read into them
    // right after, and zeroing a block of megabytes first would touch it twice.
    template <class U> void construct(U* place) noexcept(noexcept(U())) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <class U> bool operator==(const BulkAllocator<U>&) const noexcept { return true; }
};

} // namespace zr::cf
