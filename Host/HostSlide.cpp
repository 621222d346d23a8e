// The host's "slide" scene: a camera carried by an ellipsoid (1 x 2 x 1) walks
// a generated level of rolling ground and pillars under gravity, sliding along
// what it meets through the level's collision octree. It turns slowly, so it
// climbs the slopes and glides along the pillars it runs into; every 30 frames
// the log says where it is and whether it touched anything.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "Models/Collision/ZK_Collision.h"

using namespace Zelkor;

// Textures, materials and quad-built entities (HostGeometry.cpp).
namespace HostGeometry {
using Quad = std::array<D3DXVECTOR3, 4>;
ZKTexture* MakeTexture(const char* name, int size, std::uint32_t (*texel)(float x, float y));
ZKMaterial* MakeMaterial(const char* name, ZKTexture* texture);
ZKEntity* MakeEntity(const char* name, ZKMaterial* material, const std::vector<Quad>& quads);
} // namespace HostGeometry

namespace HostSlide {

// Declared where HostMain.cpp calls them.
void SetUp(ZKViewport* viewport);
void Draw(ZKViewport* viewport);

namespace {

using HostGeometry::Quad;

constexpr int kQuads = 32;       // ground quads per side
constexpr float kSpacing = 4.0f; // their size
constexpr float kCentre = kQuads * kSpacing / 2;
const D3DXVECTOR3 kRadius(1, 2, 1);
// The walk: 0.7 a frame, turning 0.025 rad a frame, a circle of radius 28 round
// the level's centre, just inside the pillars' circle of 30.
const D3DXVECTOR3 kStart(kCentre + 28, 8, kCentre);
constexpr float kSpeed = 0.7f, kTurn = 0.025f;

float GroundHeight(float x, float z) {
    return 2.5f * std::sin(x * 0.08f) * std::cos(z * 0.06f);
}

std::vector<Quad> LevelQuads() {
    std::vector<Quad> quads;
    auto at = [](int i, int j) {
        const float x = i * kSpacing, z = j * kSpacing;
        return D3DXVECTOR3(x, GroundHeight(x, z), z);
    };
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i)
            quads.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    // Pillars on the walk's circle, 3 units square and 8 high.
    for (int k = 0; k < 6; ++k) {
        const float angle = k * 1.047f + 0.3f;
        const float cx = kCentre + 30 * std::cos(angle), cz = kCentre + 30 * std::sin(angle);
        const float y0 = GroundHeight(cx, cz) - 3, y1 = y0 + 11;
        const D3DXVECTOR3 c[4] = {{cx - 1.5f, 0, cz - 1.5f},
                                  {cx - 1.5f, 0, cz + 1.5f},
                                  {cx + 1.5f, 0, cz + 1.5f},
                                  {cx + 1.5f, 0, cz - 1.5f}};
        for (int s = 0; s < 4; ++s) {
            const D3DXVECTOR3 &a = c[s], &b = c[(s + 1) % 4];
            // Wound to face outwards: only front faces stop the walk.
            quads.push_back({D3DXVECTOR3(b.x, y0, b.z), D3DXVECTOR3(b.x, y1, b.z),
                             D3DXVECTOR3(a.x, y1, a.z), D3DXVECTOR3(a.x, y0, a.z)});
        }
        quads.push_back({D3DXVECTOR3(c[0].x, y1, c[0].z), D3DXVECTOR3(c[1].x, y1, c[1].z),
                         D3DXVECTOR3(c[2].x, y1, c[2].z), D3DXVECTOR3(c[3].x, y1, c[3].z)});
    }
    return quads;
}

struct Walk {
    ZKEntity* Level = nullptr;
    ZKCamera Camera;
    ZKLight Light;
    D3DXVECTOR3 Position = kStart;
    float Heading = 0;
    long Frame = 0;
    int Touches = 0;
} g_walk;

} // namespace

void SetUp(ZKViewport* viewport) {
    Walk& w = g_walk;
    ZK.SetD3DPipeline(1);
    ZKTexture* checker = HostGeometry::MakeTexture("slide level", 64, [](float x, float y) {
        return (int(x * 4) + int(y * 4)) % 2 ? 0xFFC8C0A8u : 0xFF90A880u;
    });
    w.Level = HostGeometry::MakeEntity(
        "slide level", HostGeometry::MakeMaterial("slide level", checker), LevelQuads());
    D3DXMatrixIdentity(&w.Level->WorldMatrix);
    if (w.Level->Object)
        w.Level->Object->CreateCollisionData(8, 1.0f);
    ZK.Collision.SetCollisionEllipse(kRadius);
    w.Camera.SetFieldOfView(D3DX_PI / 3);
    w.Camera.SetAspectRatio(viewport->Height > 0 ? viewport->Width / viewport->Height : 1.0f);
    w.Camera.NearClip = 0.5f;
    w.Camera.FarClip = 300;
    w.Light.Type = 3;
    w.Light.Direction = {0.4f, -0.8f, 0.3f};
    D3DXVec3Normalize(&w.Light.Direction, &w.Light.Direction);
    ZK.SetAmbientLight(80, 80, 80);
}

// One step of the walk, then the level from the ellipsoid's eyes.
void Draw(ZKViewport*) {
    Walk& w = g_walk;
    if (!w.Level)
        return;
    // Round the circle the pillars stand on, a little inside it, so the walk
    // runs into them and slides off.
    w.Heading += kTurn;
    const D3DXVECTOR3 forward(-std::sin(w.Heading), 0, std::cos(w.Heading));
    D3DXVECTOR3 velocity = forward * kSpeed + D3DXVECTOR3(0, -0.5f, 0);
    ZKCollision& collision = ZK.Collision;
    collision.ClearColliders();
    collision.AddEntityToColliders(*w.Level, w.Position, velocity);
    w.Touches += collision.SlidePosition(w.Position, velocity);
    if (w.Position.y < -20) // pushed off the level's edge: start again
        w.Position = kStart, w.Heading = 0;
    if (++w.Frame % 30 == 0) {
        ZK.LogMessage(0, "Slide frame %li: (%.1f, %.1f, %.1f), touched %i of 30", w.Frame,
                      double(w.Position.x), double(w.Position.y), double(w.Position.z), w.Touches);
        w.Touches = 0;
    }
    const D3DXVECTOR3 eye = w.Position + D3DXVECTOR3(0, 1.2f, 0);
    w.Camera.SetPosition(eye - forward * 6 + D3DXVECTOR3(0, 3, 0));
    w.Camera.SetTarget(eye + forward * 10);
    w.Camera.SetActive();
    ZK.SceneLights.Lights.push_back(&w.Light);
    w.Level->Transform();
    w.Level->Render();
    ZK.SceneLights.Clear();
}

} // namespace HostSlide
