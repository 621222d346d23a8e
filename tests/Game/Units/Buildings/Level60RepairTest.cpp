// The generated level60 in play: the wrench of the HUD on the local command
// centre, damaged, starts its repair, and the frame's own logic step carries
// it out (at most 50 health a second, paid in minerals) until the centre is
// whole again, when the repair ends by itself; a second press stops it.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <memory>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

class Level60RepairTest : public GameLevel::Fixture {
protected:
    Level60RepairTest() { g_GameSettings.PathWorkerEnabled = 0; }
    ~Level60RepairTest() override {
        if (g_pBLGameProcess) {
            g_pBLGameProcess->m_pLocalPlayer->m_SelectedUnits.clear();
            g_pBLGameProcess->m_pWorker = Threaded;
        }
        App.UnloadLevel();
    }

    BLBuildingUnit* LoadCentre() {
        StartServices();
        StartDevice(); // unit bodies load their models
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLGameProcess->m_pLocalPlayer)
            return nullptr;
        // The path searches answered in the frame: no worker beside it.
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &Worker;
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == Local().m_iNumber && unit->m_iUnitType == 18)
                return dynamic_cast<BLBuildingUnit*>(unit);
        return nullptr;
    }

    static BLPlayer& Local() { return *g_pBLGameProcess->m_pLocalPlayer; }

    // The wrench (or its key) with the centre selected, as the HUD calls it.
    static void Wrench(BLBuildingUnit* centre) {
        Local().m_SelectedUnits = {centre};
        Local().m_iSelectionKind = 3;
        g_pBLGameProcess->Input_Key_Repair();
    }

    // Frames of the game's logic; what the repair spent meanwhile (the
    // income of the economy only ever adds).
    int Play(int frames) {
        int spent = 0;
        for (int frame = 0; frame < frames; ++frame) {
            const int before = Local().m_iMinerals;
            Replay::StepLogic(App);
            if (Local().m_iMinerals < before)
                spent += before - Local().m_iMinerals;
        }
        return spent;
    }

    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
    std::unique_ptr<BLTimer> OwnTimer;
};

TEST_F(Level60RepairTest, TheWrenchRepairsADamagedCentreThroughTheFrameUntilItIsWhole) {
    BLBuildingUnit* centre = LoadCentre();
    ASSERT_NE(centre, nullptr);
    const float full = centre->m_fMaxHealth;
    ASSERT_GT(full, 600.0f);
    centre->m_fHealth = full - 500.0f;
    Local().m_iMinerals = 1000;

    Wrench(centre);
    EXPECT_TRUE(centre->m_bRepair);
    // Three seconds: at most four steps of 50 (one at once, one a second).
    int spent = Play(3 * 60);
    EXPECT_GT(centre->m_fHealth, full - 500.0f);
    EXPECT_LE(centre->m_fHealth, full - 500.0f + 4 * 50.0f);
    EXPECT_GT(spent, 0);
    EXPECT_TRUE(centre->m_bRepair);

    // A second press stops it where it is.
    Wrench(centre);
    EXPECT_FALSE(centre->m_bRepair);
    const float stopped = centre->m_fHealth;
    Play(3 * 60);
    EXPECT_FLOAT_EQ(centre->m_fHealth, stopped);

    // Pressed again, it goes on to full health and ends by itself.
    Wrench(centre);
    spent += Play(12 * 60);
    EXPECT_FLOAT_EQ(centre->m_fHealth, full);
    EXPECT_FALSE(centre->m_bRepair);
    // Half the price's share of the 500 health restored, give or take the
    // truncation of each step and the free last one.
    const float share = 0.5f * static_cast<float>(g_pBLAllUnits->GetPrice(18)) * 500.0f / full;
    EXPECT_GE(spent, static_cast<int>(share) - 11);
    EXPECT_LE(spent, static_cast<int>(share) + 1);
}

} // namespace
