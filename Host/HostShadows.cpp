// The host's "shadows" scene: a box over a ground quad, lit from the upper
// left, shadowed in turn by the shadow-map engine's parallel splits, the
// single shadow map without and with a spotlight, projected shadows and the
// box's stencil shadow volume. The box and the ground are engine entities
// drawn from their segment buffers, except in the split technique, whose
// effect draws them from memory.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/Shadows/ZK_Shadow.h"

using namespace Zelkor;

// Textures, materials and quad-built entities (HostGeometry.cpp).
namespace HostGeometry {
using Quad = std::array<D3DXVECTOR3, 4>;
// The texel argument is a plain function pointer, so only lambdas without captures can be passed.
ZKTexture* MakeTexture(const char* name, int size, std::uint32_t (*texel)(float x, float y));
ZKMaterial* MakeMaterial(const char* name, ZKTexture* texture);
ZKEntity* MakeEntity(const char* name, ZKMaterial* material, const std::vector<Quad>& quads);
} // namespace HostGeometry

namespace HostShadows {

// Declared where HostMain.cpp calls them.
void SetUp(ZKViewport* viewport, const char* effectFile, bool headless);
void Draw(ZKViewport* viewport);

namespace {

// All techniques aim from here at the origin, so they should agree on where the shadow falls. The
// light drops 80 while moving 40 along x, which shifts the shadow of a point at height h by about
// h / 2: the box's shadow covers roughly x = -0.5 to 4.5, well inside the ground.
const D3DXVECTOR3 kLightPosition(-40.0f, 80.0f, 0.0f);
const D3DXVECTOR3 kBoxMin(-2.0f, 3.0f, -2.0f), kBoxMax(2.0f, 5.0f, 2.0f);
const float kGround = 12.0f;
// Indexed by the technique number in Draw, so the order must match the cases of its switch, and
// the count must match kTechniques.
const char* const kNames[] = {"parallel-split shadow maps", "single shadow map",
                              "single shadow map with spotlight", "projected shadow",
                              "stencil shadow volume"};
constexpr int kTechniques = 5;

using HostGeometry::MakeEntity;
using HostGeometry::MakeMaterial;
using HostGeometry::MakeTexture;
using HostGeometry::Quad;

struct Scene {
    // Set at the end of SetUp; until then Draw returns at once and does not advance Frame.
    bool Ready = false;
    bool Headless = false;
    long Frame = 0;
    ZKCamera Camera;
    ZKLight Light;
    ZKEntity* Box = nullptr;
    ZKEntity* Ground = nullptr;
    ZKMaterial* GroundMaterial = nullptr;
    ZKMaterial* BoxMaterial = nullptr;
    ZKShadowMap* Map = nullptr;
    ZKShadowMap* SpotMap = nullptr;
    ZKProjectedShadow Projected;
    ZKShadowVolume Volume;
    // The middle of kBoxMin and kBoxMax, (3 + 5) / 2 = 4 in height, and to be changed with them.
    // It decides which way the box's normals face and is the point given to the projected shadow.
    D3DXVECTOR3 BoxCentre{0, 4, 0};
} g_scene;

std::vector<Quad> BoxQuads() {
    // The bits of i choose the maximum or minimum on x, y and z: corner 5 has bits 1 and 4 set, so
    // it is (2, 3, 2).
    auto c = [](int i) {
        return D3DXVECTOR3(i & 1 ? kBoxMax.x : kBoxMin.x, i & 2 ? kBoxMax.y : kBoxMin.y,
                           i & 4 ? kBoxMax.z : kBoxMin.z);
    };
    // Each row walks round one face, clockwise as seen from outside. Corners out of that order
    // would twist the quad or turn it away from the viewer when back faces are culled.
    const int sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    std::vector<Quad> quads;
    for (const auto& s : sides)
        quads.push_back({c(s[0]), c(s[1]), c(s[2]), c(s[3])});
    return quads;
}

// Wound clockwise as seen from above, to match the box's faces.
Quad GroundQuad() {
    return {D3DXVECTOR3(-kGround, 0, -kGround), D3DXVECTOR3(-kGround, 0, kGround),
            D3DXVECTOR3(kGround, 0, kGround), D3DXVECTOR3(kGround, 0, -kGround)};
}

// Shares its name with the viewport's Draw; the pointer type of the argument picks between them.
void Draw(ZKEntity* entity) {
    entity->Transform();
    entity->Render();
}

// A soft-edged round spotlight written where the texture loader reads it.
std::string WriteSpotlight() {
    // The process id keeps two hosts running at once from writing the same file.
    const std::string path = "/tmp/orvane-host-spot-" + std::to_string(getpid()) + ".bmp";
    const int size = 64;
    // A bitmap with 14 bytes of file header, 40 of picture header and four bytes a texel: 54 +
    // 16384 = 16438 bytes. At 32 bits a texel no row needs padding, and header fields not set
    // below stay zero.
    std::vector<unsigned char> file(54 + size * size * 4, 0);
    // Copied by memcpy because offsets such as 2 and 10 are not aligned for a 32-bit write. The
    // format wants the low byte first, which is the memory order on a little-endian processor.
    auto put32 = [&](int at, std::uint32_t value) { std::memcpy(&file[at], &value, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, size);
    put32(22, size);
    file[26] = 1;
    file[28] = 32;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2;
            // Full brightness up to 0.6 of the radius, black from 0.95, and a straight ramp
            // between: r = 0.775 gives 0.5, stored as 127. The outermost texels lie beyond 0.95,
            // so the whole border is black.
            const float level = r < 0.6f ? 1.0f : r > 0.95f ? 0.0f : (0.95f - r) / 0.35f;
            const auto value = static_cast<unsigned char>(level * 255);
            unsigned char* p = &file[54 + (y * size + x) * 4];
            p[0] = p[1] = p[2] = value;
            p[3] = 255;
        }
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    return path;
}

// ---- Split maps: the effect draws the quads from memory -------------------------------

struct EffectVertex {
    // The field order and the 32-byte size must match the vertex format set in DrawThroughEffect:
    // position, normal, then one texture coordinate pair.
    float x, y, z, nx, ny, nz, u, v;
};

// Each quad lit by its own normal, the one facing away from `inside`.
void DrawThroughEffect(const std::vector<Quad>& quads, const D3DXVECTOR3& inside) {
    // Draws with whatever technique the effect has current, so the caller must choose it first.
    ID3DXEffect* effect = ZK.ShadowMapEngine.EffectInterface;
    std::vector<EffectVertex> vertices;
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
    for (const Quad& q : quads) {
        // The normal comes from two edges at corner 0 and is flipped if it points towards
        // `inside`. For the ground the edges (0, 0, 24) and (24, 0, 24) give (0, 1, 0), which
        // already faces away from the point below it.
        D3DXVECTOR3 normal, a = q[1] - q[0], b = q[2] - q[0];
        D3DXVec3Cross(&normal, &a, &b);
        D3DXVec3Normalize(&normal, &normal);
        const D3DXVECTOR3 out = q[0] - inside;
        if (D3DXVec3Dot(&normal, &out) < 0)
            normal = -normal;
        // Two triangles sharing the diagonal from corner 0 to corner 2. Vertices are repeated
        // rather than indexed, as each face has its own normal: the box becomes 36 vertices, or 12
        // triangles.
        for (int i : {0, 1, 2, 0, 2, 3})
            vertices.push_back({q[i].x, q[i].y, q[i].z, normal.x, normal.y, normal.z, u[i], v[i]});
    }
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    // The quads are already in world coordinates, hence the identity. Setting it before Begin lets
    // each BeginPass apply it without a CommitChanges call.
    effect->SetMatrix("g_mWorld", &world);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    for (UINT pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        ZK.Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                                   sizeof(EffectVertex));
        effect->EndPass();
    }
    effect->End();
}

// Only the box casts. The technique is started first because DrawThroughEffect selects none
// itself.
void SplitCasters(int) {
    ZK.ShadowMapEngine.StartTechnique_MeshShadow();
    DrawThroughEffect(BoxQuads(), g_scene.BoxCentre);
}

// The box too: every receiver of a split is drawn into that split's depth range.
void SplitReceivers(int) {
    // The redirected method binds the map and picks the receiver technique.
    ZK.CallRenderMethod(g_scene.GroundMaterial);
    // The point lies below the ground so that its normal comes out upwards, towards the light.
    DrawThroughEffect({GroundQuad()}, D3DXVECTOR3(0, -1, 0));
    // The box has its own material, so its render method must be called again before its quads are
    // drawn.
    ZK.CallRenderMethod(g_scene.BoxMaterial);
    DrawThroughEffect(BoxQuads(), g_scene.BoxCentre);
}

// ---- The single map and projected shadows: the entities ------------------------------

void MapCasters() {
    // The ground is left out, as there is nothing below it to receive its shadow.
    Draw(g_scene.Box);
}
void MapReceivers() {
    Draw(g_scene.Ground);
}
void ProjectedCasters(ZKProjectedShadow*) {
    Draw(g_scene.Box);
}
void ProjectedReceivers(ZKProjectedShadow*) {
    Draw(g_scene.Ground);
}

// Given to RenderVolumes in Draw; the volume must have been built for the current light by then.
void DrawVolume() {
    g_scene.Volume.Render();
}

// The plain lit picture that the techniques other than the splits lay their shadows over. The
// light is added for these two draws and the list is cleared afterwards; otherwise it would gain
// another copy with every call.
void LitScene() {
    g_scene.Camera.SetActive();
    ZK.SceneLights.Lights.push_back(&g_scene.Light);
    Draw(g_scene.Box);
    Draw(g_scene.Ground);
    ZK.SceneLights.Clear();
}

} // namespace

