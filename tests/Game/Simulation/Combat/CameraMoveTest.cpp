// Camera moves: the flight through the time points and back to the look
// point it started from, the element, and what a move without points does;
// floating damage numbers: their rise, fade and end, and their place on
// the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Game/Simulation/Combat/CombatWorld.h"
#include "Presentation/Camera/BL_CameraMove.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Presentation/Camera/BL_Camera.h"

namespace {

using UnitWorld::Fatals;

// A camera that records where it is sent and flies until told it arrived.
class FlyingCamera : public BLCamera {
public:
    FlyingCamera() : BLCamera("CameraMoveTest") {}
    void FlyTo(const D3DXVECTOR3& point, float speed) override {
        Flights.emplace_back(point, speed);
        Flying = speed != 0.0f;
        if (!Flying)
            JumpTo(point);
    }
    void JumpTo(const D3DXVECTOR3& point) override {
        Jumps.push_back(point);
        if (m_pCamera)
            m_pCamera->Target = point;
    }
    bool IsFlying() const override { return Flying; }
    std::vector<std::pair<D3DXVECTOR3, float>> Flights;
    std::vector<D3DXVECTOR3> Jumps;
    bool Flying = false;
};

class CameraMoveTest : public CombatWorld::Fixture {
protected:
    CameraMoveTest() {
        BLCameraMove::s_pCamera = &Camera;
        BLCameraMove::s_iCameraMoveState = BLCameraMove::Idle;
        Doc.reset(TXMLDoc::Create());
        Root = Doc->CreateNode("CameraMoves");
        Doc->SetRoot(Root);
    }
    ~CameraMoveTest() override {
        BLCameraMove::s_pCamera = nullptr;
        BLCameraMove::s_iCameraMoveState = BLCameraMove::Idle;
    }
    struct Point {
        D3DXVECTOR3 Where;
        float Speed, Time;
    };
    TXMLNode* Element(const std::vector<Point>& points, bool active, bool withList = true) {
        TXMLNode* node = Root->AddChild("CameraMove");
        node->SetAttribute("Name", "Intro");
        node->AddChildBool("Active", active);
        if (!withList)
            return node;
        TXMLNode* list = node->AddChild("TimePoints");
        for (const Point& p : points) {
            TXMLNode* point = list->AddChild("TimePoint");
            point->AddChildVector3("Point", p.Where);
            point->AddChildFloat("Speed", p.Speed);
            point->AddChildFloat("Time", p.Time);
        }
        return node;
    }
    // Runs ticks until the move ends (at most limit ticks); the camera
    // arrives one tick after it was sent.
    int Run(BLCameraMove& move, int limit = 100) {
        int ticks = 0;
        while (move.m_bActive && ticks < limit) {
            if (BLCameraMove::s_iCameraMoveState == BLCameraMove::Moving)
                Camera.Flying = false;
            move.Update(0.0f);
            ++ticks;
        }
        return ticks;
    }
    FlyingCamera Camera;
    std::unique_ptr<TXMLDoc> Doc;
    TXMLNode* Root = nullptr;
};

TEST_F(CameraMoveTest, ThreePointsWithoutWaitingThenBackToTheStart) {
    ASSERT_NE(Camera.m_pCamera, nullptr);
    Camera.m_pCamera->Target = D3DXVECTOR3(10.0f, 0.0f, 20.0f);
    BLCameraMove move;
    move.Load(Element(
        {{{100, 0, 0}, 500.0f, 0.0f}, {{200, 0, 0}, 0.0f, 0.0f}, {{300, 0, 0}, 250.0f, 0.0f}},
        true));
    EXPECT_TRUE(move.m_bActive);
    EXPECT_LT(Run(move), 100);
    ASSERT_EQ(Camera.Flights.size(), 3u);
    const float speeds[] = {500.0f, 0.0f, 250.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Camera.Flights[i].first.x, 100.0f * static_cast<float>(i + 1));
        EXPECT_EQ(Camera.Flights[i].second, speeds[i]);
    }
    // The point of speed 0 was jumped to; the end jumps back.
    ASSERT_EQ(Camera.Jumps.size(), 2u);
    EXPECT_EQ(Camera.Jumps[0].x, 200.0f);
    EXPECT_EQ(Camera.Jumps[1].x, 10.0f);
    EXPECT_EQ(Camera.Jumps[1].z, 20.0f);
    EXPECT_FALSE(move.m_bActive);
    EXPECT_EQ(BLCameraMove::s_iCameraMoveState, BLCameraMove::Idle);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(CameraMoveTest, TheCameraRestsForEachPointsTime) {
    BLCameraMove move;
    move.Load(Element({{{100, 0, 0}, 500.0f, 2.0f}}, true));
    Clock(1.0f, 10.0f);
    move.Update(0.0f); // sent
    Camera.Flying = false;
    move.Update(0.0f); // arrived at 10
    EXPECT_EQ(BLCameraMove::s_iCameraMoveState, BLCameraMove::Waiting);
    Clock(1.0f, 11.9f);
    move.Update(0.0f);
    EXPECT_TRUE(move.m_bActive);
    Clock(1.0f, 12.0f);
    move.Update(0.0f);
    EXPECT_FALSE(move.m_bActive);
}

TEST_F(CameraMoveTest, AMoveWithoutPointsDoesNotStart) {
    for (bool withList : {true, false}) {
        BLCameraMove move;
        move.Load(Element({}, true, withList));
        EXPECT_FALSE(move.m_bActive) << withList;
        EXPECT_TRUE(move.m_Points.empty());
        move.Update(0.0f);
        EXPECT_TRUE(Camera.Flights.empty());
        EXPECT_EQ(BLCameraMove::s_iCameraMoveState, BLCameraMove::Idle);
    }
}

// The flight is a cinematic: the HUD's panel is hidden while it runs and
// shown again at its end; a move that cannot start leaves the HUD alone.
TEST_F(CameraMoveTest, TheHUDIsHiddenForTheFlightAndShownAfterIt) {
    Zelkor::ZKGUIWindow* hud = Zelkor::ZK.GUI.WindowCreate("HUDMainPanelWindow");
    hud->Show();
    BLCameraMove move;
    move.Load(Element({{{100, 0, 0}, 500.0f, 0.0f}}, true));
    EXPECT_FALSE(hud->Visible);
    Run(move);
    EXPECT_FALSE(move.m_bActive);
    EXPECT_TRUE(hud->Visible);

    hud->Hide(); // hidden by someone else
    BLCameraMove empty;
    empty.m_sName = "Empty";
    empty.SetActive(true);
    EXPECT_FALSE(hud->Visible);
    Zelkor::ZK.GUI.Desktop.RemoveWindow(hud);
    delete hud;
}

TEST_F(CameraMoveTest, ElementRoundTripAndReports) {
    BLCameraMove move;
    move.Load(Element({{{1, 2, 3}, -5.0f, 1.5f}, {{4, 5, 6}, 7.0f, 0.0f}}, false));
    ASSERT_EQ(Fatals().size(), 1u);
    EXPECT_EQ(Fatals()[0].Text, "BLCameraMove::Load, Speed < 0!!!");
    EXPECT_EQ(move.m_Speeds[0], -5.0f) << "kept";
    // Saved while running: it starts again at its first point.
    move.SetActive(true);
    move.Update(0.0f);
    TXMLNode* saved = move.Save(Root);
    EXPECT_EQ(saved->GetChildInt("Active", 0), 1);
    BLCameraMove::s_iCameraMoveState = BLCameraMove::Idle;
    BLCameraMove loaded;
    loaded.Load(saved);
    EXPECT_EQ(loaded.m_sName, "Intro");
    EXPECT_TRUE(loaded.m_bActive);
    EXPECT_EQ(loaded.m_iCurrent, 0u);
    ASSERT_EQ(loaded.m_Points.size(), 2u);
    EXPECT_EQ(loaded.m_Points[1].z, 6.0f);
    EXPECT_EQ(loaded.m_Times[0], 1.5f);
    // Starting while the camera moves is reported; the move starts anyway.
    BLCameraMove::s_iCameraMoveState = BLCameraMove::Moving;
    BLCameraMove other;
    other.Load(saved);
    EXPECT_TRUE(other.m_bActive);
    EXPECT_EQ(Fatals().back().Text, "BLCameraMove::SetActive, Camera already in move state!!!");
}

class DamageIconTest : public CombatWorld::Fixture {
protected:
    DamageIconTest() {
        D3DXMatrixIdentity(&Zelkor::ZK.ViewMatrix);
        Zelkor::ZK.CameraMatrix = Zelkor::ZK.ViewMatrix; // a camera that sees 90 degrees each way
    }
};

TEST_F(DamageIconTest, RisesFadesAndEnds) {
    Clock(6.0f, 10.0f); // frames of 0.1 seconds
    BLDamageIcon icon;
    icon.Init("-12", {100.0f, 0.0f, 400.0f}, 0xFF00FF00u, 2.0f);
    EXPECT_EQ(icon.m_sText, "-12");
    EXPECT_FLOAT_EQ(icon.m_vPosition.y, 150.0f);
    EXPECT_LE(std::hypot(icon.m_vPosition.x - 100.0f, icon.m_vPosition.z - 400.0f), 50.0f);
    EXPECT_EQ(icon.m_fStartTime, 10.0f);
    Clock(6.0f, 11.0f);
    icon.Update();
    EXPECT_FALSE(icon.m_bFinished);
    EXPECT_FLOAT_EQ(icon.m_vPosition.y, 180.0f);
    EXPECT_FLOAT_EQ(icon.m_fAlpha, 0.5f);
    EXPECT_EQ(icon.m_Colour, 0x7F00FF00u);
    Clock(6.0f, 12.0f);
    icon.Update();
    EXPECT_TRUE(icon.m_bFinished);
}

TEST_F(DamageIconTest, BelowGroundEndsAtOnceAndBehindTheCameraIsNotOnScreen) {
    BLDamageIcon below;
    below.Init("-1", {0.0f, -500.0f, 100.0f}, 0xFFFFFFFFu, 2.0f);
    below.Update();
    EXPECT_TRUE(below.m_bFinished);
    BLDamageIcon behind;
    behind.Init("-1", {0.0f, 0.0f, -1000.0f}, 0xFFFFFFFFu, 2.0f);
    EXPECT_EQ(behind.m_fScreenX, BLDamageIcon::NotOnScreen);
    EXPECT_EQ(behind.m_fScreenY, BLDamageIcon::NotOnScreen);
    behind.Draw(nullptr); // nothing to draw
}

} // namespace
