// The mine layers and their mines: laying (counts, the square, the golden
// positions of a seeded rand), the lay order waiting for the carrier to stop,
// the mine count saved and given by the upgrade, the trigger, the explosion,
// and the messages 194 and 91 the peer receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/Factions/FactionWorld.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Net/BL_NetPacketPools.h"
#include "System/Win32.h"
#include "Units/Factions/BL_ChineseBMP.h"
#include "Units/Factions/BL_ChineseMine.h"
#include "Units/Factions/BL_RussianBMP.h"
#include "Units/Factions/BL_RussianMine.h"

namespace {

using Spy = CombatWorld::Spy;

// Has carriers lay mines around themselves, then sets mines off by an approaching enemy, by taking
// their health or by calling OnKilled. What was laid is read back from App.m_Units in laying
// order, and what was blasted from the hits the bystanders recorded. Laying draws on the seeded
// Windows generator, so tests of positions seed it just before LayMines. Mines look for enemies by
// AI->m_iFrameCounter, which must therefore be set before UpdateAutoAttack is expected to trigger.
// Units stay in the world between the rounds of a test, so many rounds end by moving theirs far
// away.
constexpr float CarrierRadius = 100.0f;
constexpr float MineRadius = 50.0f;

class MinesTest : public FactionWorld::Fixture {
protected:
    // Registers the prototype of type 15 before a test can lay anything. It isn't put into
    // App.m_Units, so Mines() doesn't count it.
    MinesTest() {
        auto* mine = new BLRussianMine("RussianMine");
        mine->m_bPrototype = true;
        mine->m_fDamage = 120.0f;
        mine->m_fSplashRadius = 400.0f;
        g_pBLAllUnits->m_Prototypes[15] = mine;
    }

    // A carrier of player 0 at (x, z) holding the mines.
    template <class T = BLRussianBMP> T* Carrier(int mines, float x = 1000.0f, float z = 2000.0f) {
        auto* carrier = Make<T>(0, x, z);
        // The collision radius sets the size of the laying square: its side is four radii, here
        // 400, centred on the carrier.
        carrier->m_fCollisionRadius = CarrierRadius;
        carrier->m_iMines = mines;
        return carrier;
    }
    std::vector<BLUnit*> Mines() const {
        // The order of App.m_Units is kept, so mines laid later come later. Tests depend on this
        // when they skip the first mines or pair up two layings.
        std::vector<BLUnit*> mines;
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iUnitType == 15)
                mines.push_back(unit);
        return mines;
    }
    // A mine of player 0 at the origin, set up and waiting.
    BLRussianMine* Mine() {
        auto* mine = Make<BLRussianMine>(0, 0.0f, 0.0f);
        mine->m_fCollisionRadius = MineRadius;
        // Make constructs straight from the class and not from the prototype, so the blast's
        // values are given again.
        mine->m_fDamage = 120.0f;
        mine->m_fSplashRadius = 400.0f;
        return mine;
    }
};

TEST_F(MinesTest, ACarrierLaysThreeAtMostAndKeepsTheRest) {
    Platform::WinSRand(7);
    // Five mines make one full laying of three and one of the two left, so both the limit and the
    // remainder are met.
    auto* carrier = Carrier(5);
    carrier->LayMines();
    EXPECT_EQ(Mines().size(), 3u);
    EXPECT_EQ(carrier->m_iMines, 2);
    carrier->LayMines();
    EXPECT_EQ(Mines().size(), 5u);
    EXPECT_EQ(carrier->m_iMines, 0);
    // With none left nothing is laid.
    carrier->LayMines();
    EXPECT_EQ(Mines().size(), 5u);
    EXPECT_EQ(carrier->m_iMines, 0);
    for (BLUnit* mine : Mines()) {
        EXPECT_EQ(mine->m_iPlayer, 0);
        EXPECT_EQ(mine->GetOwnership(), BLOwnership::Reset);
        // A laid mine is hidden and marked as no enemy from the start, without waiting for its
        // first update.
        EXPECT_TRUE(mine->m_bHiddenMine);
        EXPECT_TRUE(mine->m_bNotEnemy);
    }
}

