// Orders that the Move state carries out, on the generated level60 loaded as
// the game loads it and played through the frame's own logic step: riflemen
// right-clicked onto a bunker or onto their own empty carrier walk there
// before they capture or board it (round through the plain pass when the
// ford that only wide units cross lies between), a bunker they reach from
// afar changes hands, a capture ends when its capturer is ordered away,
// riflemen ordered together all walk, and a squad on an attack move stops as
// one.
#include "Game/Simulation/States/LevelOrders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "System/Win32.h"
#include "Units/Types/BL_TransportUnit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_GotoPoint.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

class MoveOrdersLevelTest : public LevelOrders::Fixture {
protected:
    // level60 as a new game.
    bool Load(bool squads) { return Fixture::Load("level60", squads); }

    static BLPlayer& Local() { return LevelOrders::Local(); }

    BLUnit* Named(const std::string& name) const {
        for (BLUnit* unit : App.m_Units)
            if (unit->m_sName == name)
                return unit;
        return nullptr;
    }

    static float Cell() { return BLPathFinder::Instance->m_fCellSizeX; }

    static float Distance(const BLUnit* a, const BLUnit* b) { return LevelOrders::Distance(a, b); }
};

// A rifleman seven cells from a neutral bunker or from its own empty carrier,
// right-clicked onto it: it walks there first, then the bunker's capture
// starts or the carrier takes it aboard.
// The rifleman stands on the building's side of the ridge (see the ford below).
TEST_F(MoveOrdersLevelTest, ARiflemanSentIntoABuildingSevenCellsAwayWalksThereFirst) {
    ASSERT_TRUE(Load(false));
    struct Case {
        const char* Target;
        bool Carrier;
    };
    for (const Case& c : {Case{"Neu_bunker_2", false}, Case{"RussianBMP", true}}) {
        SCOPED_TRACE(c.Target);
        BLUnit* target = nullptr;
        const D3DXVECTOR3 centre(16000.0f, 0.0f, 16000.0f);
        if (c.Carrier) {
            target = Make(c.Target, centre + D3DXVECTOR3(0.0f, 0.0f, -3000.0f));
        } else {
            target = Named(c.Target);
        }
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->GetLoadedCount(), 0);
        BLUnit* rifleman =
            Make("RussianInfantry",
                 target->GetPosition() +
                     D3DXVECTOR3(-7.0f * Cell() - target->m_fCollisionRadius, 0.0f, 0.0f));
        ASSERT_NE(rifleman, nullptr);
        const float start = Distance(rifleman, target);
        ASSERT_GT(start, 6.0f * Cell());

        RightClick({rifleman}, target);
        auto* bunker = dynamic_cast<BLBunkerUnit*>(target);
        const auto arrived = [&] {
            return c.Carrier ? rifleman->m_bInTransport : bunker->m_pCaptureUnit == rifleman;
        };
        Play(2);
        EXPECT_FALSE(arrived()) << "at once, from where it stands";
        EXPECT_TRUE(Play(60 * 30, arrived));
        if (!c.Carrier) {
            EXPECT_LT(Distance(rifleman, target), start - 4.0f * Cell());
        }
        EXPECT_EQ(target->GetLoadedCount(), c.Carrier ? 1 : 0);
        Local().m_SelectedUnits.clear();
    }
}

