#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

// Under the address sanitizer the program's allocations stay the
// sanitizer's: a replaced delete would free what the shared libraries got
// from its new.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_COUNT_ALLOCATIONS 0
#else
#define ORVANE_COUNT_ALLOCATIONS 1
#endif

#if ORVANE_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

namespace AllocationCounter {

bool IsAvailable() {
    return ORVANE_COUNT_ALLOCATIONS != 0;
}

void Start() {
    g_allocations = 0;
    g_counting = true;
}

long Stop() {
    g_counting = false;
    return g_allocations.load();
}

} // namespace AllocationCounter
