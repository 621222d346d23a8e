// The damage model: the formula through the damage table, area damage with
// its falloff and side filter, bunker shares, impacts by attacker type, the
// floating numbers and the settings file's damage rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Game/Simulation/Combat/CombatWorld.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ProtectionShield.h"

namespace {

using CombatWorld::Spy;
using CombatWorld::SpyBunker;

// Adds to the combat fixture what the table-driven tests below need to play several cases in one
// level. The tests place recording units and call the damage model directly, then read each unit's
// Hits, health and the icon list.
class DamageTest : public CombatWorld::Fixture {
protected:
    // Frees every unit and sorts again over the emptied list, so that the lists kept by side
    // follow it. Pointers taken from Place before the call are dead afterwards.
    void ClearUnits() {
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
    }
};

TEST_F(DamageTest, OneHitThroughTheTable) {
    // One row is one call of ApplyDamage on a fresh target. Hit false means that neither a hit nor
    // an icon may appear, which is why those rows carry no icon text.
    struct Case {
        int Species, Armor, Kind, Type;
        float Factor, Ground; // infantry's terrain speed factor (1: not infantry)
        bool Shielded;
        bool Hit;
        float Amount;
        const char* Icon;
    };
    // The share is the table entry less the armour, floored at 0: 100 - 30 gives 70%, so 10
    // becomes 7. Slow ground scales the amount but not the percentage shown: 10 * 0.5 is 5 at
    // 100%. Type 54 has base 1, so 1 * 0.5 * 80% is 0.4, which the icon writes as 0.
    const Case cases[] = {
        {4, 30, 0, 7, 1.0f, 1.0f, false, true, 7.0f, "-7 (70%)"},  // Bullet on class 4
        {4, 0, 1, 7, 1.0f, 1.0f, false, false, 0.0f, nullptr},     // Shell on class 4: none
        {0, 150, 0, 7, 1.0f, 1.0f, false, true, 0.0f, "-0 (0%)"},  // armour above the entry
        {0, 0, 0, 7, 1.0f, 0.5f, false, true, 5.0f, "-5 (100%)"},  // infantry on slow ground
        {0, 20, 3, 54, 0.5f, 1.0f, false, true, 0.4f, "-0 (80%)"}, // no type: factor 1
        {0, 0, 0, 7, 1.0f, 1.0f, true, false, 0.0f, nullptr},      // inside a shield
        {4, 0, 0, 7, 1.0f, 1.0f, true, true, 10.0f, "-10 (100%)"}, // class 4 ignores shields
        {0, 0, 0, 2, 1.0f, 1.0f, true, true, 3.0f, "-3 (100%)"},   // its shots pass shields
        {7, 0, 0, 7, 1.0f, 1.0f, false, false, 0.0f, nullptr},     // outside the table
        {-1, 0, 0, 7, 1.0f, 1.0f, false, false, 0.0f, nullptr},    // a negative class too
        {0, 0, 6, 7, 1.0f, 1.0f, false, false, 0.0f, nullptr},     // no damage kind
    };
    Prototype(7, 10.0f);
    Prototype(2, 3.0f);
    // Setting 2 adds the percentage to the number, so the icon text also checks the share that the
    // table gave.
    g_GameSettings.g_DamageIcon = 2;
    for (const Case& c : cases) {
        // A dome over the origin, where the target stands.
        std::unique_ptr<BLProtectionShield> shield;
        // The pointer is local to the pass, so the dome goes at its end and the next row starts
        // unshielded.
        if (c.Shielded)
            shield = std::make_unique<BLProtectionShield>();
        Spy* target = Place(1, 0.0f, 0.0f, c.Species);
        target->m_iArmor = c.Armor;
        // The ground factor is set together with the infantry kind, since it is infantry's damage
        // that it scales; the other rows keep the kind that Place gives.
        if (c.Ground != 1.0f) {
            target->m_iUnitKind = BLUnitKind::Infantry;
            target->m_fTerrainSpeedFactor = c.Ground;
        }
        AI->ApplyDamage(nullptr, c.Type, c.Kind, target, c.Factor, 1);
        const std::string where = "class " + std::to_string(c.Species) + " type " +
                                  std::to_string(c.Type) + " kind " + std::to_string(c.Kind);
        // An assertion rather than an expectation, because the lines below read Hits[0].
        ASSERT_EQ(target->Hits.size(), c.Hit ? 1u : 0u) << where;
        if (c.Hit) {
            EXPECT_NEAR(target->Hits[0].Amount, c.Amount, 1e-4f) << where;
            EXPECT_EQ(target->Hits[0].Flags, 1) << where;
            EXPECT_NEAR(target->m_fHealth, 1000.0f - c.Amount, 1e-3f) << where;
            ASSERT_EQ(IconTexts().size(), 1u) << where;
            EXPECT_EQ(IconTexts()[0], c.Icon) << where;
        } else {
            EXPECT_TRUE(IconTexts().empty()) << where;
        }
        // ClearDamageIcons drops finished icons and keeps the rest, so each one is marked first.
        // Otherwise the next row would find this row's icon and its count of one would fail.
        for (BLDamageIcon* icon : AI->m_DamageIcons)
            icon->m_bFinished = true;
        AI->ClearDamageIcons();
    }
}

TEST_F(DamageTest, IconsByTheSettingAndColourBySide) {
    Prototype(7, 10.0f);
    // The local player decides the colour: a hit on a unit of player 0 and one on a unit of player
    // 1 must differ below.
    Process.m_pLocalPlayer = Process.GetPlayer(0);
    Spy* mine = Place(0, 0.0f, 0.0f);
    Spy* theirs = Place(1, 0.0f, 0.0f);
    g_GameSettings.g_DamageIcon = 0;
    AI->ApplyDamage(nullptr, 7, 0, mine, 1.0f, 1);
    EXPECT_TRUE(AI->m_DamageIcons.empty());
    EXPECT_EQ(mine->Hits.size(), 1u); // the hit lands all the same
    g_GameSettings.g_DamageIcon = 1;
    AI->ApplyDamage(nullptr, 7, 0, mine, 1.0f, 1);
    AI->ApplyDamage(nullptr, 7, 0, theirs, 1.0f, 1);
    // Three hits but two icons: the one made under setting 0 left none. New icons go to the back,
    // so the front one belongs to the unit of the local player.
    ASSERT_EQ(AI->m_DamageIcons.size(), 2u);
    EXPECT_EQ(IconTexts(), (std::vector<std::string>{"-10", "-10"}));
    EXPECT_EQ(AI->m_DamageIcons.front()->m_Colour, 0xFF0000FFu);
    EXPECT_EQ(AI->m_DamageIcons.back()->m_Colour, 0xFF00FF00u);
    EXPECT_EQ(AI->m_DamageIcons.front()->m_fLifetime, 2.0f);
    // Finished icons go, the others stay.
    AI->m_DamageIcons.front()->m_bFinished = true;
    AI->ClearDamageIcons();
    EXPECT_EQ(AI->m_DamageIcons.size(), 1u);
    Process.m_pLocalPlayer = nullptr;
}

// Three calls that must show nothing come first, each stopped by a different condition, and a
// single check of the empty list covers them all.
TEST_F(DamageTest, FloatingNumbersOnlyWithAHud) {
    AI->ShowFloatingNumber(25, {0, 0, 0}); // no game interface
    // Constructing the interface is enough for the damage model to find it; nothing here hands it
    // over.
    BLGameUI ui;                           // made with its HUD
    ui.m_pHUD.reset();
    AI->ShowFloatingNumber(25, {0, 0, 0}); // an interface without its HUD
    ui.m_pHUD = std::make_unique<BLHUDInterface>();
    g_GameSettings.IsMainMenu = 1;
    AI->ShowFloatingNumber(25, {0, 0, 0}); // the main menu's level
    // The flag has to go back to 0 before the calls that are expected to show something.
    g_GameSettings.IsMainMenu = 0;
    EXPECT_TRUE(AI->m_DamageIcons.empty());
    AI->ShowFloatingNumber(25, {0, 0, 0});
    AI->ShowFloatingNumber(0, {0, 0, 0});
    AI->ShowFloatingNumber(-5, {0, 0, 0});
    // A gain gets a plus sign, zero none, and a loss keeps its minus. These numbers have a colour
    // of their own and last 3 seconds, against 2 for a damage icon.
    EXPECT_EQ(IconTexts(), (std::vector<std::string>{"+25", "0", "-5"}));
    EXPECT_EQ(AI->m_DamageIcons.front()->m_Colour, 0xFFFFFF00u);
    EXPECT_EQ(AI->m_DamageIcons.front()->m_fLifetime, 3.0f);
}

TEST_F(DamageTest, AreaDamageFallsOffBeyond150) {
    // Placed far outside the blast: it is there to give the damage a side, not to be hit.
    Spy* attacker = Place(0, -5000.0f, 0.0f);
    Spy* near = Place(1, 100.0f, 0.0f);
    Spy* far = Place(1, 300.0f, 0.0f);
    far->m_fCollisionRadius = 150.0f; // reaches into the radius
    Spy* outside = Place(1, 400.0f, 0.0f);
    // No type means base 1, so the factor 10 is the full amount. At 100 the unit takes all of it;
    // at 300 it takes 10 * 150 / 300 = 5. The far unit counts as reached because 300 less its
    // collision radius of 150 is within 200.
    AI->ApplyAreaDamage(attacker, BLUnit::NoType, 0, {0, 0, 0}, 200.0f, 10.0f);
    ASSERT_EQ(near->Hits.size(), 1u);
    EXPECT_FLOAT_EQ(near->Hits[0].Amount, 10.0f);
    ASSERT_EQ(far->Hits.size(), 1u);
    EXPECT_FLOAT_EQ(far->Hits[0].Amount, 5.0f);
    EXPECT_TRUE(outside->Hits.empty());
}

TEST_F(DamageTest, AreaDamageHitsOnlyTheOtherSide) {
    // The flags tell which of the three units around the centre must be hit: player 0's, player
    // 1's and the neutral one.
    struct Case {
        int AttackerPlayer; // -2: no attacker
        bool Hits0, Hits1, HitsNeutral;
    };
    const Case cases[] = {
        {0, false, true, false},
        {1, true, false, false},
        {-1, true, false, false}, // a neutral attacker spares player 1
        {-2, true, true, true},
    };
    for (const Case& c : cases) {
        Spy* zero = Place(0, 10.0f, 0.0f);
        Spy* one = Place(1, 0.0f, 10.0f);
        Spy* neutral = Place(-1, -10.0f, 0.0f);
        // The attacker stands at the very centre of the blast, so distance cannot be what spares
        // it.
        Spy* attacker = c.AttackerPlayer == -2 ? nullptr : Place(c.AttackerPlayer, 0.0f, 0.0f);
        AI->ApplyAreaDamage(attacker, BLUnit::NoType, 0, {0, 0, 0}, 100.0f, 1.0f);
        EXPECT_EQ(!zero->Hits.empty(), c.Hits0 && zero != attacker) << c.AttackerPlayer;
        EXPECT_EQ(!one->Hits.empty(), c.Hits1) << c.AttackerPlayer;
        EXPECT_EQ(!neutral->Hits.empty(), c.HitsNeutral) << c.AttackerPlayer;
        if (attacker) {
            EXPECT_TRUE(attacker->Hits.empty()) << "the attacker spares itself";
        }
        ClearUnits();
    }
}

// Both units stand at the centre and there is no attacker to filter by side, so nothing but their
// state can keep them out.
TEST_F(DamageTest, DeadAndUnplacedUnitsTakeNoAreaDamage) {
    Spy* dead = Place(1, 0.0f, 0.0f);
    dead->SetDead(1);
    Spy* unplaced = Place(1, 0.0f, 0.0f);
    unplaced->m_bPlaced = false;
    AI->ApplyAreaDamage(nullptr, BLUnit::NoType, 0, {0, 0, 0}, 100.0f, 1.0f);
    EXPECT_TRUE(dead->Hits.empty());
    EXPECT_TRUE(unplaced->Hits.empty());
}

TEST_F(DamageTest, ABuildingFollowingTheCursorTakesNoDamage) {
    // Where the cursor points, a big unit's wreck blows up (no attacker: both
    // sides are hit) and a shot lands.
    Prototype(7, 10.0f);
    Spy* following = Place(0, 0.0f, 0.0f);
    following->m_iUnitKind = BLUnitKind::Building;
    following->m_iUnitState = BLUnitState::Placing;
    // So little health that any real hit would finish the building. Its health staying at 0.1 and
    // its still being targetable show that neither the blast nor the shot of 10 got through.
    following->m_fHealth = 0.1f;
    // The control: the same kind and side, well within the radius of 800, but not in the placing
    // state.
    Spy* standing = Place(0, 100.0f, 0.0f);
    standing->m_iUnitKind = BLUnitKind::Building;
    AI->ApplyAreaDamage(nullptr, 54, 3, {0, 0, 0}, 800.0f, 100.0f);
    AI->ApplyDamage(nullptr, 7, 0, following, 1.0f, 1);
    EXPECT_FLOAT_EQ(following->m_fHealth, 0.1f);
    EXPECT_TRUE(following->IsTargetable());
    EXPECT_LT(standing->m_fHealth, 1000.0f) << "a building on the ground is hit";
}

// A bunker of player 1 at the origin with three occupants who are also units of the level, each
// with a position of its own.
class BunkerDamageTest : public DamageTest {
protected:
    BunkerDamageTest() {
        Bunker = Place<SpyBunker>(1, 0.0f, 0.0f);
        Bunker->m_fCollisionRadius = 50.0f;
        // The distances are out of order on purpose: the first occupant loaded is the farthest, so
        // a test can tell the bunker's order from nearness.
        for (float x : {300.0f, 100.0f, 200.0f}) {
            Spy* occupant = Place(1, x, 0.0f);
            // Both links are needed: the occupant's pointer leads a hit on it to the bunker, and
            // the bunker's list is what the damage is shared over.
            occupant->m_pBunker = Bunker;
            Bunker->m_LoadedUnits.push_back(occupant);
            Occupants.push_back(occupant);
        }
    }
    SpyBunker* Bunker = nullptr;
    std::vector<Spy*> Occupants;
};

TEST_F(BunkerDamageTest, AreaHitsAreSharedAmongTheOccupants) {
    // Only the bunker lies within the radius: one hit, shared 2/4, 1/4, 1/4.
    AI->ApplyAreaDamage(nullptr, BLUnit::NoType, 0, {0, 0, 0}, 60.0f, 8.0f);
    ASSERT_EQ(Bunker->Hits.size(), 1u);
    EXPECT_FLOAT_EQ(Bunker->Hits[0].Amount, 8.0f);
    // The shares serve as factors on base 1, so the amounts are 0.5 and 0.25 and do not grow with
    // the bunker's 8. The larger one goes to the first in the list, the occupant at 300, and not
    // to the nearest. Flag 4 marks a hit passed on by the bunker.
    const float shares[] = {0.5f, 0.25f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Occupants[i]->Hits.size(), 1u) << i;
        EXPECT_FLOAT_EQ(Occupants[i]->Hits[0].Amount, shares[i]) << i;
        EXPECT_EQ(Occupants[i]->Hits[0].Flags, 4) << i;
    }
}

