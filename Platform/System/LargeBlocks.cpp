// Large zeroed blocks straight from mmap, aligned so that whole huge pages fit
// and advised as such; without huge pages they are ordinary zeroed mappings.
#include "System/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace Platform {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return nullptr;
    const std::size_t size = Rounded(bytes);
    // One huge page more than needed, so that an aligned start lies inside; the
    // ends beyond the aligned block go back at once.
    void* mapped =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + size + kHugePage;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE); // a hint: refused, the block still works
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) {
    if (block && bytes != 0)
        munmap(block, Rounded(bytes));
}

} // namespace Platform
