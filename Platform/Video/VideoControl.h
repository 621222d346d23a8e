// The control panel of movie playback for tests, benchmarks and the host: which
// clock movies follow (the wall clock, none at all so frames come as fast as
// they decode, or a clock the caller advances) and waiting until every running
// movie has delivered what is due. Nothing here is part of DirectShow itself.
#pragma once

#include <cstdint>

namespace Platform::Video {

enum class ClockKind {
    Real,   // frames at their presentation times on the wall clock
    Free,   // every frame as soon as it is decoded
    Manual, // frames up to the time AdvanceClock has reached
};

// Applies to movies that start running afterwards.
void SetClock(ClockKind kind);
ClockKind GetClock();

// Moves the manual clock on by that many 100-nanosecond units.
void AdvanceClock(std::int64_t time);

// Waits until every running movie has delivered each frame due on its clock,
// or has reached its end; false when that took longer than the time-out.
bool Settle(int timeoutMs = 5000);

} // namespace Platform::Video
