// The unit pass's buckets of live units: on random layouts with units on and
// beside the bucket edges, what a query hands out and the caller's own test
// accepts is exactly what the same test accepts over the whole list, before
// and after units move, change bunker, radius, sight or player; and spotting
// answers the same bits with the buckets as by walking the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Units/Types/BL_HumanUnit.h"

namespace {

using Reach = BLUnitGrid::Reach;

class UnitGridTest : public UnitWorld::Fixture {
protected:
    ~UnitGridTest() override { BLUnitGrid::Instance().End(); }

    // The caller's own test: within the reach, or a unit no distance can rule out.
    static bool Accepts(const BLUnit& u, float x, float z, const Reach& reach) {
        const D3DXVECTOR3 p = u.GetPosition();
        if ((u.m_pBunker && u.m_pBunker != &u) || !std::isfinite(p.x) || !std::isfinite(p.z) ||
            !std::isfinite(u.m_fCollisionRadius))
            return true;
        // A unit in no squad reaches by its own factor, when the query sets one.
        const float perSight =
            reach.PerSightAlone < 0.0f || u.m_pSquad ? reach.PerSight : reach.PerSightAlone;
        const float r = reach.Fixed + perSight * std::fabs(u.m_fSightRange) +
                        reach.PerRadius * std::fabs(u.m_fCollisionRadius);
        const float dx = p.x - x, dz = p.z - z;
        return dx * dx + dz * dz <= r * r;
    }

    // Checks queries at edges and at random points against the whole list.
    void ExpectSameAsTheList(std::mt19937& random, const std::string& stage) {
        const BLUnitGrid& grid = BLUnitGrid::Instance();
        ASSERT_TRUE(grid.IsActive());
        const float cell = grid.CellSize();
        std::uniform_int_distribution<int> edge(-2, 70);
        std::uniform_real_distribution<float> anywhere(-1000.0f, 18000.0f);
        const Reach reaches[] = {
            {0.0f, 2.0f, 0.0f},       {cell, 0.0f, 0.0f}, {3.0f * cell, 0.0f, 0.0f},
            {31.0f, 0.0f, 2.02f},     {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f, 1.0f},
            {cell, 2.0f, 0.0f, 0.0f},
        };
        for (int query = 0; query < 60; ++query) {
            // Half the centres sit exactly on a bucket edge or one step beside it.
            float x = query % 2 ? edge(random) * cell : anywhere(random);
            float z = query % 3 ? edge(random) * cell : anywhere(random);
            if (query % 5 == 1)
                x = std::nextafter(x, -1e9f);
            if (query % 7 == 2)
                z = std::nextafter(z, 1e9f);
            for (const Reach& reach : reaches) {
                std::vector<int> near;
                ASSERT_TRUE(grid.Gather(x, z, reach, near));
                EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
                EXPECT_EQ(std::adjacent_find(near.begin(), near.end()), near.end());
                std::vector<BLUnit*> fromGrid, fromList;
                for (int order : near)
                    if (Accepts(*grid.UnitAt(order), x, z, reach))
                        fromGrid.push_back(grid.UnitAt(order));
                for (BLUnit* unit : List)
                    if (Accepts(*unit, x, z, reach))
                        fromList.push_back(unit);
                EXPECT_EQ(fromGrid, fromList)
                    << stage << " at " << x << "," << z << " reach " << reach.Fixed << "+"
                    << reach.PerSight << "s+" << reach.PerRadius << "r";
                // A player filter keeps the others out and no one else.
                for (unsigned players : {1u, 2u}) {
                    std::set<BLUnit*> visited;
                    grid.Visit(x, z, reach, players, [&](int order) {
                        visited.insert(grid.UnitAt(order));
                        return false;
                    });
                    for (BLUnit* unit : fromList) {
                        const int p = unit->m_iPlayer;
                        const bool wanted = (p == 0 || p == 1) && ((players >> p) & 1);
                        EXPECT_EQ(visited.count(unit) == 1, wanted) << stage;
                    }
                }
            }
        }
    }

