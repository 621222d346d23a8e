// Attack orders on a campaign level loaded as the game loads it and played
// through the frame's own logic step: a tank right-clicked onto an enemy
// vehicle out of its weapon's reach closes in and fires, from any side of a
// footprint wider than its reach and sight, units ordered together onto a
// wide building walk on from their places of the formation until they fire,
// a tank beside a wide vehicle sees it, and a tank's shell that lands a little off a building's
// centre harms it.
#include "Game/Simulation/Mission/CampaignRun.h"
#include "Game/Simulation/States/LevelOrders.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Simulation/Map/BL_PathFinder.h"
#include "Units/Model/BL_AllUnits.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

class AttackOrdersLevelTest : public CampaignRun::Fixture {
protected:
    ~AttackOrdersLevelTest() override {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_pLocalPlayer->m_SelectedUnits.clear();
    }

    bool Load(const char* level, int accessible) {
        if (!Start(level, accessible))
            return false;
        // The right click gives its order at once, not on the button's release.
        g_GameSettings.g_UnitsDirectionEnable = 0;
        if (!g_pBLSelection)
            OwnSelection = std::make_unique<BLSelection>();
        if (!g_pBLInput)
            OwnInput = std::make_unique<BLInput>();
        return true;
    }

    static BLPlayer& Local() { return LevelOrders::Local(); }

    BLUnit* OfType(const char* type, int player) const {
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == player && unit->m_iUnitType == BLAllUnits::GetTypeId(type) &&
                unit->IsTargetable())
                return unit;
        return nullptr;
    }

    BLUnit* Make(const char* type, const D3DXVECTOR3& near) {
        return LevelOrders::Make(App, type, near);
    }
    static float Distance(const BLUnit* a, const BLUnit* b) { return LevelOrders::Distance(a, b); }
    void RightClick(const std::vector<BLUnit*>& selected, BLUnit* target) {
        LevelOrders::RightClick(App, selected, target);
    }

    std::unique_ptr<BLSelection> OwnSelection;
    std::unique_ptr<BLInput> OwnInput;
};

// Level12's whitetiger and a tank of the player's 2600 to its west, on open
// ground: the tank right-clicked onto it drives up to it, stops where the
// tiger's footprint keeps it (two cells from its centre, beyond the tank's
// 1100 of reach measured centre to centre) and opens fire there, rather than
// standing idle. (Shots leave the barrel as the unit is drawn; the logic's
// part is the attack it starts.)
TEST_F(AttackOrdersLevelTest, ATankOrderedAtAnEnemyVehicleOutOfReachClosesInAndFires) {
    ASSERT_TRUE(Load("level12", 12));
    BLUnit* tiger = OfType("ChineseWhitetiger", 1);
    ASSERT_NE(tiger, nullptr);
    BLUnit* tank = Make("RussianT34", tiger->GetPosition() + D3DXVECTOR3(-2600.0f, 0.0f, 0.0f));
    ASSERT_NE(tank, nullptr);
    ASSERT_GT(Distance(tank, tiger), tank->GetAttackRange() + 1000.0f);
    // The level opens on talk that waits for the player; he commands after it.
    g_pBLSelection->m_bEnabled = true;
    RightClick({tank}, tiger);
    const auto firing = [&] {
        return tank->m_iUnitState == BLUnitState::Attack && tank->GetCurrentEnemy() == tiger;
    };
    EXPECT_TRUE(RunUntil(firing, 60 * 30, 1.0f / 60.0f))
        << "stopped " << Distance(tank, tiger) << " from it";
    EXPECT_LT(Distance(tank, tiger), 2000.0f);
    // It keeps at it.
    RunUntil([] { return false; }, 60 * 5, 1.0f / 60.0f);
    EXPECT_EQ(tank->GetCurrentEnemy(), tiger);
}

