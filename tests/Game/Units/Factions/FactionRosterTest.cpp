// The faction roster and class pattern: what the factory's unit of each type
// says of itself, the per-class no-motion value of the animation tables, and
// the hero and civilian graphs driven through their conditions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Units/Factions/BL_ChineseGeneral.h"
#include "Units/Factions/BL_RussianAngel.h"
#include "Units/Factions/BL_RussianCivil.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "Units/Model/BL_AllUnits.h"

namespace {

// Builds units straight from BLAllUnits::NewUnit and compares their identity fields, animation
// tables and state graphs with written-out expectations. Graph turns a state machine into text, so
// that a change in states, conditions or their order shows up as a plain string difference. Step
// advances one machine by one update, and the tests set a unit's flags between steps to choose
// which condition holds. Only the civilian test loads the templates, because it goes through
// CreateUnit.
class FactionRosterTest : public UnitWorld::Fixture {
protected:
    // The unique_ptr takes over the new unit, so one made inside an expression is gone when that
    // statement ends. An unknown type gives an empty pointer.
    static std::unique_ptr<BLUnit> New(int type) {
        return std::unique_ptr<BLUnit>(BLAllUnits::NewUnit("", type));
    }
    // Each state is written as its name, a colon, its transitions and a semicolon, as in "Turn:
    // Dying->Die EndTurn->Move; ". A state without transitions still appears, as "Die:; ". States
    // and transitions keep the order of their lists, which makes that order part of the
    // comparison.
    static std::string Graph(const BLUnit& unit) {
        std::string text;
        for (IEStateNode* node : unit.m_pStateMachine->m_States) {
            text += node->Name + ":";
            for (IETransition* transition : node->Transitions)
                text += " " + transition->Condition->get_name() + "->" + transition->TargetName;
            text += "; ";
        }
        return text;
    }
    static void Step(BLUnit& unit) { IEOwner::Update(unit.m_pStateMachine); }
};

// One row holds what a fresh unit of the type must report before any template is applied. A null
// Machine skips only the name comparison; the other fields and the Idle start state are still
// checked.
struct RosterRow {
    int Type, Footprint, Kind, Species, Damage, Second;
    const char* Machine; // null: a graph of a later class (medic, mine, turret)
};

TEST_F(FactionRosterTest, EachTypeCarriesItsIdentityAndGraph) {
    const std::vector<RosterRow> roster = {
        {0, 0, 1, 1, 0, 1, "BLUnit"},
        {1, 0, 1, 1, 0, 6, "BLUnit"},
        {2, 0, 1, 2, 1, 6, "BLRussianAngel"},
        {3, 0, 1, 0, 6, 6, "BLRussianCivil"},
        {4, 0, 1, 2, 1, 6, "BLRussianIvan"},
        {5, 1, 2, 3, 1, 6, "BLUnit"},
        {6, 1, 2, 3, 1, 6, "BLUnit"},
        {7, 1, 2, 3, 0, 6, "BLUnit"},
        {8, 1, 2, 3, 1, 6, "BLUnit"},
        {9, 1, 2, 2, 1, 6, "BLUnit"},
        {10, 1, 2, 2, 0, 4, "BLUnit"},
        {11, -1, 2, 4, 2, 4, "BLUnit"},
        {12, 1, 2, 2, 1, 6, nullptr},
        {13, 1, 2, 2, 1, 6, nullptr},
        {14, -1, 2, 4, 1, 4, "BLUnit"},
        {15, -1, 1, 2, 3, 6, nullptr},
        {16, 1, 2, 2, 1, 5, "BLUnit"},
        {17, 0, 1, 0, 6, 6, "BLRussianProfessor"},
        {18, 4, 3, 5, 6, 6, "BLBuildingUnit"},
        {19, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {20, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {21, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {22, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {23, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {24, 1, 3, 5, 0, 2, nullptr},
        {25, 0, 1, 1, 0, 6, "BLUnit"},
        {26, 0, 1, 1, 0, 6, "BLUnit"},
        {27, 0, 1, 1, 2, 6, "BLUnit"},
        {28, 1, 2, 3, 1, 6, "BLUnit"},
        {29, 1, 2, 3, 5, 6, "BLUnit"},
        {30, 1, 2, 3, 1, 6, "BLUnit"},
        {31, -1, 2, 4, 2, 6, "BLUnit"},
        {32, -1, 1, 2, 3, 6, nullptr},
        {33, 1, 2, 2, 0, 6, "BLUnit"},
        {34, 1, 2, 2, 4, 6, "BLUnit"},
        {35, 1, 2, 3, 0, 6, "BLUnit"},
        {36, 1, 2, 2, 1, 6, nullptr},
        {37, 1, 2, 2, 1, 6, nullptr},
        {38, 0, 1, 1, 1, 6, "BLChineseGeneral"},
        {39, -1, 2, 4, 1, 4, "BLUnit"},
        {40, 0, 1, 0, 0, 6, "BLUnit"},
        {41, 1, 2, 3, 1, 6, "BLUnit"},
        {42, 0, 1, 1, 1, 6, "BLChineseGeneral"},
        {43, 4, 3, 5, 6, 6, "BLBuildingUnit"},
        {44, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {45, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {46, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {47, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {48, 3, 3, 5, 6, 6, "BLBuildingUnit"},
        {49, 1, 3, 5, 0, 2, nullptr},
        {50, 1, 2, 4, 6, 6, "BLUnit"},
    };
    for (const RosterRow& row : roster) {
        SCOPED_TRACE(row.Type);
        const auto unit = New(row.Type);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->m_iUnitType, row.Type);
        EXPECT_EQ(unit->m_iFootprintRadius, row.Footprint);
        EXPECT_EQ(ToInt(unit->m_iUnitKind), row.Kind);
        EXPECT_EQ(unit->m_iSpeciesState, row.Species);
        EXPECT_EQ(unit->m_iDamageKind, row.Damage);
        EXPECT_EQ(unit->m_iSecondDamageKind, row.Second);
        ASSERT_NE(unit->m_pStateMachine, nullptr);
        if (row.Machine) {
            EXPECT_EQ(unit->m_pStateMachine->m_sName, row.Machine);
        }
        EXPECT_EQ(unit->GetCurrentStateName(), "Idle");
    }
    // The dragon blocks nothing on the path grid.
    EXPECT_EQ(New(31)->GetFootprintRadius(), -1);
    // The factory answers a type it does not know with null, for negative numbers as well, so its
    // callers must test the result.
    for (int type : {54, 55, -1})
        EXPECT_EQ(New(type), nullptr) << type;
}

// The value for an empty slot differs from class to class, so a motion number means nothing
// without its type. Motion 9 is a real one for type 42 in slot 3, while for type 27 the same 9 in
// slot 2 says that there is no motion.
TEST_F(FactionRosterTest, TablesUseTheClassesOwnNoMotionValue) {
    struct Case {
        int Type, Slot;
        int Motion;
        bool Has;
    };
    // The row {2, 2, 16, false} reads: slot 2 of type 2 returns 16, which is that type's empty
    // value, so HasAnimation is false. Slot -1 lies outside the table and must give the same
    // answer instead of reading beyond it.
    const std::vector<Case> cases = {
        // Angel's idle is motion 14: a real one, its no-motion value is 16.
        {2, 0, 14, true},    {2, 2, 16, false},   {2, 34, 4, true},   {4, 16, 0, true},
        {0, 0, 8, true},     {0, 34, 0, true},    {0, 17, 14, false}, {26, 34, 3, true},
        {1, 11, 11, false},  {1, 5, 2, true},     {27, 2, 9, false},  {27, 15, 0, true},
        {38, 16, 14, false}, {42, 3, 9, true},    {3, 10, 8, false},  {17, 16, 0, true},
        {25, 11, 0, true},   {40, 34, 13, false}, {0, 35, 14, false}, {2, -1, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + "/" + std::to_string(c.Slot));
        const auto unit = New(c.Type);
        EXPECT_EQ(unit->GetAnimationIndex(c.Slot), c.Motion);
        EXPECT_EQ(unit->HasAnimation(c.Slot), c.Has);
        EXPECT_EQ(unit->m_AnimationTable.size(), std::size_t(BLUnit::AnimationSlotCount));
    }
}

TEST_F(FactionRosterTest, HeroAndCivilianGraphsInOrder) {
    // There are three turn states because each has one way back: Turn returns to Move, TurnAttack
    // to Attack and TurnCast to Cast. Dying stands first in every state that has transitions, and
    // Die has no way out.
    const std::string hero =
        "Idle: Dying->Die NeedCast->Cast NeedTimeReturn->TimeReturn Sent->Move "
        "NeedAttack->Attack; Move: Dying->Die EndMove->Idle NeedTurn->Turn; "
        "Attack: Dying->Die Sent->Move NeedTurn->TurnAttack EndAttack->Idle; "
        "Cast: Dying->Die NeedTurn->TurnCast EndCast->Idle; "
        "TimeReturn: Dying->Die EndTimeReturn->Idle; Turn: Dying->Die EndTurn->Move; "
        "TurnAttack: Dying->Die EndTurn->Attack; TurnCast: Dying->Die EndTurn->Cast; Die:; ";
    const std::string civilian = "Idle: Dying->Die Sent->Move; "
                                 "Move: Dying->Die EndMove->Idle NeedTurn->Turn; "
                                 "Turn: Dying->Die EndTurn->Move; Die:; ";
    for (int type : {2, 4, 38, 42})
        EXPECT_EQ(Graph(*New(type)), hero) << type;
    for (int type : {3, 17})
        EXPECT_EQ(Graph(*New(type)), civilian) << type;
    // The text above compares only target names. This pass checks that each name was also resolved
    // to a node and that every condition asks this very unit, not another one.
    const auto angel = New(2);
    for (IEStateNode* node : angel->m_pStateMachine->m_States)
        for (IETransition* transition : node->Transitions) {
            EXPECT_NE(transition->Target, nullptr);
            // An rfind from position 0 that returns 0 is a test for a prefix, so the line number
            // that follows may change freely.
            EXPECT_EQ(transition->SourceText.rfind("File:..\\Units\\BL_RussianAngel.cpp Line ", 0),
                      0u);
            EXPECT_EQ(transition->Condition->m_pOwner, angel.get());
        }
}

// The first transition whose condition holds is taken, so the order in the graph decides when two
// hold at once. Moving Sent ahead of Dying would let a dead unit walk off.
TEST_F(FactionRosterTest, GraphsDecideInTestOrder) {
    // Dying and Sent together in Idle: death wins, in every graph.
    for (int type : {0, 2, 3, 38}) {
        SCOPED_TRACE(type);
        auto unit = New(type);
        // One step passes with neither flag set, so that both become true together in a machine
        // that is already running.
        Step(*unit);
        unit->m_bSent = true;
        unit->SetDead(1);
        Step(*unit);
        EXPECT_EQ(unit->GetCurrentStateName(), "Die");
    }
    // A turn ends walking for a hero, standing for a plain unit.
    struct Case {
        int Type;
        const char* After;
    };
    for (const Case& c : {Case{2, "Move"}, Case{38, "Move"}, Case{0, "Idle"}, Case{3, "Move"}}) {
        SCOPED_TRACE(c.Type);
        auto unit = New(c.Type);
        BLStateMachine* machine = unit->m_pStateMachine;
        // Turn is entered by hand instead of by walking there. The current node, the active list
        // and the pending start are set together, so that the next step starts the state. In a
        // graph without a Turn node nothing changes, and the assertion after the loop stops the
        // case.
        for (IEStateNode* node : machine->m_States)
            if (node->Name == "Turn") {
                machine->m_pCurrent = node;
                machine->m_Active = {node};
                node->StartPending = true;
            }
        ASSERT_EQ(unit->GetCurrentStateName(), "Turn");
        Step(*unit); // the turn starts: it is pending
        // Clearing the flag stands for a finished turn. It has to come after the first step, which
        // starts the turn, and the second step then leaves the state.
        unit->m_bTurnPending = false;
        Step(*unit);
        EXPECT_EQ(unit->GetCurrentStateName(), c.After);
    }
}

// The ban is checked at three levels: the civilian sees no enemy, does not pick a target by
// itself, and has no state to attack in.
TEST_F(FactionRosterTest, ACivilianNeverAttacks) {
    LoadTemplates();
    for (int type : {3, 17}) {
        SCOPED_TRACE(type);
        BLUnit* civilian = g_pBLAllUnits->CreateUnit(type, "", 0, true);
        App.m_Units.push_back(civilian);
        BLUnit* enemy = g_pBLAllUnits->CreateUnit(0, "", 1, true);
        App.m_Units.push_back(enemy);
        EXPECT_FALSE(civilian->IsEnemy(enemy));
        EXPECT_FALSE(civilian->UpdateAutoAttack());
        // The enemy and the action mode are written directly, past the checks that just refused
        // them. Now only the graph can keep the civilian from attacking, and five steps give it
        // time to go wrong.
        civilian->SetCurrentEnemy(enemy);
        civilian->m_iActionMode = 2;
        for (int i = 0; i < 5; ++i)
            Step(*civilian);
        EXPECT_NE(civilian->GetCurrentStateName(), "Attack");
        // Stronger than the check of the current state: without an Attack node no combination of
        // flags can lead there.
        for (IEStateNode* node : civilian->m_pStateMachine->m_States)
            EXPECT_NE(node->Name, "Attack");
    }
}

} // namespace