TEST_F(BunkerDamageTest, AnOccupantInReachBringsTheBunkerASecondHit) {
    // The bunker and the occupant at 100 lie within 120: two hits on the bunker.
    AI->ApplyAreaDamage(nullptr, BLUnit::NoType, 0, {0, 0, 0}, 120.0f, 4.0f);
    EXPECT_EQ(Bunker->Hits.size(), 2u);
    // A third hit would mean that the blast had also struck the occupant directly.
    EXPECT_EQ(Occupants[1]->Hits.size(), 2u); // its shares only, never a hit of its own
}

TEST_F(BunkerDamageTest, ASingleShotReachesTheNearestOccupant) {
    Prototype(7, 10.0f);
    // From x 150 the occupants are 150, 50 and 50 away, in the order they were loaded.
    Spy* shooter = Place(0, 150.0f, 0.0f);
    shooter->m_fSplashRadius = 0.0f;
    AI->ApplyDamage(shooter, 7, 0, Bunker, 0.5f, 1);
    ASSERT_EQ(Bunker->Hits.size(), 1u);
    // The factor 0.5 applies to the bunker alone: 10 * 0.5 is 5 here, while the occupant below
    // takes the full 10.
    EXPECT_FLOAT_EQ(Bunker->Hits[0].Amount, 5.0f);
    // The occupants at x 100 and 200 are equally near: the first in the bunker's order wins.
    EXPECT_TRUE(Occupants[0]->Hits.empty());
    ASSERT_EQ(Occupants[1]->Hits.size(), 1u);
    EXPECT_FLOAT_EQ(Occupants[1]->Hits[0].Amount, 10.0f); // factor 1 again
    EXPECT_EQ(Occupants[1]->Hits[0].Flags, 4);
    EXPECT_TRUE(Occupants[2]->Hits.empty());
}