// The same tiger's footprint covers three cells of 625 a side, more than the
// tank's reach and its 1600 of sight from the centre, and lies unevenly
// round it. A tank right-clicked onto it from 5000 away on any side drives
// up, sees it from beside the footprint and opens fire, rather than
// standing idle where its walk ended.
TEST_F(AttackOrdersLevelTest, ATankOrderedAtAWideVehicleFromAnySideSeesItAndFires) {
    ASSERT_TRUE(Load("level12", 12));
    BLUnit* tiger = OfType("ChineseWhitetiger", 1);
    ASSERT_NE(tiger, nullptr);
    g_pBLSelection->m_bEnabled = true;
    const struct {
        const char* Side;
        float X, Z;
    } sides[] = {{"north", 0.0f, 5000.0f},
                 {"east", 5000.0f, 0.0f},
                 {"south", 0.0f, -5000.0f},
                 {"west", -5000.0f, 0.0f}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.Side);
        BLUnit* tank = Make("RussianT34", tiger->GetPosition() + D3DXVECTOR3(side.X, 0.0f, side.Z));
        ASSERT_NE(tank, nullptr);
        RightClick({tank}, tiger);
        const auto firing = [&] {
            return tank->m_iUnitState == BLUnitState::Attack && tank->GetCurrentEnemy() == tiger;
        };
        EXPECT_TRUE(RunUntil(firing, 60 * 40, 1.0f / 60.0f))
            << "stopped " << Distance(tank, tiger) << " from it";
        // Out of the way of the next side's tank.
        tank->SetHealth(0.0f);
        RunUntil([] { return false; }, 10, 1.0f / 60.0f);
    }
}

// Level06's turtle at the Chinese camp covers three cells of 625 a side, and
// a tank's own footprint keeps it a cell further off: standing beside the
// turtle, as near as both footprints let it, its centre stays beyond the
// tank's 1100 of reach and 1600 of sight. A tank that stands there, ordered
// at the turtle, sees it and may fire; one a cell further off must come
// nearer, and so must one whose walk towards it goes on.
TEST_F(AttackOrdersLevelTest, ATankHeldOffAWideVehicleByBothFootprintsMayFire) {
    ASSERT_TRUE(Load("level06", 6));
    BLUnit* turtle = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_iPlayer == 1 && unit->m_iUnitType == BLAllUnits::GetTypeId("ChineseTurtle") &&
            unit->IsTargetable() &&
            std::hypot(unit->GetPosition().x - 66000.0f, unit->GetPosition().z - 63000.0f) <
                1000.0f)
            turtle = unit;
    ASSERT_NE(turtle, nullptr);
    ASSERT_EQ(turtle->GetFootprintRadius(), 1);
    const float cell = g_pBLAI->m_pPathFinder->m_fCellSizeX;
    const D3DXVECTOR3 at = turtle->GetPosition();
    // The turtle's cells begin a cell west of the one its centre lies in.
    const float westEdge = (std::trunc(at.x / cell) - 1.0f) * cell;
    const struct {
        const char* Case;
        float BeyondEdge; // of the tank's centre, west of the turtle's cells
        bool Walking;
        bool Fires;
    } cases[] = {{"standing beside it", 1.6f * cell, false, true},
                 {"a cell further off", 2.7f * cell, false, false},
                 {"beside it, its walk going on", 1.6f * cell, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        BLUnit* tank = Make("RussianT34", D3DXVECTOR3(westEdge - 4000.0f, 0.0f, at.z));
        ASSERT_NE(tank, nullptr);
        ASSERT_EQ(tank->GetFootprintRadius(), 1);
        RunUntil([] { return false; }, 2, 1.0f / 60.0f);
        tank->SetPosition(D3DXVECTOR3(westEdge - c.BeyondEdge, at.y, at.z));
        ASSERT_GT(Distance(tank, turtle), tank->m_fSightRange);
        tank->OrderAttack(turtle);
        if (c.Walking) {
            tank->m_iUnitState = BLUnitState::Move;
            tank->m_iMoveType = 2;
        }
        int mode = -1;
        EXPECT_EQ(tank->ChooseAttack(turtle, &mode), c.Fires) << Distance(tank, turtle);
        EXPECT_EQ(mode, c.Fires ? 2 : -1);
        tank->OrderAttack(nullptr);
        tank->SetHealth(0.0f);
        RunUntil([] { return false; }, 10, 1.0f / 60.0f);
    }
}

