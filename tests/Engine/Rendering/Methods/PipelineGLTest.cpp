// A textured, vertex-lit, vertex-fogged triangle through the whole software
// pipeline (AddElement, LightFunc_GOURAUDTEXT, conversion, draw) on the OpenGL
// back end: the pixels inside are texture × lit colour blended toward the fog
// colour by the specular alpha, outside the clear colour. Colours are compared
// within 3 steps per channel.
#include "Engine/Core/Pipeline/PipelineFixture.h"

#include <cstdlib>

#include "Direct3D/GL/GLContext.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RequireOpenGL.h"

namespace PipelineGLTestFile {

using namespace PipelineTesting;

namespace {

constexpr int kSize = 64;

class PipelineGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        scene.Enter();
    }
    void TearDown() override {
        scene.Leave();
        if (window)
            RecordingEngine::Stop(window);
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        IDirect3DSurface9* target = ZK.BackBufferRenderTarget.Surface.Surface;
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        D3DCOLOR value;
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect();
        copy->Release();
        return value & 0xFFFFFF;
    }
    SceneSetup scene;
    HWND window = nullptr;
};

bool Near(D3DCOLOR actual, int r, int g, int b, int tolerance) {
    return std::abs(int((actual >> 16) & 255) - r) <= tolerance &&
           std::abs(int((actual >> 8) & 255) - g) <= tolerance &&
           std::abs(int(actual & 255) - b) <= tolerance;
}

TEST_F(PipelineGLTest, ATexturedFoggedLitTriangleShowsTheExpectedPixels) {
    // A solid 4 x 4 texture of (200, 100, 50).
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("solid", ZK_RESOURCE_TEXTURE));
    ASSERT_EQ(ZK.Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       &texture->D3DTexture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->D3DTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint32_t texel = 0xFFC86432u;
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
        }
    texture->D3DTexture->UnlockRect(0);

    ZKMaterial material;
    material.SetColor(255, 255, 255);
    material.Power = 0;
    material.SetTexture(0, texture);
    material.SetRenderMethod(32); // GOURAUDTEXT
    // One parallel light straight at the face at half strength, no ambient:
    // every vertex 127.5 → 128.
    ZKLight light;
    light.Type = 3;
    light.LightVector = {0, 0, -1};
    light.Strength = 0.5f;
    ZK.SceneLights.Lights.push_back(&light);
    ZK.AmbientLight = {};
    // Vertex fog from 2 to 6: at depth 4 the specular alpha is trunc(0.5 × 255) = 127.
    ZK.Caps.FogVertex = 1;
    ZK.Fog.State = 1;
    ZK.Fog.Start = 2, ZK.Fog.End = 6, ZK.Fog.Scale = 0.25f;
    ZK.FogRed = ZK.FogGreen = ZK.FogBlue = 255;

    ZK.NewFrame();
    ZK.SceneLights.Lights.push_back(&light); // NewFrame empties the list
    ZK.SetRenderState(D3DRS_FOGENABLE, TRUE);
    ZK.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    ZK.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    ZK.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const D3DXVECTOR3 corners[3] = {{0, 1, 4}, {1, -1, 4}, {-1, -1, 4}};
    Triangle t;
    SceneSetup::Build(t, corners, &material);
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    ZK.RenderFrame();
    ZK.SceneLights.Clear();

    EXPECT_EQ(ZK.NumDrawCalls, 1);
    // Texture × diffuse, then fog: c × 127/255 + 255 × 128/255.
    const float keep = 127.0f / 255.0f;
    auto fogged = [&](float texel) {
        return int(texel * 128.0f / 255.0f * keep + 255.0f * (1.0f - keep) + 0.5f);
    };
    const D3DCOLOR inside = Pixel(32, 34);
    EXPECT_TRUE(Near(inside, fogged(200), fogged(100), fogged(50), 3)) << std::hex << inside;
    EXPECT_TRUE(Near(Pixel(4, 4), 0, 0, 0, 0)) << std::hex << Pixel(4, 4);
    // Just inside and outside the left edge of the triangle, on row 38.
    EXPECT_TRUE(Near(Pixel(27, 38), fogged(200), fogged(100), fogged(50), 3));
    EXPECT_TRUE(Near(Pixel(22, 38), 0, 0, 0, 0));
}

} // namespace

} // namespace PipelineGLTestFile
