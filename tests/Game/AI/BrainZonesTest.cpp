// The brain's battle zones: pairs of fighting units gathered round their
// enemies, a pair that shares a unit left out, zones dying five seconds after
// their last fresh pair, the ground circle a zone holds, the zone an ability
// would serve, its reapply time by the number of enemies, and the mission
// switches of the ability rows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/BL_Brain.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Match/BL_Player.h"

namespace {

class BrainZonesTest : public ScriptWorld::Fixture {
protected:
    BrainZonesTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Brain = Computer->m_pBrain.get();
        Brain->SetPlayer(Computer);
    }
    ~BrainZonesTest() override { Computer->m_pBrain = std::move(SavedBrain); }
    // An attacker of the player at (x, z) firing at the target.
    BLUnit* Fighting(int player, float x, float z, BLUnit* target) {
        BLUnit* unit = Place(player, 1, x, z);
        unit->m_iUnitState = BLUnitState::Attack;
        unit->SetCurrentEnemy(target);
        return unit;
    }
    static BLBrain::BattleZone ZoneOf(std::vector<int> enemies) {
        BLBrain::BattleZone zone;
        for (int id : enemies)
            zone.fight_units.push_back({1000 + id, id});
        return zone;
    }

    BLPlayer* Computer = nullptr;
    BLBrain* Brain = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
};

TEST_F(BrainZonesTest, FightsMakeZonesRoundTheEnemiesAndASharedUnitAddsNothing) {
    BLUnit* enemy = Place(0, 1, 10000.0f, 0.0f);
    BLUnit* first = Fighting(1, 9000.0f, 0.0f, enemy);
    Fighting(1, 9200.0f, 0.0f, enemy); // shares the enemy: left out
    // Two other players fighting far away make a zone of their own, round
    // the attacker.
    BLUnit* civilian = Place(2, 1, 30000.0f, 0.0f);
    BLUnit* raider = Fighting(0, 31000.0f, 0.0f, civilian);
    Brain->Update_BattleZones();
    ASSERT_EQ(Brain->m_BattleZones.size(), 2u);
    // The zones come in the unit list's order; tell them by place.
    const bool nearFirst = Brain->m_BattleZones.front().center.x < 20000.0f;
    const BLBrain::BattleZone& zone =
        nearFirst ? Brain->m_BattleZones.front() : Brain->m_BattleZones.back();
    const BLBrain::BattleZone& far =
        nearFirst ? Brain->m_BattleZones.back() : Brain->m_BattleZones.front();
    ASSERT_EQ(zone.fight_units.size(), 1u);
    EXPECT_EQ(zone.fight_units.front().m_our, first->m_nLoadId);
    EXPECT_EQ(zone.fight_units.front().m_enemy, enemy->m_nLoadId);
    EXPECT_FLOAT_EQ(zone.center.x, 10000.0f);
    EXPECT_FLOAT_EQ(zone.fRadius, 1000.0f); // one enemy: no spread
    EXPECT_FLOAT_EQ(zone.fRemainToDead, 5.0f);
    EXPECT_FLOAT_EQ(zone.fLifeTime, 1.33f);
    ASSERT_EQ(far.fight_units.size(), 1u);
    EXPECT_EQ(far.fight_units.front().m_our, civilian->m_nLoadId);
    EXPECT_EQ(far.fight_units.front().m_enemy, raider->m_nLoadId);
    EXPECT_FLOAT_EQ(far.center.x, 31000.0f);
}

TEST_F(BrainZonesTest, AnUntouchedZoneDiesOnTheFourthRun) {
    BLUnit* enemy = Place(0, 1, 10000.0f, 0.0f);
    BLUnit* attacker = Fighting(1, 9000.0f, 0.0f, enemy);
    Brain->Update_BattleZones();
    ASSERT_EQ(Brain->m_BattleZones.size(), 1u);
    attacker->m_iUnitState = BLUnitState::Idle;
    for (int run = 1; run <= 3; ++run) {
        Brain->Update_BattleZones();
        EXPECT_EQ(Brain->m_BattleZones.size(), 1u) << run;
    }
    Brain->Update_BattleZones();
    EXPECT_TRUE(Brain->m_BattleZones.empty());
}

