// The default unit graph: its states and transitions in order, the orders a
// graph obeys (death first, a cast finished before a move), Die's phases on a
// clock the test drives, and the defeat test of a dying unit.
#include <gtest/gtest.h>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Units/Types/BL_BigUnit.h"
#include "Missions/BL_Mission.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace UnitStatesTestFile {

namespace {

// Puts units made from the loaded templates through their state machines one update at a time and
// reads the outcome off the unit, its state nodes and Process.Defeats. Step counts matter: within
// one update a state's start comes first, then its edge tests, then its update; a fired edge only
// makes the new state current, and that state starts on the next update. Where only the start of
// Die is of interest, tests find the state with StateOf and call start() directly, with no update
// at all. Units from Make sit in App.m_Units, so a test that deletes them must also clear that
// list.
class UnitStatesTest : public UnitWorld::Fixture {
protected:
    UnitStatesTest() { LoadTemplates(); }
    BLUnit* Make(int type, int player) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
        App.m_Units.push_back(unit);
        return unit;
    }
    static void Step(BLUnit* unit, int times = 1) {
        for (int i = 0; i < times; ++i)
            IEOwner::Update(unit->m_pStateMachine);
    }
    static std::string Current(BLUnit* unit) { return unit->GetCurrentStateName(); }
    // The search goes by node name and gives null when no state has it. The state belongs to the
    // unit's machine, so the pointer is good only as long as the unit lives.
    static IEExec* StateOf(BLUnit* unit, const std::string& name) {
        for (IEStateNode* node : unit->m_pStateMachine->m_States)
            if (node->Name == name)
                return node->State;
        return nullptr;
    }
};

TEST_F(UnitStatesTest, TheDefaultGraphInOrder) {
    // Edges stand in the order they are tested, and the first that holds wins. That is why Dying
    // leads every row that has edges, and why Cast, with no Sent edge, cannot be broken off by a
    // move order.
    const std::vector<std::pair<std::string, std::string>> graph = {
        {"Idle", "Dying->Die NeedCast->Cast Sent->Move NeedAttack->Attack"},
        {"Move", "Dying->Die EndMove->Idle NeedTurn->Turn"},
        {"Attack", "Dying->Die Sent->Move NeedTurn->TurnAttack EndAttack->Idle"},
        {"Cast", "Dying->Die NeedTurn->TurnCast EndCast->Idle"},
        {"Turn", "Dying->Die EndTurn->Idle"},
        {"TurnAttack", "Dying->Die EndTurn->Attack"},
        {"TurnCast", "Dying->Die EndTurn->Cast"},
        {"Die", ""},
    };
    BLUnit unit;
    unit.CreateStateMachine();
    BLStateMachine* machine = unit.m_pStateMachine;
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->m_sName, "BLUnit");
    std::vector<std::pair<std::string, std::string>> built;
    std::vector<IEExec*> conditions;
    for (IEStateNode* node : machine->m_States) {
        std::string edges;
        for (IETransition* transition : node->Transitions) {
            // Joined into the same "Condition->Target" form as the table above, with a space only
            // between edges, so a state without edges gives an empty string like Die's.
            edges += (edges.empty() ? "" : " ") + transition->Condition->get_name() + "->" +
                     transition->TargetName;
            // An edge whose target names no state never fires, so a misspelt name in the graph
            // would show up here.
            EXPECT_NE(transition->Target, nullptr);
            // rfind from position 0 is a starts-with test; the line number that follows is left
            // open, so the graph's code can move within its source file.
            EXPECT_EQ(transition->SourceText.rfind("File:..\\Units\\BL_Unit.cpp Line ", 0), 0u);
            EXPECT_EQ(transition->Condition->m_pOwner, &unit);
            conditions.push_back(transition->Condition);
        }
        built.emplace_back(node->Name, edges);
    }
    EXPECT_EQ(built, graph);
    // No condition object is shared.
    std::sort(conditions.begin(), conditions.end());
    // Sorting puts equal pointers side by side, so finding no equal neighbours means that each
    // edge has a condition of its own.
    EXPECT_EQ(std::adjacent_find(conditions.begin(), conditions.end()), conditions.end());
    // No update has run yet: building the machine already makes the first state current.
    EXPECT_EQ(Current(&unit), "Idle");
}

