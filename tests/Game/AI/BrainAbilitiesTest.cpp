// The brain fires its special abilities: a row must be on, ready, wanted and
// granted by one of its buildings; the air strike flies for the brain's own
// player, the kamikaze row opens a ghost portal, and the zone then waits;
// each row fires its own ability and restarts its own slot.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/BL_Brain.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "System/Win32.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TimeGhost.h"

namespace {

// A mission that notes the portals it is told of.
class PortalWatch : public BLMission {
public:
    // The portal's position is dropped on purpose: the tests compare only the kind and the player.
    struct Told {
        int Kind, Player;
    };
    void OnTimeGhost(int kind, int player, const D3DXVECTOR3&) override {
        Calls.push_back({kind, player});
    }
    // Kept in order of arrival, so the size tells how many portals opened and an empty list means
    // none did.
    std::vector<Told> Calls;
};

class BrainAbilitiesTest : public ScriptWorld::Fixture {
protected:
    // Swaps a fresh brain into player 1 and sets aside what the tests change on that player, so
    // that the destructor can put it back.
    BrainAbilitiesTest() {
        Computer = Process.GetPlayer(1);
        // Must come before the new brain is assigned below, since that assignment would destroy
        // the old one.
        SavedBrain = std::move(Computer->m_pBrain);
        SavedUnlocked = Computer->m_bAllClassesUnlocked;
        for (int slot = 0; slot < BLPlayer::NumCooldowns; ++slot)
            SavedCooldowns[slot] = Computer->m_SpecAbilityCooldown[slot];
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Brain = Computer->m_pBrain.get();
        Brain->SetPlayer(Computer);
        Brain->Create();
        // The tests call Update_SpecAbilities by hand; it fires for a disabled brain too.
        Brain->SetEnable(false);
        for (float& cooldown : Computer->m_SpecAbilityCooldown)
            cooldown = 0.0f;
        // A fixed seed makes the random part of the countdown repeat from run to run.
        Platform::WinSRand(1);
    }
    ~BrainAbilitiesTest() override {
        Animator.Clear();
        // The restore on the next line destroys the test's brain, so its raw building pointers are
        // dropped first.
        Brain->m_Buildings.clear();
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_bAllClassesUnlocked = SavedUnlocked;
        for (int slot = 0; slot < BLPlayer::NumCooldowns; ++slot)
            Computer->m_SpecAbilityCooldown[slot] = SavedCooldowns[slot];
        Platform::WinSRand(1);
    }
    // Places a building for player 1 at the origin, far from the fight at x = 10000, and enters it
    // in the brain's list by hand. The type is overwritten after placing, as it decides which rows
    // the building grants.
    BLBuildingUnit* Own(int type) {
        auto* building = Place<BLBuildingUnit>(1, 3, 0.0f, 0.0f);
        building->m_iUnitType = type;
        Brain->m_Buildings.push_back(building);
        return building;
    }
    // Only this row stays on.
    void OnlyRow(int row) {
        // A flag of 0 means on and 1 means off, so the chosen row is the one that gets 0.
        for (int r = 0; r < BLBrain::NumSpecAbilityRows; ++r)
            Brain->m_SpecAbilityFlags[r] = r == row ? 0 : 1;
    }
    // A zone round enemies at x = 10000 fought by the brain's units; the
    // enemies answer in the zone's pair order.
    std::vector<BLUnit*> Zone(int enemies) {
        BLBrain::BattleZone zone;
        zone.center = {10000.0f, 0.0f, 0.0f};
        zone.fRadius = 1000.0f;
        std::vector<BLUnit*> list;
        for (int i = 0; i < enemies; ++i) {
            BLUnit* enemy = Place(0, 1, 10000.0f + 100.0f * i, 0.0f);
            BLUnit* our = Place(1, 1, 9000.0f, 100.0f * i);
            // Pairs hold load ids, not pointers. With four enemies they stand at x = 10000 to
            // 10300, each paired with an own unit at x = 9000.
            zone.fight_units.push_back({our->m_nLoadId, enemy->m_nLoadId});
            list.push_back(enemy);
        }
        // The brain gets a copy, so later changes to the zone must go through m_BattleZones.
        Brain->m_BattleZones.push_back(zone);
        return list;
    }

