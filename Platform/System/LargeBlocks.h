// Zeroed memory blocks of megabytes (pools made once at start-up): mapped with
// transparent huge pages where the kernel offers them, so that filling a block
// costs a few page faults rather than one per 4 KB page.
#pragma once

#include <cstddef>

namespace Platform {

// A zeroed block of at least `bytes` bytes, aligned to 2 MB; null when the
// system has no memory for it (or for 0 bytes). Give it back with FreeLargeBlock
// and the same size.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes);

} // namespace Platform