    std::vector<std::unique_ptr<BLUnit>> Units;
    std::list<BLUnit*> List;
    BLSquad Squads[2] = {BLSquad(0), BLSquad(1)};
};

TEST_F(UnitGridTest, QueriesAgreeWithTheWholeListOnRandomLayouts) {
    for (unsigned seed : {1u, 7u, 42u, 2026u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Units.clear();
        List.clear();
        const float sights[] = {0.0f, 100.0f, 256.0f, 1000.0f, 1600.0f, -300.0f};
        const float radii[] = {0.0f, 10.0f, 50.0f, 128.0f, -20.0f};
        std::uniform_int_distribution<int> pick(0, 99);
        std::uniform_int_distribution<int> grid(0, 64);
        std::uniform_real_distribution<float> anywhere(0.0f, 16384.0f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int i = 0; i < 300; ++i) {
            auto unit = std::make_unique<BLUnit>();
            // Corners pin the extent to 64 buckets of 256; many units stand
            // on a bucket edge, some just beside one.
            float x = anywhere(random), z = anywhere(random);
            if (i == 0)
                x = z = 0.0f;
            else if (i == 1)
                x = z = 16384.0f;
            else if (pick(random) < 40)
                x = grid(random) * 256.0f;
            else if (pick(random) < 15)
                x = std::nextafter(grid(random) * 256.0f, 0.0f);
            if (i > 1 && pick(random) < 40)
                z = grid(random) * 256.0f;
            unit->m_vPosition = D3DXVECTOR3(x, 0.0f, z);
            if (i > 1 && pick(random) < 2)
                unit->m_vPosition.x = nan;
            unit->m_fSightRange = sights[pick(random) % 6];
            unit->m_fCollisionRadius = pick(random) < 2 ? nan : radii[pick(random) % 5];
            unit->m_iPlayer = pick(random) % 4 - 1;
            List.push_back(unit.get());
            Units.push_back(std::move(unit));
        }
        // Some sit inside a bunker far away; some are in squads.
        for (int i = 10; i < 300; i += 37)
            Units[std::size_t(i)]->m_pBunker = Units[1].get();
        for (int i = 4; i < 300; i += 5)
            Squads[i % 2].AddUnit(Units[std::size_t(i)].get(), true);
        // Segments: 120 of side 0, 120 of side 1, the rest.
        std::list<BLUnit*>::iterator segments[3] = {List.begin(), std::next(List.begin(), 120),
                                                    std::next(List.begin(), 240)};
        BLUnitGrid::Instance().Begin(List, segments);
        EXPECT_EQ(BLUnitGrid::Instance().CellSize(), 256.0f);
        EXPECT_EQ(BLUnitGrid::Instance().SegmentAt(0), 0);
        EXPECT_EQ(BLUnitGrid::Instance().SegmentAt(119), 0);
        EXPECT_EQ(BLUnitGrid::Instance().SegmentAt(120), 1);
        EXPECT_EQ(BLUnitGrid::Instance().SegmentAt(240), 2);
        ExpectSameAsTheList(random, "as filed");

        // Moves onto edges, beyond the first extent, out of and into
        // bunkers and squads, and changes of radius, sight and player.
        for (int i = 2; i < 300; i += 3) {
            BLUnit& unit = *Units[std::size_t(i)];
            switch (pick(random) % 7) {
            case 0:
                unit.SetPosition(D3DXVECTOR3(grid(random) * 256.0f, 0.0f, -2000.0f));
                break;
            case 1:
                unit.Move(D3DXVECTOR3(5000.0f, 0.0f, 256.0f));
                break;
            case 2:
                unit.SetBunker(unit.m_pBunker ? nullptr : Units[0].get());
                break;
            case 3:
                unit.SetCollisionRadius(radii[pick(random) % 5] * 3.0f);
                break;
            case 4:
                unit.m_fSightRange = 2500.0f;
                BLUnitGrid::Instance().Refile(&unit);
                break;
            case 5:
                if (BLSquad* squad = unit.GetSquad())
                    squad->RemoveUnit(&unit);
                else
                    Squads[i % 2].AddUnit(&unit, true);
                break;
            default:
                unit.SetPlayer(pick(random) % 2);
                break;
            }
        }
        ExpectSameAsTheList(random, "after changes");
        BLUnitGrid::Instance().End();
        for (BLSquad& squad : Squads)
            while (!squad.m_Members.empty())
                squad.RemoveUnit(squad.m_Members.back());
    }
}

TEST_F(UnitGridTest, NoAnswerOutsideThePassOrWhenItCannotBound) {
    BLUnitGrid& grid = BLUnitGrid::Instance();
    std::vector<int> near;
    EXPECT_FALSE(grid.Gather(0.0f, 0.0f, {100.0f, 0.0f, 0.0f}, near));
    auto unit = std::make_unique<BLUnit>();
    List.push_back(unit.get());
    std::list<BLUnit*>::iterator segments[3] = {List.begin(), List.end(), List.end()};
    grid.Begin(List, segments);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float X, Z;
        Reach R;
        bool Answered;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {100.0f, 0.0f, 0.0f}, true}, {nan, 0.0f, {100.0f, 0.0f, 0.0f}, false},
        {0.0f, inf, {100.0f, 0.0f, 0.0f}, false}, {0.0f, 0.0f, {inf, 0.0f, 0.0f}, false},
        {0.0f, 0.0f, {nan, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.Gather(c.X, c.Z, c.R, near), c.Answered) << c.X << " " << c.Z;
    // An infinite sight range cannot be bounded: the list is walked.
    unit->m_fSightRange = inf;
    grid.Refile(unit.get());
    EXPECT_FALSE(grid.Gather(0.0f, 0.0f, {0.0f, 2.0f, 0.0f}, near));
    // A query that does not read the sight still answers, the unit included.
    EXPECT_TRUE(grid.Gather(0.0f, 0.0f, {10.0f, 0.0f, 2.0f}, near));
    EXPECT_EQ(near, std::vector<int>{0});
    // A unit added behind the grid's back makes it step aside.
    BLUnit other;
    List.push_back(&other);
    EXPECT_FALSE(grid.Gather(0.0f, 0.0f, {10.0f, 0.0f, 0.0f}, near));
    grid.End();
    EXPECT_FALSE(grid.IsActive());
}

// A look-up by load id answers the first listed unit of the id, as a walk
// of the list does, and steps aside when it cannot know.
TEST_F(UnitGridTest, LoadIdLookUpAnswersTheFirstListedUnit) {
    BLUnitGrid& grid = BLUnitGrid::Instance();
    BLUnit* found = nullptr;
    EXPECT_FALSE(grid.FindLoadId(0, found)); // nothing filed
    // Each unit gets its own id back at the end: the load-id table frees a
    // slot only for the id its object holds.
    std::vector<std::int32_t> own;
    for (int id : {7, 3, 7, 9}) {
        Units.push_back(std::make_unique<BLUnit>());
        own.push_back(Units.back()->m_nLoadId);
        Units.back()->m_nLoadId = id;
        List.push_back(Units.back().get());
    }
    std::list<BLUnit*>::iterator segments[3] = {List.begin(), List.end(), List.end()};
    grid.Begin(List, segments);
    struct Case {
        int Id;
        BLUnit* Expected;
    };
    const Case cases[] = {
        {7, Units[0].get()}, {3, Units[1].get()}, {9, Units[3].get()}, {4, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        ASSERT_TRUE(grid.FindLoadId(c.Id, found)) << c.Id;
        EXPECT_EQ(found, c.Expected) << c.Id;
    }
    // The first unit of an id took another since the filing: the caller walks.
    Units[0]->m_nLoadId = 11;
    EXPECT_FALSE(grid.FindLoadId(7, found));
    // Filed again, the ids are read anew.
    grid.Refresh(List, segments);
    ASSERT_TRUE(grid.FindLoadId(7, found));
    EXPECT_EQ(found, Units[2].get());
    ASSERT_TRUE(grid.FindLoadId(11, found));
    EXPECT_EQ(found, Units[0].get());
    // A unit added behind the grid's back.
    BLUnit other;
    List.push_back(&other);
    EXPECT_FALSE(grid.FindLoadId(3, found));
    List.pop_back();
    grid.End();
    for (std::size_t i = 0; i < own.size(); ++i)
        Units[i]->m_nLoadId = own[i];
}

// The bunkers the grid names are the listed units that were bunkers when
// filed, in list order, wherever they stand; it steps aside when it cannot know.
TEST_F(UnitGridTest, BunkerOrdersNameTheListedBunkersInListOrder) {
    BLUnitGrid& grid = BLUnitGrid::Instance();
    EXPECT_EQ(grid.BunkerOrders(), nullptr); // nothing filed
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Kind {
        BLUnitKind Kind;
        float X;
    };
    // Bunkers first, last, side by side, far off and at a broken position.
    const Kind kinds[] = {
        {BLUnitKind::Bunker, 0.0f},    {BLUnitKind::Infantry, 10.0f}, {BLUnitKind::Building, 20.0f},
        {BLUnitKind::Bunker, 9000.0f}, {BLUnitKind::Bunker, 30.0f},   {BLUnitKind::Vehicle, 40.0f},
        {BLUnitKind::Bunker, nan},     {BLUnitKind::Other, 50.0f},    {BLUnitKind::Bunker, 60.0f},
    };
    for (const Kind& k : kinds) {
        Units.push_back(std::make_unique<BLUnit>());
        Units.back()->m_iUnitKind = k.Kind;
        Units.back()->m_vPosition = D3DXVECTOR3(k.X, 0.0f, 0.0f);
        List.push_back(Units.back().get());
    }
    std::list<BLUnit*>::iterator segments[3] = {List.begin(), List.end(), List.end()};
    grid.Begin(List, segments);
    ASSERT_NE(grid.BunkerOrders(), nullptr);
    EXPECT_EQ(*grid.BunkerOrders(), (std::vector<int>{0, 3, 4, 6, 8}));
    // Moves do not change which units are named.
    Units[3]->SetPosition(D3DXVECTOR3(-5000.0f, 0.0f, 700.0f));
    EXPECT_EQ(*grid.BunkerOrders(), (std::vector<int>{0, 3, 4, 6, 8}));
    // Filed again after the list changed, the positions are read anew.
    List.pop_front();
    List.push_back(Units[0].get());
    segments[0] = List.begin();
    grid.Refresh(List, segments);
    ASSERT_NE(grid.BunkerOrders(), nullptr);
    EXPECT_EQ(*grid.BunkerOrders(), (std::vector<int>{2, 3, 5, 7, 8}));
    // A unit added behind the grid's back.
    BLUnit other;
    List.push_back(&other);
    EXPECT_EQ(grid.BunkerOrders(), nullptr);
    List.pop_back();
    grid.End();
    EXPECT_EQ(grid.BunkerOrders(), nullptr);
}

// Spotting during the pass (buckets) and outside it (the list) gives every
// unit the same bits, with players on either side's segment and allies.
TEST_F(UnitGridTest, SpottingWithTheBucketsMatchesTheListWalk) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anywhere(0.0f, 8000.0f);
    std::uniform_int_distribution<int> pick(0, 99);
    const float sights[] = {0.0f, 500.0f, 1000.0f, 1600.0f};
    for (int i = 0; i < 160; ++i) {
        auto* unit = new BLHumanUnit();
        unit->SetPlayer(pick(random) % 3 - 1);
        unit->enCombatSide = pick(random) % 2;
        unit->SetActiveState(pick(random) < 90 ? 3 : 0);
        unit->m_fSightRange = sights[pick(random) % 4];
        unit->SetPosition({anywhere(random), 0.0f, anywhere(random)});
        App.AddUnit(unit);
    }
    // Every third unit in one of a few squads: the squad rule lends a member
    // its mates' eyes up to twice its sight.
    std::vector<std::unique_ptr<BLSquad>> squads;
    for (int i = 0; i < 8; ++i)
        squads.push_back(std::make_unique<BLSquad>(i));
    int n = 0;
    for (BLUnit* unit : App.m_Units)
        if (n++ % 3 == 0)
            squads[std::size_t(pick(random) % 8)]->AddUnit(unit, true);
    for (bool allied : {false, true}) {
        if (allied)
            Process.GetPlayer(0)->m_Allies.push_back(1);
        std::vector<int> walked, bucketed;
        for (BLUnit* unit : App.m_Units) {
            unit->UpdateSpotting();
            walked.push_back(unit->m_iVisibleBits);
        }
        BLUnitGrid::Instance().Begin(App.m_Units, App.m_SideBegins);
        for (BLUnit* unit : App.m_Units) {
            unit->UpdateSpotting();
            bucketed.push_back(unit->m_iVisibleBits);
        }
        BLUnitGrid::Instance().End();
        Process.GetPlayer(0)->m_Allies.clear();
        EXPECT_EQ(bucketed, walked) << "allied " << allied;
        // Both sides are seen by someone: the layout tests something.
        EXPECT_NE(std::count(walked.begin(), walked.end(), 3), 0);
    }
    // Squads change while the list is filed: a unit that joins one sees
    // farther at once, one that leaves no longer does.
    for (int round = 0; round < 4; ++round) {
        BLUnitGrid::Instance().Begin(App.m_Units, App.m_SideBegins);
        int k = 0;
        for (BLUnit* unit : App.m_Units) {
            if (k++ % 4 != round)
                continue;
            if (BLSquad* squad = unit->GetSquad())
                squad->RemoveUnit(unit);
            else
                squads[std::size_t(k % 8)]->AddUnit(unit, true);
        }
        std::vector<int> walked, bucketed;
        for (BLUnit* unit : App.m_Units) {
            unit->UpdateSpotting();
            bucketed.push_back(unit->m_iVisibleBits);
        }
        BLUnitGrid::Instance().End();
        for (BLUnit* unit : App.m_Units) {
            unit->UpdateSpotting();
            walked.push_back(unit->m_iVisibleBits);
        }
        EXPECT_EQ(bucketed, walked) << "round " << round;
    }
    for (auto& squad : squads)
        while (!squad->m_Members.empty())
            squad->RemoveUnit(squad->m_Members.back());
}

// Target candidates during the pass (buckets) and outside it (the list) are
// the same units in the same order, for units in the open, in squads and
// shooting from a bunker far from where they stand.
TEST_F(UnitGridTest, AttackCandidatesWithTheBucketsMatchTheListWalk) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> anywhere(0.0f, 6000.0f);
    std::uniform_int_distribution<int> pick(0, 99);
    const float ranges[] = {0.0f, 300.0f, 800.0f, 1500.0f};
    std::vector<BLUnit*> made;
    for (int i = 0; i < 150; ++i) {
        auto* unit = new BLHumanUnit();
        unit->SetPlayer(pick(random) % 2);
        unit->enCombatSide = pick(random) < 80 ? unit->m_iPlayer : 1 - unit->m_iPlayer;
        unit->SetActiveState(1);
        unit->m_fSightRange = 2000.0f;
        unit->m_fAttackRadiusFar = ranges[pick(random) % 4];
        unit->m_fMaxHealth = unit->m_fHealth = 1000.0f;
        unit->m_fDamage = 10.0f;
        unit->m_iDamageKind = 0;
        unit->m_iSpeciesState = 0;
        unit->m_bPlaced = true;
        unit->SetPosition({anywhere(random), 0.0f, anywhere(random)});
        App.AddUnit(unit);
        made.push_back(unit);
    }
    // A few sit in a bunker across the map.
    for (int i = 3; i < 150; i += 29)
        made[std::size_t(i)]->m_pBunker = made[0];
    auto candidates = [this](bool inPass) {
        std::vector<std::vector<BLUnit*>> all;
        if (inPass)
            BLUnitGrid::Instance().Begin(App.m_Units, App.m_SideBegins);
        for (BLUnit* unit : App.m_Units) {
            std::vector<BLUnit*> list2, list4;
            unit->CollectAttackCandidates(list2, list4);
            all.push_back(list2);
            all.push_back(list4);
        }
        BLUnitGrid::Instance().End();
        return all;
    };
    g_GameSettings.e_FindEnemyEnable = 1;
    g_GameSettings.e_LineOfSightEnable = 0;
    // Every damage kind hurts every armour class.
    std::vector<std::int32_t> table(&BLAI::DamageTable[0][0],
                                    &BLAI::DamageTable[0][0] + sizeof BLAI::DamageTable / 4);
    std::fill(&BLAI::DamageTable[0][0], &BLAI::DamageTable[0][0] + table.size(), 100);
    const auto walked = candidates(false);
    EXPECT_EQ(candidates(true), walked);
    std::copy(table.begin(), table.end(), &BLAI::DamageTable[0][0]);
    std::size_t found = 0;
    for (const auto& list : walked)
        found += list.size();
    EXPECT_GT(found, 100u); // the layout tests something
    for (BLUnit* unit : made)
        unit->m_pBunker = nullptr;
}

} // namespace
