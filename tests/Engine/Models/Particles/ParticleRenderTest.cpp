// Drawing particles through the game's particle effect (Media/ShaderFX/
// Particles.fx) with the game's set-up: on the recording device, how a batch
// larger than the quad capacity is flushed, that a lost vertex buffer is made
// again and that shutting down gives the buffers back; on the OpenGL back
// end, quads where they belong with alpha and additive colours, refraction
// reading its texture and soft particles fading against a depth texture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/EngineReset.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace ParticleRenderTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

std::string ParticleEffectText() {
    std::ifstream in(std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/Particles.fx");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ParticleRenderTest : public ::testing::Test {
protected:
    void StartDevice(bool gl) {
        D3D9::ResetConfiguration();
        if (gl)
            D3D9::SetBackend(D3D9::BackendKind::OpenGL);
        window = RecordingEngine::MakeWindow(kSize, kSize);
        ASSERT_NE(window, nullptr);
        EngineReset::Rebuild();
        ZK.Config.Windowed = 1;
        ZK.SetWindow(window);
        ZK.Initialize();
        ASSERT_EQ(ZK.SetMode(0, 0), 1);
        folder = std::make_unique<TempFolder>();
        TempFolder::Write("particles.fx", ParticleEffectText());
        effect = ZK.LoadMaterialEffect("particles.fx", 0);
        ASSERT_NE(effect, nullptr);
        // The game's set-up.
        ZKParticleEngine& engine = ZK.ParticleEngine;
        engine.FreeParticles();
        engine.FreeEmitters();
        engine.AllocParticles(32768, 2048);
        engine.AllocEmitters(4096);
        engine.SetSortingCellSize(100000);
        engine.SetEffect(effect);
        engine.AddEffectTechnique(40, "RenderAlpha");
        engine.AddEffectTechnique(134, "RenderAdd");
        engine.AddEffectTechnique(106, "RenderRefraction");
        system =
            static_cast<ZKParticleSystem*>(ZK.CreateResource("fx", ZK_RESOURCE_PARTICLESYSTEM));
        engine.SetActiveParticleSystem(system);

        camera.SetPosition({0, 0, -10});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
    }
    void TearDown() override {
        ZK.ParticleEngine.FreeParticles();
        ZK.ParticleEngine.FreeEmitters();
        ZK.ParticleEngine.LiveParticles = ZK.ParticleEngine.LiveEmitters = 0;
        ZK.ParticleEngine.SetEffect(nullptr);
        ZK.ParticleEngine.ActiveSystem = nullptr;
        ZK.ParticleEngine.SetDepthTexture(nullptr);
        ZK.ParticleEngine.SetRefractionTexture(nullptr);
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
        folder.reset();
    }
    ZKTexture* Texture(const char* name, const std::vector<std::uint32_t>& texels, UINT width) {
        auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
        const UINT height = UINT(texels.size()) / width;
        EXPECT_EQ(ZK.Device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           &texture->D3DTexture, nullptr),
                  D3D_OK);
        texture->Width = int(width);
        texture->Height = int(height);
        D3DLOCKED_RECT locked{};
        texture->D3DTexture->LockRect(0, &locked, nullptr, 0);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch),
                        &texels[y * width], width * 4);
        texture->D3DTexture->UnlockRect(0);
        return texture;
    }
    // A sprite type drawn by `method` from a 2 x 2 texture of one colour, a
    // world unit either side of its centre at scale 0.5.
    ZKParticle* Type(int method, std::uint32_t texel, float alpha) {
        auto* material = static_cast<ZKMaterial*>(ZK.CreateResource("m", ZK_RESOURCE_MATERIAL));
        material->SetTexture(0, Texture("t", {texel, texel, texel, texel}, 2));
        material->SetRenderMethod(method);
        ZKParticle* type = system->AllocateParticleType();
        type->SetMaterial(material);
        type->SetAlpha(alpha, 0);
        type->SetScale(0.5f, 0);
        system->AddMaterial(material);
        return type;
    }
    void Spawn(ZKParticle* type, D3DXVECTOR3 at) {
        const D3DXVECTOR3 still(0, 0, 0);
        ASSERT_NE(ZK.ParticleEngine.CreateParticle(type, &at, &still), nullptr);
    }
    void Frame(D3DCOLOR clear) {
        ZK.NewFrame();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        ZK.ParticleEngine.Update(1);
        ZK.ParticleEngine.Render();
        ZK.RenderFrame();
        EXPECT_EQ(D3D9::ProgramFailures(), 0u);
    }
    static D3DCOLOR Pixel(int x, int y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, UINT(x),
                               UINT(y));
    }
    static bool Near(D3DCOLOR a, D3DCOLOR b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6)
                return false;
        return true;
    }

    HWND window = nullptr;
    std::unique_ptr<TempFolder> folder;
    ZKMaterialEffect* effect = nullptr;
    ZKParticleSystem* system = nullptr;
    ZKCamera camera;
};

