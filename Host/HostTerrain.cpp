// The host's terrain demonstration (--scene terrain), called from HostMain.cpp:
// the grids are made in memory (hills, and a colour map of two materials in
// bands), built with LoadTerrain keeping them, and drawn each frame as the
// game draws its battlefield: Update, then Transform (0), then the decals. One
// decal turns; the other fades out and comes back. The patches drawn are logged.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"

using namespace Zelkor;

namespace {

constexpr int kSamples = 64;
constexpr int kScale = 128;

ZKTerrain* g_terrain = nullptr;
ZKTerrainDecal* g_turned = nullptr;
ZKTerrainDecal* g_fading = nullptr;
ZKCamera g_camera;
// The fixed-function decals draw with their bias as the device's depth bias:
// a small negative one lays them on the ground and pulls them in front of it.
constexpr float kDecalBias = -0.0005f;

// A size x size texture from a texel function.
template <typename Texel> ZKTexture* MakeTexture(const char* name, int size, Texel texel) {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
    if (!ZK.Device ||
        FAILED(ZK.Device->CreateTexture(UINT(size), UINT(size), 1, 0, D3DFMT_A8R8G8B8,
                                        D3DPOOL_MANAGED, &texture->D3DTexture, nullptr)))
        return texture;
    texture->Width = texture->Height = size;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->D3DTexture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint32_t c = texel(x, y);
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
            }
        texture->D3DTexture->UnlockRect(0);
    }
    return texture;
}

ZKMaterial* MakeMaterial(const char* name, ZKTexture* texture, int method) {
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
    material->SetColor(255, 255, 255);
    material->Power = 0;
    material->SetTexture(0, texture);
    material->SetRenderMethod(method);
    material->SetTwoSided(1);
    return material;
}

} // namespace

void SetUpTerrainScene(ZKViewport* viewport) {
    g_terrain = static_cast<ZKTerrain*>(ZK.CreateResource("terrain", ZK_RESOURCE_TERRAIN));
    ZK.Settings.TerrainPatchSize = 16;
    g_terrain->Initialize(256, 2, kScale, 12);
    const std::size_t cells = std::size_t(kSamples) * kSamples;
    g_terrain->Width = g_terrain->Height = kSamples;
    g_terrain->ExtentX = g_terrain->ExtentZ = float(kSamples * kScale);
    g_terrain->HeightMap = static_cast<std::uint16_t*>(ZK.malloc(cells * 2));
    g_terrain->ColorMap = static_cast<std::uint16_t*>(ZK.malloc(cells * 2));
    g_terrain->ColorMapWidth = g_terrain->ColorMapHeight = kSamples;
    for (int r = 0; r < kSamples; ++r)
        for (int c = 0; c < kSamples; ++c) {
            const std::size_t i = std::size_t(r) * kSamples + std::size_t(c);
            g_terrain->HeightMap[i] = std::uint16_t(
                20000 + 9000 * std::sin(r * 0.2) * std::cos(c * 0.15) + 3000 * std::sin(c * 0.5));
            g_terrain->ColorMap[i] = std::uint16_t((r / 16 + c / 16) % 2);
        }
    g_terrain->LoadTerrain("", "");
    if (!g_terrain->IsLoaded()) {
        ZK.LogMessage(2, "The terrain could not be built");
        return;
    }
    g_terrain->AddLOD(6000.0f);
    g_terrain->AddLOD(9000.0f);
    ZKTexture* grass = MakeTexture("grass", 16, [](int x, int y) {
        return 0xFF2F7A2Au + std::uint32_t(((x * 7 + y * 13) % 5) << 17);
    });
    ZKTexture* earth = MakeTexture(
        "earth", 16, [](int x, int y) { return 0xFF8A6238u + std::uint32_t(((x ^ y) & 3) << 3); });
    g_terrain->SetMaterial(0, MakeMaterial("grass", grass, 32));
    g_terrain->SetMaterial(1, MakeMaterial("earth", earth, 32));

    // A ring (clear outside) and a scorch mark.
    ZKTexture* ring = MakeTexture("ring", 32, [](int x, int y) {
        const float d = std::hypot(x - 15.5f, y - 15.5f);
        const bool on = d > 11 && d < 15;
        return on ? (x < 16 ? 0xFFFFE040u : 0xFF40E0FFu) : 0x00000000u;
    });
    ZKTexture* scorch = MakeTexture("scorch", 32, [](int x, int y) {
        const float d = std::hypot(x - 15.5f, y - 15.5f);
        const std::uint32_t shade = d < 15 ? std::uint32_t(20 + d * 4) : 0;
        return d < 15 ? (0xFF000000u | shade << 16 | shade << 8 | shade) : 0x00000000u;
    });
    g_turned = g_terrain->AddDecal("ring", MakeMaterial("ring", ring, 10), kDecalBias);
    g_turned->Initialize(1500, 1500);
    g_turned->SetPosition({3400, 0, 4600});
    g_fading = g_terrain->AddDecal("scorch", MakeMaterial("scorch", scorch, 10), kDecalBias);
    g_fading->Initialize(1200, 1200);
    g_fading->SetPosition({4600, 0, 3600});

    g_camera.SetFieldOfView(D3DX_PI / 3);
    g_camera.SetAspectRatio(viewport->Width / viewport->Height);
    g_camera.NearClip = 10;
    g_camera.FarClip = 32768;
}

namespace {

// The sun on the device: the terrain's fixed-function materials are lit by it.
void SetSun() {
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {1.0f, 0.95f, 0.85f, 1.0f};
    D3DXVECTOR3 direction(0.4f, -0.8f, 0.3f);
    D3DXVec3Normalize(&direction, &direction);
    sun.Direction = direction;
    ZK.Device->SetLight(0, &sun);
    ZK.Device->LightEnable(0, TRUE);
    ZK.SetRenderState(D3DRS_AMBIENT, 0xFF505050);
}

} // namespace

void DrawTerrainScene(ZKViewport*) {
    if (!g_terrain || !g_terrain->IsLoaded())
        return;
    // Pans along z over the wrapping world, pitched down as a strategy camera.
    const float along = 20.0f * float(ZK.FrameNumber % 400);
    g_camera.SetPosition({3900, 5000, along});
    g_camera.SetTarget({3900, 800, along + 3600});
    g_camera.SetActive();
    SetSun();
    g_turned->SetRotation(float(ZK.FrameNumber % 360));
    g_fading->SetAlphaFade(ZK.FrameNumber % 120 < 60 ? -2.0f : 2.0f); // never down to 0
    g_terrain->UpdateDecals(1.0f);
    g_terrain->Update();
    g_terrain->Transform(0);
    g_terrain->RenderDecals();
    if (ZK.FrameNumber % 100 == 1)
        ZK.LogMessage(0, "Terrain frame %d: PatchesDrawn %d", ZK.FrameNumber,
                      g_terrain->PatchesDrawn);
}