TEST_F(MinesTest, MinesLieOnePerRowInsideTheSquare) {
    for (int mines : {3, 2, 1}) {
        SCOPED_TRACE(mines);
        for (unsigned seed : {1u, 42u, 999u}) {
            Platform::WinSRand(seed);
            // Mines of the earlier rounds are still in the list, so this round's begin at this
            // index.
            const std::size_t before = Mines().size();
            auto* carrier = Carrier(mines, 0.0f, 0.0f);
            carrier->LayMines();
            const std::vector<BLUnit*> all = Mines();
            ASSERT_EQ(all.size(), before + std::size_t(mines));
            // The square is divided by the number of mines actually laid: a side of 400 gives
            // cells of 133.3 for three mines, 200 for two and 400 for one.
            const float cell = 4.0f * CarrierRadius / float(mines);
            std::vector<int> rows;
            for (std::size_t i = before; i < all.size(); ++i) {
                const D3DXVECTOR3 at = all[i]->GetPosition();
                EXPECT_GE(at.x, -2.0f * CarrierRadius);
                EXPECT_LT(at.x, 2.0f * CarrierRadius);
                EXPECT_GE(at.z, -2.0f * CarrierRadius);
                EXPECT_LT(at.z, 2.0f * CarrierRadius);
                // Adding 200 moves the square's edge to 0, and dividing by the cell gives the row.
                // For x = -50 and three mines, 150 / 133.3 is 1.125, so row 1.
                rows.push_back(int(std::floor((at.x + 2.0f * CarrierRadius) / cell)));
            }
            // The rows come in shuffled order. Sorted, they must read 0, 1, 2, which rules out
            // both a shared row and an empty one.
            std::sort(rows.begin(), rows.end());
            for (int row = 0; row < mines; ++row)
                EXPECT_EQ(rows[std::size_t(row)], row);
        }
    }
}

TEST_F(MinesTest, ASeededRandGivesTheGoldenPositions) {
    // The order of the draws is part of the result: one more or one fewer call to the generator
    // while laying changes these positions.
    Platform::WinSRand(12345);
    auto* carrier = Carrier(3);
    // The carrier stands at (1000, 2000). The first x, 878.72, is 78.72 from the square's edge and
    // so 0.59 of a cell into row 0; the second, 1150.52, is 350.52 from it, or 2.63 cells, which
    // is row 2.
    carrier->LayMines();
    const std::vector<BLUnit*> mines = Mines();
    ASSERT_EQ(mines.size(), 3u);
    std::vector<std::string> positions;
    for (BLUnit* mine : mines) {
        char text[64];
        const D3DXVECTOR3 at = mine->GetPosition();
        std::snprintf(text, sizeof text, "%.2f %.2f", at.x, at.z);
        positions.push_back(text);
    }
    // Rows 0, 2, 1 from the Windows runtime's generator seeded 12345, each
    // with its jitter of up to three quarters of a cell.
    EXPECT_EQ(positions,
              (std::vector<std::string>{"878.72 1867.52", "1150.52 2083.19", "978.99 1978.50"}));
}

TEST_F(MinesTest, TheSquareTurnsWithTheCarrier) {
    Platform::WinSRand(5);
    auto* straight = Carrier(3, 0.0f, 0.0f);
    straight->LayMines();
    // Seeding again with the same number gives the second carrier the same draws, so the turn is
    // the only difference between the two layings.
    Platform::WinSRand(5);
    auto* turned = Carrier(3, 0.0f, 0.0f);
    turned->SetRotation(D3DXVECTOR3(0.0f, 90.0f, 0.0f));
    turned->LayMines();
    const std::vector<BLUnit*> mines = Mines();
    ASSERT_EQ(mines.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        const D3DXVECTOR3 a = mines[i]->GetPosition(), b = mines[i + 3]->GetPosition();
        // A quarter turn keeps each mine's distance from the carrier.
        EXPECT_NEAR(std::hypot(a.x, a.z), std::hypot(b.x, b.z), 0.01f);
        // Equal distances would also hold if the rotation were ignored, so at least one coordinate
        // must differ too.
        EXPECT_FALSE(std::fabs(a.x - b.x) < 0.01f && std::fabs(a.z - b.z) < 0.01f);
    }
}

