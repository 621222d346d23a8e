// The ninth campaign level headless with all real services: it loads with its
// own script and camera path and no fatal report, the columns join the main
// force with the hero, and a test driver plays it to its victory (the border
// crossed, the border post, the railway position and the Chinese base
// destroyed), which opens level10, and to its defeat (the main force lost).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission09.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"
#include "UI/Frame/BL_UITemplate.h"

namespace {

constexpr int RussianIvan = 4, RussianT34 = 6, RussianT690 = 8;

class Level09RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level09", 9); }
    static BLMission09* Mission() { return dynamic_cast<BLMission09*>(g_pBLMission); }
    // The columns have crossed and joined the main force.
    bool Joined() {
        BLMission09* mission = Mission();
        return RunUntil([mission] { return mission->b_idead; }, 120);
    }
};

TEST_F(Level09RunTest, LoadsWithItsScriptAndTheColumnsJoinWithTheHero) {
    ASSERT_TRUE(Start());
    BLMission09* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path.xml"), std::string::npos);
    EXPECT_TRUE(WatchActive("DG_kpp"));
    EXPECT_TRUE(TimedActive("ET_sec_cam"));
    // The objectives carry their names and descriptions.
    const BLObjective* crossing = BLObjectives::Get(mission->m_nObj1);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->Name, g_pBLGameUI->FindUITemplate("Level09Task01", false)->Text);
    EXPECT_EQ(crossing->Description, g_pBLGameUI->FindUITemplate("Level09Descr01", false)->Text);
    EXPECT_FALSE(crossing->Description.empty());
    ASSERT_TRUE(Joined());
    EXPECT_TRUE(EventActive("E_border"));
    EXPECT_TRUE(WatchActive("DG_rus_main"));
    EXPECT_EQ(BLScript::GroupGetUnitCountByUnitClass("Rus_main", RussianIvan), 1);
    // The three carriers and the two tanks, with the riders in the carriers.
    EXPECT_GE(BLScript::GetGroupUnitsNumber("Rus_main"), 5);
    // The hero rides on: no hero-death line, no defeat.
    RunUntil([] { return false; }, 60);
    EXPECT_FALSE(Over());
    EXPECT_FALSE(TimedActive("ET_ivan_dead"));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level09RunTest, DriverReachesVictoryWhichOpensLevel10) {
    ASSERT_TRUE(Start());
    BLMission09* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(Joined());
    Place("Rus_main", 10061.0f, 54255.0f);
    ASSERT_TRUE(RunUntil([mission] { return mission->m_pShowTimer; }, 40));
    EXPECT_TRUE(TimedActive("Defense_Timer"));
    BLScript::GroupKill("Chi_def_t");
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_zhd"); }, 60));
    // The first reinforcement wave hands over the Russian base.
    ASSERT_TRUE(RunUntil([mission] { return !mission->b_ihero; }, 200));
    BLScript::GroupKill("Chi_def_zhd");
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_chi_base"); }, 60));
    EXPECT_FALSE(Over());
    BLScript::GroupKill("Chi_base");
    ASSERT_TRUE(RunUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 10);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// The base's two tasks are done by whom their words name, where their
// markers point: Ivan brought into the Russian base's square ("Дойти до
// базы"), then, once the minefield is cleared, a tank of his there
// ("Сохранить танки": "Танки Ивана должны дойти до базы").
TEST_F(Level09RunTest, IvanAndHisTanksReachingTheBaseDoTheirTasks) {
    ASSERT_TRUE(Start());
    BLMission09* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(Joined());
    const auto done = [](int objective) {
        const BLUIObjective* task = g_pBLGameUI->GetObjective(objective);
        return task && BLObjectives::Get(objective)->IsDone;
    };
    // The main force's units of those types (a carrier takes its riders
    // along) driven to the base, beside its command centre.
    const auto drive = [](const std::function<bool(const BLUnit*)>& which) {
        for (BLUnit* unit : Members("Rus_main"))
            if (which(unit))
                unit->SetPosition(D3DXVECTOR3(39000.0f, unit->GetPosition().y, 6000.0f));
    };
    const auto tank = [](const BLUnit* unit) {
        return unit->m_iUnitType == RussianT34 || unit->m_iUnitType == RussianT690;
    };
    // Each task shows its marker (at the base's square) while it is open.
    const auto marked = [](int objective) {
        const BLUIObjective* task = g_pBLGameUI->GetObjective(objective);
        return task && task->m_vMarkers.size() == 1u;
    };
    EXPECT_TRUE(marked(mission->m_nObj8));
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done(mission->m_nObj8));
    // The tanks first: the hero's task waits for the hero.
    drive(tank);
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done(mission->m_nObj8));
    drive([&](const BLUnit* unit) { return !tank(unit); });
    ASSERT_TRUE(RunUntil([&] { return done(mission->m_nObj8); }, 20));
    // The tanks' task comes with the cleared minefield, the tanks back north.
    Place("Rus_main", 10061.0f, 54255.0f);
    BLScript::GroupKill("Chi_def_t");
    ASSERT_TRUE(RunUntil([] { return WatchActive("DG_mines"); }, 60));
    BLScript::GroupKill("Chi_mines");
    ASSERT_TRUE(RunUntil([mission] { return mission->m_nObj7 >= 0; }, 60));
    EXPECT_TRUE(marked(mission->m_nObj7));
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done(mission->m_nObj7));
    drive([&](const BLUnit* unit) { return !tank(unit); });
    RunUntil([] { return false; }, 8);
    EXPECT_FALSE(done(mission->m_nObj7)) << "no tank at the base yet";
    drive(tank);
    ASSERT_TRUE(RunUntil([&] { return done(mission->m_nObj7); }, 20));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level09RunTest, DriverReachesDefeatWhenTheMainForceFalls) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Joined());
    ASSERT_FALSE(Over());
    BLScript::GroupKill("Rus_main");
    ASSERT_TRUE(RunUntil(Over, 120));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 9);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
