// The move-together switch (key T, the HUD's button) on the generated level60,
// played through the frame's own logic step: a rifleman and a T34 sent
// together walk at the rifleman's pace while the switch is on, and each at its
// own pace once it is off again.
#include "Game/Simulation/States/LevelOrders.h"

#include <cmath>
#include <memory>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

class MoveTogetherLevelTest : public LevelOrders::Fixture {
protected:
    // level60 as a new game without squads.
    bool Load() { return Fixture::Load("level60", false); }

    static BLPlayer& Local() { return LevelOrders::Local(); }

    static float Travelled(const BLUnit* unit, const D3DXVECTOR3& from) {
        const D3DXVECTOR3 d = unit->GetPosition() - from;
        return std::sqrt(d.x * d.x + d.z * d.z);
    }

    // The pair right-clicked onto the ground together; how far each got in
    // the seconds that follow.
    void SendTogether(BLUnit* rifleman, BLUnit* tank, const D3DXVECTOR3& goal, float seconds,
                      float& riflemanWay, float& tankWay) {
        Local().m_SelectedUnits = {rifleman, tank};
        Local().m_iSelectionKind = 0;
        g_pBLInput->m_vGroundPoint = goal;
        g_pBLSelection->m_pUnitUnderCursor = nullptr;
        g_pBLGameProcess->Input_RMouse_Play(0);
        App.OnFrameEnd();
        const D3DXVECTOR3 riflemanFrom = rifleman->GetPosition(), tankFrom = tank->GetPosition();
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame)
            Replay::StepLogic(App);
        riflemanWay = Travelled(rifleman, riflemanFrom);
        tankWay = Travelled(tank, tankFrom);
        Local().m_SelectedUnits.clear();
    }
};

TEST_F(MoveTogetherLevelTest, UnitsSentTogetherKeepTheSlowestPaceWhileTheSwitchIsOn) {
    ASSERT_TRUE(Load());
    const float riflemanSpeed = g_pBLAllUnits->GetPrototype(0)->m_fSpeed;
    const float tankSpeed =
        g_pBLAllUnits->GetPrototype(BLAllUnits::GetTypeId("RussianT34"))->m_fSpeed;
    ASSERT_GT(tankSpeed, 1.3f * riflemanSpeed);
    struct Case {
        const char* What;
        bool Together;
        // x of a new pair, side by side on open ground; 0: the last pair again
        float X;
    };
    // Off, on, and off again: the last pair walked together before.
    const Case cases[] = {
        {"apart", false, 10400.0f}, {"together", true, 11800.0f}, {"apart again", false, 0.0f}};
    BLUnit* rifleman = nullptr;
    BLUnit* tank = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Together != (Local().m_bUnitsMoveTogether != 0))
            g_pBLInput->Command(BLInputCommand::OnKeyMoveTogether);
        ASSERT_EQ(Local().m_bUnitsMoveTogether != 0, c.Together);
        if (c.X > 0.0f) {
            rifleman = Make("RussianInfantry", D3DXVECTOR3(c.X, 0.0f, 14000.0f));
            tank = Make("RussianT34", D3DXVECTOR3(c.X + 600.0f, 0.0f, 14000.0f));
        }
        ASSERT_NE(rifleman, nullptr);
        ASSERT_NE(tank, nullptr);
        // Three seconds of a straight walk, well short of the goal.
        const D3DXVECTOR3 goal = (rifleman->GetPosition() + tank->GetPosition()) * 0.5f +
                                 D3DXVECTOR3(0.0f, 0.0f, -2500.0f);
        float riflemanWay = 0.0f, tankWay = 0.0f;
        SendTogether(rifleman, tank, goal, 3.0f, riflemanWay, tankWay);
        EXPECT_GT(riflemanWay, 1.5f * riflemanSpeed);
        if (c.Together)
            EXPECT_LE(tankWay, 3.0f * riflemanSpeed * 1.1f);
        else
            EXPECT_GT(tankWay, 3.0f * riflemanSpeed * 1.2f);
    }
}

} // namespace