TEST_F(MinesTest, TheOrderWaitsUntilTheCarrierStops) {
    auto* carrier = Carrier(5);
    carrier->Update(1.0f); // the graph settles in Idle
    // A target other than the origin is what marks a waiting order; the zero vector stands for
    // none.
    carrier->m_vMineTarget = D3DXVECTOR3(3000.0f, 0.0f, 3000.0f);
    // The unit state is set by hand, so the carrier counts as moving without having a path.
    carrier->m_iUnitState = BLUnitState::Move;
    carrier->Update(1.0f);
    carrier->Update(1.0f);
    EXPECT_TRUE(Mines().empty());
    // A new order replaces the old; the mines go down where it stops.
    carrier->m_vMineTarget = D3DXVECTOR3(4000.0f, 0.0f, 4000.0f);
    // The replaced target is still far off, yet stopping is enough: the order doesn't require the
    // carrier to have reached it.
    carrier->m_iUnitState = BLUnitState::Idle;
    carrier->Update(1.0f);
    EXPECT_EQ(Mines().size(), 3u);
    // Laying uses up the order. Two mines are left on board, so without this reset the next update
    // would lay them as well.
    EXPECT_EQ(carrier->m_vMineTarget, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // No order, no mines.
    carrier->Update(1.0f);
    EXPECT_EQ(Mines().size(), 3u);
}

TEST_F(MinesTest, TheMineCountIsSavedAndTheUpgradeGivesNine) {
    auto* carrier = Carrier<BLChineseBMP>(4);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Units");
    doc->SetRoot(root); // the document owns the element
    TXMLNode* element = carrier->SaveState(root);
    ASSERT_NE(element, nullptr);
    // The saved name is m_iNumMines, not the field's m_iMines, and renaming it would break
    // existing saves. The default of -1 tells a missing entry from a count of 0.
    EXPECT_EQ(BLUnit::GetStateElement(element, false)->GetChildInt("m_iNumMines", -1), 4);
    // It starts with no mines, so the 4 can only come from the file.
    auto* loaded = Carrier<BLChineseBMP>(0);
    loaded->LoadState(element);
    EXPECT_EQ(loaded->m_iMines, 4);

    // A carrier set up for a player who has the mine upgrade starts with nine.
    Process.GetPlayer(0)->m_Upgrades[4].IsComplete = true;
    auto* upgraded = Carrier<BLRussianBMP>(0);
    // SetupVisuals is the step that looks at the player's upgrades, so the upgrade must be
    // complete before it is called.
    upgraded->SetupVisuals();
    EXPECT_EQ(upgraded->m_iMines, 9);
    Process.GetPlayer(0)->m_Upgrades[4].IsComplete = false;
    // Without the upgrade the count is left at what the carrier had, here 0.
    auto* plain = Carrier<BLChineseBMP>(0);
    plain->SetupVisuals();
    EXPECT_EQ(plain->m_iMines, 0);
}

TEST_F(MinesTest, WhatSetsAMineOff) {
    struct Case {
        const char* Name;
        int Player;
        float Distance;
        std::function<void(Spy&)> Setup;
        bool Triggers;
    };
    const auto none = [](Spy&) {};
    // The edge cases meet at a gap of 100 between the mine's centre and the enemy's edge: 140 less
    // 40 is 100 and triggers, 140 less 39 is 101 and doesn't. The units refused at distance 10 are
    // well within reach, so their side or condition is what rules them out.
    const std::vector<Case> cases = {
        {"enemy close by", 1, 90.0f, none, true},
        {"enemy's edge within reach", 1, 140.0f, [](Spy& u) { u.m_fCollisionRadius = 40.0f; },
         true},
        {"enemy out of reach", 1, 140.0f, [](Spy& u) { u.m_fCollisionRadius = 39.0f; }, false},
        {"own", 0, 10.0f, none, false},
        {"neutral", 2, 10.0f, none, false},
        {"carried", 1, 10.0f, [](Spy& u) { u.SetActiveState(0); }, false},
        {"a Russian mine", 1, 10.0f, [](Spy& u) { u.m_iUnitType = 15; }, false},
        {"a Chinese mine", 1, 10.0f, [](Spy& u) { u.m_iUnitType = 32; }, false},
        {"dead", 1, 10.0f, [](Spy& u) { u.m_bAlive = false; }, false},
    };
    // Mines look on frames divisible by five; on another frame the triggering cases would fail.
    AI->m_iFrameCounter = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLRussianMine* mine = Mine();
        Spy* unit = Place(c.Player, c.Distance, 0.0f, 1);
        c.Setup(*unit);
        EXPECT_EQ(mine->UpdateAutoAttack(), c.Triggers);
        // Going off means the mine takes its own health to 0, and in the same call it stops being
        // hidden.
        EXPECT_EQ(mine->m_fHealth == 0.0f, c.Triggers);
        EXPECT_EQ(mine->m_bHiddenMine, !c.Triggers);
        // Out of the way of the next case.
        unit->SetPosition({50000.0f, 0.0f, 50000.0f});
        // The unit and the mine go to different places, so that a spent case can neither set off
        // nor be set off by anything later.
        mine->SetPosition({90000.0f, 0.0f, 90000.0f});
    }
}