TEST_F(ParticleRenderTest, TheEffectHoldsTheGamesTechniquesAndParameters) {
    StartDevice(false);
    ZKParticleEngine& engine = ZK.ParticleEngine;
    EXPECT_EQ(engine.Techniques.size(), 3u);
    EXPECT_NE(engine.TextureParam, nullptr);
    EXPECT_NE(engine.RefractionParam, nullptr);
    EXPECT_NE(engine.DepthParam, nullptr);
    EXPECT_NE(engine.SoftParticleSwitch, nullptr);
    engine.AddEffectTechnique(7, "NoSuchTechnique");
    EXPECT_EQ(engine.Techniques.count(7), 0u);
}

TEST_F(ParticleRenderTest, BatchesBeyondTheQuadCapacityFlushFromIndexZero) {
    StartDevice(false);
    ZKParticleEngine& engine = ZK.ParticleEngine;
    engine.FreeParticles();
    engine.AllocParticles(16, 2);
    ZKParticle* type = Type(40, 0xFFFFFFFF, 255);
    for (int i = 0; i < 5; ++i)
        Spawn(type, {float(i) * 0.1f, 0, 0});
    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    Frame(0xFF000000);
    std::vector<std::string> draws;
    for (const std::string& call : D3D9::RecordedCallTexts())
        if (call.rfind("DrawIndexedPrimitive(", 0) == 0)
            draws.push_back(call);
    D3D9::EnableRecorder(false);
    // Triangle lists (4) from vertex 0 and index 0: 2, 2 and 1 quads.
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawIndexedPrimitive(4,0,0,8,0,4)",
                                               "DrawIndexedPrimitive(4,0,0,8,0,4)",
                                               "DrawIndexedPrimitive(4,0,0,4,0,2)"}));
    EXPECT_TRUE(engine.GetBatches()[0]->Particles.empty());
}

// The particle engine outlives the device (it is a member of the engine
// object, destroyed at exit after the device's own bookkeeping): shutting
// the engine down gives its buffers back while the device still exists.
TEST_F(ParticleRenderTest, ShutdownReleasesTheBuffersWhileTheDeviceLives) {
    StartDevice(false);
    ZKParticleEngine& engine = ZK.ParticleEngine;
    ASSERT_NE(engine.VertexBuffer, nullptr);
    ASSERT_NE(engine.IndexBuffer, nullptr);
    ASSERT_NE(engine.VertexDeclaration, nullptr);
    RecordingEngine::Stop(window);
    window = nullptr;
    EXPECT_EQ(engine.VertexBuffer, nullptr);
    EXPECT_EQ(engine.IndexBuffer, nullptr);
    EXPECT_EQ(engine.VertexDeclaration, nullptr);
    EXPECT_EQ(engine.GetParticlePool().size(), 32768u); // the pools stay
}