TEST_F(BrainZonesTest, TheReapplyTimeFollowsTheEnemiesCountedInThePreset) {
    const struct {
        int enemies;
        float wait;
    } cases[] = {{1, 90.0f}, {5, 90.0f}, {6, 30.0f}, {7, 30.0f}, {8, 0.0f}, {0, 0.0f}};
    for (const auto& c : cases) {
        std::vector<int> ids;
        for (int i = 0; i < c.enemies; ++i)
            ids.push_back(i);
        ids.push_back(0); // a second pair with the same enemy counts once
        BLBrain::BattleZone zone = ZoneOf(c.enemies ? ids : std::vector<int>{});
        Brain->SetZoneReapplyTime(zone);
        EXPECT_FLOAT_EQ(zone.m_spec_ability.fRemainToApply, c.wait) << c.enemies;
    }
}

// A zone reaches 4608 beyond its radius in every direction on the ground: a
// circle, not a square; the height does not count; the first zone in list
// order that holds the point is the one.
TEST_F(BrainZonesTest, AZoneHoldsTheGroundCircleOfItsRadiusAnd4608) {
    BLBrain::BattleZone first, second;
    first.center = {10000.0f, 0.0f, 10000.0f};
    first.fRadius = 1000.0f;
    second.center = {20000.0f, 0.0f, 10000.0f};
    second.fRadius = 1000.0f;
    Brain->m_BattleZones = {first, second};
    const BLBrain::BattleZone* zones[] = {&Brain->m_BattleZones.front(),
                                          &Brain->m_BattleZones.back()};
    const struct {
        D3DXVECTOR3 at;
        int zone; // -1 none
    } cases[] = {
        {{15608.0f, 0.0f, 10000.0f}, 0}, // on the edge, where both zones reach
        {{16000.0f, 0.0f, 10000.0f}, 1},     {{10000.0f, 0.0f, 4391.0f}, -1},
        {{13900.0f, 0.0f, 13900.0f}, 0},  // 5515 away on the diagonal
        {{14500.0f, 0.0f, 14500.0f}, -1}, // 6364 away, though 4500 along each axis
        {{10000.0f, 90000.0f, 10000.0f}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Brain->FindBattleZoneAt(c.at), c.zone < 0 ? nullptr : zones[c.zone])
            << c.at.x << ", " << c.at.y << ", " << c.at.z;
}

TEST_F(BrainZonesTest, TheBusiestEligibleZoneIsServed) {
    Brain->m_BattleZones = {ZoneOf({1}), ZoneOf({2, 3, 4}), ZoneOf({5, 6})};
    Brain->m_fSpecAbilityCountdown = 10.0f;
    EXPECT_EQ(Brain->PickBattleZone(), nullptr); // fresh zones wait for the countdown
    // A zone served before waits for its own reapply time instead.
    auto& served = Brain->m_BattleZones.back();
    served.m_spec_ability.nUsed = 1;
    EXPECT_EQ(Brain->PickBattleZone(), &served);
    served.m_spec_ability.fRemainToApply = 3.0f;
    EXPECT_EQ(Brain->PickBattleZone(), nullptr);
    Brain->m_fSpecAbilityCountdown = 0.0f;
    EXPECT_EQ(Brain->PickBattleZone(), &*std::next(Brain->m_BattleZones.begin()));
}

TEST_F(BrainZonesTest, AllAbilitiesOffThenOnlyTheOldManSummonBack) {
    Brain->m_SpecAbilityFlags[2] = 4; // other bits stay
    Brain->DisableAllAbilities();
    for (int row = 0; row < BLBrain::NumSpecAbilityRows; ++row)
        EXPECT_EQ(Brain->m_SpecAbilityFlags[row] & 1, 1) << row;
    Brain->EnableSummonAbilities();
    for (int row = 0; row < BLBrain::NumSpecAbilityRows; ++row)
        EXPECT_EQ(Brain->m_SpecAbilityFlags[row] & 1, row == 5 ? 0 : 1) << row;
    EXPECT_EQ(Brain->m_SpecAbilityFlags[2], 5);
    EXPECT_EQ(BLBrain::SpecAbilityRows[5].upgrade, 8);
    EXPECT_STREQ(BLBrain::SpecAbilityRows[5].hudKey, "HUDTooltipTGOld");
}

} // namespace
