// The sandbox and test levels load with their missions and start cleanly:
// their level data holds every name the missions bind.
#include "Game/Foundation/Data/GameLevel.h"

#include <typeinfo>

#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission00.h"
#include "Missions/BL_Mission77.h"
#include "Missions/BL_Mission88.h"

namespace {

class TestLevelsTest : public GameLevel::Fixture {};

TEST_F(TestLevelsTest, EachLevelStartsUnderItsMission) {
    StartServices();
    StartDevice(); // the units load their bodies
    const struct {
        const char* Level;
        const std::type_info* Class;
        int Minerals; // player 0's gain at the start
    } cases[] = {
        {"level00", &typeid(BLMission00), 5000},
        {"level77", &typeid(BLMission77), 0},
        {"level88", &typeid(BLMission88), 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Level);
        App.LoadLevelSynch(c.Level, false);
        ASSERT_NE(g_pBLMission, nullptr);
        EXPECT_EQ(typeid(*g_pBLMission), *c.Class);
        EXPECT_EQ(g_pBLMission->GetName(), c.Level);
        ASSERT_NE(g_pBLGameProcess, nullptr);
        const int before = g_pBLGameProcess->GetPlayer(0)->GetMinerals();
        App.SetLoadingScreenShown(false); // the player starts the mission
        EXPECT_EQ(g_pBLGameProcess->GetPlayer(0)->GetMinerals() - before, c.Minerals);
        EXPECT_TRUE(GameLevel::FatalTexts().empty())
            << (GameLevel::FatalTexts().empty() ? "" : GameLevel::FatalTexts()[0]);
    }
    // level88 points its group member at the Russian main group.
    auto* mission = dynamic_cast<BLMission88*>(g_pBLMission);
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->m_4_group, nullptr);
    EXPECT_EQ(mission->m_4_group->m_sName, "Main_Russian");
}

} // namespace
