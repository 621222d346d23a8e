// The idle sound of an entity: it starts the frame after it first came into
// view, fades in and out with the view over a second, and a missing sound is
// reported once and then left alone.
#include <gtest/gtest.h>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Presentation/Sound/SoundWorld.h"
#include "World/Objects/SE_AttachedIdleSound.h"
#include "Presentation/Sound/BL_SoundProxy.h"

namespace {

using Zelkor::ZK;

class IdleSoundTest : public SoundWorld::SoundWorldTest {
protected:
    void SetUp() override {
        SoundWorld::SoundWorldTest::SetUp();
        D3DXMATRIX view, projection;
        D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.33f, 10.0f, 50000.0f);
        Camera.Position = eye;
        Camera.CalculatePlanes(1, &view, &projection);
        Saved = ZK.CurrentCamera;
        ZK.CurrentCamera = &Camera;
    }
    void TearDown() override {
        ZK.CurrentCamera = Saved;
        SoundWorld::SoundWorldTest::TearDown();
    }
    Zelkor::ZKCamera Camera;
    Zelkor::ZKCamera* Saved = nullptr;
};

TEST_F(IdleSoundTest, StartsTheFrameAfterEnteringViewAndFadesWithIt) {
    AddSound("con_mill.wav");
    manager->SortGroups();
    SEAttachedIdleSound idle("con_mill.wav", D3DXVECTOR3(0, 0, -500)); // behind the camera
    idle.Update(0.25f);
    EXPECT_EQ(idle.m_fVolume, 0.0f);
    EXPECT_EQ(idle.m_pProxy, nullptr);
    idle.SetPosition(D3DXVECTOR3(0, 0, 500)); // in view
    idle.Update(0.25f);
    EXPECT_EQ(idle.m_fVolume, 0.25f);
    EXPECT_EQ(idle.m_pProxy, nullptr); // not yet
    idle.Update(0.25f);
    ASSERT_NE(idle.m_pProxy, nullptr);
    EXPECT_EQ(idle.m_fVolume, 0.5f);
    EXPECT_EQ(idle.m_pProxy->GetVolume(), 0.5f);
    for (int i = 0; i < 4; ++i)
        idle.Update(0.25f);
    EXPECT_EQ(idle.m_fVolume, 1.0f); // capped
    idle.SetPosition(D3DXVECTOR3(10, 0, 500));
    EXPECT_EQ(idle.m_pProxy->GetPosition(), D3DXVECTOR3(10, 0, 500));
    // Out of view it fades over a second and lets its proxy go at silence.
    idle.SetPosition(D3DXVECTOR3(0, 0, -500));
    idle.Update(0.6f);
    EXPECT_NEAR(idle.m_fVolume, 0.4f, 1e-6f);
    ASSERT_NE(idle.m_pProxy, nullptr);
    EXPECT_NEAR(idle.m_pProxy->GetVolume(), 0.4f, 1e-6f);
    idle.Update(0.6f);
    EXPECT_EQ(idle.m_fVolume, 0.0f);
    EXPECT_EQ(idle.m_pProxy, nullptr);
}

TEST_F(IdleSoundTest, MissingSoundIsReportedOnceAndStaysSilent) {
    manager->SortGroups();
    SEAttachedIdleSound idle("nothing.wav", D3DXVECTOR3(0, 0, 500));
    idle.Update(0.25f);
    EXPECT_FALSE(idle.m_bReported);
    idle.Update(0.25f);
    EXPECT_TRUE(idle.m_bReported);
    EXPECT_EQ(idle.m_pProxy, nullptr);
    const float volume = idle.m_fVolume;
    idle.Update(0.25f);
    EXPECT_EQ(idle.m_fVolume, volume); // left alone from then on
    SEAttachedIdleSound unnamed("", D3DXVECTOR3(0, 0, 500));
    unnamed.Update(0.25f);
    EXPECT_EQ(unnamed.m_fVolume, 0.0f);
}

} // namespace
