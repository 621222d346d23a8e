/*
 * Runs BLTimer and the engine timer on a fake tick count, so each frame length is exact and no
 * test sleeps. The fixture hooks the platform's tick count to one shared variable; a test moves
 * that variable, calls Update or GetTicks and then reads the timer's fields. A BLTimer takes its
 * starting count when it is built, so the hook has to be in place first. The hook, the network
 * query and the main menu flag are global and are put back after each test.
 */
#include <gtest/gtest.h>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"

namespace {

DWORD FakeNow = 0;
DWORD FakeTicks() {
    return FakeNow;
}
bool InNetworkGame() {
    return true;
}

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        Previous = Platform::SetTickCountHook(FakeTicks);
        FakeNow = 100000;
        Zelkor::ZK.Timer.Initialize(60);
    }
    void TearDown() override {
        Platform::SetTickCountHook(Previous);
        BLTimer::s_IsNetworkGame = Saved;
        g_GameSettings.IsMainMenu = 0;
    }
    // One frame that took the given milliseconds of real time.
    void Frame(BLTimer& timer, int milliseconds) {
        // The count is unsigned, so a negative length wraps to a step back: -200 takes 100000 to
        // 99800.
        FakeNow += static_cast<DWORD>(milliseconds);
        timer.Update();
    }
    Platform::TickCountHook Previous = nullptr;
    BLTimer::NetworkMatchQuery Saved = BLTimer::s_IsNetworkGame;
};

TEST_F(TimerTest, AFrameNeverCountsMoreThanOneSecond) {
    BLTimer timer;
    Frame(timer, 3000);
    // Of the 3000 ms only 1000 count, which is 60 ticks. The other 2000 are dropped, not carried
    // over: the next frame adds just its own 0.5 s.
    EXPECT_FLOAT_EQ(timer.m_fFrameTicks, 60.0f);
    EXPECT_FLOAT_EQ(timer.m_fGameTime, 1.0f);
    Frame(timer, 500);
    EXPECT_FLOAT_EQ(timer.m_fGameTime, 1.5f);
    EXPECT_FLOAT_EQ(timer.m_fScaledFrameSeconds, 0.5f);
}

TEST_F(TimerTest, AClockGoingBackGivesAnEmptyFrame) {
    BLTimer timer;
    Frame(timer, -200);
    EXPECT_EQ(timer.m_fFrameTicks, 0.0f);
    EXPECT_EQ(timer.m_fGameTime, 0.0f);
}

// A start-up or a level's loading is taken off the next frame and is no
// game time: the frames after it count only their own time.
TEST_F(TimerTest, SkippedTimeIsNoGameTimeAndLeavesTheNextFrameItsOwn) {
    BLTimer timer;
    Frame(timer, 250);
    FakeNow += 700;
    timer.SkipElapsed();
    EXPECT_FLOAT_EQ(timer.m_fGameTime, 0.25f);
    Frame(timer, 100);
    EXPECT_FLOAT_EQ(timer.m_fScaledFrameSeconds, 0.1f);
    EXPECT_FLOAT_EQ(timer.m_fGameTime, 0.35f);
}

TEST_F(TimerTest, PausingEasesDownToZeroInFortyTicks) {
    BLTimer timer;
    timer.ChangeSpeed(0.0f, 1.5f);
    EXPECT_LT(timer.m_fSpeedRate, 0.0f);
    // Forced ticks make Update ignore the clock. Ten ticks are 1/6 s, so at 1.5 per second each
    // frame moves the speed by 0.25 and four frames reach zero.
    timer.m_fForcedFrameTicks = 10.0f;
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (float speed : expected) {
        timer.Update();
        EXPECT_EQ(timer.m_fSpeed, speed);
    }
    EXPECT_EQ(timer.m_fScaledFrameSeconds, 0.0f);
    EXPECT_EQ(timer.m_fFrameTicks, 10.0f); // the cameras' time still runs
    timer.ChangeSpeed(1.0f, 1.5f);
    EXPECT_GT(timer.m_fSpeedRate, 0.0f);
    for (int i = 0; i < 5; ++i)
        timer.Update();
    EXPECT_EQ(timer.m_fSpeed, 1.0f); // never past the target
}

