// Under-attack warnings, alert zones and the check-point list of a player.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Simulation/Combat/CombatWorld.h"
#include "Foundation/Base/BL_NetFields.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Core/Scene/ZK_Camera.h"
#include "Simulation/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace {

// Gives the minimap fixed answers, no main menu and a world of 8000 by 4000, so that it can take
// event marks without a loaded level.
class AlertMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return false; }
    void WorldSize(float& w, float& h) const override {
        w = 8000;
        h = 4000;
    }
};

// Takes the place of the fixture's AI and writes down each order to send units instead of moving
// anyone. Of the units it keeps the count alone, so a record holds no unit pointers; the second
// vector and the flag are dropped.
class RecordingAI : public BLAI {
public:
    void SendUnits(int moveType, const std::vector<BLUnit*>& units, const D3DXVECTOR3& target,
                   const D3DXVECTOR3&, bool) override {
        Sends.push_back({moveType, units.size(), target});
    }
    struct Send {
        int Mode;
        size_t Units;
        D3DXVECTOR3 Target;
    };
    std::vector<Send> Sends;
};

// A camera whose jumps are noted rather than carried out. The tests hang a view with a hand-set
// frustum on it to decide what counts as seen.
class JumpCamera : public BLCamera {
public:
    void JumpTo(const D3DXVECTOR3& point) override { Jumps.push_back(point); }
    std::vector<D3DXVECTOR3> Jumps;
};

// Wires a minimap into the UI and takes player 0 as the one under test. Warnings travel in two
// steps: the player's calls record events in BLMatchEvents, and Shown() takes them out and turns
// them into minimap marks. A test that expects marks therefore has to call Shown() before it looks
// at Map.
class AlertsTest : public CombatWorld::Fixture {
protected:
    AlertsTest() {
        Ui.m_pMiniMap = &Map;
        Player = Process.GetPlayer(0);
    }
    ~AlertsTest() override {
        // Map is declared after Ui and so is destroyed before it; without this line Ui would still
        // point at a dead minimap.
        Ui.m_pMiniMap = nullptr;
        // Some tests put a local JumpCamera here. It is gone by the time the fixture is torn down,
        // so the pointer must not stay.
        App.m_pCamera = nullptr;
        // CheckPoints() makes the manager and keeps no pointer to it, so it is reached through the
        // global. In the tests that make none, deleting a null pointer does nothing.
        delete g_pBLCheckPointManager;
    }
    // Three check points after "Cancel": A, B (locked) and C.
    void CheckPoints() {
        auto* manager = new BLCheckPointManager();
        for (const char* name : {"A", "B", "C"}) {
            auto* spawn = new BLSpawnPoint();
            spawn->m_sName = name;
            // The position lives in the spawn point's entity, so the entity has to exist before
            // the next line can place it.
            spawn->CreateEntity();
            // The three points share one place, x 1000 and z 2000, which the sending test uses as
            // the middle of its allowed range.
            spawn->m_Entity.m_vPosition = {1000.0f, 0.0f, 2000.0f};
            AI->m_SpawnPoints.push_back(spawn);
            auto* point = new BLCheckPoint(name, false);
            point->m_pSpawnPoint = spawn;
            manager->Add(point);
        }
        Player->AddUsableCheckPoint(manager->FindByName("A"));
        Player->AddUsableCheckPoint(manager->FindByName("C"));
        Player->AddUsableCheckPoint(manager->FindByName("A")); // once only
    }
    // Presentation's turn after the logic step: the minimap takes the marks.
    static void Shown() { BLMatchEventsShown::Show(BLMatchEvents::Take(), false); }
    // The dash stands for no current check point, so a failed comparison prints something readable
    // instead of following a null pointer.
    std::string Current() const {
        return Player->m_pCurrentCheckPoint ? Player->m_pCurrentCheckPoint->GetName() : "-";
    }

    BLGameUI Ui;
    AlertMiniMap Map;
    BLPlayer* Player = nullptr;
};

