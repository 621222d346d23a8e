// The engine timer: elapsed time in ticks of a host-chosen rate, from the system
// tick count (or, where selected, the performance or time-stamp counter), and
// 32 profiling slots.
#pragma once

#include <cstdint>

namespace Zelkor {

class ZKTimer {
public:
    static constexpr int NumProfileSlots = 32;

    void Initialize(int ticksPerSecond);
    float GetTicks();
    void StartProfiling(int slot);
    float EndProfiling(int slot);

    float TicksPerSecond = 0.0f;
    std::int64_t Frequency = 1000;
    std::int64_t LastCounter = 0;
    std::uint32_t CurrentTickCount = 0;
    std::uint32_t LastTickCount = 0;
    // The system tick count when the timer was initialised: the origin of the
    // game's engine seconds, which stay small enough for a float's precision.
    std::uint32_t StartTickCount = 0;
    float TotalTicks = 0.0f;
    std::int32_t UseRDTSC = 0;
    std::int32_t UseQPC = 0;
    std::int64_t ProfileStart[NumProfileSlots] = {};
    float LastTicks = 0.0f;

private:
    bool HasQPC();
    bool HasRDTSC();
    void QPC_Initialize(int ticksPerSecond);
    void RDTSC_Initialize(int ticksPerSecond);
    void GT_Initialize(int ticksPerSecond);
    float QPC_GetTicks();
    float RDTSC_GetTicks();
    float GT_GetTicks();
    float CounterTicks(std::int64_t now);
    std::int64_t CurrentReading();
    static std::int64_t GetRDTSC_Counter();
    static std::int64_t getPerformanceTime();
    static double ticksToSecond(std::int64_t ticks);
    static std::int64_t GetProcessorFrequency();
};

} // namespace Zelkor
