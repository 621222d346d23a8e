// The abilities round drawn on the OpenGL back end headless, from the
// generated data tree: the round's script runs on a stepped game clock, and at
// fixed times the effect in question is drawn over a striped backdrop and
// compared with a committed golden frame (each channel within 6 steps on
// 99.5 % of the pixels; a failing run writes its frame and the differences
// beside the build). Covered: the shield standing, three steps of the space
// warp bending the copied backdrop, a time-ghost portal releasing and a time
// return's portal. Probes: the shield's hit flash brightens the dome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "App/Effects/BL_AbilitiesDemo.h"
#include "App/Shell/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "EffectWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Effects/SE_FireShot.h"

using Zelkor::ZK;

namespace {

constexpr int Width = 128, Height = 96;

char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

class AbilityGoldenGLTest : public EffectWorld::Fixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        Fixture::SetUp();
        Saved = g_GameSettings;
        const std::string root = std::string(ORVANE_BINARY_DIR) + "/";
        g_GameSettings.RootDir = root;
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
        // The engine was rebuilt: the fixture's handler goes on again.
        ZK.RegisterErrorHandler([](const char* text, const char*) {
            EffectWorld::g_fatal.push_back(text ? text : "");
        });
        ZK.EffectFolder = Copy(root + "Media/ShaderFX/");
        ZK.TextureFolder = Copy(root + "Media/Textures/");
        SavedView = ZK.ViewMatrix;
        SavedProjection = ZK.ProjectionMatrix;
        SavedViewProjection = ZK.ViewProjectionMatrix;
        // The scene copy in the back buffer's own format, as a copy needs.
        D3DSURFACE_DESC back{};
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(ZK.Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
        surface->GetDesc(&back);
        surface->Release();
        App.m_pSceneTarget =
            ZK.CreateRenderTextureFormat(Width, Height, "RTRefraction", back.Format);
        ASSERT_NE(App.m_pSceneTarget, nullptr);
        BLTimeGhost::LoadResources();
        BLTimeReturn::LoadResources();
    }
    void TearDown() override {
        if (!Window)
            return;
        for (BLSpaceWarpFX* warp : App.m_SpaceWarps) {
            Animator.RemoveObject(warp);
            delete warp;
        }
        App.m_SpaceWarps.clear();
        for (BLTracerBullet* projectile : App.m_Effects)
            projectile->Release();
        App.m_Effects.clear();
        Fixture::TearDown(); // the animator deletes what it still runs
        SEFireShot::DeleteAll();
        BLTracerBullet::DeleteAll();
        App.m_pSceneTextureSlot = nullptr;
        App.m_pSceneTarget = nullptr; // the engine's, gone with it
        ZK.ViewMatrix = SavedView;
        ZK.ProjectionMatrix = SavedProjection;
        ZK.ViewProjectionMatrix = SavedViewProjection;
        std::free(ZK.EffectFolder);
        std::free(ZK.TextureFolder);
        ZK.EffectFolder = ZK.TextureFolder = nullptr;
        ZK.CurrentCamera = nullptr;
        RecordingEngine::Stop(Window);
        g_GameSettings = Saved;
    }

    // The round's script up to `until` seconds, in frames of a 30th of a second.
    void PlayUntil(float until) {
        while (Clock + 1e-4f < until) {
            const float next = std::min(until, Clock + 1.0f / 30.0f);
            BLAbilitiesDemo::Play(App, D3DXVECTOR3(0, 0, 0), Clock, next);
            Step(next - Clock);
            Clock = next;
        }
    }
    template <class T> T* Running() const {
        for (BLBaseObject* object : Animator.m_Running)
            if (auto* found = dynamic_cast<T*>(object))
                return found;
        return nullptr;
    }
    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        Camera.SetPosition(eye);
        Camera.SetTarget(at);
        Camera.SetFieldOfView(0.9f);
        Camera.SetAspectRatio(float(Width) / float(Height));
        Camera.NearClip = 10, Camera.FarClip = 20000;
        Camera.SetActive();
    }
    // Vertical stripes of two blues and a grey, so that bent light shows.
    void Backdrop() {
        struct Vertex {
            float x, y, z, rhw;
            D3DCOLOR diffuse;
        };
        ZK.Device->SetRenderState(D3DRS_ZENABLE, FALSE);
        ZK.Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        ZK.Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        ZK.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ZK.Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        ZK.Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        ZK.Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        ZK.Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        ZK.Device->SetTexture(0, nullptr);
        ZK.Device->SetVertexShader(nullptr);
        ZK.Device->SetPixelShader(nullptr);
        ZK.Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        const D3DCOLOR colours[3] = {0x203060, 0x6080A0, 0x404040};
        constexpr int Stripe = 8;
        for (int i = 0; i * Stripe < Width; ++i) {
            const float x0 = float(i * Stripe), x1 = x0 + Stripe, y1 = float(Height);
            const D3DCOLOR c = colours[i % 3];
            const Vertex quad[4] = {
                {x0, 0, 0, 1, c}, {x1, 0, 0, 1, c}, {x0, y1, 0, 1, c}, {x1, y1, 0, 1, c}};
            ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        }
        ZK.Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    }
    // One frame: the backdrop, its copy for the effects that bend it, then
    // what `draw` draws.
    template <class Draw> std::vector<std::uint32_t> Frame(Draw draw) {
        ZK.NewFrame();
        EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
                  D3D_OK);
        Backdrop();
        App.CopyBackBufferToSceneTexture();
        draw();
        ZK.RenderFrame();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(Width, Height);
    }
    void ExpectGolden(const std::vector<std::uint32_t>& actual, const std::string& name) {
        const std::string golden =
            std::string(ORVANE_TEST_DATA) + "/Game/World/Effects/" + name + ".bmp";
        const std::string written = std::string(ORVANE_BINARY_DIR) + "/" + name + ".bmp";
        ASSERT_EQ(actual.size(), std::size_t(Width) * Height);
        const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, Width, Height);
        if (expected.empty()) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            FAIL() << "no golden frame " << golden << "; this run's frame is " << written;
        }
        std::vector<std::uint32_t> diff(actual.size(), 0);
        std::size_t off = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((actual[i] >> shift) & 255) - int((expected[i] >> shift) & 255)) >
                    6) {
                    diff[i] = 0xFFFFFF;
                    ++off;
                    break;
                }
        if (off * 1000 > actual.size() * 5) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            GoldenImage::WriteBmp(std::string(ORVANE_BINARY_DIR) + "/" + name + ".diff.bmp", diff,
                                  Width, Height);
            ADD_FAILURE() << off << " pixels differ from " << golden << "; see " << written;
        }
    }
    static long Sum(const std::vector<std::uint32_t>& pixels) {
        long sum = 0;
        for (std::uint32_t p : pixels)
            sum += long(p & 0xFF) + long(p >> 8 & 0xFF) + long(p >> 16 & 0xFF);
        return sum;
    }

    HWND Window = nullptr;
    BLGameSettings Saved;
    D3DXMATRIX SavedView, SavedProjection, SavedViewProjection;
    Zelkor::ZKCamera Camera;
    float Clock = 0.0f;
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