    BLAnimator Animator;
    BLPlayer* Computer = nullptr;
    // Not an owner: the player's m_pBrain holds the brain, and this pointer dangles once the
    // destructor restores the saved one.
    BLBrain* Brain = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    bool SavedUnlocked = false;
    float SavedCooldowns[BLPlayer::NumCooldowns] = {};
};

TEST_F(BrainAbilitiesTest, TheStrikeFliesForTheBrainsPlayerAtTheFirstLiveEnemy) {
    Own(23);
    OnlyRow(0);
    std::vector<BLUnit*> enemies = Zone(4);
    // With the first enemy dead, the strike has to skip its pair and aim at the second, at x =
    // 10100.
    enemies[0]->m_bAlive = false;
    Brain->Update_SpecAbilities();
    ASSERT_EQ(AI->Strikes.size(), 1u);
    EXPECT_EQ(AI->Strikes[0].Player, Computer);
    EXPECT_EQ(AI->Strikes[0].Target, enemies[1]->GetPosition());
    EXPECT_FLOAT_EQ(AI->Strikes[0].Spread, 1500.0f);
    EXPECT_EQ(AI->Strikes[0].Count, 10);
    // Four enemies, preset 0: the zone waits 90 s; fresh zones wait 90 s ± 10%.
    EXPECT_FLOAT_EQ(Brain->m_BattleZones.front().m_spec_ability.fRemainToApply, 90.0f);
    // This wait is drawn at random, unlike the zone's own: 90 * 0.9 = 81 and 90 * 1.1 = 99 are its
    // limits.
    EXPECT_GE(Brain->m_fSpecAbilityCountdown, 81.0f);
    EXPECT_LE(Brain->m_fSpecAbilityCountdown, 99.0f);
    // The countdown holds the next one back.
    Brain->Update_SpecAbilities();
    EXPECT_EQ(AI->Strikes.size(), 1u);
}

TEST_F(BrainAbilitiesTest, ARowFiresOnlyWhenOnReadyWantedAndGranted) {
    // Four enemies are enough and three are not, unless the base is under fire. The case without a
    // zone keeps the base attacked, so only the absent zone can stop the row. A flag of 2 still
    // fires, as only the lowest bit switches a row off.
    const struct {
        const char* what;
        int flags;
        float cooldown;
        int enemies;
        bool attacked;
        bool helipad;
        bool fires;
    } cases[] = {
        {"all hold", 0, 0.0f, 4, false, true, true},
        {"switched off", 1, 0.0f, 4, false, true, false},
        {"other bits", 2, 0.0f, 4, false, true, true},
        {"cooling down", 0, 0.5f, 4, false, true, false},
        {"few enemies, base calm", 0, 0.0f, 3, false, true, false},
        {"few enemies, base attacked", 0, 0.0f, 3, true, true, true},
        {"no zone", 0, 0.0f, 0, true, true, false},
        {"no helipad", 0, 0.0f, 4, false, false, false},
    };
    for (const auto& c : cases) {
        OnlyRow(0);
        Brain->m_SpecAbilityFlags[0] = c.flags;
        Computer->m_SpecAbilityCooldown[0] = c.cooldown;
        Brain->m_BattleZones.clear();
        // A case that fired leaves about 90 s here, which would hold back the next case.
        Brain->m_fSpecAbilityCountdown = 0.0f;
        Brain->m_Buildings.clear();
        BLBuildingUnit* building = Own(c.helipad ? 23 : 22);
        building->m_fUnderFireTimer = c.attacked ? 2.0f : 0.0f;
        // Zero enemies means no zone at all, not a zone without pairs.
        if (c.enemies)
            Zone(c.enemies);
        AI->Strikes.clear();
        Brain->Update_SpecAbilities();
        EXPECT_EQ(AI->Strikes.size(), c.fires ? 1u : 0u) << c.what;
    }
}

TEST_F(BrainAbilitiesTest, TheKamikazeRowOpensAGhostPortalInsteadOfAStrike) {
    PortalWatch mission;
    Own(45);
    OnlyRow(6);
    Zone(4);
    Brain->Update_SpecAbilities();
    EXPECT_TRUE(AI->Strikes.empty());
    ASSERT_EQ(mission.Calls.size(), 1u);
    EXPECT_EQ(mission.Calls[0].Kind, 4);
    EXPECT_EQ(mission.Calls[0].Player, 1);
}

TEST_F(BrainAbilitiesTest, ASummonedGhostJoinsTheGroupOfTheBrainsFighter) {
    PortalWatch mission;
    Own(20);
    OnlyRow(2);
    Zone(4);
    BLUnit* fighter = Place(1, 1, 9000.0f, 0.0f);
    BLGroup* main = Brain->m_IdleGroups.front().pGroup;
    main->AddUnits({fighter});
    // Zone's own units were not put in the main group, so the first pair is pointed at the fighter
    // that was; the ghost should take its group from there.
    Brain->m_BattleZones.front().fight_units.front().m_our = fighter->m_nLoadId;
    Brain->Update_SpecAbilities();
    ASSERT_EQ(mission.Calls.size(), 1u);
    EXPECT_EQ(mission.Calls[0].Kind, 0); // slot 1 summons kind 0
    BLTimeGhost* ghost = nullptr;
    // The animator runs effects of several types, so the portal is picked out by its dynamic type.
    for (BLBaseObject* running : Animator.m_Running)
        if (auto* portal = dynamic_cast<BLTimeGhost*>(running))
            ghost = portal;
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->m_pTargetGroup, main);
    EXPECT_FLOAT_EQ(Brain->m_BattleZones.front().m_spec_ability.fRemainToApply, 90.0f);
}

