// The harness of the golden frames of the scripted effect rounds on the
// OpenGL back end headless, from the generated data tree: the round runs on a
// stepped game clock; at fixed times an effect is drawn over a striped
// backdrop (copied as the scene for the effects that bend it) and compared
// with a committed golden frame beside the tests (each channel within 6 steps
// on 99.5 % of the pixels; a failing run writes its frame and the
// differences beside the build).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "EffectWorld.h"
#include "Game/Simulation/Replay.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "World/Effects/BL_GotoPoint.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Effects/SE_FireShot.h"

namespace GoldenRound {

using Zelkor::ZK;

constexpr int Width = 128, Height = 96;

inline char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The effects keep their shared models, frame lists, descriptor numbers and
// group templates for the life of the game's one engine. A test starts its
// own engine, where a new resource may take the address of one freed with
// the last: nothing is kept across.
inline void ForgetSharedResources() {
    BLEffects::ForgetEngineCaches();
    BLEffects::ForgetParticleCaches();
}

class Fixture : public EffectWorld::Fixture {
protected:
    // The round's script from `from` to `to` seconds.
    virtual void PlayRound(float from, float to) = 0;

    void SetUp() override {
        REQUIRE_OPENGL();
        EffectWorld::Fixture::SetUp();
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
        ForgetSharedResources();
        Replay::ResetEngineRandom();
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
        EffectWorld::Fixture::TearDown(); // the animator deletes what it still runs
        SEFireShot::DeleteAll();
        BLTracerBullet::DeleteAll();
        BLTracerRocket::DeleteAll();
        BLGotoPoint::DeletePool();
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
    }

    // The round's script up to `until` seconds, in frames of a 30th of a second.
    void PlayUntil(float until) {
        while (Clock + 1e-4f < until) {
            const float next = std::min(until, Clock + 1.0f / 30.0f);
            PlayRound(Clock, next);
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
    D3DXMATRIX SavedView, SavedProjection, SavedViewProjection;
    Zelkor::ZKCamera Camera;
    float Clock = 0.0f;
};

} // namespace GoldenRound
