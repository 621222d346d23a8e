#include "App/Effects/BL_AbilitiesDemo.h"

#include <cstdlib>
#include <cstring>

#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Effects/SE_Laser.h"
#include "World/Environment/BL_Terrain.h"

namespace BLAbilitiesDemo {

namespace {

D3DXVECTOR3 OnGround(const D3DXVECTOR3& centre, float dx, float dz) {
    const float x = centre.x + dx, z = centre.z + dz;
    return D3DXVECTOR3(x, g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f, z);
}

struct Event {
    float Time;
    const char* Name;
    void (*Start)(BLGameApplication& app, const D3DXVECTOR3& c);
};

const Event Schedule[] = {
    {0.5f, "protection shield",
     [](BLGameApplication& app, const D3DXVECTOR3& c) {
         app.SpawnProtectionShield(OnGround(c, -600, 0), 800.0f, 600.0f, 4.0f, 0, false);
     }},
    {1.0f, "fire shots",
     [](BLGameApplication&, const D3DXVECTOR3& c) {
         for (int i = 0; i < 4; ++i) {
             D3DXMATRIX frame;
             const D3DXVECTOR3 at =
                 OnGround(c, 300.0f + 80.0f * float(i), -300) + D3DXVECTOR3(0, 60, 0);
             D3DXMatrixTranslation(&frame, at.x, at.y, at.z);
             SEFireShot::StartAtFrame(SEFireShot::Allocate(), frame, 0.4f, 3.0f, true);
         }
         SEFireShot::StartBetween(SEFireShot::Allocate(),
                                  OnGround(c, 300, 300) + D3DXVECTOR3(0, 80, 0),
                                  OnGround(c, 900, 300) + D3DXVECTOR3(0, 150, 0), 0.5f, 1.0f);
     }},
    {1.5f, "laser",
     [](BLGameApplication&, const D3DXVECTOR3& c) {
         SELaser::Start(new SELaser, OnGround(c, 300, 600) + D3DXVECTOR3(0, 100, 0),
                        OnGround(c, 900, 600) + D3DXVECTOR3(0, 40, 0), 0.5f, 1.0f);
     }},
    {2.0f, "space warp",
     [](BLGameApplication& app, const D3DXVECTOR3& c) {
         app.SpawnSpaceWarp(OnGround(c, 0, 600) + D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(0, 0, 0),
                            D3DXVECTOR3(2, 2, 2), false);
     }},
    {3.0f, "time ghosts",
     [](BLGameApplication& app, const D3DXVECTOR3& c) {
         for (int kind = 0; kind < 6; ++kind)
             app.SpawnTimeGhost(kind, 0, OnGround(c, -900.0f + 360.0f * float(kind), -900), 0.0f,
                                kind == 4 ? 3000.0f : 0.0f, true, false);
     }},
    {6.0f, "time return",
     [](BLGameApplication& app, const D3DXVECTOR3& c) {
         app.SpawnTimeReturn(0, OnGround(c, 600, 900), false);
     }},
    {10.0f, "explosion wave",
     [](BLGameApplication& app, const D3DXVECTOR3& c) {
         app.SpawnExplosionWave(OnGround(c, 0, 0), 2000.0f, false);
     }},
};

bool g_started = false;
float g_startTime = 0.0f, g_last = 0.0f;
D3DXVECTOR3 g_centre(0.0f, 0.0f, 0.0f);

} // namespace

bool IsRequested() {
    const char* demo = std::getenv("VELTARA_DEMO");
    return demo && std::strcmp(demo, "abilities") == 0;
}

void Play(BLGameApplication& app, const D3DXVECTOR3& centre, float from, float to) {
    for (const Event& event : Schedule)
        if (event.Time > from && event.Time <= to) {
            BL_Util::GetMainLog().Message("Abilities round: %s", event.Name);
            event.Start(app, centre);
        }
}

void Step(BLGameApplication& app) {
    static const bool requested = IsRequested();
    if (!requested || !app.m_bLevelLoaded || g_GameSettings.IsMainMenu)
        return;
    const float now = BLEffects::Now();
    if (!g_started) {
        g_started = true;
        g_startTime = now;
        g_last = 0.0f;
        if (!BL_Util::ScreenToGroundPlane(app.m_iWidth / 2, app.m_iHeight / 2, 20000.0f, g_centre))
            g_centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    const float elapsed = now - g_startTime;
    if (g_last > Length)
        return;
    Play(app, g_centre, g_last, elapsed);
    g_last = elapsed;
}

} // namespace BLAbilitiesDemo
