// Timer readings against an injected tick count, including its 32-bit wrap.
#include <gtest/gtest.h>

#include "Core/Base/ZK_Timer.h"
#include "System/Win32.h"

using namespace Zelkor;

namespace {

// The timer takes its clock from a platform hook, which the fixture points at FakeTicks, so a test
// moves time by changing g_now and never waits. Each test sets g_now itself before it reads the
// timer. A reading is the milliseconds passed, times the rate, divided by 1000.
DWORD g_now = 0;
DWORD FakeTicks() {
    return g_now;
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { previous = Platform::SetTickCountHook(FakeTicks); }
    void TearDown() override { Platform::SetTickCountHook(previous); }
    Platform::TickCountHook previous = nullptr;
};

TEST_F(TimerTest, UninitialisedTimerReadsOneAndKeepsItsState) {
    ZKTimer timer;
    g_now = 5000;
    EXPECT_FLOAT_EQ(timer.GetTicks(), 1.0f);
    EXPECT_EQ(timer.LastTickCount, 0u);
    EXPECT_FLOAT_EQ(timer.TotalTicks, 0.0f);
}

TEST_F(TimerTest, ReadingsAreTicksOfTheChosenRate) {
    ZKTimer timer;
    g_now = 1000;
    timer.Initialize(60);
    EXPECT_FLOAT_EQ(timer.LastTicks, 0.0f);
    EXPECT_FLOAT_EQ(timer.GetTicks(), 0.0f);
    // 500 ms at 60 ticks a second is 500 * 60 / 1000 = 30; the next 250 ms add 15, for a total of
    // 45.
    g_now += 500;
    EXPECT_FLOAT_EQ(timer.GetTicks(), 30.0f);
    EXPECT_FLOAT_EQ(timer.LastTicks, 30.0f);
    g_now += 250;
    EXPECT_FLOAT_EQ(timer.GetTicks(), 15.0f);
    EXPECT_FLOAT_EQ(timer.TotalTicks, 45.0f);
    EXPECT_EQ(timer.CurrentTickCount, 1750u);
}

TEST_F(TimerTest, TickCountWrapGivesTheSmallDelta) {
    ZKTimer timer;
    g_now = 0xFFFFFF00u;
    timer.Initialize(1000);
    // In unsigned 32-bit arithmetic 0x100 - 0xFFFFFF00 is 0x200, or 512, and at a rate of 1000 one
    // tick is one millisecond.
    g_now = 0x100u;
    EXPECT_FLOAT_EQ(timer.GetTicks(), 512.0f);
}

TEST_F(TimerTest, ProfilingSlots) {
    ZKTimer timer;
    g_now = 10000;
    timer.Initialize(60);
    timer.StartProfiling(3);
    g_now += 250;
    EXPECT_FLOAT_EQ(timer.EndProfiling(3), 15.0f);
    g_now += 250;
    EXPECT_FLOAT_EQ(timer.EndProfiling(3), 30.0f); // the start stays
    // Slots outside the table are ignored rather than written past its end.
    timer.StartProfiling(32);
    timer.StartProfiling(-1);
    EXPECT_FLOAT_EQ(timer.EndProfiling(32), 0.0f);
    // Profiling leaves the timer's ordinary reading alone.
    EXPECT_FLOAT_EQ(timer.LastTicks, 0.0f);
}

} // namespace
