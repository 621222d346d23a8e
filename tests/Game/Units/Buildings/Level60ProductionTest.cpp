// The generated level60 in play: the local command centre, given an infantry
// entry, takes an order, produces one squad of four at its born point after
// the production time and gives them points by its rally point and a path
// request; played on frame by frame, the unit that asked for the path walks
// to its point by the rally point, its followers stand around it there, and
// minerals come in every 5 s of game time. Squads ordered one after another
// at the command centre's own exit stand each man on a place of his own.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

class Level60ProductionTest : public GameLevel::Fixture {
protected:
    // No path worker thread: the squad's path requests stay queued, and no
    // search reads a unit the level's teardown deletes.
    Level60ProductionTest() { g_GameSettings.PathWorkerEnabled = 0; }
    // The logic of one frame through the game's own step, at 60 frames a
    // second; the frame answers the path requests itself.
    static void Step() { Replay::StepLogic(*g_pGameApp); }
};

// The frames answer the path requests while it lives: the level's threaded
// worker stands aside and comes back however the test ends.
class FrameWorker {
public:
    FrameWorker() : m_pThreaded(g_pBLGameProcess->m_pWorker) {
        if (m_pThreaded)
            m_pThreaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &m_Worker;
    }
    ~FrameWorker() {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_pWorker = m_pThreaded;
    }
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

private:
    BLProcessWorker m_Worker{false};
    BLProcessWorker* m_pThreaded;
};

