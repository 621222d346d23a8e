// The generated level60 in play: the local command centre, given an infantry
// entry, takes an order, produces one squad of four at its born point after
// the production time and gives them points by its rally point and a path
// request.
#include "Game/App/Data/GameLevel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "App/Support/BL_Timer.h"
#include "Logic/Core/BL_Group.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

class Level60ProductionTest : public GameLevel::Fixture {
protected:
    // No path worker thread: the squad's path requests stay queued, and no
    // search reads a unit the level's teardown deletes.
    Level60ProductionTest() { g_GameSettings.PathWorkerEnabled = 0; }
    ~Level60ProductionTest() override {
        g_GameSettings.g_UseSquads = SavedSquads;
        g_GameSettings.PathWorkerEnabled = SavedWorker;
    }
    int SavedSquads = g_GameSettings.g_UseSquads;
    int SavedWorker = g_GameSettings.PathWorkerEnabled;
};

TEST_F(Level60ProductionTest, TheLocalCommandCentreProducesASquadForItsRallyPoint) {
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
    centre->m_iUnitState = 1;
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
    for (BLUnit* unit : App.m_Units) {
        if (unit->m_pMotherBuildingUnit != centre)
            continue;
        ++born;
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
}

} // namespace