void SetUp(ZKViewport* viewport, const char* effectFile, bool headless) {
    Scene& s = g_scene;
    s.Headless = headless;
    ZK.SetD3DPipeline(1);
    ZKTexture* warm = MakeTexture("shadows box", 4, [](float, float) { return 0xFFE69650u; });
    // The parity of the two whole parts chooses the colour: x = 0.3 and y = 0.1 give 2 + 0, which
    // is even, so the second colour is used.
    ZKTexture* checker = MakeTexture("shadows ground", 64, [](float x, float y) {
        return (int(x * 8) + int(y * 8)) % 2 ? 0xFFD8D0C0u : 0xFFB8C8B0u;
    });
    s.GroundMaterial = MakeMaterial("shadows ground", checker);
    s.Ground = MakeEntity("shadows ground", s.GroundMaterial, {GroundQuad()});
    s.BoxMaterial = MakeMaterial("shadows box", warm);
    s.Box = MakeEntity("shadows box", s.BoxMaterial, BoxQuads());

    s.Camera.SetPosition({4, 22, -20});
    s.Camera.SetTarget({1, 0, 0});
    s.Camera.SetFieldOfView(D3DX_PI / 3);
    s.Camera.SetAspectRatio(viewport->Height > 0 ? viewport->Width / viewport->Height : 1.0f);
    s.Camera.NearClip = 1;
    s.Camera.FarClip = 100;
    s.Light.Type = 3;
    // The light is aimed at the origin, so its direction is the position negated, then brought to
    // unit length.
    s.Light.Direction = -kLightPosition;
    D3DXVec3Normalize(&s.Light.Direction, &s.Light.Direction);
    ZK.SetAmbientLight(70, 70, 70);

    ZKShadowMapEngine& splits = ZK.ShadowMapEngine;
    splits.Initialize(effectFile, 512, 512, 1);
    splits.SetLightPosition(kLightPosition);
    splits.SetLightTarget({0, 0, 0});
    splits.SetLightRange(60, 200);
    splits.SetFOV(30);
    splits.SetStage(1);
    splits.SplitCount = 3;
    splits.SetCasterCallback(SplitCasters);
    splits.SetReceiverCallback(SplitReceivers);

    const std::string spot = WriteSpotlight();
    // Both maps share light, size and callbacks; the second adds the spotlight picture and a
    // narrower angle.
    for (bool spotlight : {false, true}) {
        auto* map = static_cast<ZKShadowMap*>(ZK.CreateResource(
            spotlight ? "shadows spot map" : "shadows map", ZK_RESOURCE_SHADOWMAP));
        map->Initialize(512, 512, spotlight ? spot.c_str() : "");
        map->SetLightPosition(kLightPosition);
        map->SetLightTarget({0, 0, 0});
        map->SetFOV(spotlight ? 25.0f : 60.0f);
        if (map->LightCamera) {
            // Box and ground lie between about 84 and 97 units from the light, so these planes
            // hold the whole scene with room to spare.
            map->LightCamera->NearClip = 20;
            map->LightCamera->FarClip = 200;
        }
        map->SetCasterCallback(MapCasters);
        map->SetReceiverCallback(MapReceivers);
        (spotlight ? s.SpotMap : s.Map) = map;
    }
    // Removed only after the loop, because the second map is the one that is given the picture.
    std::remove(spot.c_str());

    ZK.ProjectedShadows.Initialize();
    ZK.ProjectedShadows.SetCasterCallback(ProjectedCasters);
    ZK.ProjectedShadows.SetReceiverCallback(ProjectedReceivers);
    s.Projected.Initialize(256, 256);
    s.Projected.SetEntity(nullptr, &s.BoxCentre);
    // Points from the light towards the box: (12, -24, 0), about 27 units long.
    s.Projected.SetLightVector(-kLightPosition * 0.3f);

    // The volume reaches well below the ground and is closed at its far end.
    ZK.Shadows.Initialize();
    ZK.Shadows.SetLightMode(0);
    s.Volume.InitializeEntityVolume(s.Box, ZKShadowVolume::BACK_CAP, 0.5f);
    // A failure here is only logged and does not clear Ready, so the other techniques still take
    // their turns.
    if (!ZK.Shadows.ValidateStencilBuffer())
        ZK.LogMessage(1, "No depth-stencil format for stencil shadow volumes");
    // Tested last, once every technique has had its set-up. The map without a spotlight stands for
    // both.
    s.Ready = splits.IsEnabled() && s.Map->RenderTarget;
    if (!s.Ready)
        ZK.LogMessage(2, "The shadow techniques could not be set up");
}