TEST_F(TimerTest, SpeedChangesTable) {
    const struct {
        // Rate 0 applies the target at once, and a target below zero becomes 0.
        float Target, Rate, Speed;
    } cases[] = {{1.0f, 0.0f, 1.0f}, {-2.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f}};
    for (const auto& c : cases) {
        BLTimer timer;
        timer.m_fSpeed = 0.25f;
        timer.ChangeSpeed(c.Target, c.Rate);
        EXPECT_EQ(timer.m_fSpeed, c.Speed);
        EXPECT_EQ(timer.m_fTargetSpeed, c.Speed);
    }
}

TEST_F(TimerTest, NetworkMatchesRunAtNormalSpeedOutsideTheMainMenu) {
    BLTimer::s_IsNetworkGame = InNetworkGame;
    BLTimer timer;
    timer.ChangeSpeed(0.0f, 0.0f);
    EXPECT_EQ(timer.m_fSpeed, 1.0f);
    g_GameSettings.IsMainMenu = 1;
    timer.ChangeSpeed(0.0f, 0.0f);
    EXPECT_EQ(timer.m_fSpeed, 0.0f);
}

TEST_F(TimerTest, ForcedTicksReplaceTheRealClock) {
    BLTimer timer;
    timer.m_fForcedFrameTicks = 4.0f;
    timer.m_fSpeed = timer.m_fTargetSpeed = 0.5f;
    Frame(timer, 5000);
    EXPECT_FLOAT_EQ(timer.m_fGameTime, 4.0f / 60.0f * 0.5f);
    EXPECT_FLOAT_EQ(timer.m_fScaledFrameTicks, 2.0f);
}

TEST_F(TimerTest, LogMessageStampsTheGameTimeAndKeepsPercentSigns) {
    BLTimer timer;
    timer.m_fGameTime = 12.5f;
    BL_Util::LogMessage("loaded 100% of %s");
    const Zelkor::ZKLog& log = Zelkor::ZK.Log;
    ASSERT_GT(log.NumLines, 0);
    EXPECT_STREQ(log.GetString(log.NumLines - 1), " 12.5000    loaded 100% of %s");
    FakeNow += 2500;
    Zelkor::ZK.Timer.GetTicks();
    // Seconds since the engine timer started.
    EXPECT_FLOAT_EQ(BL_Util::GetEngineTimeSeconds(), 2.5f);
}

TEST_F(TimerTest, EngineSecondsKeepEachFrameAfterDaysOfUptime) {
    // The system count after three days, then a day of play.
    for (const DWORD start : {DWORD(259200000u), DWORD(0xFFFFF000u)}) {
        // The second start lies 4096 ms before the 32-bit count wraps, so the day added here
        // passes zero and must still come out as 86400 s.
        FakeNow = start;
        Zelkor::ZK.Timer.Initialize(60);
        FakeNow += 86400000u;
        Zelkor::ZK.Timer.GetTicks();
        float previous = BL_Util::GetEngineTimeSeconds();
        EXPECT_NEAR(previous, 86400.0f, 0.01f) << start;
        for (int frame = 0; frame < 8; ++frame) {
            FakeNow += 16;
            Zelkor::ZK.Timer.GetTicks();
            const float now = BL_Util::GetEngineTimeSeconds();
            // Near 86400 a float can only step by 1/128 s, about 0.0078, so a 16 ms frame may show
            // as 0.0156 or 0.0234; the tolerance allows for that.
            EXPECT_NEAR(now - previous, 0.016f, 0.008f) << start << " frame " << frame;
            previous = now;
        }
    }
}

} // namespace