TEST_F(AlertsTest, WarningsComeAtMostOnceInTwoSeconds) {
    struct Case {
        float Gap;
        size_t Marks;
    };
    for (const Case c : {Case{1.5f, 1}, Case{2.5f, 2}, Case{2.0f, 1}}) {
        SCOPED_TRACE(c.Gap);
        Map.m_EventMarkers.clear();
        // Each round sets the clock back to 10, while the round before may have left a later alert
        // time. After the 2.5 case that is 12.5, and 10 - 12.5 would not pass the two-second test,
        // so the first warning would be swallowed.
        Player->m_fLastAlertTime = 0.0f;
        Clock(1.0f, 10.0f);
        Player->NotifyUnderAttack({100.0f, 0.0f, 100.0f});
        Clock(1.0f, 10.0f + c.Gap);
        Player->NotifyUnderAttack({200.0f, 0.0f, 100.0f});
        EXPECT_TRUE(Map.m_EventMarkers.empty()) << "the match only records its warnings";
        Shown();
        // The second warning comes at 11.5, 12.5 and 12.0. Only 12.5 gives a second mark: a gap of
        // exactly two seconds is still too short.
        ASSERT_EQ(Map.m_EventMarkers.size(), c.Marks);
        const BLMiniMap::Marker& marker = Map.m_EventMarkers[0];
        EXPECT_EQ(marker.color, D3DCOLOR_ARGB(255, 255, 0, 0));
        EXPECT_EQ(marker.pulsesWanted, 2);
        EXPECT_FLOAT_EQ(marker.maxSize, 20.0f);
        EXPECT_FLOAT_EQ(marker.speed, 0.5f);
    }
    Clock(1.0f, 0.0f);
}

TEST_F(AlertsTest, AHitToAUnitOfThePersonAtThisMachineWarnsHim) {
    BLUnit* unit = Place(0, 4000.0f, 2000.0f);
    Clock(1.0f, 10.0f);
    Player->m_iController = 1; // the computer: no warning
    unit->TakeDamage(nullptr, 10.0f, 0);
    Shown();
    EXPECT_TRUE(Map.m_EventMarkers.empty());
    // The clock has not moved since the first hit. The mark expected below thus also shows that
    // the hit on the computer's unit did not start the two-second pause.
    Player->m_iController = 0;
    unit->TakeDamage(nullptr, 10.0f, 0);
    Shown();
    EXPECT_EQ(Map.m_EventMarkers.size(), 1u);
    EXPECT_EQ(Player->m_vLastAlertPoint, unit->GetPosition());
    Clock(1.0f, 0.0f);
}

TEST_F(AlertsTest, OnlyUnitsHitOutOfViewMakeZones) {
    JumpCamera camera;
    Zelkor::ZKCamera view;
    // In view: x from 1000 on.
    view.Frustum.Planes[0] = Zelkor::ZKPlane(1.0f, 0.0f, 0.0f, -1000.0f);
    camera.m_pCamera = &view;
    App.m_pCamera = &camera;
    // The plane gives x - 1000, and a negative result is out of view: 2000 gives 1000 and is seen,
    // 0 gives -1000 and -3000 gives -4000, both unseen.
    BLUnit* seen = Place(0, 2000.0f, 0.0f);
    BLUnit* unseen = Place(0, 0.0f, 0.0f);
    BLUnit* calm = Place(0, -3000.0f, 0.0f);
    // The seen and unseen units are equally under fire, so only the view tells them apart; the
    // calm one is out of view and differs from the unseen one by its timer.
    seen->m_fUnderFireTimer = unseen->m_fUnderFireTimer = 3.0f;
    calm->m_fUnderFireTimer = 0.0f;
    Clock(1.0f, 10.0f);
    Player->UpdateAlertZones();
    ASSERT_EQ(Player->m_AlertZones.size(), 1u);
    EXPECT_EQ(Player->m_AlertZones[0].Points[0], unseen->GetPosition());
    // view is declared after camera and is destroyed first, so camera lets go of it here.
    camera.m_pCamera = nullptr;
    Clock(1.0f, 0.0f);
}

// What the HUD's alert buttons come from: a hit out of view, then the logic
// tick (not a call made by hand) gathering it on its sixth frame.
TEST_F(AlertsTest, AHitOutOfViewBecomesAZoneOnTheTicksSixthFrame) {
    JumpCamera camera;
    Zelkor::ZKCamera view;
    view.Frustum.Planes[0] = Zelkor::ZKPlane(1.0f, 0.0f, 0.0f, -1000.0f); // x from 1000 on
    camera.m_pCamera = &view;
    App.m_pCamera = &camera;
    BLUnit* unseen = Place(0, 0.0f, 0.0f);
    Place(0, -3000.0f, 0.0f); // not hit
    Clock(1.0f, 10.0f);
    unseen->TakeDamage(nullptr, 10.0f, 0);
    // Update raises the counter before it is looked at: the first call makes it 5 and the second
    // 6. The zone may appear on the second call only, although the hit was already there for the
    // first.
    AI->m_iFrameCounter = 4;
    AI->Update(); // frame 5
    EXPECT_EQ(Player->CountAlerts(), 0);
    AI->Update(); // frame 6
    ASSERT_EQ(Player->m_AlertZones.size(), 1u);
    EXPECT_EQ(Player->m_AlertZones[0].Points, std::vector<D3DXVECTOR3>{unseen->GetPosition()});
    EXPECT_EQ(Player->CountAlerts(), 1);
    camera.m_pCamera = nullptr;
    Clock(1.0f, 0.0f);
}

