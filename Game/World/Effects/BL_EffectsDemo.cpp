/*
 * Builds one static round out of a table of captureless lambdas and exposes it through three free
 * functions. Step follows the round's own clock and centre, while Play takes the caller's window
 * and leaves that state alone. Positions are offsets from the centre, put on the terrain by
 * OnGround and raised where a shot or burst starts in the air.
 */
#include "World/Effects/BL_EffectsDemo.h"

#include "Foundation/Base/BL_EffectSpawner.h"
#include "World/Effects/BL_DemoRound.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_GotoPoint.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_Napalm.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TracerBullet.h"

namespace BLEffectsDemo {

namespace {

// A function pointer at namespace scope, which the lambdas can use without capturing it; a capture
// would stop them converting to the plain function pointer in BLDemoEvent.
const auto OnGround = BLDemoRound::OnGround;

void Explode(BLExplosion* explosion, const D3DXVECTOR3& at) {
    // False means the explosion was suppressed and nobody took it, so it is still ours to delete.
    // After true it must not be touched here.
    if (!BLExplosion::ExplodeAt(explosion, at))
        delete explosion;
}

// Play scans the whole table, so the order matters just for events due in the same window. Times
// must be above 0, since the first window opens after 0. The last event, at 8.0, leaves 4 of the
// 12 seconds after it.
const BLDemoEvent Schedule[] = {
    {0.2f, "markers",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         BLGotoPoint::Show(D3DXVECTOR3(0, 255, 0), OnGround(c, -600, -300));
         BLGotoPoint::Show(D3DXVECTOR3(255, 64, 0), OnGround(c, -300, -300));
     }},
    {0.6f, "lightning",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         new BLLightning(1.0f, OnGround(c, 600, -300), D3DXVECTOR3(1, 3, 1), D3DXVECTOR3(0, 0, 0),
                         0.0f);
     }},
    {1.0f, "napalm",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) { new BLNapalm(OnGround(c, 0, 600), 300, 4); }},
    {1.4f, "tracers",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         for (int i = 0; i < 5; ++i)
             effects.FireTracerBullet(OnGround(c, -1200, float(i * 60)) + D3DXVECTOR3(0, 80, 0),
                                      OnGround(c, 400, float(i * 60)), 4000.0f);
     }},
    {2.0f, "rocket",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         BLTracerRocket* rocket =
             effects.FireTankShell(OnGround(c, -1500, -600) + D3DXVECTOR3(0, 150, 0),
                                   OnGround(c, 300, -600), 1500.0f, false);
         rocket->SetExplosion(new BLExplosionAir);
     }},
    {2.6f, "artillery shell",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         BLArtilleryShell* shell = effects.FireArtilleryShell(
             OnGround(c, -2000, 0) + D3DXVECTOR3(0, 200, 0), OnGround(c, 0, 0), 2000.0f, 1.0f);
         shell->SetExplosion(new BLExplosionArtilleryWithTrails);
     }},
    {4.0f, "tank-shell explosion",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         Explode(new BLExplosionTankShell, OnGround(c, -700, 300));
     }},
    {4.8f, "water explosion",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         Explode(new SEExplosionWater, OnGround(c, 700, 300));
     }},
    {5.6f, "air burst",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         Explode(new BLExplosionAir, OnGround(c, -300, 0) + D3DXVECTOR3(0, 300, 0));
     }},
    {6.4f, "big air burst",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         Explode(new BLExplosionAirBig, OnGround(c, 300, 0) + D3DXVECTOR3(0, 300, 0));
     }},
    {7.2f, "air strike",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         Explode(new BLExplosionAirStrike, OnGround(c, 0, -900));
     }},
    {8.0f, "stop-time zone",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         auto* zone = new BLStopTime;
         zone->SetPosition(OnGround(c, 0, 0));
         zone->m_fMaxRadius = 700.0f;
         zone->m_fHeight = 500.0f;
         zone->m_fLifeTime = 2.0f;
         // Start comes last, once the position, radius, height and life are in place; it gets the
         // spawner's own list of zones.
         zone->Start(&effects.m_StopTimeZones);
     }},
};

BLDemoRound g_round("effects", "Effects round", Schedule, Length);

} // namespace

bool IsRequested() {
    return g_round.IsRequested();
}

void Play(BLEffectSpawner& effects, const D3DXVECTOR3& centre, float from, float to) {
    g_round.Play(effects, centre, from, to);
}

void Step(BLEffectSpawner& effects) {
    g_round.Step(effects);
}

} // namespace BLEffectsDemo
