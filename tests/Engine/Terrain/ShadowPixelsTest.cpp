// Every shadow technique in pixels on the OpenGL back end (headless llvmpipe):
// one scene, a box over a ground quad, drawn with and without the box as a
// caster. The ground under the box must come out darker, the open ground
// exactly as without the caster.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Support/EngineReset.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

#include "ShadowScene.h"
#include "Support/RequireOpenGL.h"

namespace ShadowPixelsTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

// Renders real frames and judges each shadow technique by the red channel at two ground points,
// one under the box and one in the open. The techniques call back through plain function pointers,
// so the scene objects and the caster switch live in file-level globals that the fixture fills and
// clears. A test sets up its technique and light, then hands Check a lambda that draws one whole
// frame; Check flips g_casting, runs the lambda twice and compares the samples. Within a frame the
// shadow has to be generated before the receivers are drawn.
const std::string kEffect =
    std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/ShadowMapTechniques.fx";
constexpr int kSize = 128;

ZKEntity* g_box = nullptr;
ZKEntity* g_ground = nullptr;
ZKMaterial* g_groundMaterial = nullptr;
bool g_casting = true;

struct Sample {
    int shadowed, open;
};

class ShadowPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, kSize - 1, kSize - 1);
        viewport.SetActive();
        ZK.SetD3DPipeline(1);
        // Kept in a global besides being given to the ground, because SplitReceivers calls its
        // render method without drawing the entity.
        g_groundMaterial = ShadowScene::WhiteMaterial("ground", 30);
        g_ground = ShadowScene::MakeGround(g_groundMaterial, 10);
        g_box = ShadowScene::MakeBox(ShadowScene::WhiteMaterial("box", 30));
        camera.SetPosition({0, 30, -10});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1;
        camera.FarClip = 100;
        g_casting = true;
    }
    void TearDown() override {
        g_box = g_ground = nullptr;
        g_groundMaterial = nullptr;
        // TearDown runs even when SetUp stopped early, in which case there is no engine to shut
        // down.
        if (!window)
            return;
        ZK.CurrentCamera = nullptr;
        RecordingEngine::Stop(window);
    }
    // Where a ground point lands on the screen through the camera.
    std::pair<UINT, UINT> Screen(const D3DXVECTOR3& p) {
        // A technique may have left the light's matrices in the engine, so the camera is made
        // active again before they are read.
        camera.SetActive();
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &ZK.ViewMatrix, &ZK.ProjectionMatrix);
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &p, &m);
        // Maps -1..1 to pixels with y flipped, since row 0 is the top: clip (0.5, 0.5) lands on
        // (96, 32) in the 128-pixel window. The point has to lie inside the view; x = 1 would give
        // column 128, one past the end.
        return {UINT((clip.x + 1) * 0.5f * kSize), UINT((1 - clip.y) * 0.5f * kSize)};
    }
    int Red(const D3DXVECTOR3& p) {
        const auto [x, y] = Screen(p);
        return int(ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y) >>
                   16) &
               0xFF;
    }
    // Draws the frame with and without the caster; the caster pass draws the
    // box only while g_casting is set.
    template <class Frame> void Check(Frame frame, const char* what) {
        Sample with{}, without{};
        // The caster run comes first, so g_casting is false when Check returns. Each frame must
        // clear for itself, or the first run's shadow would leak into the second.
        for (Sample* s : {&with, &without}) {
            g_casting = s == &with;
            frame();
            s->shadowed = Red(ShadowScene::kShadowed);
            s->open = Red(ShadowScene::kOpen);
        }
        EXPECT_GT(without.shadowed, 200) << what << ": lit without the caster";
        // The margin of 60 keeps rounding from passing as a shadow: ground at 255 has to fall
        // below 195.
        EXPECT_LT(with.shadowed, without.shadowed - 60) << what << ": darker under the box";
        EXPECT_EQ(with.open, without.open) << what << ": open ground unchanged";
        EXPECT_GT(with.open, 100) << what << ": open ground lit";
    }
    void BeginFrame(D3DCOLOR clear) {
        ZK.NewFrame();
        // Clear only touches the current viewport, so the viewport is set again before it, in case
        // a shadow pass left its own.
        viewport.SetActive();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    }

    HWND window = nullptr;
    ZKViewport viewport;
    ZKCamera camera;
};

// ---- Parallel splits ----------------------------------------------------------------

struct EffectVertex {
    // Field order follows the FVF code used for drawing: position, normal, one texture coordinate
    // pair. Inserting or moving a field would shift everything the device reads.
    float x, y, z, nx, ny, nz, u, v;
};

// The split path's effect draws what the callbacks hand it with the current
// technique and the pass matrices the engine has set.
void DrawThroughEffect(const std::vector<EffectVertex>& vertices) {
    ID3DXEffect* effect = ZK.ShadowMapEngine.EffectInterface;
    // The vertices are already in world space, so the world matrix is identity. It is set before
    // BeginPass because a parameter changed inside a pass needs CommitChanges to take effect.
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    effect->SetMatrix("g_mWorld", &world);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    ZK.Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                               sizeof(EffectVertex));
    effect->EndPass();
    effect->End();
}

