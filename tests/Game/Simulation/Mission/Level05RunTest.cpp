// The fifth campaign level headless with all real services: it loads with its
// own script and twelve mission timers and no fatal report, and a test driver
// plays it to its victory (the camp reached, the lanes joined, the three
// supply columns destroyed), which opens level06 once, and to its defeat (the
// camp not reached in time, the hero given up).
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Missions/Campaign/BL_Mission05.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Presentation/Camera/BL_Camera.h"

namespace {

class Level05RunTest : public CampaignRun::Fixture {
protected:
    bool Start() { return Fixture::Start("level05", 5); }
    static BLMission05* Mission() { return dynamic_cast<BLMission05*>(g_pBLMission); }

    // The mission timers count frames of 1/60 s: on the fast clock they lose
    // the rest of each frame's seconds too, so that the whole story keeps one
    // pace.
    bool RunFast(const std::function<bool()>& done, int frames, float seconds = 0.25f) {
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            for (BLMissionTimer& timer : g_pBLAI->m_MissionTimers)
                if (timer.m_bActive)
                    timer.m_fRemainedTime -= seconds - 1.0f / 60.0f;
            Step(seconds);
        }
        return done();
    }
};

TEST_F(Level05RunTest, LoadsWithItsScriptAndTimers) {
    ASSERT_TRUE(Start());
    BLMission05* mission = Mission();
    ASSERT_NE(mission, nullptr);
    int bound = 0;
    for (const BLMissionTimer& timer : g_pBLAI->m_MissionTimers)
        bound += timer.m_pHandler != nullptr;
    EXPECT_EQ(bound, 12);
    EXPECT_NE(App.m_CameraPath.m_strFileName.find("Camera_Path_Start.xml"), std::string::npos);
    EXPECT_TRUE(TimedActive("chi_attack"));
    EXPECT_TRUE(TimedActive("Chi_bombers"));
    // The opening chain: the transports arrive, the camp is the objective.
    ASSERT_TRUE(RunFast([mission] { return mission->b_ivan; }, 80));
    EXPECT_TRUE(EventActive("e_start"));
    EXPECT_GE(mission->i_Obj1, 0);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level05RunTest, DriverReachesVictoryWhichOpensLevel06Once) {
    ASSERT_TRUE(Start());
    BLMission05* mission = Mission();
    ASSERT_NE(mission, nullptr);
    ASSERT_TRUE(RunFast([] { return EventActive("e_start"); }, 40));
    Place("reinforce_start", 43700.0f, 59255.0f);
    ASSERT_TRUE(RunFast([mission] { return mission->b_first; }, 40));
    // The lanes join the force: their first event sends the reinforcements.
    ASSERT_TRUE(RunFast(
        [mission] { return mission->b_second0 || mission->b_second1 || mission->b_second2; }, 120));
    EXPECT_EQ(mission->b_second0 + mission->b_second1 + mission->b_second2, 1);
    // The brain is on and the supply columns are watched.
    ASSERT_TRUE(RunFast([] { return WatchActive("DG_chi_sup_bottom"); }, 200));
    EXPECT_FALSE(Over());
    for (const char* supply : {"chi_sup_top", "chi_sup_middle", "chi_sup_bottom"})
        BLScript::GroupKill(supply);
    ASSERT_TRUE(RunFast(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 6);
    // Every later update wins again; the match ended once.
    RunFast([] { return false; }, 12);
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 6);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// A game saved while a mission timer runs comes back with the mission's
// variables and the timer's remainder, and plays on to the victory.
TEST_F(Level05RunTest, ASavedGameGoesOnFromWhereItWas) {
    ASSERT_TRUE(Start());
    BLMission05* mission = Mission();
    ASSERT_NE(mission, nullptr);
    auto running = [](const char* name) -> BLMissionTimer* {
        for (BLMissionTimer& timer : g_pBLAI->m_MissionTimers)
            if (timer.m_sName == name && timer.m_bActive)
                return &timer;
        return nullptr;
    };
    ASSERT_TRUE(RunFast([&] { return running("Timerroad_1") != nullptr; }, 40));
    RunFast([] { return false; }, 2);
    const float left = running("Timerroad_1")->m_fRemainedTime;
    ASSERT_GT(left, 1.0f);
    const int objective = mission->i_Obj1;
    ASSERT_GE(objective, 0);
    EXPECT_FALSE(mission->b_ivan);
    // The player has skipped the opening camera path.
    if (App.m_pCamera)
        App.m_pCamera->SetLocked(0);
    ASSERT_TRUE(SaveAndReload("road"));

    BLMission05* loaded = Mission();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->i_Obj1, objective);
    EXPECT_EQ(loaded->i_Obj11, 0);
    EXPECT_TRUE(loaded->b_command);
    EXPECT_FALSE(loaded->b_ivan);
    EXPECT_TRUE(EventActive("e_start"));
    BLMissionTimer* timer = running("Timerroad_1");
    ASSERT_NE(timer, nullptr);
    EXPECT_NEAR(timer->m_fRemainedTime, left, 0.01f);
    EXPECT_NE(timer->m_pHandler, nullptr);
    // The timer runs out from what was left, and the chain goes on.
    ASSERT_TRUE(RunFast([loaded] { return loaded->b_ivan; }, 40));
    ASSERT_TRUE(RunFast([&] { return running("Timerroad_2") == nullptr; }, 40));
    Place("reinforce_start", 43700.0f, 59255.0f);
    ASSERT_TRUE(RunFast([loaded] { return loaded->b_first; }, 40));
    ASSERT_TRUE(RunFast([] { return WatchActive("DG_chi_sup_bottom"); }, 200));
    for (const char* supply : {"chi_sup_top", "chi_sup_middle", "chi_sup_bottom"})
        BLScript::GroupKill(supply);
    ASSERT_TRUE(RunFast(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 6);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Удержать позиции" ("Не отдавайте китайцам дороги") is done when the waves
// the Chinese send down the three roads are beaten, and "Уничтожить
// вертолёты" when the three helicopters are down; neither before.
TEST_F(Level05RunTest, TheRoadsAreHeldAndTheHelicoptersDownedByBeatingThem) {
    ASSERT_TRUE(Start());
    BLMission05* mission = Mission();
    ASSERT_NE(mission, nullptr);
    const auto done = [](int objective) {
        const BLUIObjective* task = g_pBLGameUI->GetObjective(objective);
        return task && BLObjectives::Get(objective)->IsDone;
    };
    ASSERT_TRUE(RunFast([] { return EventActive("e_start"); }, 40));
    Place("reinforce_start", 43700.0f, 59255.0f);
    ASSERT_TRUE(RunFast([mission] { return mission->b_first; }, 40));
    ASSERT_TRUE(RunFast([mission] { return mission->i_Obj4 >= 0; }, 200));
    // The hold task shows where the waves go.
    EXPECT_EQ(g_pBLGameUI->GetObjective(mission->i_Obj4)->m_vMarkers.size(), 4u);
    // The helicopters' task comes with the anti-air destroyed.
    ASSERT_TRUE(RunFast(
        [mission] { return mission->b_second0 || mission->b_second1 || mission->b_second2; }, 120));
    ASSERT_TRUE(RunFast([] { return WatchActive("DG_chi_aa_middle"); }, 200));
    for (const char* guns : {"chi_aa_top", "chi_aa_middle", "chi_aa_bottom"})
        BLScript::GroupKill(guns);
    ASSERT_TRUE(RunFast([mission] { return mission->i_Obj7 >= 0; }, 40));
    for (const char* heli : {"heli_top", "heli_middle"})
        BLScript::GroupKill(heli);
    RunFast([] { return false; }, 12);
    EXPECT_FALSE(done(mission->i_Obj7));
    BLScript::GroupKill("heli_bottom");
    ASSERT_TRUE(RunFast([&] { return done(mission->i_Obj7); }, 20));
    // The top and bottom roads' waves, beaten as they come, hold nothing
    // while the middle road's is still to come or on its way.
    ASSERT_TRUE(RunFast([mission] { return mission->b_abottom; }, 1200));
    for (const char* wave : {"chi_t_top", "chi_t_bottom", "Inf_bottom"}) {
        EXPECT_FALSE(Members(wave).empty()) << wave;
        BLScript::GroupKill(wave);
    }
    ASSERT_TRUE(RunFast([mission] { return mission->b_amiddle; }, 1200));
    ASSERT_FALSE(Members("chi_t_middle").empty());
    RunFast([] { return false; }, 12);
    EXPECT_FALSE(done(mission->i_Obj4));
    BLScript::GroupKill("chi_t_middle");
    ASSERT_TRUE(RunFast([&] { return done(mission->i_Obj4); }, 20));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// "Дойти до базы" ("Доведите Ивана ... до базы") shows the Russian base once
// the camp the talk first sends the column to is reached, and is done by Ivan
// there, not by the force walking into the top lane's square
// (which still sends the lanes' reinforcements).
TEST_F(Level05RunTest, IvanReachingTheBaseDoesTheBaseTask) {
    ASSERT_TRUE(Start());
    BLMission05* mission = Mission();
    ASSERT_NE(mission, nullptr);
    Shown();
    const auto done = [mission] {
        const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->i_Obj11);
        return task && BLObjectives::Get(mission->i_Obj11)->IsDone;
    };
    const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->i_Obj11);
    ASSERT_NE(task, nullptr);
    // Beside the base's command centre, where the marker points.
    const D3DXVECTOR3 base(12000.0f, 0.0f, 14000.0f);
    ASSERT_TRUE(RunFast([] { return EventActive("e_start"); }, 40));
    Shown();
    EXPECT_TRUE(task->m_vMarkers.empty()) << "only the camp is marked before it is reached";
    const BLUIObjective* camp = g_pBLGameUI->GetObjective(mission->i_Obj1);
    ASSERT_NE(camp, nullptr);
    EXPECT_EQ(camp->m_vMarkers.size(), 1u);
    Place("reinforce_start", 43700.0f, 59255.0f);
    ASSERT_TRUE(RunFast([mission] { return mission->b_first; }, 40));
    Shown();
    EXPECT_EQ(task->m_vMarkers.size(), 1u);
    ASSERT_TRUE(RunFast([] { return EventActive("e_second"); }, 120));
    Place("reinforce_start", 30700.0f, 68255.0f);
    ASSERT_TRUE(RunFast([mission] { return mission->b_second0; }, 40));
    RunFast([] { return false; }, 12);
    EXPECT_FALSE(done()) << "the top lane is no base";
    // The force without its hero at the marker does not do it either.
    constexpr int RussianIvan = 4;
    const auto drive = [&](bool hero) {
        for (BLUnit* unit : Members("reinforce_start"))
            if ((unit->m_iUnitType == RussianIvan) == hero)
                unit->SetPosition(D3DXVECTOR3(base.x + 500.0f, unit->GetPosition().y, base.z));
    };
    drive(false);
    RunFast([] { return false; }, 12);
    EXPECT_FALSE(done()) << "Ivan is not there yet";
    drive(true);
    ASSERT_TRUE(RunFast(done, 20));
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level05RunTest, DriverReachesDefeatWhenTheCampIsNotReachedInTime) {
    ASSERT_TRUE(Start());
    BLMission05* mission = Mission();
    ASSERT_NE(mission, nullptr);
    // The bombers come five and a half minutes in, the defeat five seconds later.
    ASSERT_TRUE(RunFast(Over, 1500));
    EXPECT_FALSE(mission->b_first);
    EXPECT_TRUE(TimedFinished("ET_ivan_dead"));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 5);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
