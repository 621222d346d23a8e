// Presentation's turn after the logic step: the view shakes only for blasts
// in sight, the minimap takes the markers while there is one, a skipped camera
// path keeps the shakes and markers, a pause turns the selection off.
#include <gtest/gtest.h>

#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "Core/Scene/ZK_Camera.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Overlay/BL_MiniMap.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace MatchEventsShownTestFile {

namespace {

class ShakeCamera : public BLCamera {
public:
    void Shake(float strength, float seconds) override { Shakes.push_back({strength, seconds}); }
    struct Taken {
        float Strength, Seconds;
    };
    std::vector<Taken> Shakes;
};

class ShownMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return false; }
    void WorldSize(float& w, float& h) const override {
        w = 8000;
        h = 4000;
    }
};

class MatchEventsShownTest : public ::testing::Test {
protected:
    MatchEventsShownTest() {
        // In sight: x from 1000 on.
        View.Frustum.Planes[0] = Zelkor::ZKPlane(1.0f, 0.0f, 0.0f, -1000.0f);
        Camera.m_pCamera = &View;
        BLMatchEvents::Clear();
    }
    ~MatchEventsShownTest() override {
        App.m_pCamera = nullptr;
        Camera.m_pCamera = nullptr;
        Ui.m_pMiniMap = nullptr;
    }

    BLGameApplication App;
    Zelkor::ZKCamera View;
    ShakeCamera Camera;
    BLGameUI Ui;
    ShownMiniMap Map;
};

TEST_F(MatchEventsShownTest, BlastsInSightShakeTheViewAndMarkersReachTheMiniMap) {
    struct Case {
        const char* What;
        bool Camera, MiniMap, FastForward;
        float BlastX;
        size_t Shakes, Markers;
    };
    const Case cases[] = {
        {"in sight", true, true, false, 2000.0f, 1, 1},
        {"out of sight", true, true, false, 0.0f, 0, 1},
        {"a skipped camera path", true, true, true, 2000.0f, 1, 1},
        {"no camera", false, true, false, 2000.0f, 0, 1},
        {"no minimap", true, false, false, 2000.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        App.m_pCamera = c.Camera ? &Camera : nullptr;
        Ui.m_pMiniMap = c.MiniMap ? &Map : nullptr;
        Camera.Shakes.clear();
        Map.m_EventMarkers.clear();
        BLMatchEvents::Shake({c.BlastX, 0.0f, 0.0f}, 30.0f, 0.7f);
        BLMatchEvents::MapMarker({4000.0f, 0.0f, 2000.0f}, 20.0f, 0.5f, 2, 0xFFFF0000u);
        BLMatchEventsShown::Show(BLMatchEvents::Take(), c.FastForward);
        ASSERT_EQ(Camera.Shakes.size(), c.Shakes);
        if (c.Shakes) {
            EXPECT_EQ(Camera.Shakes[0].Strength, 30.0f);
            EXPECT_EQ(Camera.Shakes[0].Seconds, 0.7f);
        }
        ASSERT_EQ(Map.m_EventMarkers.size(), c.Markers);
        if (c.Markers) {
            EXPECT_EQ(Map.m_EventMarkers[0].color, 0xFFFF0000u);
            EXPECT_EQ(Map.m_EventMarkers[0].pulsesWanted, 2);
            EXPECT_FLOAT_EQ(Map.m_EventMarkers[0].maxSize, 20.0f);
            EXPECT_FLOAT_EQ(Map.m_EventMarkers[0].speed, 0.5f);
        }
        EXPECT_TRUE(BLMatchEvents::Take().empty()) << "shown once";
    }
}

// A pause takes the selection off and a resume gives it back, whether or not
// the sounds hold with it (they do not in a network game).
TEST_F(MatchEventsShownTest, APauseTurnsTheSelectionOffAndAResumeBackOn) {
    BLSelection selection;
    for (const bool holdSounds : {true, false}) {
        SCOPED_TRACE(holdSounds);
        BLMatchEvents::Paused(true, holdSounds);
        BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
        EXPECT_FALSE(selection.m_bEnabled);
        BLMatchEvents::Paused(false, holdSounds);
        BLMatchEventsShown::Show(BLMatchEvents::Take(), false);
        EXPECT_TRUE(selection.m_bEnabled);
    }
}

// A unit deleted before presentation's turn leaves the selection changes
// recorded for it: presentation never reaches a deleted unit.
TEST_F(MatchEventsShownTest, ADeletedUnitLeavesTheSelectionChanges) {
    auto* going = new BLUnit;
    BLUnit staying;
    BLMatchEvents::Deselect(going, true);
    BLMatchEvents::Select({going, &staying});
    BLMatchEvents::Deselect(&staying);
    delete going;
    const std::vector<BLMatchEvent> events = BLMatchEvents::Take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].What, BLMatchEvent::Kind::Select);
    EXPECT_EQ(events[0].Units, std::vector<BLUnit*>{&staying});
    EXPECT_EQ(events[1].What, BLMatchEvent::Kind::Deselect);
    EXPECT_EQ(events[1].Units, std::vector<BLUnit*>{&staying});
}

// The cues keep their place among the other events: taking the cues alone
// leaves the rest, in order, for presentation.
TEST_F(MatchEventsShownTest, TheListKeepsTheOrderTheMatchRecorded) {
    BLMatchEvents::CueFlat("a.wav");
    BLMatchEvents::Shake({1.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
    BLMatchEvents::CueFlat("b.wav");
    BLMatchEvents::MapMarker({2.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1, 0u);
    const std::vector<BLMatchEvent> all = BLMatchEvents::Take();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].Cue.Name, "a.wav");
    EXPECT_EQ(all[1].What, BLMatchEvent::Kind::CameraShake);
    EXPECT_EQ(all[2].Cue.Name, "b.wav");
    EXPECT_EQ(all[3].What, BLMatchEvent::Kind::MapMarker);

    BLMatchEvents::CueFlat("a.wav");
    BLMatchEvents::Shake({1.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
    BLMatchEvents::CueFlat("b.wav");
    const std::vector<BLSoundCue> cues = BLMatchEvents::TakeCues();
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].Name, "a.wav");
    EXPECT_EQ(cues[1].Name, "b.wav");
    const std::vector<BLMatchEvent> rest = BLMatchEvents::Take();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].What, BLMatchEvent::Kind::CameraShake);
}

} // namespace

} // namespace MatchEventsShownTestFile