// Sight reaches a wide vehicle at the edge of its footprint: a tank that
// stands beside level12's whitetiger, where both footprints hold it and its
// centre lies beyond 1600 of the tiger's, spots it for its player (who may
// then see it and order at it), and right-clicked onto it fires from there.
// Sight still ends: a tank a sight's length beyond that edge does not spot it.
TEST_F(AttackOrdersLevelTest, ATankBesideAWideVehicleSpotsItAndFiresWhenOrdered) {
    ASSERT_TRUE(Load("level12", 12));
    BLUnit* tiger = OfType("ChineseWhitetiger", 1);
    ASSERT_NE(tiger, nullptr);
    const int r = tiger->GetFootprintRadius();
    ASSERT_GE(r, 1);
    const float cell = g_pBLAI->m_pPathFinder->m_fCellSizeX;
    const D3DXVECTOR3 at = tiger->GetPosition();
    const float westEdge = (std::trunc(at.x / cell) - float(r)) * cell;
    g_pBLSelection->m_bEnabled = true;
    const struct {
        const char* Case;
        float BeyondEdge; // of the tank's centre, west of the tiger's cells
        bool Spots;
    } cases[] = {{"beside it", 1.6f * cell, true}, {"a sight beyond its edge", 1700.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        BLUnit* tank = Make("RussianT34", D3DXVECTOR3(westEdge - 4000.0f, 0.0f, at.z));
        ASSERT_NE(tank, nullptr);
        ASSERT_LT(tank->m_fSightRange, 1700.0f);
        RunUntil([] { return false; }, 2, 1.0f / 60.0f);
        tank->SetPosition(D3DXVECTOR3(westEdge - c.BeyondEdge, at.y, at.z));
        ASSERT_GT(Distance(tank, tiger), tank->m_fSightRange);
        const auto spotted = [&] { return (tiger->m_iVisibleBits & 1) != 0; };
        EXPECT_EQ(RunUntil(spotted, 30, 1.0f / 60.0f), c.Spots) << Distance(tank, tiger);
        if (c.Spots) {
            const D3DXVECTOR3 stood = tank->GetPosition();
            RightClick({tank}, tiger);
            const auto firing = [&] {
                return tank->m_iUnitState == BLUnitState::Attack &&
                       tank->GetCurrentEnemy() == tiger;
            };
            EXPECT_TRUE(RunUntil(firing, 60 * 10, 1.0f / 60.0f))
                << "stopped " << Distance(tank, tiger) << " from it";
            const D3DXVECTOR3 moved = tank->GetPosition() - stood;
            EXPECT_LT(std::hypot(moved.x, moved.z), 2.0f * cell) << "fires from beside it";
        }
        tank->OrderAttack(nullptr);
        tank->SetHealth(0.0f);
        RunUntil([] { return false; }, 10, 1.0f / 60.0f);
    }
}

// A bunker is seen from its centre, where its garrison sees and fires from:
// a tank beside level01's bunker east of the gate, held by the Chinese and
// beyond 1600 of its centre, does not spot it (seen from there, it could
// fire at a garrison that cannot see it).
TEST_F(AttackOrdersLevelTest, ATankBesideABunkerBeyondSightOfItsCentreDoesNotSpotIt) {
    ASSERT_TRUE(Load("level01", 1));
    BLUnit* bunker = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_iUnitKind == BLUnitKind::Bunker &&
            std::hypot(unit->GetPosition().x - 65711.0f, unit->GetPosition().z - 21145.0f) < 100.0f)
            bunker = unit;
    ASSERT_NE(bunker, nullptr);
    bunker->SetPlayer(1);
    ASSERT_EQ(bunker->m_iPlayer, 1);
    const int r = bunker->GetFootprintRadius();
    ASSERT_GE(r, 1);
    const float cell = g_pBLAI->m_pPathFinder->m_fCellSizeX;
    const D3DXVECTOR3 at = bunker->GetPosition();
    const float westEdge = (std::trunc(at.x / cell) - float(r)) * cell;
    const struct {
        const char* Case;
        float X; // of the tank's centre
        bool Spots;
    } cases[] = {{"beside it, beyond sight of its centre", westEdge - 1.6f * cell, false},
                 {"within sight of its centre", at.x - 1500.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        BLUnit* tank = Make("RussianT34", D3DXVECTOR3(westEdge - 4000.0f, 0.0f, at.z));
        ASSERT_NE(tank, nullptr);
        RunUntil([] { return false; }, 2, 1.0f / 60.0f);
        tank->SetPosition(D3DXVECTOR3(c.X, at.y, at.z));
        EXPECT_EQ(Distance(tank, bunker) > tank->m_fSightRange, !c.Spots);
        EXPECT_EQ(RunUntil([&] { return (bunker->m_iVisibleBits & 1) != 0; }, 30, 1.0f / 60.0f),
                  c.Spots)
            << Distance(tank, bunker);
        tank->SetHealth(0.0f);
        RunUntil([] { return false; }, 10, 1.0f / 60.0f);
    }
}

// Level14's barracks: its footprint spans seven cells of 625, and the places
// of a formation round it lie beyond the riflemen's and tanks' reach. Units
// ordered onto it together walk on from their places until they can fire,
// and fire.
TEST_F(AttackOrdersLevelTest, UnitsOrderedTogetherAtAWideBuildingWalkOnUntilTheyFire) {
    ASSERT_TRUE(Load("level14", 14));
    BLUnit* barrack = OfType("ChineseBarrack", 1);
    ASSERT_NE(barrack, nullptr);
    std::vector<BLUnit*> units;
    const char* types[] = {"RussianT34", "RussianInfantry", "RussianT34", "RussianInfantry",
                           "RussianT34"};
    for (int i = 0; i < 5; ++i) {
        units.push_back(Make(types[i], barrack->GetPosition() +
                                           D3DXVECTOR3(-600.0f * float(i), 0.0f, -4500.0f)));
        ASSERT_NE(units.back(), nullptr);
    }
    g_pBLSelection->m_bEnabled = true;
    RightClick(units, barrack);
    std::vector<bool> fired(units.size(), false);
    const auto allFired = [&] {
        for (std::size_t i = 0; i < units.size(); ++i)
            fired[i] = fired[i] || (units[i]->m_iUnitState == BLUnitState::Attack &&
                                    units[i]->GetCurrentEnemy() == barrack);
        return std::all_of(fired.begin(), fired.end(), [](bool f) { return f; });
    };
    EXPECT_TRUE(RunUntil(allFired, 60 * 60, 1.0f / 60.0f));
    for (std::size_t i = 0; i < units.size(); ++i)
        EXPECT_TRUE(fired[i]) << units[i]->GetTypeName() << " stopped "
                              << Distance(units[i], barrack) << " from it";
}

// A tank's shell bursts where it lands, a little off its aim: at level08's
// power installation (whose model is narrow beside its footprint) a shell
// of either Russian tank that lands 40 from the centre still harms it.
TEST_F(AttackOrdersLevelTest, ATankShellThatLandsBesideABuildingsCentreHarmsIt) {
    ASSERT_TRUE(Load("level08", 8));
    BLUnit* station = OfType("ChinesePS", 1);
    ASSERT_NE(station, nullptr);
    // Drawn once, as the player sees it (the first drawing places a unit).
    station->m_bPlaced = true;
    for (const char* type : {"RussianT34", "RussianT690"}) {
        SCOPED_TRACE(type);
        BLUnit* tank = Make(type, station->GetPosition() + D3DXVECTOR3(-3000.0f, 0.0f, 0.0f));
        ASSERT_NE(tank, nullptr);
        tank->SetCurrentEnemy(station);
        const float before = station->m_fHealth;
        g_pBLAI->ApplySplashDamage(tank, tank->m_iUnitType, tank->m_iDamageKind,
                                   station->GetPosition() + D3DXVECTOR3(17.0f, 0.0f, 35.0f));
        EXPECT_LT(station->m_fHealth, before);
    }
}

} // namespace
