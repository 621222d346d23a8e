// The Windows C runtime's rand: a linear congruential generator whose state is
// kept per thread and starts at 1, returning 15 bits per call. Code that pins
// the Windows sequence calls WinRand instead of the C library's rand.
#include "System/Win32.h"

namespace {

thread_local std::uint32_t gState = 1;

} // namespace

namespace Platform {

int WinRand(std::uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

int WinRand() {
    return WinRand(gState);
}

void WinSRand(unsigned int seed) {
    gState = seed;
}

} // namespace Platform
