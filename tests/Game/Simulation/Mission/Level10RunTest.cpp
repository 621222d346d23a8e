// The tenth campaign level headless with all real services: it loads with its
// own script and no fatal report, the garrison goes into its bunker and the
// control points are counted on the logic tick, and a test driver plays it to
// its victory (every control point taken, then the Chinese base destroyed),
// which opens level11, and to its defeat (the Russian base lost).
#include "App/Shell/BL_MissionShown.h"
#include "Game/Simulation/Mission/CampaignRun.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Missions/Campaign/BL_Mission10.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

class Level10RunTest : public CampaignRun::Fixture {
protected:
    bool Start(bool squads = false) { return Fixture::Start("level10", 10, squads); }
    static BLMission10* Mission() { return dynamic_cast<BLMission10*>(g_pBLMission); }
    // Logic frames with a drawn frame after each, as the frame loop runs them.
    bool DrawUntil(const std::function<bool()>& done, int frames) {
        return RunUntil(
            [&done] {
                if (g_pBLMission)
                    BLMissionShown::Draw(*g_pBLMission);
                return done();
            },
            frames);
    }
    // One rifleman of the player's force takes each bunker.
    static int TakeAllPoints() {
        int taken = 0;
        for (int i = 1; i <= 5; ++i) {
            auto* bunker = dynamic_cast<BLBunkerUnit*>(
                g_pBLAI->FindBuildingByName("Bunker_0" + std::to_string(i)));
            if (!bunker)
                continue;
            for (BLUnit* unit : Members("MainRussian"))
                if (!unit->m_pBunker && bunker->TryLoadUnit(unit)) {
                    ++taken;
                    break;
                }
        }
        return taken;
    }

    // A bunker the Chinese garrison holds is an enemy of the player's units:
    // a right click on it orders an attack, the shots reach the soldiers
    // inside (the building itself takes none), and once they are dead the
    // emptied bunker is no enemy: the player's rifleman right-clicked at it
    // captures it and the point counts as held.
    // farthest: the rifleman sent is the farthest of them from the bunker.
    void AttackThenCapture(bool squads, bool farthest = false) {
        Platform::WinSRand(1);
        Replay::ResetEngineRandom();
        ASSERT_TRUE(Start(squads));
        auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName("Bunker_01"));
        ASSERT_NE(bunker, nullptr);
        ASSERT_GT(Man("ConqBunker_01", "Bunker_01"), 0);
        EXPECT_EQ(bunker->m_iPlayer, 1);
        const float health = bunker->m_fHealth;

        std::vector<BLUnit*> force = Members("MainRussian");
        ASSERT_FALSE(force.empty());
        for (BLUnit* unit : force)
            EXPECT_TRUE(unit->IsEnemy(bunker)) << unit->GetTypeName();
        Place("MainRussian", 55000, 52500);

        BLPlayer& local = *g_pBLGameProcess->m_pLocalPlayer;
        std::unique_ptr<BLSelection> ownSelection;
        if (!g_pBLSelection)
            ownSelection = std::make_unique<BLSelection>();
        std::unique_ptr<BLInput> ownInput;
        if (!g_pBLInput)
            ownInput = std::make_unique<BLInput>();
        g_GameSettings.g_UnitsDirectionEnable = 0;
        // A right click on the target with those units selected: the order point
        // under the cursor, the unit there the click's target.
        const auto rightClick = [&local](std::vector<BLUnit*> units, BLUnit* target) {
            local.m_SelectedUnits = std::move(units);
            local.m_iSelectionKind = 0;
            g_pBLInput->m_vGroundPoint = target->GetPosition();
            g_pBLGameProcess->Input_RMouse_Play(0);
            g_pBLSelection->m_pUnitUnderCursor = target;
            g_pBLSelection->m_bTargetPending = true;
            g_pBLSelection->HandClickTo(local);
            const int kind = local.m_iTargetKind;
            local.UpdateSendedUnits();
            return kind;
        };
        // Whole frames: the shots are fired in the render pass.
        App.m_bLoadingScreenShown = false;
        struct FixedTicks {
            FixedTicks() { g_pBLTimer->m_fForcedFrameTicks = 1.0f; }
            ~FixedTicks() { g_pBLTimer->m_fForcedFrameTicks = 0.0f; }
        } fixedTicks;
        const auto play = [this](const std::function<bool()>& done, int frames) {
            for (int frame = 0; frame < frames && !done(); ++frame) {
                App.FrameMove();
                App.Render();
            }
            return done();
        };
        EXPECT_EQ(rightClick(force, bunker), 1) << "an attack";
        EXPECT_TRUE(play([bunker] { return bunker->GetLoadedCount() == 0; }, 60 * 90))
            << bunker->GetLoadedCount() << " still inside";
        EXPECT_EQ(bunker->m_fHealth, health);
        EXPECT_FALSE(force.front()->IsEnemy(bunker));

        std::vector<BLUnit*> riflemen;
        for (BLUnit* unit : Members("MainRussian"))
            if (unit->m_iUnitKind == BLUnitKind::Infantry && unit->IsSquadLeader())
                riflemen.push_back(unit);
        ASSERT_FALSE(riflemen.empty());
        // The nearest to the bunker (or the farthest).
        const auto away = [bunker](const BLUnit* unit) {
            const D3DXVECTOR3 d = unit->GetPosition() - bunker->GetPosition();
            return std::hypot(d.x, d.z);
        };
        std::sort(riflemen.begin(), riflemen.end(),
                  [&away, farthest](const BLUnit* a, const BLUnit* b) {
                      return farthest ? away(a) > away(b) : away(a) < away(b);
                  });
        riflemen.resize(1);
        EXPECT_EQ(rightClick(riflemen, bunker), 2) << "boarding";
        // The bunker asks for capture: standing by it, the rifleman takes it over
        // in five seconds from an empty mana, and stays outside.
        EXPECT_TRUE(play([bunker] { return bunker->m_iPlayer == 0; }, 60 * 60));
        EXPECT_EQ(bunker->GetLoadedCount(), 0);
        EXPECT_EQ(BLScript::CountCapturedNeutralBunkers(), 1);
        EXPECT_EQ(Reported(), std::vector<std::string>{});
    }
};