TEST_F(MinesTest, MinesLookEveryFifthFrameAndOnlyWhenEnemiesAreSought) {
    BLRussianMine* mine = Mine();
    Place(1, 50.0f, 0.0f, 1);
    // An ally does not set it off either.
    Process.GetPlayer(0)->m_Allies.push_back(1);
    // Frame 5 is one on which mines look, so the alliance is the reason for the refusal.
    AI->m_iFrameCounter = 5;
    EXPECT_FALSE(mine->UpdateAutoAttack());
    Process.GetPlayer(0)->m_Allies.clear();
    // None of these is a multiple of five, and the enemy is now a valid target within reach.
    for (int frame : {1, 2, 3, 4, 6, 9}) {
        AI->m_iFrameCounter = frame;
        EXPECT_FALSE(mine->UpdateAutoAttack()) << frame;
    }
    AI->m_iFrameCounter = 15;
    g_GameSettings.e_FindEnemyEnable = 0;
    EXPECT_FALSE(mine->UpdateAutoAttack());
    g_GameSettings.e_FindEnemyEnable = 1;
    // The same mine and enemy trigger once nothing stands in the way, which confirms the reasons
    // for the refusals above. It has to come last, as a mine goes off once.
    EXPECT_TRUE(mine->UpdateAutoAttack());
}

TEST_F(MinesTest, ADestroyedMineExplodesAsATriggeredOneDoes) {
    // A mine's blast is kind 3. This entry lets it hurt species 1, the species of the bystanders.
    BLAI::DamageTable[1][3] = 100;
    for (bool triggered : {true, false}) {
        SCOPED_TRACE(triggered);
        BLRussianMine* mine = Mine();
        // With a length of 0 the animation is over at once, so the death can run its course
        // without a clock.
        mine->m_pModel->m_fAnimLength = 0.0f;
        Spy* foe = Place(1, 90.0f, 0.0f, 1);
        Spy* friendly = Place(0, 0.0f, 200.0f, 1);
        Spy* far = Place(1, 0.0f, 900.0f, 1);
        if (triggered) {
            AI->m_iFrameCounter = 0;
            // The mine triggers through its own state graph here: one update to settle, one in
            // which it looks around. Frame 0 counts as divisible by five.
            IEOwner::Update(mine->m_pStateMachine);
            IEOwner::Update(mine->m_pStateMachine);
        } else {
            // Taking the health directly skips the search for enemies, and the blast must follow
            // all the same.
            mine->SetHealth(0.0f);
        }
        EXPECT_EQ(mine->m_fHealth, 0.0f);
        IEOwner::Update(mine->m_pStateMachine);
        IEOwner::Update(mine->m_pStateMachine);
        EXPECT_EQ(mine->GetCurrentStateName(), "Die");
        // Exactly one hit: the trigger and the death must not both set off a blast.
        EXPECT_EQ(foe->Hits.size(), 1u);
        // At 200 it is well within the radius of 400, so it is spared for being on the mine's
        // side. The rifleman's self-destruct in HeroesTest makes no such exception.
        EXPECT_TRUE(friendly->Hits.empty());
        EXPECT_TRUE(far->Hits.empty());
        for (Spy* unit : {foe, friendly, far})
            unit->SetPosition({50000.0f, 0.0f, 50000.0f});
    }
}

// A mine going off under an enemy did its job: its player lost no unit and
// the enemy killed none. One destroyed by fire is a loss like any other.
TEST_F(MinesTest, AMineGoingOffIsNoLostUnit) {
    BLPlayer* layer = Process.GetPlayer(0);
    BLPlayer* enemy = Process.GetPlayer(1);
    for (const bool triggered : {true, false}) {
        SCOPED_TRACE(triggered ? "set off" : "destroyed");
        // The counters add up over a match, so they start from 0 in each round.
        layer->m_Statistics.nUnitsLost = 0;
        enemy->m_Statistics.nEnemiesKilled = 0;
        BLRussianMine* mine = Mine();
        Spy* foe = Place(1, 90.0f, 0.0f, 1);
        if (triggered) {
            AI->m_iFrameCounter = 0;
            // This is asserted because a mine that failed to trigger would make the statistics
            // below meaningless.
            ASSERT_TRUE(mine->UpdateAutoAttack());
        } else {
            mine->SetHealth(0.0f);
        }
        EXPECT_EQ(mine->m_fHealth, 0.0f);
        // Both ways end at health 0, so the statistics cannot go by health alone: the mine has to
        // make known that it set itself off.
        EXPECT_EQ(layer->m_Statistics.nUnitsLost, triggered ? 0 : 1);
        EXPECT_EQ(enemy->m_Statistics.nEnemiesKilled, triggered ? 0 : 1);
        foe->SetPosition({50000.0f, 0.0f, 50000.0f});
        mine->SetPosition({90000.0f, 0.0f, 90000.0f});
    }
}