TEST_F(ParticleRenderTest, RenderMakesTheVertexBufferAgainAfterADeviceLoss) {
    StartDevice(false);
    Spawn(Type(40, 0xFFFFFFFF, 255), {0, 0, 0});
    ZK.FreeCustomD3DResource(); // what a lost device does
    EXPECT_EQ(ZK.ParticleEngine.VertexBuffer, nullptr);
    Frame(0xFF000000);
    EXPECT_NE(ZK.ParticleEngine.VertexBuffer, nullptr);
}

class ParticleGLTest : public ParticleRenderTest {
protected:
    void SetUp() override {
        std::string reason;
        if (!D3D9::GL::HeadlessAvailable(&reason)) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true")
                FAIL() << "no OpenGL under CI: " << reason;
            GTEST_SKIP() << "no OpenGL here (" << reason << ")";
        }
        StartDevice(true);
    }
};

TEST_F(ParticleGLTest, AlphaAndAdditiveQuadsLandAtTheirPixels) {
    // At 10 units a 60 degree view shows 5.77 units either side of the centre:
    // a quad one unit either side spans about 11 pixels from its centre.
    Spawn(Type(40, 0xFFFF0000, 128), {-3, 0, 0});
    Spawn(Type(134, 0xFF00FF00, 255), {3, 0, 0});
    Frame(0xFF202020);
    const int left = 32 - int(3 / 5.7735f * 32), right = 32 + int(3 / 5.7735f * 32);
    EXPECT_TRUE(Near(Pixel(left, 32), 0x8F1010)) << std::hex << Pixel(left, 32);
    EXPECT_TRUE(Near(Pixel(right, 32), 0x20FF20)) << std::hex << Pixel(right, 32);
    // Both sides of each edge: inside by 2 pixels, outside by 2.
    const int half = int(1 / 5.7735f * 32);
    EXPECT_TRUE(Near(Pixel(left, 32 - half + 2), 0x8F1010));
    EXPECT_EQ(Pixel(left, 32 - half - 2), 0x202020u);
    EXPECT_EQ(Pixel(32, 32), 0x202020u);
}

TEST_F(ParticleGLTest, RefractionSamplesTheRefractionTexture) {
    // The picture behind: green on its left half, blue on its right. An
    // undistorting sprite (red and green at one half) shows it as it is.
    ZK.ParticleEngine.SetRefractionTexture(Texture("behind", {0xFF00FF00, 0xFF0000FF}, 2));
    Spawn(Type(106, 0xFF808000, 255), {-3, 0, 0});
    Spawn(Type(106, 0xFF808000, 255), {3, 0, 0});
    Frame(0xFF000000);
    const int left = 32 - int(3 / 5.7735f * 32), right = 32 + int(3 / 5.7735f * 32);
    EXPECT_TRUE(Near(Pixel(left, 32), 0x00FF00)) << std::hex << Pixel(left, 32);
    EXPECT_TRUE(Near(Pixel(right, 32), 0x0000FF)) << std::hex << Pixel(right, 32);
}

TEST_F(ParticleGLTest, SoftParticlesFadeAgainstTheDepthTexture) {
    ZKParticle* type = Type(40, 0xFFFFFFFF, 255);
    Spawn(type, {0, 0, 0});
    Frame(0xFF000000);
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFFFFFF)) << std::hex << Pixel(32, 32);
    // The scene in front of the sprite everywhere (depth 0): it fades away.
    ZK.ParticleEngine.SetDepthTexture(Texture("depth", {0xFF000000}, 1));
    Frame(0xFF000000);
    EXPECT_EQ(Pixel(32, 32), 0x000000u);
    // Far behind it (depth 1): drawn whole.
    ZK.ParticleEngine.SetDepthTexture(Texture("far", {0xFFFFFFFF}, 1));
    Frame(0xFF000000);
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFFFFFF)) << std::hex << Pixel(32, 32);
}

} // namespace

} // namespace ParticleRenderTestFile