TEST_F(AlertsTest, TheHostWarnsTheClientOfHisUnits) {
    ConnectPeer(1);
    BLPlayer* remote = Process.GetPlayer(1);
    remote->m_fLastAlertTime = 0.0f;
    Clock(1.0f, 10.0f);
    remote->NotifyUnderAttack({0.0f, 0.0f, 0.0f}); // length 0: no direction follows
    // Ten seconds after the first warning, well past the two-second pause, so this one is sent
    // too.
    Clock(1.0f, 20.0f);
    remote->NotifyUnderAttack({300.0f, 0.0f, -400.0f});
    const std::vector<std::string> sent = HostMessages();
    // A message is one byte of id, four of player number and four of length as a float. A
    // direction of three 16-bit numbers follows unless the length is 0, which makes 9 and 15 bytes
    // here.
    ASSERT_EQ(sent.size(), 2u);
    // Id, player 1, length 0.
    EXPECT_EQ(sent[0], "88 01 00 00 00 00 00 00 00");
    // Length 500, then 0.6, 0 and -0.8 as the client's reader takes them:
    // (c + 1) * 32767.5.
    EXPECT_EQ(sent[1], "88 01 00 00 00 00 00 fa 43 cc cc ff 7f 99 19");
    const auto raw = BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame);
    BitStream body(raw[1].data() + 5, raw[1].size() - 5); // past the id and the player
    D3DXVECTOR3 point;
    // One step of a 16-bit component is about 1/32767.5, which at length 500 comes to some 0.015
    // units. The tolerance of 0.1 leaves room for that rounding.
    ASSERT_TRUE(BLNetReadVector(body, point));
    EXPECT_NEAR(point.x, 300.0f, 0.1f);
    EXPECT_NEAR(point.y, 0.0f, 0.1f);
    EXPECT_NEAR(point.z, -400.0f, 0.1f);
    Shown();
    // The warnings were for the remote player, so the host's own minimap gets no marks.
    EXPECT_TRUE(Map.m_EventMarkers.empty());
    Clock(1.0f, 0.0f);
}

TEST_F(AlertsTest, ZonesGatherPointsEvictAndRunOut) {
    const float half = 1000.0f, cell = 50.0f;
    Player->AddAlertPoint({0.0f, 0.0f, 0.0f}, half, half, cell, true);
    ASSERT_EQ(Player->m_AlertZones.size(), 1u);
    // Within a cell of a point: replaces it; farther: appended.
    Player->AddAlertPoint({30.0f, 0.0f, 0.0f}, half, half, cell, true);
    EXPECT_EQ(Player->m_AlertZones[0].Points.size(), 1u);
    EXPECT_EQ(Player->m_AlertZones[0].Points[0].x, 30.0f);
    // With the point at x 30 still there, these twenty make 21, one more than a zone keeps, so x
    // 30 drops out. The half width of 2500 lets even x 2000 fall into the first zone, and steps of
    // 100 are wider than a cell, so no point replaces another.
    for (int i = 1; i <= 20; ++i)
        Player->AddAlertPoint({100.0f * i, 0.0f, 0.0f}, 2500.0f, half, cell, true);
    ASSERT_EQ(Player->m_AlertZones.size(), 1u);
    ASSERT_EQ(Player->m_AlertZones[0].Points.size(), 20u);
    EXPECT_EQ(Player->m_AlertZones[0].Points.front().x, 100.0f); // the oldest went
    EXPECT_EQ(Player->m_AlertZones[0].Points.back().x, 2000.0f);

    // Three zones with different times left; a fourth evicts the least.
    Player->m_AlertZones[0].Remaining = 5.0f;
    Player->AddAlertPoint({0.0f, 0.0f, 5000.0f}, half, half, cell, true);
    Player->m_AlertZones[1].Remaining = 3.0f;
    Player->AddAlertPoint({5000.0f, 0.0f, 5000.0f}, half, half, cell, true);
    Player->AddAlertPoint({7000.0f, 0.0f, 0.0f}, half, half, cell, false); // not allowed now
    ASSERT_EQ(Player->m_AlertZones.size(), 3u);
    Player->AddAlertPoint({7000.0f, 0.0f, 0.0f}, half, half, cell, true);
    ASSERT_EQ(Player->m_AlertZones.size(), 3u);
    // The zone with 3 seconds left sat at index 1. Once it is gone the later zones move down, so
    // the zone at x 5000 is now at 1 and the new one comes last.
    EXPECT_EQ(Player->m_AlertZones[0].Remaining, 5.0f);
    EXPECT_EQ(Player->m_AlertZones[1].Centre.x, 5000.0f);
    EXPECT_EQ(Player->m_AlertZones[2].Centre.x, 7000.0f);

    // Zones run out with the frame time.
    Clock(300.0f, 0.0f); // five seconds a frame
    // A frame scale of 300 at 60 frames a second is 5 seconds. The first update uses up the zone
    // that had 5 left; the two others still have their starting time, which is more than 5 seconds
    // but no more than 10, and go with the second update.
    Player->UpdateAlertZones();
    EXPECT_EQ(Player->m_AlertZones.size(), 2u);
    Player->UpdateAlertZones();
    EXPECT_TRUE(Player->m_AlertZones.empty());
    Clock(1.0f, 0.0f);
}