// The ridge across level60's middle has three passes; the one beside the
// middle bunker is a ford that only wide units cross. A rifleman sent to that
// bunker from beyond the ridge goes round through the plain pass, never
// stepping on a cell closed to it, and captures the bunker when it arrives:
// it stays where it stopped, and after the capture's 5 s the bunker is its
// player's.
TEST_F(MoveOrdersLevelTest, ARiflemanBeyondTheFordGoesRoundThroughThePlainPass) {
    ASSERT_TRUE(Load(false));
    auto* bunker = dynamic_cast<BLBunkerUnit*>(Named("Neu_bunker_2"));
    ASSERT_NE(bunker, nullptr);
    BLUnit* rifleman = Make(
        "RussianInfantry", bunker->GetPosition() +
                               D3DXVECTOR3(7.0f * Cell() + bunker->m_fCollisionRadius, 0.0f, 0.0f));
    ASSERT_NE(rifleman, nullptr);
    const BLPathFinder& finder = *BLPathFinder::Instance;
    // The ford lies between them.
    const auto column = [](const BLUnit* unit) { return int(unit->GetPosition().x / Cell()); };
    const int row = int(bunker->GetPosition().z / finder.m_fCellSizeZ);
    int ford = 0;
    for (int c = column(bunker) + 1; c < column(rifleman); ++c)
        if (!finder.IsCellPassable(row, c, 0) && finder.IsCellPassable(row, c, 1))
            ++ford;
    ASSERT_GT(ford, 0) << "no ford between them";

    RightClick({rifleman}, bunker);
    float furthest = 0.0f; // from the bunker, along the ridge
    int closedSteps = 0;
    EXPECT_TRUE(Play(60 * 150, [&] {
        const D3DXVECTOR3 at = rifleman->GetPosition();
        if (!finder.IsPointPassable(at, 0))
            ++closedSteps;
        furthest = std::max(furthest, std::fabs(at.z - bunker->GetPosition().z));
        return bunker->m_pCaptureUnit == rifleman;
    }));
    EXPECT_EQ(closedSteps, 0);
    // The plain pass is a quarter of the map away from the middle.
    EXPECT_GT(furthest, 40.0f * Cell());
    EXPECT_TRUE(Play(60 * 8, [&] { return bunker->m_iPlayer == rifleman->m_iPlayer; }))
        << "the capture ended: " << (bunker->m_pCaptureUnit ? "running" : "none") << ", "
        << rifleman->m_PendingDestinations.size() << " destinations left";
    EXPECT_EQ(bunker->enCombatSide, rifleman->enCombatSide);
    EXPECT_EQ(bunker->m_pCaptureUnit, nullptr);
    EXPECT_EQ(rifleman->m_pCaptureObject, nullptr);
    EXPECT_EQ(rifleman->m_iUnitState, BLUnitState::Idle);
    Local().m_SelectedUnits.clear();
}

// Riflemen ordered onto a neutral bunker from twenty cells away, alone or as
// a squad (the rifleman's route to its bunker still holds a point when it
// gets there): they stop there for good, as walking on would give the
// capture up, and after the capture's 5 s the bunker is their player's.
TEST_F(MoveOrdersLevelTest, ABunkerOrderedFromAfarChangesHands) {
    ASSERT_TRUE(Load(true));
    struct Case {
        const char* Bunker;
        bool Squad;
    };
    for (const Case& c : {Case{"Neu_bunker_4", false}, Case{"Neu_bunker_1", true}}) {
        SCOPED_TRACE(c.Bunker);
        auto* bunker = dynamic_cast<BLBunkerUnit*>(Named(c.Bunker));
        ASSERT_NE(bunker, nullptr);
        ASSERT_EQ(bunker->m_iPlayer, -1);
        BLGroup forming;
        for (int i = 0; i < (c.Squad ? 4 : 1); ++i) {
            BLUnit* rifleman =
                Make("RussianInfantry",
                     bunker->GetPosition() +
                         D3DXVECTOR3(-20.0f * Cell(), 0.0f, -20.0f * Cell() + 150.0f * float(i)));
            ASSERT_NE(rifleman, nullptr);
            forming.m_Units.push_back(rifleman);
        }
        if (c.Squad)
            forming.FormSquads(0, 4);
        const std::vector<BLUnit*> men = forming.m_Units;
        forming.m_Units.clear();
        BLUnit* ordered = c.Squad ? men.front()->GetSquadLeader() : men.front();
        ASSERT_NE(ordered, nullptr);

        RightClick({ordered}, bunker);
        ASSERT_TRUE(Play(60 * 60, [&] { return bunker->m_pCaptureUnit != nullptr; }));
        EXPECT_TRUE(Play(60 * 8, [&] { return bunker->m_iPlayer == ordered->m_iPlayer; }))
            << "the capture ended: " << (bunker->m_pCaptureUnit ? "running" : "none");
        EXPECT_EQ(bunker->enCombatSide, ordered->enCombatSide);
        EXPECT_EQ(bunker->m_pCaptureUnit, nullptr);
        for (const BLUnit* rifleman : men) {
            EXPECT_EQ(rifleman->m_pCaptureObject, nullptr);
            EXPECT_EQ(rifleman->m_iUnitState, BLUnitState::Idle);
            EXPECT_TRUE(rifleman->m_PendingDestinations.empty());
        }
        Local().m_SelectedUnits.clear();
    }
}

