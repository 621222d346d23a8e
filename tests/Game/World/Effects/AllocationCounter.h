// Counts the allocations of this test program while a test asks for it (the
// program's operator new is replaced in AllocationCounter.cpp).
#pragma once

namespace AllocationCounter {
// False where allocations cannot be counted (under the address sanitizer).
bool IsAvailable();
void Start();
// The allocations since Start; counting stops.
long Stop();
} // namespace AllocationCounter
