// The abilities round drawn on the OpenGL back end headless, from the
// generated data tree: the round's script runs on a stepped game clock, and at
// fixed times the effect in question is drawn over a striped backdrop and
// compared with a committed golden frame (each channel within 6 steps on
// 99.5 % of the pixels; a failing run writes its frame and the differences
// beside the build). Covered: the shield standing, three steps of the space
// warp bending the copied backdrop, a time-ghost portal releasing and a time
// return's portal. Probes: the shield's hit flash brightens the dome.
#include <vector>

#include "App/Effects/BL_AbilitiesDemo.h"
#include "GoldenRound.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"

using Zelkor::ZK;

namespace {

class AbilityGoldenGLTest : public GoldenRound::Fixture {
protected:
    void PlayRound(float from, float to) override {
        BLAbilitiesDemo::Play(App, D3DXVECTOR3(0, 0, 0), from, to);
    }
};

TEST_F(AbilityGoldenGLTest, ShieldStandsAndFlashesWhenHit) {
    PlayUntil(3.0f); // raised at 0.5, standing from 2.5
    BLProtectionShield* shield = Running<BLProtectionShield>();
    ASSERT_NE(shield, nullptr);
    ASSERT_NE(shield->m_pEntity, nullptr);
    EXPECT_EQ(shield->m_iState, BLProtectionShield::Standing);
    // Its turn is drawn at random: the frame is taken with it facing ahead.
    shield->m_pEntity->SetRotation(D3DXVECTOR3(0, 0, 0));
    Look(D3DXVECTOR3(-600, 900, -2000), D3DXVECTOR3(-600, 250, 0));
    Timer.m_fScaledFrameSeconds = 0.0f; // the flash holds while drawn
    const std::vector<std::uint32_t> standing = Frame([&] { shield->Render(); });
    ExpectGolden(standing, "AbilityShield");
    shield->m_fHitFlash = 1.0f;
    const std::vector<std::uint32_t> hit = Frame([&] { shield->Render(); });
    EXPECT_GT(Sum(hit), Sum(standing) + 255L * 3 * 50);
}

TEST_F(AbilityGoldenGLTest, SpaceWarpBendsTheSceneInSteps) {
    PlayUntil(2.05f); // the warp starts at 2.0
    ASSERT_EQ(App.m_SpaceWarps.size(), 1u);
    BLSpaceWarpFX* warp = App.m_SpaceWarps.front();
    ASSERT_NE(warp->m_pEntity, nullptr);
    ASSERT_EQ(App.m_pSceneTextureSlot, BLSpaceWarpFX::s_ppSceneSlot);
    // One-sided, ranked 2 and 0 among the materials drawn late.
    ASSERT_NE(warp->m_pMaterial, nullptr);
    EXPECT_EQ(warp->m_pMaterial->TwoSided, 0);
    EXPECT_EQ(warp->m_pMaterial->RenderOrder, 2);
    EXPECT_EQ(warp->m_pMaterial->RenderSubOrder, 0);
    Look(D3DXVECTOR3(0, 200, -500), D3DXVECTOR3(0, 100, 600));
    const std::vector<std::uint32_t> plain = Frame([] {});
    const struct {
        int Step;
        const char* Golden;
    } steps[] = {{1, "AbilityWarpStep01"}, {7, "AbilityWarpStep07"}, {14, "AbilityWarpStep14"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Golden);
        // The animator's progress through the steps: one 60th of a second a tick.
        while (warp->CurrentStep() < s.Step) {
            Step(1.0f / 60.0f);
            Clock += 1.0f / 60.0f;
        }
        ASSERT_EQ(warp->CurrentStep(), s.Step);
        const std::vector<std::uint32_t> frame = Frame([&] { warp->RenderWarp(1.0f); });
        EXPECT_NE(frame, plain); // it bends the backdrop
        ExpectGolden(frame, s.Golden);
    }
    EXPECT_TRUE(EffectWorld::g_fatal.empty());
}

TEST_F(AbilityGoldenGLTest, TimeGhostPortalReleasing) {
    PlayUntil(6.0f); // opened at 3.0, full size 2.5 s later
    BLTimeGhost* portal = nullptr;
    for (BLBaseObject* object : Animator.m_Running)
        if (auto* ghost = dynamic_cast<BLTimeGhost*>(object); ghost && ghost->m_iKind == 0)
            portal = ghost;
    ASSERT_NE(portal, nullptr);
    ASSERT_NE(portal->m_pEntity, nullptr);
    EXPECT_EQ(portal->m_iState, 2);
    const D3DXVECTOR3 at = portal->GetPosition() + D3DXVECTOR3(0, 400, 0);
    Look(at + D3DXVECTOR3(0, 300, -2600), at);
    ExpectGolden(Frame([&] { portal->Render(); }), "AbilityTimeGhost");
}

TEST_F(AbilityGoldenGLTest, TimeReturnPortalOpen) {
    PlayUntil(7.5f); // opened at 6.0
    BLTimeReturn* portal = Running<BLTimeReturn>();
    ASSERT_NE(portal, nullptr);
    ASSERT_NE(portal->m_pEntity, nullptr);
    // Its direction is drawn at random: the frame is taken facing ahead.
    portal->m_pEntity->SetRotation(D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 at = portal->m_vPosition + D3DXVECTOR3(0, BLTimeReturn::PortalLift, 0);
    Look(at + D3DXVECTOR3(0, 100, -900), at);
    ExpectGolden(Frame([&] { portal->Render(); }), "AbilityTimeReturn");
}

} // namespace
