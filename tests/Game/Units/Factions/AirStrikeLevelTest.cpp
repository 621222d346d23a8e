// An air strike on the generated level60, played frame by frame with the
// render pass every unit gets: the strike of ten sends five bombers, each
// drops its two bombs once near its target and flies on; at the fly-away
// point the logic step ends it, never the drawing.
#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Factions/BL_RussianSu.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

constexpr int MaxFrames = 3000;

class AirStrikeLevelTest : public GameLevel::Fixture {
protected:
    AirStrikeLevelTest() { g_GameSettings.PathWorkerEnabled = 0; }
    ~AirStrikeLevelTest() override {
        BLUnit::s_bSkipDrawing = false;
        Platform::WinSRand(1);
    }
};

TEST_F(AirStrikeLevelTest, FiveBombersDropTwoBombsEachAndLeave) {
    StartServices();
    StartDevice(); // unit bodies load their models
    Platform::WinSRand(1);
    std::unique_ptr<BLTimer> ownTimer;
    if (!g_pBLTimer)
        ownTimer = std::make_unique<BLTimer>();
    // An explosion that went off is the animator's, as in the game: the
    // level's unload frees the bombs' bursts through it.
    std::unique_ptr<BLAnimator> ownAnimator;
    if (!g_pBLAnimator)
        ownAnimator = std::make_unique<BLAnimator>();
    App.LoadLevelSynch("level60", false);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLAI, nullptr);
    ASSERT_NE(g_pBLAI->m_pWalkableMap, nullptr);
    BLProcessWorker worker(false);
    BLProcessWorker* threaded = g_pBLGameProcess->m_pWorker;
    if (threaded)
        threaded->DisablePathTask();
    g_pBLGameProcess->m_pWorker = &worker;

    const BLWalkableMap& map = *g_pBLAI->m_pWalkableMap;
    const float w = float(map.m_iWidth) * map.m_fCellSizeX;
    const D3DXVECTOR3 target(w * 0.5f, 0.0f, w * 0.45f);
    g_pBLAI->LaunchAirStrike(g_pBLGameProcess->GetPlayer(0), target, 1000.0f, 10);
    std::vector<BLRussianSu*> bombers;
    for (BLUnit* unit : App.m_Units)
        if (auto* bomber = dynamic_cast<BLRussianSu*>(unit))
            bombers.push_back(bomber);
    ASSERT_EQ(bombers.size(), 5u);
    for (BLRussianSu* bomber : bombers) {
        EXPECT_GT(bomber->m_fBombingRadius, 0.0f);
        EXPECT_GT(bomber->GetPosition().y, 1000.0f) << "at its height from the start";
        // Faster than in the game, so that the run fits in a short test.
        bomber->m_fSpeed *= 8.0f;
    }

    BLUnit::s_bSkipDrawing = true;
    int frame = 0;
    auto gone = [&] {
        for (const BLRussianSu* bomber : bombers)
            if (bomber->m_iDeadState == 0)
                return false;
        return true;
    };
    // A dead bomber's shots forget their shooter: the bombs are counted by
    // their explosion, which only the strike's bombs carry, as each appears
    // (the frame's effects pass lets them fall and burst).
    int bombs = 0;
    std::set<const BLTracerBullet*> falling;
    for (; frame < MaxFrames && !gone(); ++frame) {
        Replay::StepLogic(App);
        for (BLUnit* unit : App.m_Units)
            if (unit->m_bAlive && !unit->m_bMarkedForDeletion && unit->GetActiveState() != 0)
                unit->Render(0, 1.0f);
        std::set<const BLTracerBullet*> now;
        for (const BLTracerBullet* effect : App.m_Effects)
            if (dynamic_cast<BLExplosionAirStrike*>(effect->m_pExplosion)) {
                now.insert(effect);
                bombs += falling.count(effect) ? 0 : 1;
            }
        falling = std::move(now);
    }
    BLUnit::s_bSkipDrawing = false;
    EXPECT_LT(frame, MaxFrames) << "every bomber left";
    EXPECT_EQ(bombs, 10);
    for (BLRussianSu* bomber : bombers) {
        SCOPED_TRACE(testing::Message()
                     << bomber->GetPosition().x << ", " << bomber->GetPosition().z << " state "
                     << ToInt(bomber->m_iUnitState));
        EXPECT_EQ(bomber->m_vBombingPoint, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(bomber->m_iDeadState, 1);
    }
    g_pBLGameProcess->m_pWorker = threaded;
    App.UnloadLevel();
}

} // namespace
