// A squad's ordered target: who may order it, where it is kept, what the
// members see of it, what the Move state makes of it, the reactions and
// clean-ups that reach it through the leader, and a saved one coming back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Simulation/Combat/CombatWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Units/Types/BL_SquareAttackTarget.h"

namespace {

using CombatWorld::Spy;

class SquadOrderTest : public CombatWorld::Fixture {
protected:
    SquadOrderTest() { g_GameSettings.e_LineOfSightEnable = 0; }
    ~SquadOrderTest() override {
        for (BLUnit* unit : App.m_Units)
            unit->m_pSquad = nullptr;
    }
    // A fighter of player 0: range 1000, sight 2000.
    Spy* Fighter(float x, float z = 0.0f) {
        Spy* unit = Place(0, x, z);
        unit->m_iUnitKind = BLUnitKind::Infantry;
        unit->m_fAttackRadiusFar = 1000.0f;
        unit->m_fSightRange = 2000.0f;
        unit->m_fDamage = 10.0f;
        unit->m_iDamageKind = 0;
        return unit;
    }
    // A squad of the given members, the first leading.
    std::unique_ptr<BLSquad> Squad(const std::vector<BLUnit*>& members) {
        auto squad = std::make_unique<BLSquad>(0);
        for (BLUnit* unit : members)
            squad->AddUnit(unit, true);
        return squad;
    }
};

TEST_F(SquadOrderTest, OnlyTheLeaderOrdersAndTheSquadKeepsTheTarget) {
    Spy* leader = Fighter(0.0f);
    Spy* member = Fighter(100.0f);
    Spy* enemy = Place(1, 500.0f, 0.0f);
    Spy* other = Place(1, 600.0f, 0.0f);
    auto squad = Squad({leader, member});
    member->OrderAttack(enemy);
    EXPECT_EQ(squad->m_pMousePointUnit, nullptr);
    EXPECT_EQ(member->m_pMousePointUnit, nullptr);
    EXPECT_EQ(leader->GetMousePointUnit(), nullptr);
    leader->OrderAttack(enemy);
    EXPECT_EQ(squad->m_pMousePointUnit, enemy);
    EXPECT_EQ(leader->m_pMousePointUnit, nullptr);
    for (BLUnit* unit : {static_cast<BLUnit*>(leader), static_cast<BLUnit*>(member)})
        EXPECT_EQ(unit->GetMousePointUnit(), enemy);
    leader->OrderAttack(other);
    EXPECT_EQ(member->GetMousePointUnit(), other);
    // A member that leaves sees its own again.
    squad->RemoveUnit(member);
    EXPECT_EQ(member->GetMousePointUnit(), nullptr);
    member->OrderAttack(enemy);
    EXPECT_EQ(member->GetMousePointUnit(), enemy);
    EXPECT_EQ(leader->GetMousePointUnit(), other);
    leader->OrderAttack(nullptr);
    EXPECT_EQ(squad->m_pMousePointUnit, nullptr);
}

TEST_F(SquadOrderTest, ASquadLeadingAnotherHandsTheTargetOutwards) {
    Spy* leader = Fighter(0.0f);
    Spy* member = Fighter(100.0f);
    Spy* enemy = Place(1, 500.0f, 0.0f);
    auto inner = Squad({leader, member});
    Spy* stranger = Fighter(200.0f);
    // The inner squad leads the outer one, or follows another leader.
    for (bool innerLeads : {true, false}) {
        auto outer = std::make_unique<BLSquad>(1);
        if (!innerLeads)
            outer->AddUnit(stranger, false);
        outer->AddUnit(inner.get(), true);
        leader->OrderAttack(enemy);
        EXPECT_EQ(outer->m_pMousePointUnit, innerLeads ? enemy : nullptr) << innerLeads;
        EXPECT_EQ(inner->m_pMousePointUnit, nullptr) << innerLeads;
        EXPECT_EQ(member->GetMousePointUnit(), innerLeads ? enemy : nullptr) << innerLeads;
        leader->OrderAttack(nullptr);
        EXPECT_EQ(outer->m_pMousePointUnit, nullptr) << innerLeads;
        outer->RemoveUnit(inner.get());
    }
    // A squad that names itself as its own squad stops there.
    inner->m_pSquad = inner.get();
    leader->OrderAttack(enemy);
    EXPECT_EQ(inner->m_pMousePointUnit, enemy);
    EXPECT_EQ(member->GetMousePointUnit(), enemy);
    inner->m_pSquad = nullptr;
    leader->OrderAttack(nullptr);
}

TEST_F(SquadOrderTest, AnAreaTargetCountsTheSquadOnce) {
    Spy* leader = Fighter(0.0f);
    Spy* member = Fighter(100.0f);
    auto squad = Squad({leader, member});
    BLSquareAttackTarget area;
    member->OrderAttack(&area);
    EXPECT_TRUE(area.Attackers.empty());
    leader->OrderAttack(&area);
    EXPECT_EQ(area.Attackers, (std::vector<BLUnit*>{squad.get()}));
    // Ordering elsewhere leaves it.
    Spy* enemy = Place(1, 500.0f, 0.0f);
    leader->OrderAttack(enemy);
    EXPECT_TRUE(area.Attackers.empty());
    EXPECT_FALSE(area.IsInUse());
    leader->OrderAttack(nullptr);
}

TEST_F(SquadOrderTest, AHitMemberSendsItsLeaderAndTheSquadTakesTheAttacker) {
    Spy* leader = Fighter(0.0f);
    Spy* member = Fighter(100.0f);
    auto squad = Squad({leader, member});
    for (BLUnit* unit : squad->m_Members)
        unit->m_iUnitState = BLUnitState::Idle;
    Spy* attacker = Place(1, 800.0f, 0.0f);
    member->TakeDamage(attacker, 300.0f, 1);
    EXPECT_EQ(squad->m_pMousePointUnit, attacker);
    EXPECT_EQ(member->m_pMousePointUnit, nullptr);
    EXPECT_EQ(leader->m_pMousePointUnit, nullptr);
    EXPECT_EQ(member->GetMousePointUnit(), attacker);
    EXPECT_EQ(leader->m_iMoveType, 2);
    AI->CancelPathRequest(leader);
    // The attacker goes: the leader's clean-up clears the squad's target.
    App.ForgetUnitAsTarget(attacker);
    EXPECT_EQ(squad->m_pMousePointUnit, nullptr);
}

TEST_F(SquadOrderTest, TheMoveStateAttacksTheSquadsTarget) {
    // A member, far from its leader, walking to attack (MoveType 2): the
    // squad's target decides; one out of range keeps it walking, one in
    // range stops it; no target stops it too.
    struct Case {
        const char* What;
        float TargetX; // 0: no target
        int MoveTypeAfter;
    };
    const Case cases[] = {
        {"out of range", 1500.0f, 2},
        {"in range", 500.0f, 0},
        {"none", 0.0f, 0},
    };
    for (const Case& c : cases) {
        Spy* leader = Fighter(-5000.0f);
        Spy* member = Fighter(0.0f);
        auto squad = Squad({leader, member});
        Spy* target = c.TargetX > 0.0f ? Place(1, c.TargetX, 0.0f) : nullptr;
        leader->OrderAttack(target);
        member->m_iMoveType = 2;
        BLStates::Move move;
        move.set_owner(member);
        move.update();
        EXPECT_EQ(member->m_iMoveType, c.MoveTypeAfter) << c.What;
        // A member neither takes the enemy nor drops the order.
        EXPECT_EQ(squad->m_pEnemy, nullptr) << c.What;
        EXPECT_EQ(squad->m_pMousePointUnit, target) << c.What;
        AI->CancelPathRequest(member);
        squad->RemoveUnit(member);
        squad->RemoveUnit(leader);
    }
    // The leader in range takes the target as the squad's enemy and ends
    // the order.
    Spy* leader = Fighter(0.0f);
    Spy* member = Fighter(-5000.0f);
    auto squad = Squad({leader, member});
    Spy* target = Place(1, 500.0f, 0.0f);
    leader->OrderAttack(target);
    leader->m_iMoveType = 2;
    BLStates::Move move;
    move.set_owner(leader);
    move.update();
    EXPECT_EQ(squad->m_pEnemy, target);
    EXPECT_EQ(squad->m_pMousePointUnit, nullptr);
    EXPECT_EQ(member->GetCurrentEnemy(), target);
    leader->SetCurrentEnemy(nullptr);
}

TEST_F(SquadOrderTest, ChasingAMemberFollowsTheSquadsEnemyOnceItHasOne) {
    // MoveType 3: the order is followed by a leader, and by a member whose
    // squad has no enemy yet; another member chases the squad's enemy.
    // Which one is seen in the turn a member with a dead zone takes: only
    // a target in range is turned to.
    struct Case {
        const char* What;
        bool SquadHasEnemy;
        float OrderedX, EnemyX;
        bool Turns;
    };
    const Case cases[] = {
        {"no enemy, order in range", false, 500.0f, 1500.0f, true},
        {"no enemy, order out of range", false, 1500.0f, 500.0f, false},
        {"enemy in range", true, 1500.0f, 500.0f, true},
        {"enemy out of range", true, 500.0f, 1500.0f, false},
    };
    for (const Case& c : cases) {
        Spy* leader = Fighter(-5000.0f);
        Spy* member = Fighter(0.0f);
        member->m_fDeadZoneRadius = 100.0f;
        auto squad = Squad({leader, member});
        Spy* ordered = Place(1, c.OrderedX, 0.0f);
        Spy* enemy = Place(1, c.EnemyX, 0.0f);
        leader->OrderAttack(ordered);
        if (c.SquadHasEnemy)
            leader->SetCurrentEnemy(enemy);
        member->m_iMoveType = 3;
        member->m_bTurnPending = false;
        BLStates::Move move;
        move.set_owner(member);
        move.update();
        EXPECT_EQ(member->m_bTurnPending, c.Turns) << c.What;
        leader->SetCurrentEnemy(nullptr);
        leader->OrderAttack(nullptr);
        AI->CancelPathRequest(member);
        squad->RemoveUnit(member);
        squad->RemoveUnit(leader);
    }
}

TEST_F(SquadOrderTest, AUnitAloneChasesOnlyItsOrderedTarget) {
    // A lone unit chasing (MoveType 3) whose order is gone drops its enemy.
    Spy* unit = Fighter(0.0f);
    Spy* enemy = Place(1, 500.0f, 0.0f);
    unit->SetCurrentEnemy(enemy);
    unit->m_iMoveType = 3;
    BLStates::Move move;
    move.set_owner(unit);
    move.update();
    EXPECT_EQ(unit->GetCurrentEnemy(), nullptr);
    // Ordered again, it takes the order as its enemy.
    unit->OrderAttack(enemy);
    unit->m_iMoveType = 3;
    move.update();
    EXPECT_EQ(unit->GetCurrentEnemy(), enemy);
    EXPECT_EQ(unit->GetMousePointUnit(), nullptr);
    unit->SetCurrentEnemy(nullptr);
}

TEST_F(SquadOrderTest, ASavedSquadTargetReachesTheSquadOnceItIsLinked) {
    AI->m_Squads.clear();
    AI->m_Squads.push_back(std::make_unique<BLSquad>(0));
    AI->m_nSquadCount = 1;
    Spy* leader = Fighter(0.0f);
    Spy* member = Fighter(100.0f);
    Spy* alone = Fighter(200.0f);
    Spy* target = Place(1, 500.0f, 0.0f);
    leader->m_iSquad = member->m_iSquad = 0;
    // As read from a saved game, before the squads are linked again.
    member->m_pSquadMousePointUnit = target;
    alone->m_pSquadMousePointUnit = target;
    AI->RelinkSquadsAfterLoad();
    const BLSquad* squad = AI->GetSquad(0);
    EXPECT_EQ(squad->m_pMousePointUnit, target);
    EXPECT_EQ(leader->GetMousePointUnit(), target);
    EXPECT_EQ(member->m_pSquadMousePointUnit, nullptr);
    // Outside a squad the kept target is dropped, nobody is ordered.
    EXPECT_EQ(alone->m_pSquadMousePointUnit, nullptr);
    EXPECT_EQ(alone->GetMousePointUnit(), nullptr);
}

} // namespace