// The first zone is warned of aloud: a flat cue that presentation keeps quiet
// while a camera path plays. The match records it whether or not a camera or
// a sound manager is there, so neither changes what follows.
TEST_F(AlertsTest, TheFirstZoneRecordsTheWarningCueOnly) {
    // Drops what was recorded earlier, so that the cue counted below can come only from this
    // test's points.
    BLMatchEvents::Clear();
    const float half = 1000.0f, cell = 50.0f;
    Player->AddAlertPoint({0.0f, 0.0f, 0.0f}, half, half, cell, true);
    Player->AddAlertPoint({30.0f, 0.0f, 0.0f}, half, half, cell, true);   // the same zone
    Player->AddAlertPoint({5000.0f, 0.0f, 0.0f}, half, half, cell, true); // a second zone
    ASSERT_EQ(Player->m_AlertZones.size(), 2u);
    const std::vector<BLSoundCue> cues = BLMatchEvents::TakeCues();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].Name, "con_underattack.wav");
    EXPECT_TRUE(cues[0].Flat);
    EXPECT_TRUE(cues[0].QuietOnCameraPath);
    // With the list empty the next point would again make the first zone and sound the cue. The
    // last argument forbids a new zone, so there must be no cue either. TakeCues has already
    // emptied the record above, so the old cue cannot show up here.
    Player->m_AlertZones.clear();
    Player->AddAlertPoint({0.0f, 0.0f, 0.0f}, half, half, cell, false); // no zone may be made
    EXPECT_TRUE(BLMatchEvents::TakeCues().empty());
}

TEST_F(AlertsTest, ViewingCountsOnlyUnviewedZones) {
    Player->AddAlertPoint({0.0f, 0.0f, 0.0f}, 100.0f, 100.0f, 50.0f, true);
    Player->AddAlertPoint({3000.0f, 0.0f, 0.0f}, 100.0f, 100.0f, 50.0f, true);
    Player->m_AlertZones[0].Viewed = true;
    EXPECT_EQ(Player->CountAlerts(), 1);
    // The index counts unviewed zones, not places in m_AlertZones. One is left unviewed, so 1 is
    // out of range although the list holds two zones, and 0 means the zone at x 3000.
    EXPECT_EQ(Player->ViewAlert(1), nullptr);
    const BLPlayer::AlertZone* zone = Player->ViewAlert(0);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->Centre.x, 3000.0f);
    // ViewAlert marks the zone it returns as viewed, so asking for index 0 again finds nothing.
    EXPECT_EQ(Player->CountAlerts(), 0);
    EXPECT_EQ(Player->ViewAlert(0), nullptr);
    EXPECT_EQ(Player->ViewAlert(-1), nullptr);
}

