// The economy on the generated level60, driven through the logic tick:
// minerals arrive once every 5 s of game time, not before, and a paused game
// earns nothing.
#include "Game/Foundation/Data/GameLevel.h"

#include <memory>

#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

class EconomyLevelTest : public GameLevel::Fixture {};

TEST_F(EconomyLevelTest, TheLocalCentrePaysEveryFiveSecondsOfLogicTicks) {
    StartServices();
    StartDevice(); // unit bodies load their models
    App.LoadLevelSynch("level60", false);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLAI, nullptr);
    std::unique_ptr<BLTimer> ownTimer; // the test drives the game clock
    if (!g_pBLTimer)
        ownTimer = std::make_unique<BLTimer>();
    BLPlayer& local = *g_pBLGameProcess->m_pLocalPlayer;
    BLBuildingUnit* centre = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_pPlayer == &local && (unit->m_iUnitType == 18 || unit->m_iUnitType == 43))
            centre = dynamic_cast<BLBuildingUnit*>(unit);
    ASSERT_NE(centre, nullptr);
    // An income of our own, so that the count does not hang on the content:
    // the centre's alone.
    for (BLUnit* unit : App.m_Units)
        if (auto* building = dynamic_cast<BLBuildingUnit*>(unit);
            building && unit->m_pPlayer == &local)
            building->m_iIncMinerals = building->m_iIncMineralsSkirmish = 0;
    centre->m_iIncMinerals = centre->m_iIncMineralsSkirmish = 25;
    const int start = local.GetMinerals();

    g_pBLGameProcess->m_fEconomyTimer = 0.0f;
    g_pBLTimer->m_fScaledFrameSeconds = 0.25f;
    for (int frame = 1; frame < 20; ++frame) // 4.75 s
        g_pBLAI->Update();
    EXPECT_EQ(local.GetMinerals(), start);
    g_pBLAI->Update(); // 5 s
    EXPECT_EQ(local.GetMinerals(), start + 25);
    EXPECT_EQ(local.m_iPeriodIncome, 25);
    for (int frame = 0; frame < 20; ++frame)
        g_pBLAI->Update();
    EXPECT_EQ(local.GetMinerals(), start + 50);

    // Paused, the game's frame time is 0: nothing more arrives.
    g_pBLTimer->m_fScaledFrameSeconds = 0.0f;
    for (int frame = 0; frame < 40; ++frame)
        g_pBLAI->Update();
    EXPECT_EQ(local.GetMinerals(), start + 50);
}

} // namespace