void Draw(ZKViewport* viewport) {
    Scene& s = g_scene;
    if (!s.Ready)
        return;
    // A headless run changes technique on every frame, so five frames show them all. Otherwise
    // each lasts 180 frames and the round takes 900: frame 400 gives 400 / 180 = 2, the spotlight
    // map.
    const long period = s.Headless ? 1 : 180;
    const int technique = int((s.Frame++ / period) % kTechniques);
    switch (technique) {
    case 0:
        s.Camera.SetActive();
        ZK.ShadowMapEngine.Render();
        // Made active again after the map work, so that the caption below lands in the caller's
        // viewport.
        viewport->SetActive();
        break;
    case 1:
    case 2: {
        ZKShadowMap* map = technique == 1 ? s.Map : s.SpotMap;
        // The map's caster pass is a frame of its own.
        ZK.RenderFrame();
        s.Camera.SetActive();
        map->Render();
        // Opens the frame for the visible picture once the map is filled. The viewport is then set
        // and cleared before the lit scene is drawn, and the shadow pass comes last because it
        // darkens what is already there.
        ZK.NewFrame();
        viewport->SetActive();
        viewport->Clear();
        LitScene();
        map->DrawShadowPass();
        break;
    }
    case 4:
        LitScene();
        // The lit scene is drawn first because the volume's faces are tested against its depth.
        // The volume is then built before RenderVolumes calls DrawVolume, and the stencil must be
        // marked before DrawShadow uses it.
        s.Volume.BuildVolume(kLightPosition);
        ZK.Shadows.RenderVolumes(DrawVolume);
        ZK.Shadows.DrawShadow();
        // The overlay leaves the ambient light black.
        ZK.SetAmbientLight(70, 70, 70);
        break;
    // Technique 3, the projected shadow.
    default: {
        ZKProjectedShadowEngine& engine = ZK.ProjectedShadows;
        s.Camera.SetActive();
        // The shadow picture is made before the lit scene, and the receivers are drawn after it so
        // that the shadow lies on the finished ground. GetViewMatrix waits until LitScene has made
        // the scene's camera active again.
        engine.BeginCasters();
        s.Projected.GenerateShadow();
        engine.EndCasters();
        LitScene();
        engine.GetViewMatrix();
        engine.BeginReceivers();
        s.Projected.DrawReceivers();
        engine.EndReceivers();
        break;
    }
    }
    ZK.Graphics.printf(4, 20, "%s", kNames[technique]);
}

} // namespace HostShadows
