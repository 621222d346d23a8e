// Timer readings. The tick-count difference is a signed 32-bit difference, so a
// wrap of the system tick count between two readings gives the small delta.
#include "Core/Base/ZK_Timer.h"

#include <cpuid.h>
#include <x86intrin.h>

#include "System/Win32.h"

namespace Zelkor {

// Turns the time between two readings of a system counter into ticks of the chosen rate.
// Initialize selects the tick count and takes the first reading; after that each GetTicks call
// reports the time since the previous one and adds it to TotalTicks. With a rate of zero, GetTicks
// reports 1 on every call. The profiling slots use the same source and rate but keep their own
// start readings, so they do not disturb GetTicks.
void ZKTimer::Initialize(int ticksPerSecond) {
    GT_Initialize(ticksPerSecond);
}

float ZKTimer::GetTicks() {
    if (UseRDTSC)
        LastTicks = RDTSC_GetTicks();
    else if (UseQPC)
        LastTicks = QPC_GetTicks();
    else
        LastTicks = GT_GetTicks();
    return LastTicks;
}

// The unit depends on the selected source, so a slot must be started and ended under the same one.
std::int64_t ZKTimer::CurrentReading() {
    if (UseRDTSC)
        return GetRDTSC_Counter();
    if (UseQPC)
        return getPerformanceTime();
    return static_cast<std::int64_t>(GetTickCount());
}

void ZKTimer::StartProfiling(int slot) {
    // Slots outside 0..31 would write past the table; they are ignored.
    if (slot < 0 || slot >= NumProfileSlots)
        return;
    ProfileStart[slot] = CurrentReading();
}

float ZKTimer::EndProfiling(int slot) {
    if (slot < 0 || slot >= NumProfileSlots)
        return 0.0f;
    const std::int64_t now = CurrentReading();
    if (UseRDTSC || UseQPC)
        return static_cast<float>(static_cast<double>(now - ProfileStart[slot]) /
                                  static_cast<double>(Frequency) * TicksPerSecond);
    // Only the low 32 bits matter: a start of 0xFFFFFFF0 and an end of 0x10 give 32 ms, which is
    // 1.92 ticks at 60 per second.
    const std::int32_t delta = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(ProfileStart[slot]));
    return static_cast<float>(delta * static_cast<double>(TicksPerSecond) * 0.001);
}

// A successful probe also selects the performance counter and stores its frequency.
bool ZKTimer::HasQPC() {
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
        return false;
    UseQPC = 1;
    Frequency = frequency.QuadPart;
    return true;
}

bool ZKTimer::HasRDTSC() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // Bit 4 of EDX in CPUID leaf 1 reports the time-stamp counter.
    return (edx & (1u << 4)) != 0;
}

void ZKTimer::QPC_Initialize(int ticksPerSecond) {
    TicksPerSecond = static_cast<float>(ticksPerSecond);
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    // CounterTicks divides by Frequency, so it must not be 0.
    Frequency = frequency.QuadPart ? frequency.QuadPart : 1;
    LastCounter = getPerformanceTime();
}

void ZKTimer::RDTSC_Initialize(int ticksPerSecond) {
    TicksPerSecond = static_cast<float>(ticksPerSecond);
    Frequency = GetProcessorFrequency();
    if (Frequency == 0)
        Frequency = 1;
    LastCounter = GetRDTSC_Counter();
}

void ZKTimer::GT_Initialize(int ticksPerSecond) {
    UseRDTSC = 0;
    UseQPC = 0;
    TicksPerSecond = static_cast<float>(ticksPerSecond);
    StartTickCount = CurrentTickCount = LastTickCount = GetTickCount();
    // This reading follows the stored start at once, so with a rate other than zero LastTicks
    // begins at about 0.
    LastTicks = GT_GetTicks();
}

float ZKTimer::CounterTicks(std::int64_t now) {
    // LastCounter stays put here, so the time passed is still counted by the first reading after a
    // rate is set.
    if (TicksPerSecond == 0.0f)
        return 1.0f;
    const std::int64_t delta = now - LastCounter;
    LastCounter = now;
    // The division runs in double because a float cannot hold large counter differences exactly.
    // With a frequency of 10,000,000, a delta of 500,000 is 0.05 s, or 3 ticks at 60 per second.
    const float result = static_cast<float>(static_cast<double>(delta) /
                                            static_cast<double>(Frequency) * TicksPerSecond);
    TotalTicks += result;
    return result;
}

float ZKTimer::QPC_GetTicks() {
    if (TicksPerSecond == 0.0f)
        return 1.0f;
    return CounterTicks(getPerformanceTime());
}

float ZKTimer::RDTSC_GetTicks() {
    if (TicksPerSecond == 0.0f)
        return 1.0f;
    return CounterTicks(GetRDTSC_Counter());
}

float ZKTimer::GT_GetTicks() {
    if (TicksPerSecond == 0.0f)
        return 1.0f;
    const std::uint32_t now = GetTickCount();
    // The signed result is right for readings less than 2^31 ms apart, about 24.8 days.
    const std::int32_t delta = static_cast<std::int32_t>(now - LastTickCount);
    CurrentTickCount = LastTickCount = now;
    const float result = static_cast<float>(delta * static_cast<double>(TicksPerSecond) * 0.001);
    TotalTicks += result;
    return result;
}

std::int64_t ZKTimer::GetRDTSC_Counter() {
    return static_cast<std::int64_t>(__rdtsc());
}

std::int64_t ZKTimer::getPerformanceTime() {
    LARGE_INTEGER counter{};
    if (!QueryPerformanceCounter(&counter))
        return 0;
    return counter.QuadPart;
}

// Takes performance counter units, not the timer's own ticks. The fallback of 1.0 lets the caller
// divide by the result.
double ZKTimer::ticksToSecond(std::int64_t ticks) {
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
        return 1.0;
    return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// Measures time stamps per second against the performance counter: 3,000,000 stamps in a pass of 1
// ms give 3,000,000,000. The result is kept for all timers, so only the first successful call pays
// for the loops.
std::int64_t ZKTimer::GetProcessorFrequency() {
    static std::int64_t cached = 0;
    if (cached)
        return cached;
    // Starting below zero lets a pass with an interval of 0 still record its stamps.
    std::int64_t bestInterval = -1, bestStamps = 0;
    for (int pass = 0; pass < 5; ++pass) {
        const std::int64_t counterStart = getPerformanceTime();
        const std::int64_t stampStart = GetRDTSC_Counter();
        // volatile keeps the compiler from removing the loop, which exists only to let time pass.
        volatile int sink = 0;
        for (int i = 0; i < 500000; ++i)
            sink = sink + 1;
        const std::int64_t counterEnd = getPerformanceTime();
        const std::int64_t stampEnd = GetRDTSC_Counter();
        // The longest pass wins, as the counter's step size weighs least on it.
        if (counterEnd - counterStart > bestInterval) {
            bestInterval = counterEnd - counterStart;
            bestStamps = stampEnd - stampStart;
        }
    }
    double seconds = bestInterval > 0 ? ticksToSecond(bestInterval) : 1.0;
    // A reading of 0 stands for a failed counter; the stamp count is then used undivided.
    if (getPerformanceTime() == 0)
        seconds = 1.0;
    cached = static_cast<std::int64_t>(static_cast<double>(bestStamps) / seconds);
    return cached;
}

} // namespace Zelkor