std::vector<EffectVertex> Quads(const std::vector<std::array<D3DXVECTOR3, 4>>& quads) {
    // Corners must run around the edge: they become triangles 0-1-2 and 0-2-3, which share a
    // diagonal and keep the same winding. Every vertex gets an upward normal, box sides included.
    std::vector<EffectVertex> out;
    for (const auto& q : quads)
        for (int i : {0, 1, 2, 0, 2, 3})
            out.push_back({q[i].x, q[i].y, q[i].z, 0, 1, 0, 0, 0});
    return out;
}

void SplitCasters(int) {
    if (!g_casting)
        return;
    const D3DXVECTOR3 a = ShadowScene::kBoxMin, b = ShadowScene::kBoxMax;
    // Each bit of the index picks the maximum on one axis: 1 for x, 2 for y, 4 for z. Corner 5 is
    // therefore maximum x, minimum y, maximum z.
    auto c = [&](int i) {
        return D3DXVECTOR3(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z);
    };
    // In order: minimum z, maximum z, minimum x, maximum x, bottom and top.
    const int sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    std::vector<std::array<D3DXVECTOR3, 4>> quads;
    for (const auto& s : sides)
        quads.push_back({c(s[0]), c(s[1]), c(s[2]), c(s[3])});
    // DrawThroughEffect uses whatever technique is current, so it has to be selected first.
    ZK.ShadowMapEngine.StartTechnique_MeshShadow();
    DrawThroughEffect(Quads(quads));
}

void SplitReceivers(int) {
    // The redirected method binds the map and picks the receiver technique.
    ZK.CallRenderMethod(g_groundMaterial);
    DrawThroughEffect(Quads({{D3DXVECTOR3(-10, 0, -10), D3DXVECTOR3(-10, 0, 10),
                              D3DXVECTOR3(10, 0, 10), D3DXVECTOR3(10, 0, -10)}}));
}

TEST_F(ShadowPixelsTest, ParallelSplitMaps) {
    ZKShadowMapEngine& engine = ZK.ShadowMapEngine;
    engine.Initialize(kEffect.c_str(), 256, 256, 1);
    ASSERT_TRUE(engine.IsEnabled());
    engine.SetLightPosition(ShadowScene::kLight);
    engine.SetLightTarget({0, 0, 0});
    engine.SetLightRange(60, 200);
    engine.SetFOV(30);
    engine.SetStage(1);
    engine.SetCasterCallback(SplitCasters);
    engine.SetReceiverCallback(SplitReceivers);
    // The split count is changed on the already initialized engine, so the second round also
    // covers switching from one split to three.
    for (int splits : {1, 3}) {
        engine.SplitCount = splits;
        Check(
            [&] {
                BeginFrame(0xFF000000);
                engine.Render();
                ZK.RenderFrame();
            },
            splits == 1 ? "one split" : "three splits");
    }
}

// ---- The single shadow map ----------------------------------------------------------

void MapCasters() {
    if (g_casting)
        ShadowScene::Draw(g_box);
}
void MapReceivers() {
    ShadowScene::Draw(g_ground);
}