TEST_F(Level60ProductionTest, TheLocalCommandCentreProducesASquadThatWalksToItsRallyPoint) {
    StartServices();
    StartDevice(); // unit bodies load their models
    App.LoadLevelSynch("level60", false);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLGameProcess->m_pLocalPlayer, nullptr);
    std::unique_ptr<BLTimer> ownTimer;
    if (!g_pBLTimer)
        ownTimer = std::make_unique<BLTimer>();
    ASSERT_NE(g_pBLTimer, nullptr);
    g_GameSettings.g_UseSquads = 1;
    BLPlayer& local = *g_pBLGameProcess->m_pLocalPlayer;
    BLBuildingUnit* centre = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_iPlayer == local.m_iNumber &&
            (unit->m_iUnitType == 18 || unit->m_iUnitType == 43))
            centre = dynamic_cast<BLBuildingUnit*>(unit);
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(centre->m_pStateMachine->m_sName, "BLBuildingUnit");
    centre->SetActiveState(1);
    centre->m_iUnitState = BLUnitState::Idle;
    centre->m_UnitCreatings = {{0, 2.0f, true, 'A'}};
    centre->m_vSpawnPointDelta = {0.0f, 0.0f, 10.0f};
    centre->m_vBornPointDelta = {0.0f, 0.0f, 6.0f};
    centre->m_fRallySpread = 300.0f;
    centre->m_vRallyPoint = {0.0f, 0.0f, 0.0f};
    centre->UpdateBornPoint();
    const D3DXVECTOR3 rally = centre->m_vRallyPoint;
    local.m_iMinerals = 1000;
    local.m_iFood = 50;
    local.m_iFoodUsage = 0;
    const std::size_t before = App.m_Units.size();
    ASSERT_TRUE(centre->OrderByKey('A', ""));
    ASSERT_EQ(centre->m_BuildingTasks.size(), 1u);

    // Frames of a tenth of a second: the centre goes to work and produces.
    for (int frame = 0; frame < 40 && !centre->m_bUnitBorn; ++frame) {
        g_pBLTimer->m_fScaledFrameTicks = 6.0f;
        g_pBLTimer->m_fScaledFrameSeconds = 0.1f;
        g_pBLTimer->m_fGameTime += 0.1f;
        centre->Update(6.0f);
    }
    EXPECT_EQ(centre->GetCurrentStateName(), "BWork");
    EXPECT_TRUE(centre->m_BuildingTasks.empty());
    ASSERT_EQ(App.m_Units.size(), before + 4);
    EXPECT_EQ(local.m_iMinerals, 1000 - g_pBLAllUnits->GetPrice(0));
    int born = 0;
    std::vector<std::pair<BLUnit*, D3DXVECTOR3>> points; // the born units and their points
    for (BLUnit* unit : App.m_Units) {
        if (unit->m_pMotherBuildingUnit != centre)
            continue;
        ++born;
        points.emplace_back(unit, unit->m_pModel->GetMoveTarget());
        EXPECT_EQ(unit->m_iUnitType, 0);
        EXPECT_EQ(unit->m_iPlayer, local.m_iNumber);
        // Each heads for its own point near the rally point.
        const D3DXVECTOR3 target = unit->m_pModel->GetMoveTarget();
        const float dx = target.x - rally.x, dz = target.z - rally.z;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 300.0f + 2.0f * g_pBLAI->m_fCellDiagonal);
        if (local.m_pMainGroup) {
            const auto& members = local.m_pMainGroup->m_Units;
            EXPECT_NE(std::find(members.begin(), members.end(), unit), members.end());
        }
    }
    EXPECT_EQ(born, 4);
    // The squad's leader asked for its path.
    EXPECT_GE(g_pBLAI->IncomingRequestCount(), 1u);

    // Played on, with no worker thread beside the frames: the unit that
    // asked for the path walks to its point by the rally point.
    const FrameWorker frameWorker;
    BLUnit* walker = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_pMotherBuildingUnit == centre && unit->m_bSent)
            walker = unit;
    ASSERT_NE(walker, nullptr);
    const D3DXVECTOR3 start = walker->GetPosition();
    const D3DXVECTOR3 goal = walker->m_pModel->GetMoveTarget();
    const auto distance = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        return std::hypot(a.x - b.x, a.z - b.z);
    };
    ASSERT_GT(distance(start, goal), 2.0f * g_pBLAI->m_fCellDiagonal);
    const auto arrived = [&] {
        return distance(walker->GetPosition(), goal) <= g_pBLAI->m_fCellDiagonal;
    };
    // Every member of the squad, followers too, stands at the point it was
    // given last.
    const auto allArrived = [&] {
        return std::all_of(points.begin(), points.end(), [&](const auto& point) {
            const BLUnit* unit = point.first;
            return distance(unit->GetPosition(), unit->m_pModel->GetMoveTarget()) <=
                   g_pBLAI->m_fCellDiagonal;
        });
    };
    // Played for at least 11 s of game time: minerals come every 5 s.
    std::vector<int> incomeFrames, gains;
    int minerals = local.m_iMinerals;
    int frames = 0, arrivedAt = -1;
    for (; frames < 60 * 60 && (arrivedAt < 0 || frames < 60 * 11 || !allArrived()); ++frames) {
        Step();
        if (arrivedAt < 0 && arrived())
            arrivedAt = frames;
        if (local.m_iMinerals != minerals) {
            incomeFrames.push_back(frames);
            gains.push_back(local.m_iMinerals - minerals);
            minerals = local.m_iMinerals;
        }
    }
    ASSERT_GE(arrivedAt, 0) << "still " << distance(walker->GetPosition(), goal) << " away";
    // At a walking pace, not in a jump.
    EXPECT_GT(arrivedAt, 30);
    EXPECT_TRUE(walker->IsTargetable());
    EXPECT_LE(distance(walker->GetPosition(), rally), 300.0f + 2.0f * g_pBLAI->m_fCellDiagonal);
    // The followers stand around their leader by the rally point, each on a
    // spot of its own, not where the squad set off.
    EXPECT_TRUE(allArrived());
    std::vector<D3DXVECTOR3> spots;
    for (const auto& [unit, point] : points) {
        const BLUnit* leader = unit->GetSquadLeader();
        ASSERT_NE(leader, nullptr);
        EXPECT_LE(distance(unit->GetPosition(), leader->GetPosition()),
                  200.0f + 2.0f * g_pBLAI->m_fCellDiagonal)
            << "unit " << unit->GetIdString() << " stopped short after " << frames << " frames";
        for (const D3DXVECTOR3& spot : spots)
            EXPECT_GT(distance(unit->GetPosition(), spot), 50.0f) << unit->GetIdString();
        spots.push_back(unit->GetPosition());
    }
    ASSERT_GE(incomeFrames.size(), 2u);
    for (std::size_t i = 0; i < gains.size(); ++i) {
        EXPECT_GT(gains[i], 0);
        EXPECT_EQ(gains[i], gains.front());
        // 300 frames of 1/60 s, give or take the sum's rounding.
        if (i > 0) {
            EXPECT_NEAR(incomeFrames[i] - incomeFrames[i - 1], 300, 1);
        }
    }
}

// The same level, played on from a given entry of the engine's random table.
class Level60ExitTest : public Level60ProductionTest, public ::testing::WithParamInterface<int> {};