TEST_F(DamageTest, ImpactsByAttackerType) {
    // Direct means that the attacker's current enemy is hit, Area that whoever stands at the
    // impact is. Type 24 does either, depending on the kind, and types 3 and 53 do neither.
    struct Case {
        int Type, Kind;
        bool Direct, Area;
    };
    const Case cases[] = {
        {7, 0, true, false}, {24, 0, true, false}, {24, 2, false, true},
        {5, 3, false, true}, {3, 0, false, false}, {53, 0, false, false},
    };
    for (const Case& c : cases) {
        Prototype(c.Type, 10.0f, 100.0f);
        Spy* attacker = Place(0, 0.0f, 0.0f);
        attacker->m_iUnitType = c.Type;
        attacker->m_iDamageKind = c.Kind;
        // The impact is at x 500, on the bystander and 1500 short of the enemy, so a hit on the
        // enemy can come only from the direct path.
        Spy* enemy = Place(1, 2000.0f, 0.0f); // far from the impact
        Spy* bystander = Place(1, 500.0f, 0.0f);
        attacker->SetCurrentEnemy(enemy);
        AI->ApplySplashDamage(attacker, c.Type, c.Kind, {500.0f, 0.0f, 0.0f});
        EXPECT_EQ(!enemy->Hits.empty(), c.Direct) << c.Type << " " << c.Kind;
        EXPECT_EQ(!bystander->Hits.empty(), c.Area) << c.Type << " " << c.Kind;
        ClearUnits();
    }
}