// The capture of a neutral bunker runs 5 s of the bunker's mana; a capturer
// ordered away on the way ends it, and the bunker stays neutral.
TEST_F(MoveOrdersLevelTest, ACaptureEndsWhenTheCapturerIsOrderedAway) {
    ASSERT_TRUE(Load(false));
    struct Case {
        const char* Bunker;
        bool OrderedAway;
        int Player; // the bunker's after 8 s
    };
    for (const Case& c : {Case{"Neu_bunker_3", false, 0}, Case{"Neu_bunker_4", true, -1}}) {
        SCOPED_TRACE(c.Bunker);
        auto* bunker = dynamic_cast<BLBunkerUnit*>(Named(c.Bunker));
        ASSERT_NE(bunker, nullptr);
        ASSERT_EQ(bunker->m_iPlayer, -1);
        BLUnit* rifleman =
            Make("RussianInfantry",
                 bunker->GetPosition() +
                     D3DXVECTOR3(3.0f * Cell() + bunker->m_fCollisionRadius, 0.0f, 0.0f));
        ASSERT_NE(rifleman, nullptr);
        RightClick({rifleman}, bunker);
        ASSERT_TRUE(Play(60 * 30, [&] { return bunker->m_pCaptureUnit == rifleman; }));
        Play(60);
        if (c.OrderedAway)
            g_pBLAI->SendUnits(0, {rifleman},
                               rifleman->GetPosition() + D3DXVECTOR3(-3000.0f, 0.0f, 0.0f),
                               D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        Play(60 * 8);
        EXPECT_EQ(bunker->m_iPlayer, c.Player);
        EXPECT_EQ(bunker->m_pCaptureUnit, nullptr);
        EXPECT_EQ(rifleman->m_pCaptureObject, nullptr);
        Local().m_SelectedUnits.clear();
    }
}

// A right click with a squad of riflemen selected on their own empty carrier:
// the whole squad boards it.
TEST_F(MoveOrdersLevelTest, AClickOnAnEmptyOwnCarrierLoadsTheInfantry) {
    ASSERT_TRUE(Load(true));
    const D3DXVECTOR3 centre(12000.0f, 0.0f, 9000.0f);
    BLUnit* carrier = Make("RussianBMP", centre);
    ASSERT_NE(carrier, nullptr);
    ASSERT_TRUE(carrier->IsTransport());
    BLGroup forming;
    for (int i = 0; i < 4; ++i) {
        BLUnit* rifleman =
            Make("RussianInfantry", centre + D3DXVECTOR3(1500.0f, 0.0f, 120.0f * float(i)));
        ASSERT_NE(rifleman, nullptr);
        forming.m_Units.push_back(rifleman);
    }
    forming.FormSquads(0, 4);
    const std::vector<BLUnit*> men = forming.m_Units;
    forming.m_Units.clear();
    BLUnit* leader = men.front()->GetSquadLeader();
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(men.front()->GetSquad(), nullptr);

    RightClick({leader}, carrier);
    EXPECT_TRUE(Play(60 * 30, [&] { return carrier->GetLoadedCount() == 4; }));
    for (BLUnit* rifleman : men) {
        EXPECT_TRUE(rifleman->m_bInTransport);
        EXPECT_EQ(rifleman->GetOwnership(), BLOwnership::Outside);
    }
}

// Riflemen standing together move as one echelon: only the first asks for a
// path, the others take theirs along it once it comes. Each reaches its
// own point of the formation, and none is left waiting in the echelon.
TEST_F(MoveOrdersLevelTest, RiflemenOrderedTogetherAllWalkToTheirPoints) {
    ASSERT_TRUE(Load(false));
    struct Case {
        int MoveType; // a plain move and an attack move
    };
    for (const Case& c : {Case{0}, Case{1}}) {
        SCOPED_TRACE(c.MoveType);
        const D3DXVECTOR3 start(11000.0f, 0.0f, 14000.0f + 400.0f * float(c.MoveType));
        std::vector<BLUnit*> men;
        for (int i = 0; i < 3; ++i) {
            BLUnit* rifleman =
                Make("RussianInfantry", start + D3DXVECTOR3(150.0f * float(i), 0.0f, 0.0f));
            ASSERT_NE(rifleman, nullptr);
            men.push_back(rifleman);
        }
        const D3DXVECTOR3 goal = start + D3DXVECTOR3(0.0f, 0.0f, -3500.0f);
        g_pBLAI->SendUnits(c.MoveType, men, goal, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        const auto near = [&](const BLUnit* unit) {
            const D3DXVECTOR3 d = unit->GetPosition() - goal;
            return std::sqrt(d.x * d.x + d.z * d.z) < 10.0f * Cell();
        };
        EXPECT_TRUE(Play(60 * 60, [&] {
            return std::all_of(men.begin(), men.end(), [&](const BLUnit* unit) {
                return near(unit) && unit->m_iUnitState == BLUnitState::Idle;
            });
        }));
        for (const BLUnit* rifleman : men) {
            EXPECT_TRUE(near(rifleman))
                << rifleman->GetPosition().x << ' ' << rifleman->GetPosition().z;
            EXPECT_EQ(rifleman->m_iEchelon, -1);
            EXPECT_FALSE(rifleman->IsPathRequested());
        }
        EXPECT_TRUE(g_pBLAI->m_Echelons.empty());
    }
}

// The player's right click on the ground shows where the order goes: a green
// ring at each rifleman's destination, a red one for an attack move (the
// attack key's switch), none for the computer's units; with the destination
// rings switched off, one blue ring where the cursor pointed (the match
// records it, presentation places it after the logic step).
TEST_F(MoveOrdersLevelTest, ARightClickOnTheGroundShowsARingAtEachDestination) {
    ASSERT_TRUE(Load(false));
    // The program's start makes the animator that runs the rings.
    std::unique_ptr<BLAnimator> ownAnimator;
    if (!g_pBLAnimator)
        ownAnimator = std::make_unique<BLAnimator>();
    g_GameSettings.g_AttackPushedMode = 1; // the game's own: the attack key switches
    struct Case {
        bool AttackMove;
        int Player;
        bool Decals;
        std::size_t Rings;
        float Red, Green, Blue;
    };
    const int decals = g_GameSettings.g_UnitsSendDecalEnable;
    int row = 0;
    for (const Case& c :
         {Case{false, 0, true, 3, 0.0f, 255.0f, 0.0f}, Case{true, 0, true, 3, 255.0f, 0.0f, 0.0f},
          Case{false, 1, true, 0, 0.0f, 0.0f, 0.0f},
          Case{false, 0, false, 1, 0.0f, 0.0f, 255.0f}}) {
        SCOPED_TRACE(row);
        g_GameSettings.g_UnitsSendDecalEnable = c.Decals ? 1 : 0;
        const D3DXVECTOR3 start(11000.0f, 0.0f, 14000.0f + 400.0f * float(row++));
        std::vector<BLUnit*> men;
        for (int i = 0; i < 3; ++i) {
            BLUnit* rifleman =
                Make("RussianInfantry", start + D3DXVECTOR3(150.0f * float(i), 0.0f, 0.0f));
            ASSERT_NE(rifleman, nullptr);
            rifleman->m_bAttackToggle = c.AttackMove;
            rifleman->m_iPlayer = c.Player;
            men.push_back(rifleman);
        }
        const D3DXVECTOR3 goal = start + D3DXVECTOR3(0.0f, 0.0f, -3500.0f);
        g_pBLAnimator->Clear();
        Local().m_SelectedUnits = men;
        Local().m_iSelectionKind = 0;
        g_pBLInput->m_vGroundPoint = goal;
        g_pBLSelection->m_pUnitUnderCursor = nullptr;
        g_pBLGameProcess->Input_RMouse_Play(0);
        App.OnFrameEnd();
        Play(1);
        std::vector<const BLGotoPoint*> rings;
        for (const BLBaseObject* object : g_pBLAnimator->m_Running)
            if (const auto* ring = dynamic_cast<const BLGotoPoint*>(object))
                rings.push_back(ring);
        ASSERT_EQ(rings.size(), c.Rings);
        for (const BLGotoPoint* ring : rings) {
            EXPECT_EQ(ring->m_Color[0], c.Red);
            EXPECT_EQ(ring->m_Color[1], c.Green);
            EXPECT_EQ(ring->m_Color[2], c.Blue);
            const D3DXVECTOR3 d = ring->m_vPosition - goal;
            EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 8.0f * Cell());
        }
        Local().m_SelectedUnits.clear();
    }
    g_GameSettings.g_UnitsSendDecalEnable = decals;
    g_pBLAnimator->Clear();
}

// The stop keys halt a unit on its way: S (its orders dropped) and H (held
// where it stands) leave a rifleman and a tank standing where the key found
// them, not walking on to the point they were sent to.
TEST_F(MoveOrdersLevelTest, TheStopKeysHaltUnitsOnTheirWay) {
    ASSERT_TRUE(Load(true));
    g_GameSettings.g_AttackPushedMode = 1;
    struct Case {
        const char* Type;
        bool Hold;       // H, else S
        bool Neighbours; // riflemen stand beside the way where the key comes
    };
    int row = 0;
    for (const Case& c :
         {Case{"RussianInfantry", false, false}, Case{"RussianInfantry", true, false},
          Case{"RussianT34", false, false}, Case{"RussianT34", true, false},
          Case{"RussianT34", false, true}, Case{"RussianT34", true, true}}) {
        SCOPED_TRACE(row);
        const D3DXVECTOR3 start(10000.0f + 700.0f * float(row++), 0.0f, 14000.0f);
        BLUnit* unit = Make(c.Type, start);
        ASSERT_NE(unit, nullptr);
        const D3DXVECTOR3 goal = start + D3DXVECTOR3(0.0f, 0.0f, -4000.0f);
        std::vector<BLUnit*> standing;
        if (c.Neighbours)
            for (int i = 0; i < 3; ++i)
                standing.push_back(
                    Make("RussianInfantry", start + D3DXVECTOR3(250.0f, 0.0f, -400.0f * float(i))));
        Local().m_SelectedUnits = {unit};
        Local().m_iSelectionKind = 0;
        g_pBLInput->m_vGroundPoint = goal;
        g_pBLSelection->m_pUnitUnderCursor = nullptr;
        g_pBLGameProcess->Input_RMouse_Play(0);
        App.OnFrameEnd();
        EXPECT_TRUE(Play(60 * 10, [&] {
            return unit->m_iUnitState == BLUnitState::Move &&
                   BL_Util::DistanceXZ(unit->GetPosition(), start) > 2.0f * Cell();
        }));
        if (c.Hold)
            g_pBLInput->OnKeyHold();
        else
            g_pBLInput->OnKeyStop();
        const D3DXVECTOR3 stopped = unit->GetPosition();
        Play(60 * 8);
        EXPECT_LT(BL_Util::DistanceXZ(unit->GetPosition(), stopped), 4.0f * Cell())
            << unit->GetPosition().x << ' ' << unit->GetPosition().z;
        EXPECT_GT(BL_Util::DistanceXZ(unit->GetPosition(), goal), 10.0f * Cell());
        EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
        Local().m_SelectedUnits.clear();
    }
}

// A mission's hold halts a group on its way: a rifleman and a tank sent by
// the mission's own command stand where the hold found them.
TEST_F(MoveOrdersLevelTest, AMissionsHoldHaltsAGroupOnItsWay) {
    ASSERT_TRUE(Load(false));
    int row = 0;
    for (const char* type : {"RussianInfantry", "RussianT34"}) {
        SCOPED_TRACE(type);
        const D3DXVECTOR3 start(10000.0f + 700.0f * float(row), 0.0f, 14000.0f);
        BLUnit* unit = Make(type, start);
        ASSERT_NE(unit, nullptr);
        const std::string name = "Held" + std::to_string(row++);
        BLGroup* group = BLScript::GetOrCreateGroup(name, 0);
        ASSERT_NE(group, nullptr);
        group->AddUnit(unit);
        const D3DXVECTOR3 goal = start + D3DXVECTOR3(0.0f, 0.0f, -4000.0f);
        BLScript::GroupAttackPoint(name, goal, false);
        EXPECT_TRUE(Play(60 * 10, [&] {
            return unit->m_iUnitState == BLUnitState::Move &&
                   BL_Util::DistanceXZ(unit->GetPosition(), start) > 2.0f * Cell();
        }));
        BLScript::GroupHold(name);
        const D3DXVECTOR3 held = unit->GetPosition();
        Play(60 * 8);
        EXPECT_LT(BL_Util::DistanceXZ(unit->GetPosition(), held), 4.0f * Cell())
            << unit->GetPosition().x << ' ' << unit->GetPosition().z;
        EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
    }
}

// A squad on an attack move meets an enemy: when its leader stops to fight,
// every man stops with it instead of walking on to the order's point.
TEST_F(MoveOrdersLevelTest, ASquadOnAnAttackMoveStopsTogether) {
    ASSERT_TRUE(Load(true));
    const D3DXVECTOR3 start(10000.0f, 0.0f, 12000.0f);
    BLGroup forming;
    for (int i = 0; i < 4; ++i) {
        BLUnit* rifleman =
            Make("RussianInfantry", start + D3DXVECTOR3(120.0f * float(i), 0.0f, 0.0f));
        ASSERT_NE(rifleman, nullptr);
        forming.m_Units.push_back(rifleman);
    }
    forming.FormSquads(0, 4);
    const std::vector<BLUnit*> men = forming.m_Units;
    forming.m_Units.clear();
    BLUnit* leader = men.front()->GetSquadLeader();
    ASSERT_NE(leader, nullptr);
    // An enemy rifleman on the way, well inside the squad's sight once it walks.
    BLUnit* enemy =
        g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId("ChineseInfantry"), "", 1, true);
    ASSERT_NE(enemy, nullptr);
    enemy->SetOwnership(BLOwnership::OtherCounted, 1);
    enemy->SetPosition(
        g_pBLAI->GetWalkablePointWithColl(enemy, start + D3DXVECTOR3(300.0f, 0.0f, 3500.0f)));
    enemy->m_bPlaced = true;
    App.AddUnit(enemy);
    enemy->PlaceOnWalkableMap(false, false);

    const D3DXVECTOR3 goal = start + D3DXVECTOR3(300.0f, 0.0f, 9000.0f);
    g_pBLAI->SendUnits(1, {leader}, goal, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    ASSERT_TRUE(Play(60 * 30, [&] { return leader->GetCurrentEnemy() == enemy; }));
    Play(30);
    std::vector<D3DXVECTOR3> stood;
    for (BLUnit* rifleman : men)
        stood.push_back(rifleman->GetPosition());
    Play(60);
    for (std::size_t i = 0; i < men.size(); ++i) {
        SCOPED_TRACE(i);
        const D3DXVECTOR3 d = men[i]->GetPosition() - stood[i];
        EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), Cell()) << "walked on";
        EXPECT_NE(men[i]->m_iUnitState, BLUnitState::Move);
    }
}