TEST_F(AlertsTest, CyclingSkipsLockedCheckPointsAndWraps) {
    CheckPoints();
    EXPECT_EQ(Player->m_UsableCheckPoints.size(), 3u); // Cancel, A, C
    EXPECT_EQ(Current(), "Cancel");
    const char* const forward[] = {"A", "C", "Cancel", "A"};
    for (const char* expected : forward) {
        Player->SelectNextCheckPoint();
        EXPECT_EQ(Current(), expected);
    }
    // Starts from A, where the forward run ended: one step back is Cancel, and the next wraps to C
    // at the end of the list.
    const char* const backward[] = {"Cancel", "C", "A"};
    for (const char* expected : backward) {
        Player->SelectPrevCheckPoint();
        EXPECT_EQ(Current(), expected);
    }
    EXPECT_TRUE(Player->m_bCheckPointPanel);
    EXPECT_FALSE(Player->CanUseCheckPoint(g_pBLCheckPointManager->FindByName("B")));
    EXPECT_FALSE(Player->CanUseCheckPoint(nullptr));
}

TEST_F(AlertsTest, AMissionUnlocksACheckPointByName) {
    CheckPoints();
    // The script call takes just a name; the player whose list grows is the process's local
    // player, which has to be set first.
    Process.m_pLocalPlayer = Player;
    BLScript::ActivateCheckPoint("B");
    BLScript::ActivateCheckPoint("B"); // once only
    EXPECT_TRUE(Player->CanUseCheckPoint(g_pBLCheckPointManager->FindByName("B")));
    EXPECT_EQ(Player->m_UsableCheckPoints.size(), 4u); // Cancel, A, C, B
    // No check point has this name. The call reports it and returns, and the list keeps its four
    // entries.
    BLScript::ActivateCheckPoint("D");
    EXPECT_EQ(UnitWorld::Fatals(),
              (std::vector<UnitWorld::Fatal>{
                  {"BLScript::ActivateCheckPoint, CheckPoint doesn't exist!", "Error"}}));
    EXPECT_EQ(Player->m_UsableCheckPoints.size(), 4u);
}

TEST_F(AlertsTest, SendingToCancelOnlyClosesAndALockedPointRefuses) {
    // The old AI is destroyed before the new one is built. Resetting straight to a new object
    // would have both alive for a moment.
    AI.reset();
    auto* recording = new RecordingAI();
    AI.reset(recording);
    // Has to follow the exchange of the AI, since the spawn points are added to the list of
    // whichever AI is current.
    CheckPoints();
    BLUnit* unit = Place(0, 0.0f, 0.0f);
    Player->m_SelectedUnits = {unit};
    BLCheckPointManager& manager = *g_pBLCheckPointManager;
    // Index 1 is A, which is usable, so the closed panel is the one reason for this refusal. Index
    // 0 below is Cancel.
    EXPECT_FALSE(Player->SendSelectionToCheckPoint(manager.GetByIndex(1))); // panel closed
    Player->m_bCheckPointPanel = true;
    // Choosing Cancel counts as handled and returns true, yet no units are sent.
    EXPECT_TRUE(Player->SendSelectionToCheckPoint(manager.GetByIndex(0)));
    EXPECT_FALSE(Player->m_bCheckPointPanel);
    EXPECT_TRUE(recording->Sends.empty());

    Player->m_bCheckPointPanel = true;
    EXPECT_FALSE(Player->SendSelectionToCheckPoint(manager.FindByName("B")));
    EXPECT_FALSE(Player->m_bCheckPointPanel);
    EXPECT_TRUE(recording->Sends.empty());

    // A usable one: the selection goes within 500 of its spawn point.
    for (int i = 0; i < 20; ++i) {
        // Opened anew in each round, because a call with the panel closed is refused and the calls
        // above left it closed.
        Player->m_bCheckPointPanel = true;
        EXPECT_TRUE(Player->SendSelectionToCheckPoint(manager.FindByName("C")));
    }
    ASSERT_EQ(recording->Sends.size(), 20u);
    for (const RecordingAI::Send& send : recording->Sends) {
        EXPECT_EQ(send.Mode, 0);
        EXPECT_EQ(send.Units, 1u);
        // The limit holds for each axis by itself: x from 500 to 1500 and z from 1500 to 2500.
        // Twenty sends are checked because the target may differ from one to the next.
        EXPECT_LE(std::fabs(send.Target.x - 1000.0f), 500.0f);
        EXPECT_LE(std::fabs(send.Target.z - 2000.0f), 500.0f);
    }
    Player->m_SelectedUnits.clear();
}

} // namespace