TEST_F(DamageTest, DirectImpactModeByDistanceAndBunker) {
    Prototype(7, 10.0f);
    Spy* attacker = Place(0, 0.0f, 0.0f);
    attacker->m_iUnitType = 7;
    Spy* enemy = Place(1, 1000.0f, 0.0f);
    enemy->m_bFootprintEnabled = false; // 2 cells: within 282 a hit is mode 3
    attacker->SetCurrentEnemy(enemy);
    // The impacts lie 281 and 283 from the enemy, just either side of the limit, and the two hits
    // must carry different modes.
    AI->ApplySplashDamage(attacker, 7, 0, {1281.0f, 0.0f, 0.0f});
    AI->ApplySplashDamage(attacker, 7, 0, {1283.0f, 0.0f, 0.0f});
    ASSERT_EQ(enemy->Hits.size(), 2u);
    EXPECT_EQ(enemy->Hits[0].Flags, 3);
    EXPECT_EQ(enemy->Hits[1].Flags, 1);
    // An enemy inside a bunker: the bunker is hit.
    SpyBunker* bunker = Place<SpyBunker>(1, 1000.0f, 0.0f);
    // The bunker's own list stays empty, so no share comes back to the enemy and its count remains
    // 2.
    enemy->m_pBunker = bunker;
    AI->ApplySplashDamage(attacker, 7, 0, {1000.0f, 0.0f, 0.0f});
    EXPECT_EQ(enemy->Hits.size(), 2u);
    EXPECT_EQ(bunker->Hits.size(), 1u);
    // Without an attacker or its enemy a direct impact does nothing.
    attacker->SetCurrentEnemy(nullptr);
    AI->ApplySplashDamage(attacker, 7, 0, {1000.0f, 0.0f, 0.0f});
    AI->ApplySplashDamage(nullptr, 7, 0, {1000.0f, 0.0f, 0.0f});
    // Still the one hit from before: neither of the two calls added any.
    EXPECT_EQ(bunker->Hits.size(), 1u);
}

