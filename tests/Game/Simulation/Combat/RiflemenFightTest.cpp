// Riflemen fight on level60 to the end. Player 0 plays the humans there (side
// 1), so every lookup of the other player's units must find them although the
// unit list is filed by side. With the generators seeded, the path worker off
// and a fixed frame clock, the whole frame (logic, shots, projectiles and the
// render pass that fires the shots) plays the same twice; and a fight far
// from the camera goes exactly as one the camera looks at.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

using Replay::Bits;
using Replay::FirstDifference;
using Replay::ResetEngineRandom;

constexpr int MaxFrames = 60 * 90;
constexpr int RussianRifleman = 0, ChineseRifleman = 26;

struct Fight {
    std::string Log;
    int EndFrame = -1;       // the frame after which one army had no rifleman left
    int Alive[2] = {0, 0};   // riflemen standing at the end, by player
    int Sides[2] = {-1, -1}; // the players' combat sides
};

class RiflemenFightTest : public GameLevel::Fixture {
protected:
    // The riflemen of both players face each other near the middle of the
    // map, 1000 apart; the camera looks at them or at a far corner.
    Fight Play(bool cameraAtFight) {
        Fight fight;
        Platform::WinSRand(1);
        ResetEngineRandom();
        BLLoadIdGenerator::TrimTable();
        std::unique_ptr<BLTimer> ownTimer;
        if (!g_pBLTimer)
            ownTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        g_pBLTimer->m_fSpeed = g_pBLTimer->m_fTargetSpeed = 1.0f;
        g_pBLTimer->m_fForcedFrameTicks = 1.0f;
        App.LoadLevelSynch("level60", false);
        if (!g_pBLGameProcess || !g_pBLAI) {
            fight.Log = "level60 did not load";
            return fight;
        }
        BLProcessWorker worker(false);
        BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker;
        if (threaded)
            threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &worker;
        for (int player = 0; player < 2; ++player)
            if (const BLPlayer* p = g_pBLGameProcess->GetPlayer(player))
                fight.Sides[player] = p->m_iCombatSide;

        const D3DXVECTOR3 middle(16000.0f, 0.0f, 16000.0f);
        int placed[2] = {0, 0};
        for (BLUnit* unit : App.m_Units) {
            const int player = unit->m_iPlayer;
            if ((player != 0 && player != 1) ||
                unit->m_iUnitType != (player == 0 ? RussianRifleman : ChineseRifleman))
                continue;
            const D3DXVECTOR3 wish = middle + D3DXVECTOR3(player == 0 ? -500.0f : 500.0f, 0.0f,
                                                          200.0f * float(placed[player]++));
            const D3DXVECTOR3 at = g_pBLAI->GetWalkablePointWithColl(unit, wish);
            unit->SetPosition(at.x == 0.0f && at.z == 0.0f ? wish : at);
        }
        if (App.m_pCamera)
            App.m_pCamera->JumpTo(cameraAtFight ? middle : D3DXVECTOR3(500.0f, 0.0f, 500.0f));

        std::ostringstream log;
        App.m_bLoadingScreenShown = false; // the player has left the loading screen
        for (int frame = 0; frame < MaxFrames && fight.EndFrame < 0; ++frame) {
            App.FrameMove();
            App.Render();
            log << "frame " << frame << "\n";
            int alive[2] = {0, 0};
            for (BLUnit* unit : App.m_Units) {
                const D3DXVECTOR3 p = unit->GetPosition();
                log << unit->m_nLoadId << ' ' << ToInt(unit->m_iUnitState) << ' '
                    << Bits(unit->m_fHealth) << ' ' << Bits(p.x) << ' ' << Bits(p.z) << "\n";
                const int player = unit->m_iPlayer;
                if ((player == 0 || player == 1) && unit->IsTargetable() &&
                    unit->m_iUnitType == (player == 0 ? RussianRifleman : ChineseRifleman))
                    ++alive[player];
            }
            fight.Alive[0] = alive[0];
            fight.Alive[1] = alive[1];
            if (alive[0] == 0 || alive[1] == 0)
                fight.EndFrame = frame;
        }
        fight.Log = log.str();
        g_pBLGameProcess->m_pWorker = threaded;
        g_pBLTimer->m_fForcedFrameTicks = 0.0f;
        App.UnloadLevel();
        return fight;
    }
};

TEST_F(RiflemenFightTest, FightToTheEndTheSameTwiceAndAsFastOffScreen) {
    StartServices();
    StartDevice(); // the riflemen's bodies carry the weapon frames they fire from
    const Fight first = Play(true);
    ASSERT_GT(first.Log.size(), 1000u) << first.Log;
    // Player 0 plays the humans here: its side is not its number.
    EXPECT_EQ(first.Sides[0], 1);
    EXPECT_EQ(first.Sides[1], 0);
    ASSERT_GE(first.EndFrame, 0) << "still standing: " << first.Alive[0] << " Russian, "
                                 << first.Alive[1] << " Chinese riflemen";
    EXPECT_GT(first.Alive[0] + first.Alive[1], 0); // somebody won

    const Fight second = Play(true);
    EXPECT_EQ(second.EndFrame, first.EndFrame);
    EXPECT_TRUE(first.Log == second.Log)
        << "first difference near: " << FirstDifference(first.Log, second.Log);

    const Fight away = Play(false);
    EXPECT_EQ(away.EndFrame, first.EndFrame);
    EXPECT_TRUE(first.Log == away.Log)
        << "first difference near: " << FirstDifference(first.Log, away.Log);
}

} // namespace
