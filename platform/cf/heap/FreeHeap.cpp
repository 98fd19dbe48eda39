#include "platform/cf/heap/FreeHeap.h"

#include "platform/cf/heap/HeapSanitized.h"

// Any C library header says which library this is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#endif

namespace zr::cf {

#if defined(__GLIBC__)

namespace {

// The C library maps every block above its threshold on its own; freeing such a block raises that
// threshold to its size and the trim threshold to twice it.
constexpr std::size_t kThresholdBlock = std::size_t(30) << 20;
constexpr int kRaisedTrimThreshold = int(2 * kThresholdBlock);
// Pieces under the raised threshold come from the heap; smaller free heap is unmapped at once.
constexpr std::size_t kLargestPiece = std::size_t(28) << 20;
constexpr std::size_t kSmallestPiece = std::size_t(256) << 10;
constexpr std::size_t kMostPieces = 256;

using Clock = std::chrono::steady_clock;

struct LazyHeap {
    std::mutex lock;
    std::condition_variable changed;
    bool raised = false;
    int keepers = 0;
    std::array<void*, kMostPieces> pieces{};
    std::size_t count = 0;
    // A thread waits to give the pieces back once the heap is idle, from `due` on.
    bool decaying = false;
    Clock::time_point due;
};

// Never destroyed: the thread that gives back idle heap may still wait when the process exits.
LazyHeap& Heap() {
    static LazyHeap& heap = *new LazyHeap;
    return heap;
}

// With the heap's lock held.
bool KeepTop(LazyHeap& heap) {
    if (!heap.raised) {
        return false;
    }
    if (heap.keepers++ == 0) {
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    return true;
}

void EndKeepTop(LazyHeap& heap) {
    if (--heap.keepers == 0) {
        mallopt(M_TRIM_THRESHOLD, kRaisedTrimThreshold);
    }
}

// The pieces held back go back to the library.
void FreePieces(LazyHeap& heap) {
    for (std::size_t i = 0; i < heap.count; ++i) {
        std::free(heap.pieces[i]);
    }
    heap.count = 0;
    heap.changed.notify_all();
}

// Whether the heap has been idle since `due`: a give-back or burst under way puts it off.
bool IdleSinceDue(LazyHeap& heap) {
    const Clock::time_point now = Clock::now();
    if (heap.keepers > 0) {
        heap.due = std::max(heap.due, now + kIdleHeapDecay);
        return false;
    }
    return now >= heap.due;
}

// Gives the pieces and every free page back to the system for good once the heap is idle; ends
// at once when a burst took the pieces first.
void GiveBackWhenIdle() {
    LazyHeap& heap = Heap();
    std::unique_lock hold(heap.lock);
    while (heap.count > 0 && !IdleSinceDue(heap)) {
        heap.changed.wait_until(hold, heap.due);
    }
    const bool idle = heap.count > 0;
    FreePieces(heap);
    heap.decaying = false;
    hold.unlock();
    if (idle) {
        (void)malloc_trim(0);
    }
}

// Without a thread for it, the pieces stay held until the next burst, as they would without the
// decay.
void DecayWhenIdle(LazyHeap& heap) {
    heap.due = Clock::now() + kIdleHeapDecay;
    if (heap.decaying) {
        return;
    }
    try {
        std::thread(GiveBackWhenIdle).detach();
        heap.decaying = true;
    } catch (const std::exception&) {
    }
}

// A piece of `bytes` cut from heap the library had free below `limit`, its old top; null where it
// had to grow its heap or map the piece apart for it.
void* TakeFreePiece(std::size_t bytes, const char* limit) {
    void* piece = std::malloc(bytes);
    if (!piece) {
        return nullptr;
    }
    const auto* start = static_cast<const char*>(piece);
    if (start < limit && bytes <= std::size_t(limit - start)) {
        return piece;
    }
    std::free(piece);
    return nullptr;
}

void LazilyFree(void* piece, std::size_t bytes) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(piece);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_FREE);
    }
}

// Held, the pieces are the library's blocks in use: no other thread writes them while their pages
// are lazily freed, and the library leaves them alone when it unmaps the rest.
void HoldFreePieces(LazyHeap& heap) {
    const auto* limit = static_cast<const char*>(sbrk(0));
    std::size_t bytes = kLargestPiece;
    while (bytes >= kSmallestPiece && heap.count < heap.pieces.size()) {
        void* piece = TakeFreePiece(bytes, limit);
        if (!piece) {
            bytes /= 2;
            continue;
        }
        LazilyFree(piece, bytes);
        heap.pieces[heap.count++] = piece;
    }
}

} // namespace

HeapGiveBack::HeapGiveBack() noexcept {
    if (!kHeapSteered) {
        return;
    }
    LazyHeap& heap = Heap();
    const std::lock_guard hold(heap.lock);
    keptTop_ = KeepTop(heap);
}

HeapGiveBack::~HeapGiveBack() {
    if (!kHeapSteered) {
        return;
    }
    LazyHeap& heap = Heap();
    const std::lock_guard hold(heap.lock);
    if (heap.raised) {
        HoldFreePieces(heap);
    }
    if (heap.count > 0) {
        DecayWhenIdle(heap);
    }
    (void)malloc_trim(0);
    if (keptTop_) {
        EndKeepTop(heap);
    }
}

void ReturnFreeHeap() noexcept {
    if (kHeapSteered) {
        (void)malloc_trim(0);
    }
}

bool HoldHeapForBurst() noexcept {
    if (!kHeapSteered) {
        return false;
    }
    void* volatile mapped = std::malloc(kThresholdBlock);
    std::free(mapped);
    LazyHeap& heap = Heap();
    const std::lock_guard hold(heap.lock);
    heap.raised = true;
    (void)KeepTop(heap);
    return true;
}

void ReleaseHeapAfterBurst() noexcept {
    LazyHeap& heap = Heap();
    const std::lock_guard hold(heap.lock);
    EndKeepTop(heap);
}

void ReuseLazilyFreedHeap() noexcept {
    LazyHeap& heap = Heap();
    const std::lock_guard hold(heap.lock);
    FreePieces(heap);
}

#else

// Another C library's heap has none of the thresholds and trimming the code above rests on: it is
// left to the library.
HeapGiveBack::HeapGiveBack() noexcept = default;
HeapGiveBack::~HeapGiveBack() = default;
void ReturnFreeHeap() noexcept {}
bool HoldHeapForBurst() noexcept {
    return false;
}
void ReleaseHeapAfterBurst() noexcept {}
void ReuseLazilyFreedHeap() noexcept {}

#endif

} // namespace zr::cf
