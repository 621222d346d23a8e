// The unit list is filed by combat side, while spotting, target choice, area
// damage and the alarm look a player's units up by player number. Which side
// a player plays is the level's choice: on a level where player 0 plays the
// humans (side 1), each lookup must still find the other player's units.
#include <gtest/gtest.h>

#include "Game/Simulation/Combat/CombatWorld.h"
#include "Simulation/Match/BL_Player.h"

namespace {

using CombatWorld::Spy;

struct Layout {
    const char* Name;
    int SideOfPlayer[2];
};
const Layout Layouts[] = {
    {"player 0 plays side 0", {0, 1}}, {"player 0 plays side 1", {1, 0}}, // as on level60
};

class PlayerUnitsByNumberTest : public CombatWorld::Fixture {
protected:
    // A soldier of the player filed under the layout's side: sight 2000,
    // range 1000, some damage, on the enemy's damage table row 0.
    Spy* Soldier(const Layout& layout, int player, float x) {
        Spy* unit = Place(player, x, 0.0f);
        unit->enCombatSide = layout.SideOfPlayer[player];
        unit->m_fSightRange = 2000.0f;
        unit->m_fAttackRadiusFar = 1000.0f;
        unit->m_fDamage = 10.0f;
        unit->m_iDamageKind = 0;
        unit->m_iUnitType = 7;
        App.SortUnitsBySide();
        return unit;
    }
};

TEST_F(PlayerUnitsByNumberTest, EachPlayerSpotsAndChoosesTheOther) {
    Prototype(7, 10.0f);
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        g_GameSettings.e_LineOfSightEnable = 1;
        Spy* zero = Soldier(layout, 0, 0.0f);
        Spy* one = Soldier(layout, 1, 600.0f);
        Spy* farOne = Soldier(layout, 1, 9000.0f); // out of everyone's sight
        for (Spy* unit : {zero, one, farOne})
            unit->UpdateSpotting();
        EXPECT_EQ(one->m_iVisibleBits, 0b11);
        EXPECT_EQ(zero->m_iVisibleBits, 0b11);
        EXPECT_EQ(farOne->m_iVisibleBits, 0b10);
        for (auto [attacker, enemy] : {std::pair{zero, one}, std::pair{one, zero}}) {
            int mode = -1;
            EXPECT_EQ(attacker->FindAttackTarget(mode), enemy);
            EXPECT_EQ(mode, 2);
        }
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
    }
}

TEST_F(PlayerUnitsByNumberTest, AreaDamageHitsTheOtherPlayerWhateverItsSide) {
    for (const Layout& layout : Layouts) {
        for (int attackerPlayer : {0, 1}) {
            SCOPED_TRACE(std::string(layout.Name) + ", attacker of player " +
                         std::to_string(attackerPlayer));
            Spy* attacker = Soldier(layout, attackerPlayer, -5000.0f);
            Spy* friendly = Soldier(layout, attackerPlayer, 50.0f);
            Spy* enemy = Soldier(layout, 1 - attackerPlayer, -50.0f);
            AI->ApplyAreaDamage(attacker, BLUnit::NoType, 0, {0, 0, 0}, 200.0f, 10.0f);
            EXPECT_TRUE(friendly->Hits.empty());
            ASSERT_EQ(enemy->Hits.size(), 1u);
            EXPECT_EQ(enemy->Hits[0].Attacker, attacker);
            for (BLUnit* unit : App.m_Units)
                delete unit;
            App.m_Units.clear();
            App.SortUnitsBySide();
        }
    }
}

TEST_F(PlayerUnitsByNumberTest, AHitAlarmsTheVictimsOwnNeighbours) {
    for (const Layout& layout : Layouts) {
        SCOPED_TRACE(layout.Name);
        Spy* victim = Soldier(layout, 0, 0.0f);
        Spy* neighbour = Soldier(layout, 0, 300.0f);
        Spy* attacker = Soldier(layout, 1, 900.0f);
        Spy* bystander = Soldier(layout, 1, 400.0f);
        for (Spy* unit : {victim, neighbour, bystander}) {
            unit->m_iUnitKind = BLUnitKind::Infantry;
            unit->m_iUnitState = BLUnitState::Idle;
            unit->m_fIdleTime = 1.0f; // ready to act
        }
        victim->TakeDamage(attacker, 5.0f, 1);
        ASSERT_EQ(neighbour->Hits.size(), 1u);
        EXPECT_EQ(neighbour->Hits[0].Attacker, attacker);
        EXPECT_EQ(neighbour->Hits[0].Amount, 0.0f);
        EXPECT_TRUE(bystander->Hits.empty());
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
    }
}

} // namespace
