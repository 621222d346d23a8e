// A quick save in a headless level60 match on the recording device: after 100
// frames with the local army on the move and the enemy worn down, loading the
// quick save gives back units in the same state (positions, health, orders),
// and a unit saved on its way walks on to where it was bound.
#include "Game/Foundation/Data/GameLevel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Support/RecordingEngine.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

class QuickSaveTest : public GameLevel::Fixture {
protected:
    QuickSaveTest() {
        Window = RecordingEngine::Start(1024, 768);
        StartServices();
        // Path requests are answered in the logic tick, not beside it.
        g_GameSettings.PathWorkerEnabled = 0;
    }
    ~QuickSaveTest() override {
        App.UnloadLevel();
        App.ReleaseCommonResources();
        ReleaseBodies();
        if (Window)
            RecordingEngine::Stop(Window);
    }

    // What a unit is doing, by its name.
    struct Snapshot {
        D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f};
        float Health = 0.0f;
        bool Moving = false;
        int MoveType = 0;
        D3DXVECTOR3 Destination{0.0f, 0.0f, 0.0f};
    };
    std::map<std::string, Snapshot> Take() const {
        std::map<std::string, Snapshot> units;
        for (BLUnit* unit : App.m_Units) {
            if (unit->m_sName.empty())
                continue;
            Snapshot& s = units[unit->m_sName];
            s.Position = unit->GetPosition();
            s.Health = unit->m_fHealth;
            s.Moving = !unit->m_FinishPoints.empty() || !unit->m_PendingDestinations.empty();
            s.MoveType = unit->m_iMoveType;
            if (!unit->m_FinishPoints.empty())
                s.Destination = unit->m_FinishPoints.back();
            else if (!unit->m_PendingDestinations.empty())
                s.Destination = unit->m_PendingDestinations.back();
        }
        return units;
    }

    HWND Window = nullptr;
};

// Six significant digits, as the files hold numbers.
bool Near(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(a));
}

TEST_F(QuickSaveTest, AQuickSaveAfter100FramesLoadsBackTheSameUnits) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    App.PreloadCommonResources();
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    App.CloseMovie();
    App.m_bLoadingScreenShown = false;
    ASSERT_NE(g_pBLAI, nullptr);
    std::vector<BLUnit*> army;
    for (BLUnit* unit : App.m_Units) {
        if (unit->m_iPlayer == 0 && unit->m_pModel && unit->m_pModel->m_bMovable)
            army.push_back(unit);
        else if (unit->m_iPlayer == 1)
            unit->SetHealth(unit->m_fMaxHealth * 0.625f);
    }
    ASSERT_FALSE(army.empty());
    g_pBLAI->UnitsSend(army, D3DXVECTOR3(16000.0f, 600.0f, 15000.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                       false);
    // Frames of one game tick each.
    BLTimer timer;
    timer.m_fForcedFrameTicks = 1.0f;
    for (int frame = 0; frame < 100; ++frame)
        App.FrameMove();
    const std::map<std::string, Snapshot> before = Take();
    ASSERT_EQ(before.size(), 17u); // with four neutral bunkers, a cover and two helipads
    const int moving = static_cast<int>(std::count_if(
        before.begin(), before.end(), [](const auto& entry) { return entry.second.Moving; }));

    ASSERT_GT(moving, 0); // the army's paths have arrived and it walks
    ASSERT_TRUE(App.QuickSave());
    ASSERT_TRUE(App.QuickLoad());
    ASSERT_TRUE(App.m_bLevelLoadPending);
    App.LoadLevelSynch(App.m_strPendingLevel, true);
    ASSERT_TRUE(App.m_bLevelLoaded);

    const std::map<std::string, Snapshot> after = Take();
    ASSERT_EQ(after.size(), before.size());
    int resent = 0;
    for (const auto& [name, was] : before) {
        SCOPED_TRACE(name);
        const auto found = after.find(name);
        ASSERT_NE(found, after.end());
        const Snapshot& is = found->second;
        EXPECT_TRUE(Near(is.Position.x, was.Position.x) && Near(is.Position.y, was.Position.y) &&
                    Near(is.Position.z, was.Position.z))
            << is.Position.x << "," << is.Position.z << " was " << was.Position.x << ","
            << was.Position.z;
        EXPECT_TRUE(Near(is.Health, was.Health)) << is.Health << " was " << was.Health;
        if (!was.Moving)
            continue;
        // A moving unit asks the path finder for its destination again.
        EXPECT_EQ(is.MoveType, was.MoveType);
        for (const BLPathRequest& request : g_pBLAI->m_IncomingRequests)
            if (request.Unit && request.Unit->m_sName == name &&
                Near(request.Target.x, was.Destination.x) &&
                Near(request.Target.z, was.Destination.z))
                ++resent;
    }
    EXPECT_EQ(resent, moving);
}

