// A mission's part of a drawn frame: its own drawing, then the countdown and
// counter it answers for, on the HUD; without a HUD only its own drawing.
#include <gtest/gtest.h>

#include <memory>

#include "App/Shell/BL_MissionShown.h"
#include "Missions/BL_Mission.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"

namespace MissionShownTestFile {

namespace {

// Runs BLMissionShown::Draw on a mission that counts its calls and answers with whatever the test
// put in Shown. Draw is handed only the mission, so each test sets up the interface around it
// first: a BLGameUI with its HUD, none at all, or one whose HUD is gone. The results are read from
// the mission's counts and the HUD's recorded draws.
class ShowingMission : public BLMission {
public:
    void Draw() override { ++Draws; }
    BLMissionHUD HUDShown() override {
        ++Asked;
        return Shown;
    }
    BLMissionHUD Shown;
    int Draws = 0, Asked = 0;
};

TEST(MissionShownTest, TheHUDShowsWhatTheMissionAnswers) {
    struct Case {
        const char* What;
        bool Timer, Counter;
    };
    const Case cases[] = {
        {"nothing", false, false},
        {"a countdown", true, false},
        {"a counter", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Built anew for each case, so a count of 1 means one draw in this case; hud points into
        // ui and lives no longer than it.
        BLGameUI ui;
        BLHUDInterface& hud = *ui.m_pHUD;
        ShowingMission mission;
        if (c.Timer)
            mission.Shown.ShowTimer(75.0f);
        if (c.Counter)
            mission.Shown.ShowCounter(5, 2, "HUDTxtControlPoints", true);
        BLMissionShown::Draw(mission);
        EXPECT_EQ(mission.Draws, 1);
        EXPECT_EQ(hud.m_iMissionTimerDraws, c.Timer ? 1 : 0);
        EXPECT_EQ(hud.m_fMissionTimerSeconds, c.Timer ? 75.0f : 0.0f);
        // A wrong count ends the whole test, later cases included, before the counter's fields are
        // read.
        ASSERT_EQ(hud.m_iMissionCounterDraws, c.Counter ? 1 : 0);
        if (c.Counter) {
            EXPECT_EQ(hud.m_MissionCounter.Limit, 5);
            EXPECT_EQ(hud.m_MissionCounter.Value, 2);
            EXPECT_EQ(hud.m_MissionCounter.LabelKey, "HUDTxtControlPoints");
            EXPECT_TRUE(hud.m_MissionCounter.AsTime);
        }
    }
}

TEST(MissionShownTest, WithoutAHUDOnlyTheMissionDraws) {
    ShowingMission mission;
    // With a countdown ready to show, Asked staying 0 means the missing HUD stopped the question.
    mission.Shown.ShowTimer(75.0f);
    BLMissionShown::Draw(mission);
    EXPECT_EQ(mission.Draws, 1);
    EXPECT_EQ(mission.Asked, 0);

    // Now the interface exists but its HUD is released; Draws runs on from the first call, hence
    // 2.
    BLGameUI ui;
    ui.m_pHUD.reset();
    BLMissionShown::Draw(mission);
    EXPECT_EQ(mission.Draws, 2);
    EXPECT_EQ(mission.Asked, 0);
}

} // namespace

} // namespace MissionShownTestFile