TEST_F(UnitStatesTest, DeathPreEmptsAMoveOrder) {
    BLUnit* unit = Make(0, 0);
    Step(unit);
    ASSERT_EQ(Current(unit), "Idle");
    unit->m_bSent = true;
    unit->SetDead(1);
    // Both Dying and Sent hold in this one update. Dying stands first in Idle's list, so it wins
    // and Move is never entered.
    Step(unit);
    EXPECT_EQ(Current(unit), "Die");
}

TEST_F(UnitStatesTest, AMoveOrderDuringACastWaitsForItsEnd) {
    BLUnit* unit = Make(2, 0);
    Step(unit);
    unit->m_bCastRequest = true;
    // NeedCast fires from Idle here, which makes Cast current but does not start it yet.
    Step(unit);
    ASSERT_EQ(Current(unit), "Cast");
    Step(unit); // Cast starts
    EXPECT_EQ(unit->m_iUnitState, BLUnitState::Cast);
    EXPECT_EQ(unit->m_iCurrentSlot, 34);
    unit->m_bSent = true;
    // Cast has no edge for Sent, so three more updates leave the order pending on the unit instead
    // of acting on it.
    Step(unit, 3);
    EXPECT_EQ(Current(unit), "Cast");
    // The cast animation ends, in the body's clock and in its model's motions.
    unit->m_pModel->m_fAnimTime = 10.0f;
    unit->m_pModel->Update(10.0f);
    // Edges are tested before the state's update, so what this update changes can make EndCast
    // fire on the next step at the earliest.
    Step(unit); // the request is cleared
    EXPECT_FALSE(unit->m_bCastRequest);
    EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
    Step(unit); // EndCast
    EXPECT_EQ(Current(unit), "Idle");
    // m_bSent is still set from the middle of the cast. Idle's start and its edge tests share one
    // update, so a single step gets to Move.
    Step(unit); // Idle starts, then Sent
    EXPECT_EQ(Current(unit), "Move");
}

TEST_F(UnitStatesTest, ATurretedVehicleAttacksWithoutTurning) {
    BLUnit* unit = Make(6, 0);
    auto* big = dynamic_cast<BLBigUnit*>(unit);
    ASSERT_NE(big, nullptr);
    // A seen enemy straight ahead; the turret 30 degrees off waits.
    unit->SetPosition({5000.0f, 0.0f, 5000.0f});
    unit->m_fSightRange = 5000.0f;
    BLUnit* enemy = Make(6, 1);
    // The enemy stands 1000 further along z at the same x, well inside the sight range of 5000 set
    // above.
    enemy->SetPosition({5000.0f, 0.0f, 6000.0f});
    enemy->m_bWalkAnywhere = true;
    enemy->m_iVisibleBits = 3;
    big->m_fTurretAngle = 30.0f;
    Step(unit);
    unit->m_pEnemy = enemy;
    unit->m_bTurnPending = true;
    unit->SetActionMode(2);
    // Target, visibility and action mode are all in place, so the turret's 30 degrees are what
    // keeps the unit in Idle.
    Step(unit);
    EXPECT_EQ(Current(unit), "Idle");
    // On target: it attacks, and the hull does not turn.
    big->m_fTurretAngle = 0.0f;
    // Target, visibility, pending turn and action mode are set afresh, so this step does not
    // depend on what the last one left of them; the turret angle is the difference under test.
    unit->m_pEnemy = enemy;
    enemy->m_iVisibleBits = 3; // the sight update ran
    unit->m_bTurnPending = true;
    unit->SetActionMode(2);
    Step(unit);
    EXPECT_EQ(Current(unit), "Attack");
    // The pending turn has been dropped by the time Attack is current, without passing through
    // Turn or TurnAttack.
    EXPECT_FALSE(unit->m_bTurnPending);
}