TEST_F(Level10RunTest, LoadsWithItsScriptAndCountsTheControlPoints) {
    ASSERT_TRUE(Start());
    BLMission10* mission = Mission();
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(mission->m_bShowTimer);
    EXPECT_TRUE(WatchActive("ChineseBase"));
    EXPECT_TRUE(TimedActive("Cycle5min"));
    EXPECT_EQ(BLScript::CountUnitsOfClass51(), 5);
    DrawUntil([] { return false; }, 8);
    EXPECT_EQ(mission->m_iPointsCount, 5);
    // The flame tanks ordered in the helipad yard join their group.
    auto* yard = dynamic_cast<BLBuildingUnit*>(g_pBLAI->FindBuildingByName("ChineseHelipad"));
    ASSERT_NE(yard, nullptr);
    mission->OnTimer(9);
    EXPECT_EQ(yard->m_iUnitState, BLUnitState::BWork) << "at work";
    ASSERT_TRUE(RunUntil([] { return !Members("HelipadFrom").empty(); }, 400));
    EXPECT_EQ(Members("HelipadFrom").front()->m_iUnitType, 29);
    EXPECT_FALSE(Over());
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// Each task shows what its words name: the five control points to hold, the
// Chinese base, the factory and the helipad's yard to destroy.
TEST_F(Level10RunTest, EachTaskMarksWhatItNames) {
    ASSERT_TRUE(Start());
    BLMission10* mission = Mission();
    ASSERT_NE(mission, nullptr);
    mission->OnTimer(3);
    mission->OnTimer(10);
    Shown();
    const struct {
        int BLMission10::*Task;
        std::size_t Marks;
    } cases[] = {{&BLMission10::m_nObj1, 5u},
                 {&BLMission10::m_nObj2, 2u},
                 {&BLMission10::m_nObj3, 1u},
                 {&BLMission10::m_nObj4, 2u}};
    for (const auto& c : cases) {
        const BLUIObjective* task = g_pBLGameUI->GetObjective(mission->*c.Task);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->m_vMarkers.size(), c.Marks) << BLObjectives::Get(mission->*c.Task)->Name;
    }
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

// The Chinese computer player has a place for a power station by its base:
// without one it stays at the food its command centre gives, its minerals
// pile up unspent, and it can attack only while a unit it started with is
// free for it.
TEST_F(Level10RunTest, TheChinesePlayerHasAPlaceForAPowerStation) {
    ASSERT_TRUE(Start());
    const BLBuildPlacePoint* place = nullptr;
    for (BLSpawnPoint* point : g_pBLAI->m_SpawnPoints)
        if (point && point->IsBuildPlace() &&
            static_cast<BLBuildPlacePoint*>(point)->HasBuildingClass(
                BLAllUnits::GetTypeId("ChinesePS")))
            place = static_cast<BLBuildPlacePoint*>(point);
    ASSERT_NE(place, nullptr);
    const BLUnit* centre = nullptr;
    for (const BLUnit* unit : Members("ChineseBase"))
        if (unit->m_iUnitType == BLAllUnits::GetTypeId("ChineseCC"))
            centre = unit;
    ASSERT_NE(centre, nullptr);
    const D3DXVECTOR3 d = place->GetPosition() - centre->GetPosition();
    EXPECT_LT(std::hypot(d.x, d.z), 10000.0f);
}

TEST_F(Level10RunTest, AHeldBunkerIsAttackedTillEmptyAndThenCaptured) {
    AttackThenCapture(false);
}

// The same with riflemen in squads, as the game's settings have them: the
// squad's leader takes the bunker over for the squad.
TEST_F(Level10RunTest, ASquadCapturesTheEmptiedBunker) {
    AttackThenCapture(true);
}

// A squad whose leader stands farther off: a member reaches the bunker first
// and starts the capture, and the leader's path, answered after, sends the
// members on after him. The one taking the bunker stays by it (walking off
// would give the capture up, and the squad then stood beside the bunker and
// never took it).
TEST_F(Level10RunTest, ASquadFromFartherCapturesTheEmptiedBunker) {
    AttackThenCapture(true, true);
}

TEST_F(Level10RunTest, DriverReachesVictoryWhichOpensLevel11) {
    ASSERT_TRUE(Start());
    BLMission10* mission = Mission();
    ASSERT_NE(mission, nullptr);
    DrawUntil([] { return false; }, 4);
    BLScript::GroupKill("ConqBunker_01");
    DrawUntil([] { return false; }, 4);
    ASSERT_EQ(TakeAllPoints(), 5);
    ASSERT_TRUE(DrawUntil([mission] { return mission->m_bAllPoints; }, 20));
    EXPECT_EQ(mission->m_iPointsCount, 0);
    EXPECT_FALSE(Over());
    BLScript::GroupKill("ChineseBase");
    ASSERT_TRUE(DrawUntil(Over, 80));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 11);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(Level10RunTest, DriverReachesDefeatWhenTheBaseIsLost) {
    ASSERT_TRUE(Start());
    DrawUntil([] { return false; }, 8);
    ASSERT_FALSE(Over());
    BLScript::GroupKill("RussianBase");
    ASSERT_TRUE(DrawUntil(Over, 60));
    EXPECT_EQ(g_GameSettings.g_NumLevelsAccessible, 10);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