TEST_F(BrainAbilitiesTest, ABrainWithoutLaboratoryOrHelipadNeverFires) {
    PortalWatch mission;
    Own(18);
    Zone(8);
    // OnlyRow is not called here, so the rows keep the flags Create gave them. Several runs take
    // the countdown well below zero, where it is not clamped.
    for (int run = 0; run < 5; ++run)
        Brain->Update_SpecAbilities();
    EXPECT_TRUE(AI->Strikes.empty());
    EXPECT_TRUE(mission.Calls.empty());
    // The countdown keeps falling while nothing fires.
    EXPECT_LT(Brain->m_fSpecAbilityCountdown, -11.0f);
}

// Each row fires its ability when its building is the brain's, and restarts
// its slot from its upgrade's cooldown: the air strike, a portal of its kind,
// or a wave that dispels the stop-time zone in the fight. The same row with
// only a command centre stays still.
TEST_F(BrainAbilitiesTest, EachRowFiresItsOwnAbilityAndRestartsItsOwnSlot) {
    PortalWatch mission;
    BLUpgradeManager upgrades;
    for (int type : {3, 5, 6, 7, 8, 9, 10, 15}) {
        auto upgrade = std::make_unique<BLUpgrade>();
        upgrade->Type = type;
        // Each type gets its own cooldown, such as 5.5 for type 5, so a slot's value shows which
        // upgrade restarted it.
        upgrade->Cooldown = static_cast<float>(type) + 0.5f;
        upgrades.m_Upgrades.push_back(std::move(upgrade));
    }
    // Rows 0 and 1 share slot 0, and rows 8 and 9 share slot 8, so a slot alone does not identify
    // a row.
    const struct {
        int Row, Building;
        bool Strike;
        int Kind; // the portal's kind, -1 for none
        bool Wave;
        int Slot, Upgrade;
    } cases[] = {
        {0, 23, true, -1, false, 0, 3},  {1, 48, true, -1, false, 0, 3},
        {2, 20, false, 0, false, 1, 5},  {3, 20, false, 1, false, 2, 6},
        {4, 20, false, 2, false, 3, 7},  {5, 45, false, 3, false, 4, 8},
        {6, 45, false, 4, false, 5, 9},  {7, 45, false, 5, false, 6, 10},
        {8, 20, false, -1, true, 8, 15}, {9, 45, false, -1, true, 8, 15},
    };
    // The wave's space warps belong to the application.
    auto clear = [&] {
        // Each warp leaves the animator before it is deleted, or the Clear below would meet a
        // dangling pointer.
        for (BLSpaceWarpFX* warp : App.m_SpaceWarps) {
            Animator.RemoveObject(warp);
            delete warp;
        }
        App.m_SpaceWarps.clear();
        Animator.Clear();
    };
    for (const auto& c : cases) {
        // Building 18 is the control: it grants none of these rows, so the same setup must leave
        // everything untouched.
        for (const int building : {c.Building, 18}) {
            SCOPED_TRACE(testing::Message() << "row " << c.Row << " building " << building);
            clear();
            Brain->m_BattleZones.clear();
            Brain->m_Buildings.clear();
            Brain->m_fSpecAbilityCountdown = 0.0f;
            for (float& cooldown : Computer->m_SpecAbilityCooldown)
                cooldown = 0.0f;
            AI->Strikes.clear();
            mission.Calls.clear();
            Own(building);
            OnlyRow(c.Row);
            Zone(4);
            // Placed at the centre of the battle zone, where a wave sent into the fight reaches
            // it.
            auto* stop = new BLStopTime;
            stop->SetPosition({10000.0f, 0.0f, 0.0f});
            stop->Start(&App.m_StopTimeZones);
            // Despite its name, this is the state before the update, kept to detect a change.
            const int closing = stop->m_iState;
            Brain->Update_SpecAbilities();

            const bool fires = building == c.Building;
            EXPECT_EQ(AI->Strikes.size(), fires && c.Strike ? 1u : 0u);
            if (fires && c.Strike) {
                EXPECT_EQ(AI->Strikes[0].Player, Computer);
            }
            ASSERT_EQ(mission.Calls.size(), fires && c.Kind >= 0 ? 1u : 0u);
            if (!mission.Calls.empty()) {
                EXPECT_EQ(mission.Calls[0].Kind, c.Kind);
                EXPECT_EQ(mission.Calls[0].Player, 1);
            }
            // One zone exactly: those of earlier rounds are gone, and a wave changes the zone's
            // state without removing it at once.
            ASSERT_EQ(App.m_StopTimeZones.size(), 1u);
            // Compares two truths, so it fails both when a wave leaves the zone alone and when
            // another row disturbs it.
            EXPECT_EQ(stop->m_iState != closing, fires && c.Wave);
            // Checks the other slots as well: row 5 with building 45 must leave 8.5 in slot 4 and
            // zero elsewhere.
            for (int slot = 0; slot < BLPlayer::NumCooldowns; ++slot)
                EXPECT_EQ(Computer->m_SpecAbilityCooldown[slot],
                          fires && slot == c.Slot ? static_cast<float>(c.Upgrade) + 0.5f : 0.0f)
                    << slot;
        }
    }
    // The fixture's destructor clears the animator but not App.m_SpaceWarps, so the last round's
    // warps are freed here.
    clear();
}

} // namespace
