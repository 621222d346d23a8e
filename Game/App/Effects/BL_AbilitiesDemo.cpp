/*
 * Defines a fixed timetable of effects and hands it to one round object that plays it. Each entry
 * pairs a second of game time with a name and a lambda, which spawns around the given centre
 * through the spawner or starts the fire shots and the laser directly. The public functions
 * forward to that one object, so playing and stepping share its state. Each spawner call passes
 * false for replication, so these spawners send the peer no message.
 */
#include "App/Effects/BL_AbilitiesDemo.h"

#include "App/Shell/BL_GameApplication.h"
#include "World/Effects/BL_DemoRound.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Effects/SE_Laser.h"

namespace BLAbilitiesDemo {

namespace {

const auto OnGround = BLDemoRound::OnGround;

const BLDemoEvent Schedule[] = {
    {0.5f, "protection shield",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         effects.SpawnProtectionShield(OnGround(c, -600, 0), 800.0f, 600.0f, 4.0f, 0, false);
     }},
    {1.0f, "fire shots",
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         for (int i = 0; i < 4; ++i) {
             // The frame only translates, so these shots keep the world's axes. The offset runs
             // 300, 380, 460, 540.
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
     [](BLEffectSpawner&, const D3DXVECTOR3& c) {
         SELaser::Start(new SELaser, OnGround(c, 300, 600) + D3DXVECTOR3(0, 100, 0),
                        OnGround(c, 900, 600) + D3DXVECTOR3(0, 40, 0), 0.5f, 1.0f);
     }},
    {2.0f, "space warp",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         effects.SpawnSpaceWarp(OnGround(c, 0, 600) + D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(0, 0, 0),
                                D3DXVECTOR3(2, 2, 2), false);
     }},
    {3.0f, "time ghosts",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         // The six kinds stand in a row at offsets -900, -540, -180, 180, 540 and 900. They are
         // free, so no player's minerals decide whether a portal opens. Kind 4 alone gets a
         // spread.
         for (int kind = 0; kind < 6; ++kind)
             effects.SpawnTimeGhost(kind, 0, OnGround(c, -900.0f + 360.0f * float(kind), -900),
                                    0.0f, kind == 4 ? 3000.0f : 0.0f, true, false);
     }},
    {6.0f, "time return",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         // This also clears the time-return flag of player 0 when that player exists.
         effects.SpawnTimeReturn(0, OnGround(c, 600, 900), false);
     }},
    {10.0f, "explosion wave",
     [](BLEffectSpawner& effects, const D3DXVECTOR3& c) {
         // The wave finishes the time-ghost portals within its radius, so an earlier time would
         // cut the ghosts short.
         effects.SpawnExplosionWave(OnGround(c, 0, 0), 2000.0f, false);
     }},
};

BLDemoRound g_round("abilities", "Abilities round", Schedule, Length);

} // namespace

bool IsRequested() {
    return g_round.IsRequested();
}

void Play(BLGameApplication& app, const D3DXVECTOR3& centre, float from, float to) {
    g_round.Play(app, centre, from, to);
}

void Step(BLGameApplication& app) {
    g_round.Step(app);
}

} // namespace BLAbilitiesDemo