TEST_F(MinesTest, ThePeerHearsOfTheMineAndItsBlast) {
    ConnectPeer(1);
    auto* carrier = Carrier(1, 0.0f, 0.0f);
    // Clearing after the carrier is made leaves just what the laying sends.
    BLNetPacketPools::Host().Clear();
    carrier->LayMines();
    ASSERT_EQ(Mines().size(), 1u);
    BLUnit* mine = Mines()[0];
    std::vector<std::string> flags;
    // Message 87, hex 57, announces the new unit and 194, hex c2, sets a flag on it. Their order
    // matters, as the peer must know the net id before a flag can refer to it.
    for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame))
        if (!bytes.empty() && (bytes[0] == 87 || bytes[0] == 194))
            flags.push_back(UnitWorld::Hex(bytes));
    const std::uint32_t id = mine->GetNetId();
    const std::string hexId = UnitWorld::Hex(
        {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(id >> 16), std::uint8_t(id >> 24)});
    // The announcement first, then 194: the net id, kind 3 (not an enemy), bit 1.
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].substr(0, 2), "57");
    EXPECT_EQ(flags[1], "c2 " + hexId + " 03 00 00 00 80");

    BLNetPacketPools::Host().Clear();
    // A point on the x axis packs into round values: the length is 1000, bytes 00 00 7a 44, and
    // the direction is (1, 0, 0). One becomes ff ff and zero the middle value, ff 7f with its low
    // byte first.
    mine->SetPosition({1000.0f, 0.0f, 0.0f});
    mine->OnKilled();
    std::vector<std::string> blasts;
    // The blast goes by the unreliable queue, the flags above by the reliable one.
    for (const auto& bytes : BLNetPacketPools::Host().Messages(BLNetPacketPools::UnreliableFrame))
        if (!bytes.empty() && bytes[0] == BLRussianMine::MessageExplosion)
            blasts.push_back(UnitWorld::Hex(bytes));
    // 91: explosion type 3, then the packed point: length 1000, then x 1,
    // y 0 and z 0 as normalised 16-bit values.
    EXPECT_EQ(blasts, (std::vector<std::string>{"5b 03 00 00 00 00 00 7a 44 ff ff ff 7f ff 7f"}));
}

// The blast shakes the view only as a recorded event: the match records it
// at the mine with no camera to ask, and presentation decides whether the
// blast is in sight (App/Shell/MatchEventsShownTest.cpp).
TEST_F(MinesTest, ABlastRecordsOneShakeAtTheMineWithoutACamera) {
    ASSERT_EQ(App.Camera(), nullptr);
    BLRussianMine* mine = Mine();
    mine->SetPosition({1500.0f, 0.0f, 2500.0f});
    // Events recorded during setup are dropped, so what Take returns comes from OnKilled.
    BLMatchEvents::Clear();
    mine->OnKilled();
    std::vector<BLMatchEvent> shakes = BLMatchEvents::Take();
    // A death may record events of other kinds as well; these are removed so that the count speaks
    // of shakes alone.
    std::erase_if(shakes, [](const BLMatchEvent& event) {
        return event.What != BLMatchEvent::Kind::CameraShake;
    });
    ASSERT_EQ(shakes.size(), 1u);
    // The position is the mine's own and not the origin, so an event recorded without a place
    // would be noticed.
    EXPECT_EQ(shakes[0].At, mine->GetPosition());
    EXPECT_EQ(shakes[0].Strength, 30.0f);
    EXPECT_EQ(shakes[0].Seconds, 0.7f);
}