TEST_F(DamageTest, AGrenadeIsAreaDamageScaledByTheRiflemansFactor) {
    // The grenade factor is set on the prototype of type 0 and not on the thrower, so the damage
    // model must read it there: 10 * 3 = 30.
    auto* rifleman = static_cast<BLHumanUnit*>(Prototype(0, 10.0f, 100.0f));
    rifleman->m_fGrenadeDamageFactor = 3.0f;
    auto* thrower = Place<CombatWorld::Recording<BLHumanUnit>>(0, -2000.0f, 0.0f);
    thrower->m_iUnitType = 0;
    thrower->m_iDamageKind = 0;
    Spy* victim = Place(1, 0.0f, 0.0f);
    // The thrower has no current enemy yet and stands 2000 away, so this hit can only be area
    // damage.
    AI->ApplySplashDamage(thrower, 0, 3, {0, 0, 0}); // not its own kind: a grenade
    ASSERT_EQ(victim->Hits.size(), 1u);
    EXPECT_FLOAT_EQ(victim->Hits[0].Amount, 30.0f);
    // Its own kind is a plain shot at its current enemy.
    thrower->SetCurrentEnemy(victim);
    AI->ApplySplashDamage(thrower, 0, 0, {0, 0, 0});
    ASSERT_EQ(victim->Hits.size(), 2u);
    EXPECT_FLOAT_EQ(victim->Hits[1].Amount, 10.0f);
}