// A rifleman ordered across the plain and saved on its way: just ordered (its
// path still to come) or on the last leg of its path (no destination left in
// its route). After the load it walks on to the same destination.
TEST_F(QuickSaveTest, AUnitSavedOnItsWayWalksOnAfterTheLoad) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    App.PreloadCommonResources();
    struct Case {
        const char* Name;
        bool LastLeg; // saved on its path's last leg, else as soon as it is ordered
    };
    for (const Case& c : {Case{"just ordered", false}, Case{"on its last leg", true}}) {
        SCOPED_TRACE(c.Name);
        App.LoadLevelSynch("level60", false);
        ASSERT_TRUE(App.m_bLevelLoaded);
        App.CloseMovie();
        App.m_bLoadingScreenShown = false;
        ASSERT_NE(g_pBLAI, nullptr);
        const auto named = [&](const char* name) -> BLUnit* {
            for (BLUnit* unit : App.m_Units)
                if (unit->m_sName == name)
                    return unit;
            return nullptr;
        };
        BLUnit* rifleman = named("Rus_inf_1");
        ASSERT_NE(rifleman, nullptr);
        g_pBLAI->SendUnits(0, {rifleman},
                           rifleman->GetPosition() + D3DXVECTOR3(1800.0f, 0.0f, 0.0f),
                           D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        ASSERT_FALSE(g_pBLAI->m_IncomingRequests.empty());
        const D3DXVECTOR3 destination = g_pBLAI->m_IncomingRequests.back().Target;
        BLTimer timer;
        timer.m_fForcedFrameTicks = 1.0f;
        const auto onLastLeg = [&] {
            return rifleman->m_iUnitState == BLUnitState::Move &&
                   rifleman->m_PendingDestinations.empty() && !rifleman->IsPathRequested();
        };
        for (int frame = 0; c.LastLeg && frame < 60 * 30 && !onLastLeg(); ++frame)
            App.FrameMove();
        ASSERT_TRUE(c.LastLeg ? onLastLeg() : rifleman->m_PendingDestinations.empty());
        const float left = std::hypot(rifleman->GetPosition().x - destination.x,
                                      rifleman->GetPosition().z - destination.z);
        ASSERT_GT(left, 200.0f);

        ASSERT_TRUE(App.QuickSave());
        ASSERT_TRUE(App.QuickLoad());
        App.LoadLevelSynch(App.m_strPendingLevel, true);
        ASSERT_TRUE(App.m_bLevelLoaded);
        App.CloseMovie();
        App.m_bLoadingScreenShown = false;
        rifleman = named("Rus_inf_1");
        ASSERT_NE(rifleman, nullptr);
        EXPECT_EQ(rifleman->m_iMoveType, 0);
        // It asks the path finder for its destination again.
        const BLPathRequest* request = nullptr;
        for (const BLPathRequest& queued : g_pBLAI->m_IncomingRequests)
            if (queued.Unit == rifleman)
                request = &queued;
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(Near(request->Target.x, destination.x) &&
                    Near(request->Target.z, destination.z))
            << request->Target.x << "," << request->Target.z << " for " << destination.x << ","
            << destination.z;
        // It sets off once its path comes.
        for (int frame = 0; frame < 10 && rifleman->m_iUnitState != BLUnitState::Move; ++frame)
            App.FrameMove();
        EXPECT_EQ(rifleman->m_iUnitState, BLUnitState::Move);
        const auto arrived = [&] {
            const D3DXVECTOR3 p = rifleman->GetPosition();
            return rifleman->m_iUnitState == BLUnitState::Idle &&
                   std::hypot(p.x - destination.x, p.z - destination.z) < 100.0f;
        };
        for (int frame = 0; frame < 60 * 30 && !arrived(); ++frame)
            App.FrameMove();
        EXPECT_TRUE(arrived()) << rifleman->GetPosition().x << "," << rifleman->GetPosition().z
                               << " for " << destination.x << "," << destination.z;
        App.UnloadLevel();
    }
}

} // namespace