// A white spotlight texture written where LoadTexture finds it.
std::string WriteSpotlight(const std::string& folder) {
    const std::string path = folder + "/spot.bmp";
    const int w = 4, h = 4;
    // A 14-byte file header and a 40-byte info header make 54 bytes, followed by 4 x 4 pixels of 4
    // bytes, 118 in all. Fields not written below stay zero, which includes the compression field:
    // uncompressed.
    std::vector<unsigned char> file(54 + w * h * 4, 0);
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    // One plane and 32 bits per pixel. Both are 16-bit little-endian fields, so writing the low
    // byte is enough.
    file[26] = 1;
    file[28] = 32;
    std::memset(&file[54], 0xFF, w * h * 4);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

TEST_F(ShadowPixelsTest, SingleShadowMapWithAndWithoutSpotlight) {
    TempFolder folder;
    const std::string spot = WriteSpotlight(folder.Path);
    // The maps get different resource names, and each is deleted at the end of its round, so
    // neither round can pick up the other's map.
    for (bool spotlight : {false, true}) {
        auto* map = static_cast<ZKShadowMap*>(
            ZK.CreateResource(spotlight ? "spot map" : "map", ZK_RESOURCE_SHADOWMAP));
        map->Initialize(256, 256, spotlight ? spot.c_str() : "");
        // Also catches a spotlight file that could not be written, since the entity stays null
        // when the texture is missing.
        ASSERT_EQ(map->SpotlightEntity != nullptr, spotlight);
        map->SetLightPosition(ShadowScene::kLight);
        map->SetLightTarget({0, 0, 0});
        map->LightCamera->NearClip = 20;
        map->LightCamera->FarClip = 200;
        map->SetCasterCallback(MapCasters);
        map->SetReceiverCallback(MapReceivers);
        Check(
            [&] {
                camera.SetActive();
                // The depth map is made before BeginFrame clears the back buffer. The box is then
                // drawn as ordinary scenery in both runs, while the ground appears only through
                // the receiver callback of DrawShadowPass.
                map->Render();
                BeginFrame(0xFFFFFFFF);
                ShadowScene::Draw(g_box);
                map->DrawShadowPass();
                ZK.RenderFrame();
            },
            spotlight ? "single map with spotlight" : "single map");
        ZK.DeleteResource(map);
    }
}

// ---- Projected shadows --------------------------------------------------------------

// A shadow whose casters draw nothing: its texture stays blank.
ZKProjectedShadow* g_quietShadow = nullptr;

void ProjectedCasters(ZKProjectedShadow* shadow) {
    // With g_quietShadow null, as in the test below, no shadow is singled out and g_casting alone
    // decides.
    if (g_casting && shadow != g_quietShadow)
        ShadowScene::Draw(g_box);
}
void ProjectedReceivers(ZKProjectedShadow*) {
    ShadowScene::Draw(g_ground);
}

TEST_F(ShadowPixelsTest, ProjectedShadows) {
    ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    engine.Initialize();
    engine.SetCasterCallback(ProjectedCasters);
    engine.SetReceiverCallback(ProjectedReceivers);
    ZKProjectedShadow shadow;
    shadow.Initialize(256, 256);
    D3DXVECTOR3 position = (ShadowScene::kBoxMin + ShadowScene::kBoxMax) * 0.5f;
    shadow.SetEntity(nullptr, &position);
    // Points from the light towards the origin, at a quarter of the light's distance.
    shadow.SetLightVector(D3DXVECTOR3(0, 0, 0) - ShadowScene::kLight * 0.25f);
    Check(
        [&] {
            BeginFrame(0xFFFFFFFF);
            // Generation is bracketed by BeginCasters and EndCasters and finished before the
            // receivers start, since they project the texture made here. The ground is drawn only
            // by the receiver callback.
            engine.BeginCasters();
            shadow.GenerateShadow();
            engine.EndCasters();
            ShadowScene::Draw(g_box);
            engine.GetViewMatrix();
            engine.BeginReceivers();
            shadow.DrawReceivers();
            engine.EndReceivers();
            ZK.RenderFrame();
        },
        "projected");
    // The shadow colour sets how dark: 0x7F in the 5-bit red of the R5G6B5
    // texture reads 15 / 31, leaving the white ground 255 x 16 / 31.
    g_casting = true;
    BeginFrame(0xFFFFFFFF);
    engine.BeginCasters();
    shadow.GenerateShadow();
    engine.EndCasters();
    engine.GetViewMatrix();
    engine.BeginReceivers();
    shadow.DrawReceivers();
    engine.EndReceivers();
    ZK.RenderFrame();
    // 255 x 16 / 31 is 131.6; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(Red(ShadowScene::kShadowed), 132, 2);
}

// Two shadows whose receivers are drawn with the same material: each must
// project its own texture, not the one the material was first set up with.
TEST_F(ShadowPixelsTest, EachProjectedShadowProjectsItsOwnTexture) {
    ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
    engine.Initialize();
    engine.SetCasterCallback(ProjectedCasters);
    engine.SetReceiverCallback(ProjectedReceivers);
    ZKProjectedShadow quiet, casting;
    D3DXVECTOR3 position = (ShadowScene::kBoxMin + ShadowScene::kBoxMax) * 0.5f;
    for (ZKProjectedShadow* shadow : {&quiet, &casting}) {
        shadow->Initialize(256, 256);
        shadow->SetEntity(nullptr, &position);
        shadow->SetLightVector(D3DXVECTOR3(0, 0, 0) - ShadowScene::kLight * 0.25f);
    }
    // The blank shadow goes first, so a material stuck with its first texture would draw the blank
    // one twice and leave the ground white.
    g_quietShadow = &quiet;
    BeginFrame(0xFFFFFFFF);
    engine.BeginCasters();
    quiet.GenerateShadow();
    casting.GenerateShadow();
    engine.EndCasters();
    engine.GetViewMatrix();
    engine.BeginReceivers();
    quiet.DrawReceivers();
    casting.DrawReceivers();
    engine.EndReceivers();
    ZK.RenderFrame();
    // The shadow is a local; a stale pointer could match a shadow placed at the same address by a
    // later test and silence its casters.
    g_quietShadow = nullptr;
    // The blank texture leaves 255 and the other brings it to 132. Projecting the box's shadow
    // twice would give about 68, and the blank one twice 255, so either mix-up fails.
    EXPECT_NEAR(Red(ShadowScene::kShadowed), 132, 2);
    EXPECT_EQ(Red(ShadowScene::kOpen), 255);
}

} // namespace

} // namespace ShadowPixelsTestFile