TEST_F(UnitStatesTest, DieRunsItsPhasesOnTheClock) {
    // What must hold after one step at the given clock time. The marks of a case are played in
    // order on the same unit, so their times must rise and each height includes the sinking of the
    // marks before it.
    struct Mark {
        float Time;
        int Phase;
        float Y;
        int Kind;
        bool Killed;
    };
    struct Case {
        const char* Name;
        int Type, DeadState;
        BLUnitState UnitState;
        std::vector<Mark> Marks;
    };
    // Sinking goes by the step, not by the time between steps. The falling unit drops 12 in the
    // step that starts Die and 12 at each of the marks 1, 2 and 4 s, giving -24, -36 and -48;
    // adding a mark while a unit sinks therefore changes every later height.
    const std::vector<Case> cases = {
        // Animation ends at 1 s; the sight fades until 4 s; 5 s of sinking at 4 a tick.
        {"normal",
         6,
         1,
         BLUnitState::Die,
         {{1.0f, 1, 0, 2, false},
          {2.5f, 1, 0, 2, false},
          {4.0f, 2, 0, 2, false},
          {6.5f, 2, -4, 0, false},
          {9.0f, 6, -8, 0, true},
          {10.0f, 6, -8, 0, true}}},
        // Straight to sinking, from Die's first step: 4 s at 12 a tick.
        {"falling",
         6,
         2,
         BLUnitState::Falling,
         {{1.0f, 2, -24, 2, false}, {2.0f, 2, -36, 0, false}, {4.0f, 6, -48, 0, true}}},
        {"the neutral cover does not sink",
         53,
         1,
         BLUnitState::Die,
         {{1.0f, 1, 0, 4, false}, {4.0f, 2, 0, 4, false}, {9.0f, 6, 0, 4, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLUnit* unit = Make(c.Type, 0);
        // The clock goes back to 0 before the unit's first step, so the times of the marks count
        // from the start of its dying in each case.
        Clock(1, 0);
        Step(unit);
        unit->SetDead(c.DeadState);
        Step(unit); // Dying fires, Idle is left
        Step(unit); // Die starts (and runs its first step)
        EXPECT_EQ(unit->m_iUnitState, c.UnitState);
        auto* die = dynamic_cast<BLStates::Die*>(StateOf(unit, "Die"));
        ASSERT_NE(die, nullptr);
        // Taken from the prototype because the unit's own sight range shrinks while it dies.
        const float sight = g_pBLAllUnits->GetPrototype(c.Type)->m_fSightRange;
        for (const Mark& mark : c.Marks) {
            Clock(1, mark.Time);
            if (mark.Time == 1.0f) { // the death animation ends
                unit->m_pModel->m_fAnimTime = 10.0f;
                unit->m_pModel->Update(10.0f);
            }
            Step(unit);
            EXPECT_EQ(die->m_iPhase, mark.Phase) << mark.Time;
            EXPECT_FLOAT_EQ(unit->GetPosition().y, mark.Y) << mark.Time;
            EXPECT_EQ(ToInt(unit->m_iUnitKind), mark.Kind) << mark.Time;
            EXPECT_EQ(die->m_iPhase == 6, mark.Killed);
            // The end of dying hands the unit to the frame loop for deletion.
            EXPECT_EQ(unit->m_bMarkedForDeletion, mark.Killed);
            // The fade runs from 1 s to 4 s, so at 2.5 s half of its three seconds are left and
            // half of the sight range with them.
            if (c.DeadState == 1 && mark.Time == 2.5f) {
                EXPECT_FLOAT_EQ(unit->m_fSightRange, sight * 0.5f);
            }
        }
    }
}

TEST_F(UnitStatesTest, ASecondStartOfDieOnlyLogs) {
    BLUnit* unit = Make(53, -1);
    unit->SetDead(1);
    // The first step starts Idle and fires Dying at once, the second starts Die, and the third is
    // an ordinary update of it.
    Step(unit, 3);
    IEExec* die = StateOf(unit, "Die");
    ASSERT_NE(die, nullptr);
    const int phase = die->m_iPhase;
    // A marker that Die's start would overwrite with its own unit state if it ran in full a second
    // time.
    unit->m_iUnitState = static_cast<BLUnitState>(77);
    die->start();
    EXPECT_EQ(unit->m_iUnitState, static_cast<BLUnitState>(77));
    EXPECT_EQ(die->m_iPhase, phase);
    EXPECT_NE(MainLog().find("ID170806062008: Die::start this must not be happened! unit if m_id=" +
                             unit->GetIdString() + " of type NeutralCover already has dying"),
              std::string::npos);
}

TEST_F(UnitStatesTest, TheLastUnitsDeathDecidesTheDefeat) {
    // A unit standing by while the other one dies. One that is not Alive is still in the unit list
    // but marked dead, so it must not save its player.
    struct Other {
        int Type, Player, Ownership;
        bool Alive;
    };
    struct Case {
        const char* Name;
        bool Skirmish;
        int NetMode;
        int Type, Player, Ownership;
        bool Important;
        std::vector<Other> Others;
        std::vector<int> Defeats;
    };
    // The cases come in near pairs that differ in the one fact that decides, such as the tank with
    // Ownership 1 or 2. Defeats lists the players reported as beaten; an empty list means that the
    // death changed nothing.
    const std::vector<Case> cases = {
        {"skirmish: only a power station and a mine left",
         true,
         0,
         0,
         0,
         1,
         false,
         {{22, 0, 1, true}, {15, 0, 1, true}, {6, 0, 1, false}},
         {0}},
        {"skirmish: a tank left", true, 0, 0, 0, 1, false, {{6, 0, 1, true}}, {}},
        {"skirmish: the tank is not counted", true, 0, 0, 0, 1, false, {{6, 0, 2, true}}, {0}},
        {"network: the other player's last unit",
         false,
         1,
         30,
         1,
         1,
         false,
         {{0, 0, 1, true}},
         {1}},
        {"campaign: no hero or command centre left",
         false,
         0,
         0,
         0,
         1,
         false,
         {{6, 0, 1, true}, {18, 1, 1, true}},
         {0}},
        {"campaign: a command centre left", false, 0, 0, 0, 1, false, {{18, 0, 1, true}}, {}},
        {"campaign: a hero left", false, 0, 6, 0, 1, false, {{38, 0, 1, true}}, {}},
        // Whoever commands them: the mission, or nobody while carried.
        {"campaign: the hero walks with the mission",
         false,
         0,
         0,
         0,
         1,
         false,
         {{4, 0, 2, true}},
         {}},
        {"campaign: the hero rides in a carrier", false, 0, 0, 0, 1, false, {{4, 0, 0, true}}, {}},
        {"campaign: the mission's hero is dead too",
         false,
         0,
         0,
         0,
         1,
         false,
         {{4, 0, 2, false}},
         {0}},
        {"campaign: not the local player's", false, 0, 30, 1, 1, false, {}, {}},
        {"a unit not counted", false, 0, 0, 0, 2, false, {}, {}},
        {"an important unit", false, 0, 30, 1, 3, true, {{30, 1, 3, true}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Survivors of the previous case would count as units still left to a player, so each case
        // begins with an empty list.
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        Process.Defeats.clear();
        App.m_SkirmishChoice.Skirmish = c.Skirmish;
        App.BLNetMode = c.NetMode;
        for (const Other& other : c.Others) {
            BLUnit* unit = Make(other.Type, other.Player);
            unit->m_iActiveState = other.Ownership;
            unit->SetDead(other.Alive ? 0 : 1);
        }
        BLUnit* dying = Make(c.Type, c.Player);
        dying->m_iActiveState = c.Ownership;
        dying->m_bIsImportant = c.Important;
        dying->SetDead(1);
        // Calling start() directly is enough, because the defeat is decided there and not in a
        // later phase of dying.
        StateOf(dying, "Die")->start();
        EXPECT_EQ(Process.Defeats, c.Defeats);
    }
    // These settings live in App, outside the loop's own data, so they are put back once the last
    // case has changed them.
    App.m_SkirmishChoice.Skirmish = false;
    App.BLNetMode = 0;
}

TEST_F(UnitStatesTest, AHerosDeathMarksItsPlayerAndABuildingIsDestroyed) {
    BLUnit* hero = Make(4, 0);
    hero->SetDead(1);
    // The same direct start as in the defeat test: the mark on the player, and the barracks'
    // destruction below, must be there without a single update.
    StateOf(hero, "Die")->start();
    EXPECT_TRUE(Process.GetPlayer(0)->m_bHeroLost);
    BLMission mission;
    BLUnit* barracks = Make(19, 0);
    barracks->SetDead(1);
    StateOf(barracks, "Die")->start();
    EXPECT_TRUE(dynamic_cast<BLBuildingUnit*>(barracks)->m_bDestroyed);
}

} // namespace

} // namespace UnitStatesTestFile
