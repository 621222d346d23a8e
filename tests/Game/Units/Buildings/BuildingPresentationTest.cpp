// How a building is drawn: the remembered state under the fog of war, the
// death explosions spent once, the rally marker of the local player's
// selected building, the dust while it comes up or sinks, the random pick of
// the presentation code, and the portal's hero that asks for its arrival.
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>

#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "World/Effects/BL_TimeReturn.h"

namespace {

using BuildingWorld::At;

class BuildingPresentationTest : public BuildingWorld::Fixture {};

TEST_F(BuildingPresentationTest, PickRandomElementGivesEveryElementAndNullForNone) {
    EXPECT_EQ(PickRandomElement(std::list<int*>{}), nullptr);
    int values[3] = {0, 1, 2};
    const std::list<int*> elements = {&values[0], &values[1], &values[2]};
    std::set<int*> seen;
    for (int i = 0; i < 300; ++i) {
        int* picked = PickRandomElement(elements);
        ASSERT_NE(picked, nullptr);
        seen.insert(picked);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(BuildingPresentationTest, TheRallyMarkerShowsForTheLocalPlayersSelectedBuilding) {
    struct Case {
        const char* Name;
        int Player, Ownership, Selected;
        bool RallyPoint, ComputerInfo, Shown;
    };
    const Case cases[] = {
        {"own, selected, with a rally point", 0, 1, 1, true, false, true},
        {"not selected", 0, 1, 0, true, false, false},
        {"no rally point", 0, 1, 1, false, false, false},
        {"the other player's", 1, 1, 1, true, false, false},
        {"own but not in ownership state 1", 0, 3, 1, true, false, false},
        {"the computer's info shows it anyway", 0, 3, 1, true, true, true},
        {"the info never shows another player's", 1, 3, 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        g_GameSettings.e_ShowCompAIInfo = c.ComputerInfo ? 1 : 0;
        BLBuildingUnit* building = Building(c.Player, At(5, 5));
        building->SetActiveState(c.Ownership);
        ASSERT_NE(building->m_pModel, nullptr); // made from the prototype
        building->m_pModel->m_iSelection = c.Selected;
        building->m_vSpawnPointDelta = D3DXVECTOR3(0.0f, 0.0f, 3.0f);
        building->m_vRallyPoint = c.RallyPoint ? At(9, 9) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(building->WantsRallyMarker(), c.Shown);
    }
}

TEST_F(BuildingPresentationTest, DustRisesWhileTheBuildingComesUpOrSinksAfterASale) {
    struct Case {
        BLUnitState State;
        int DeadState;
        bool Drawn, Dust;
    };
    const Case cases[] = {
        {BLUnitState::BAppear, 0, true, true},   // coming up
        {BLUnitState::BAppear, 0, false, false}, // not drawn this frame
        {BLUnitState::Falling, 2, true, true},   // sold: sinking
        {BLUnitState::Falling, 1, true, false},  // falling, not sold
        {BLUnitState::Idle, 0, true, false},     // standing
    };
    BLBuildingUnit* building = Building(0, At(5, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(ToInt(c.State) * 10 + c.DeadState);
        building->m_iUnitState = c.State;
        building->m_iDeadState = c.DeadState;
        building->m_bDrawn = c.Drawn;
        EXPECT_EQ(building->WantsDust(), c.Dust);
    }
    building->m_iDeadState = 0;
}

TEST_F(BuildingPresentationTest, DeathExplosionsAreSpentOnceEvenOutOfSight) {
    struct Case {
        const char* Name;
        BLUnitState State;
        bool DamagePoints, PendingAfter;
    };
    const Case cases[] = {
        {"dying with damage points", BLUnitState::Die, true, false},
        {"dying without damage points", BLUnitState::Die, false, true},
        {"standing", BLUnitState::Idle, true, true},
    };
    D3DXMATRIX frames[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLBuildingUnit* building = Building(0, At(5, 5));
        if (c.DamagePoints)
            for (D3DXMATRIX& frame : frames)
                building->m_DamagePoints.push_back(&frame);
        building->m_iUnitState = c.State;
        // No model: the building is not drawn this frame.
        building->Render(0, 1.0f);
        EXPECT_FALSE(building->m_bDrawn);
        EXPECT_EQ(building->m_bDeathExplosionsPending, c.PendingAfter);
        building->m_DamagePoints.clear();
    }
}

TEST_F(BuildingPresentationTest, UnderTheFogTheBuildingKeepsWhatThePlayerSawLast) {
    // An enemy building the local player (0) sees.
    BLBuildingUnit* building = Building(1, At(5, 5));
    building->SetActiveState(3);
    building->Render(0, 1.0f);
    EXPECT_TRUE(building->m_bSeenAlive);
    // Hidden from the player, it dies: he still sees it standing.
    building->m_bHiddenMine = true;
    building->SetDead(1);
    building->Render(0, 1.0f);
    EXPECT_TRUE(building->m_bSeenAlive);
    // In sight again, he sees what became of it.
    building->m_bHiddenMine = false;
    building->Render(0, 1.0f);
    EXPECT_FALSE(building->m_bSeenAlive);
    // Other passes do not look.
    building->m_bSeenAlive = true;
    building->Render(1, 1.0f);
    EXPECT_TRUE(building->m_bSeenAlive);
}

TEST_F(BuildingPresentationTest, TheRallyMarkerIsDrawnOnlyInTheFrameItWasPlaced) {
    // Nothing placed: drawing does nothing and leaves nothing pending.
    BLBuildingUnit::DrawRallyPoint();
    EXPECT_FALSE(BLBuildingUnit::IsRallyPointPending());
}

TEST_F(BuildingPresentationTest, TheHeroOfATimeReturnPortalAsksForItsArrival) {
    Prototype(1, 100);
    BLGroup group;
    Player(0)->m_pMainGroup = &group; // the hero joins the player's main group
    BLTimeReturn portal(true);
    portal.m_iUnitType = 1;
    portal.m_iPlayer = 0;
    portal.m_vPosition = At(3, 3);
    portal.CreateUnits();
    Player(0)->m_pMainGroup = nullptr;
    ASSERT_NE(portal.m_pHero, nullptr);
    EXPECT_TRUE(portal.m_pHero->m_bTimeReturnRequest);
    EXPECT_EQ(group.m_Units, std::vector<BLUnit*>{portal.m_pHero});
    group.RemoveUnits({portal.m_pHero});
}

} // namespace