TEST_F(DamageTest, TheEffectsHitsReachTheDamageModel) {
    // The effects reach the damage model through these two function pointers, which are set while
    // the logic core exists.
    ASSERT_NE(BLEffectDamage::ApplySplashDamage, nullptr);
    ASSERT_NE(BLEffectDamage::ApplyDamage, nullptr);
    Prototype(5, 10.0f, 100.0f);
    Spy* victim = Place(1, 0.0f, 0.0f);
    BLEffectDamage::ApplySplashDamage(5, 3, {0, 0, 0});
    BLEffectDamage::ApplyDamage(nullptr, BLUnit::NoType, 5, victim, 1.0f, 1);
    ASSERT_EQ(victim->Hits.size(), 2u);
    EXPECT_FLOAT_EQ(victim->Hits[0].Amount, 10.0f);
    EXPECT_FLOAT_EQ(victim->Hits[1].Amount, 1.0f);
    // Destroying the logic core must clear both pointers, or an effect would call into a freed
    // object. Nothing after this may use AI.
    AI.reset();
    EXPECT_EQ(BLEffectDamage::ApplySplashDamage, nullptr);
    EXPECT_EQ(BLEffectDamage::ApplyDamage, nullptr);
}

TEST_F(DamageTest, SettingsRowsReplaceTheTable) {
    const std::string path = Folders.State() + "settings.xml";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<Settings><UnitsDamaging>"
               "<Armor Bullet=\"50\" Shell=\"40\" Rocket=\"30\" Explosion=\"20\" AirRocket=\"10\" "
               "Fire=\"0\"/>"
               "<Armor Bullet=\"7\"/>"
               "<Armor Bullet=\"-5\" Shell=\"1\"/>"
               "</UnitsDamaging></Settings>",
               file);
    // Closing flushes the text to disk, so it must come before the loader reads the file.
    std::fclose(file);
    // 60 appears nowhere in the file and is not the default of 100, so each entry shows whether it
    // was read, defaulted or left alone.
    for (auto& row : BLAI::DamageTable)
        for (std::int32_t& entry : row)
            entry = 60;
    BLSceneLoader loader;
    loader.SettingsLoad(path);
    const std::int32_t first[] = {50, 40, 30, 20, 10, 0};
    const std::int32_t second[] = {7, 100, 100, 100, 100, 100}; // missing: 100
    for (int kind = 0; kind < BLAI::DamageKinds; ++kind) {
        EXPECT_EQ(BLAI::DamageTable[0][kind], first[kind]) << kind;
        EXPECT_EQ(BLAI::DamageTable[1][kind], second[kind]) << kind;
        EXPECT_EQ(BLAI::DamageTable[2][kind], 60) << kind; // refused: kept
        EXPECT_EQ(BLAI::DamageTable[3][kind], 60) << kind; // beyond the file: kept
    }
    // Rows count from 0, so row 2 is the third element. Its one negative entry refuses the whole
    // row, the valid Shell value included.
    EXPECT_NE(MainLog().find("damage row 2 has a negative entry"), std::string::npos);
}

} // namespace
