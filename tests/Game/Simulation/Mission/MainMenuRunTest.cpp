// The main menu's level run headless on a test clock for ten minutes of game
// time: its mission sets up the battle, and the level's timed events bring
// waves and air strikes without any fatal report.
#include "Game/Foundation/Data/GameLevel.h"

#include <memory>
#include <string>

#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Missions/BL_MainMenu.h"

namespace {

class MainMenuRunTest : public GameLevel::Fixture {};

int Count(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST_F(MainMenuRunTest, TenMinutesOfWavesAndStrikes) {
    StartServices();
    StartDevice(); // the waves' units load their bodies
    App.LoadLevelSynch("mainmenu", false);
    ASSERT_NE(g_pBLMission, nullptr);
    EXPECT_EQ(typeid(*g_pBLMission), typeid(BLMainMenu));
    ASSERT_NE(g_pBLAI, nullptr);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    // No worker thread beside the test.
    BLProcessWorker worker(false);
    g_pBLGameProcess->m_pWorker = &worker;
    std::unique_ptr<BLTimer> ownTimer;
    if (!g_pBLTimer)
        ownTimer = std::make_unique<BLTimer>();
    const float start = g_pBLTimer->m_fGameTime;
    constexpr float Step = 0.1f;
    for (int tick = 1; tick <= 6000; ++tick) {
        g_pBLTimer->m_fScaledFrameSeconds = Step;
        g_pBLTimer->m_fGameTime = start + tick * Step;
        g_pBLAI->Update();
    }
    EXPECT_TRUE(GameLevel::FatalTexts().empty())
        << (GameLevel::FatalTexts().empty() ? "" : GameLevel::FatalTexts()[0]);
    const std::string log = MainLog();
    // Waves every 30 s and 2 min, strikes every 15 s and 1 min.
    EXPECT_GE(Count(log, "Main menu: wave"), 20) << log.substr(0, 2000);
    EXPECT_GE(Count(log, "Main menu: air strike at"), 40);
    g_pBLGameProcess->m_pWorker = g_pBLGameProcess->m_OwnWorker.get();
}

} // namespace