// The command centre as the level has it (no spread of its own): two squads
// of riflemen ordered one after the other walk out to its gathering point and
// stand around it, every man on a cell of his own. The eight men were sent to
// the one point before, and stood inside one another there. At some draws a
// follower still walking out when his leader's path came "passed" the
// squad's position behind him before his own way was searched, and his
// squad's men all went to that one position.
TEST_P(Level60ExitTest, SquadsOrderedInARowStandAroundTheExitEachOnAPlaceOfItsOwn) {
    StartServices();
    StartDevice();
    App.LoadLevelSynch("level60", false);
    Zelkor::ZK.Math.SetRandPosition(GetParam());
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLGameProcess->m_pLocalPlayer, nullptr);
    std::unique_ptr<BLTimer> ownTimer;
    if (!g_pBLTimer)
        ownTimer = std::make_unique<BLTimer>();
    g_GameSettings.g_UseSquads = 1;
    const FrameWorker frameWorker;
    BLPlayer& local = *g_pBLGameProcess->m_pLocalPlayer;
    BLBuildingUnit* centre = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_iPlayer == local.m_iNumber && unit->m_iUnitType == 18)
            centre = dynamic_cast<BLBuildingUnit*>(unit);
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(centre->m_fRallySpread, 0.0f);
    const char key = centre->GetUnitKey(0);
    ASSERT_NE(key, 0);
    const D3DXVECTOR3 rally = centre->m_vRallyPoint;
    local.m_iMinerals = 10000;
    local.m_iFood = 100;
    local.m_iFoodUsage = 0;
    // A frame as the game plays it: the logic, then the pass that places
    // every unit on the map (drawing skipped).
    const auto frame = [this] {
        Replay::StepLogic(*g_pGameApp);
        ++BLUnit::s_iRenderSerial;
        BLUnit::s_bSkipDrawing = true;
        const std::vector<BLUnit*> units(App.m_Units.begin(), App.m_Units.end());
        for (BLUnit* unit : units)
            if (unit->m_bAlive && !unit->m_bMarkedForDeletion)
                unit->Render(0, App.m_fFrameTime);
        BLUnit::s_bSkipDrawing = false;
    };
    // The men the centre made: the riflemen that were not on the map before.
    const std::vector<BLUnit*> already(App.m_Units.begin(), App.m_Units.end());
    std::vector<BLUnit*> men;
    const auto note = [&] {
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == local.m_iNumber && unit->m_iUnitType == 0 &&
                std::find(already.begin(), already.end(), unit) == already.end() &&
                std::find(men.begin(), men.end(), unit) == men.end())
                men.push_back(unit);
    };
    // The second order as soon as the first squad is out.
    int orders = 0;
    for (int f = 0; f < 60 * 120 && orders < 2; ++f) {
        if (centre->m_BuildingTasks.empty()) {
            ASSERT_TRUE(centre->OrderByKey(key, ""));
            ++orders;
        }
        frame();
        note();
    }
    ASSERT_EQ(orders, 2);
    // Played on until both squads have come out and stand.
    const auto standing = [&] {
        return men.size() == 8 && std::all_of(men.begin(), men.end(), [](const BLUnit* unit) {
                   return !unit->m_pMotherBuildingUnit && unit->m_iUnitState == BLUnitState::Idle;
               });
    };
    // Out and idle for ten seconds on end: a man let out idles a moment
    // before his path comes.
    int still = 0;
    for (int f = 0; f < 60 * 180 && still < 600; ++f) {
        frame();
        note();
        still = standing() ? still + 1 : 0;
    }
    const auto report = [&] {
        std::string text = std::to_string(men.size()) + " men:";
        for (const BLUnit* unit : men)
            text += " " + unit->GetIdString() + (unit->m_pMotherBuildingUnit ? " (not out)" : "") +
                    " state " + std::to_string(static_cast<int>(unit->m_iUnitState)) + " at " +
                    std::to_string(static_cast<int>(unit->GetPosition().x)) + "," +
                    std::to_string(static_cast<int>(unit->GetPosition().z)) + ";";
        return text;
    };
    ASSERT_TRUE(standing()) << report();
    const BLPathFinder& grid = *g_pBLAI->m_pPathFinder;
    std::vector<std::pair<int, int>> cells;
    for (const BLUnit* unit : men) {
        const D3DXVECTOR3 at = unit->GetPosition();
        // Around the gathering point, not back at the building.
        EXPECT_LE(std::hypot(at.x - rally.x, at.z - rally.z), 4.0f * g_pBLAI->m_fCellDiagonal)
            << unit->GetIdString();
        const std::pair<int, int> cell{static_cast<int>(at.x / grid.m_fCellSizeX),
                                       static_cast<int>(at.z / grid.m_fCellSizeZ)};
        EXPECT_EQ(std::count(cells.begin(), cells.end(), cell), 0)
            << unit->GetIdString() << " stands in another's cell; " << report();
        cells.push_back(cell);
    }
}

// The level's own start, two others, and the five of the first two hundred
// at which the men stood on one another.
INSTANTIATE_TEST_SUITE_P(Draws, Level60ExitTest,
                         ::testing::Values(-1, 0, 16, 17, 18, 50, 104, 147));

} // namespace