TEST_F(MinesTest, TheClassValues) {
    struct Case {
        int Type;
        int NoMotion;
        std::vector<std::pair<int, int>> Entries;
    };
    const std::vector<Case> cases = {
        {7, 4, {{0, 3}, {5, 2}, {6, 2}, {7, 2}, {10, 1}, {14, 0}}},
        {35, 8, {{0, 7}, {1, 6}, {5, 5}, {6, 4}, {7, 3}, {10, 2}, {14, 1}, {15, 0}}},
        {15, 4, {{0, 2}, {14, 0}}},
        {32, 4, {{0, 2}, {14, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        const std::unique_ptr<BLUnit> unit(BLAllUnits::NewUnit("", c.Type));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->m_iUnitType, c.Type);
        // Every slot is checked, not just those listed, so an animation added to a class without
        // an entry here fails.
        for (int slot = 0; slot < BLUnit::AnimationSlotCount; ++slot) {
            // A slot without an animation returns the class's no-motion index, and HasAnimation is
            // false exactly for that value.
            int expected = c.NoMotion;
            for (const auto& [s, motion] : c.Entries)
                if (s == slot)
                    expected = motion;
            EXPECT_EQ(unit->GetAnimationIndex(slot), expected) << slot;
            EXPECT_EQ(unit->HasAnimation(slot), expected != c.NoMotion) << slot;
        }
    }
    const std::unique_ptr<BLUnit> mine(BLAllUnits::NewUnit("", 32));
    // Type 32 runs on the graph named BLRussianMine, so the two mine types share their behaviour.
    EXPECT_EQ(mine->m_pStateMachine->m_sName, "BLRussianMine");
    EXPECT_EQ(mine->GetSpeciesLevel(), 0);
    EXPECT_TRUE(mine->m_bNotEnemy);
    // These hit times are the moments of the first shots in the burst test below: 0.3 for type 7
    // and 0 for type 35.
    EXPECT_FLOAT_EQ(BLRussianBMP("").GetHitTime(), 0.3f);
    EXPECT_FLOAT_EQ(BLChineseBMP("").GetHitTime(), 0.0f);
    EXPECT_FLOAT_EQ(BLChineseBMP("").GetNearHitTime(), 1.0f);
}

TEST_F(MinesTest, TheCarriersFireTheirBurstsOnce) {
    struct Case {
        int Type;
        std::vector<float> Times;
    };
    for (const Case& c : {Case{7, {0.3f, 0.6f, 0.9f}}, Case{35, {0.0f, 0.4f, 0.8f, 1.2f, 1.6f}}}) {
        SCOPED_TRACE(c.Type);
        BLUnit* carrier = c.Type == 7 ? static_cast<BLUnit*>(Carrier<BLRussianBMP>(0))
                                      : static_cast<BLUnit*>(Carrier<BLChineseBMP>(0));
        // The shots need a frame to start from, and the pointer leads to the fixture's own matrix,
        // which outlives the test body.
        if (auto* r = dynamic_cast<BLRussianBMP*>(carrier))
            r->m_pCannonFrame = &Weapon;
        if (auto* ch = dynamic_cast<BLChineseBMP*>(carrier))
            ch->m_pCannonFrame = &Weapon;
        Spy* target = Place(1, 1000.0f, 3000.0f, 3);
        Aim(carrier, target, 10);
        // The first carrier's shots are still in the list when the second's turn comes, so counts
        // are taken from here.
        const std::size_t before = App.m_Effects.size();
        for (std::size_t shot = 0; shot < c.Times.size(); ++shot) {
            Frame(carrier, c.Times[shot] + 0.01f);
            // The animation time is still past the same shot, so a carrier that went by time alone
            // would fire again. It has to remember which shots are done.
            Frame(carrier, c.Times[shot] + 0.02f); // once each, whatever the frame rate
            EXPECT_EQ(App.m_Effects.size(), before + shot + 1);
        }
        // Held in stasis: nothing more, and the cycle's end clears the burst.
        carrier->m_pModel->m_fAnimTime = carrier->m_pModel->m_fAnimLength;
        // Ending the cycle is what makes the burst available again; without it the second attack
        // would find its shots already fired.
        EXPECT_TRUE(carrier->EndSpecialAttack());
        Aim(carrier, target, 10);
        carrier->m_iStasisState = BLUnit::StasisHeld;
        // At 2.0 all the shot times have passed, the last being 0.9 or 1.6, so stasis alone holds
        // the burst back.
        Frame(carrier, 2.0f);
        EXPECT_EQ(App.m_Effects.size(), before + c.Times.size());
        carrier->m_iStasisState = BLUnit::StasisNone;
        // One late frame fires the whole burst, so no shot is lost to a slow frame rate. For type
        // 7 that makes 3 + 3 = 6 effects, for type 35 it makes 5 + 5 = 10.
        Frame(carrier, 2.0f);
        EXPECT_EQ(App.m_Effects.size(), before + 2 * c.Times.size());
    }
}

} // namespace