// A group's patrol moves a lone vehicle as it moves a squad: the tank, given
// the next point of the ring, drives there and on to the point after it
// (asked only for a path, it stood where it was for good).
TEST_F(MoveOrdersLevelTest, ATankOnAPatrolDrivesFromPointToPoint) {
    ASSERT_TRUE(Load(false));
    const D3DXVECTOR3 start(11000.0f, 0.0f, 12000.0f);
    BLUnit* tank = Make("RussianT34", start);
    ASSERT_NE(tank, nullptr);
    auto* group = new BLGroup();
    group->m_sName = "Patrol";
    g_pBLAI->m_Groups.push_back(group);
    group->AddUnit(tank);
    auto* action = new BLAction();
    action->m_sName = "patrol";
    action->m_iType = BLAction::Patrol;
    action->m_pGroup = group;
    action->m_bHasGroup = true;
    const D3DXVECTOR3 at = tank->GetPosition();
    action->m_Points = {at, at + D3DXVECTOR3(2500.0f, 0.0f, 0.0f),
                        at + D3DXVECTOR3(2500.0f, 0.0f, 2500.0f)};
    g_pBLAI->m_Actions.push_back(action);
    // The route's turns and skips are drawn from the game's generator: the
    // same draws whichever tests ran before (some orders of them left a
    // state whose draws went back and forth for a minute).
    Platform::WinSRand(1);
    action->SetActive(true, true);
    const auto near = [&](const D3DXVECTOR3& point) {
        const D3DXVECTOR3 d = tank->GetPosition() - point;
        return std::sqrt(d.x * d.x + d.z * d.z) < 3.0f * Cell();
    };
    // Round the ring one way or the other, now and then skipping a point:
    // it reaches each of the two far points within two legs.
    for (std::size_t point : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(point);
        EXPECT_TRUE(Play(60 * 60, [&] { return near(action->m_Points[point]); }))
            << tank->GetPosition().x << ' ' << tank->GetPosition().z;
    }
}

// On level03's ground a tank right-clicked onto an enemy tank far off drives
// into its firing range and takes it on. Each of the two stands on a square
// of three cells that the other may not enter: on cells of 625 units they
// kept more than the tank's range apart, and the tank stood there for good.
TEST_F(MoveOrdersLevelTest, ATankOrderedOntoAFarEnemyTankOnLevel03ClosesInToFight) {
    ASSERT_TRUE(Fixture::Load("level03", false));
    // Open ground north of the power station's guard.
    BLUnit* tank = Make("RussianT34", D3DXVECTOR3(37000.0f, 0.0f, 62000.0f));
    ASSERT_NE(tank, nullptr);
    BLUnit* enemy =
        g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId("ChineseWhitetiger"), "", 1, true);
    ASSERT_NE(enemy, nullptr);
    enemy->SetOwnership(BLOwnership::OtherCounted, 1);
    enemy->SetPosition(g_pBLAI->GetWalkablePointWithColl(
        enemy, tank->GetPosition() + D3DXVECTOR3(0.0f, 0.0f, -5000.0f)));
    enemy->m_bPlaced = true;
    App.AddUnit(enemy);
    enemy->PlaceOnWalkableMap(false, false);
    ASSERT_GT(Distance(tank, enemy), 4000.0f);
    RightClick({tank}, enemy);
    EXPECT_TRUE(Play(60 * 60, [&] { return tank->GetCurrentEnemy() == enemy; }))
        << Distance(tank, enemy);
    EXPECT_LT(Distance(tank, enemy), tank->GetAttackRange() + 1.0f);
    Local().m_SelectedUnits.clear();
}

} // namespace
