// What the armoured faction classes share beyond the shot pattern: their
// track marks, the shells and rockets they fire, the smoke at the muzzle and
// the frames they look up by name.
#pragma once

#include <initializer_list>
#include <utility>

#include "D3DX/Math/D3DX9Math.h"

class BLBigUnit;
class BLTracerBullet;
class BLUnit;

namespace BLFactionVehicle {

// The warm light under a heavy gun, fading at the usual rate.
constexpr float LightFade = -10.0f;
// The machine guns' light fades faster.
constexpr float GunLightFade = -12.0f;

// What every tracked vehicle class sets up alike: its type, a one-cell
// footprint, the vehicle kind, its species and damage kind, and the tank
// tracks it lays.
void SetUpTracked(BLBigUnit& unit, int unitType, int speciesState, int damageKind);

// The class-wide smoke descriptors, loaded once (-1 until loaded).
struct Descriptors {
    int ShotSmokeBig = -1;
    int SmokeTrail = -1;
    int FireShotBig = -1;
    int Flame = -1;
};
void LoadShotSmoke(Descriptors& descriptors);   // SHOT_SMOKE_BIG
void LoadSmokeTrail(Descriptors& descriptors);  // FIRE_SHOT_SMOKE_TRAIL
void LoadFireShotBig(Descriptors& descriptors); // FIRE_SHOT_BIG
void LoadFlame(Descriptors& descriptors);       // FLAME_SHOT

// A flying shell with its tank-shell explosion, owned by the unit, drawn as
// nothing: only the muzzle effects and the explosion show. Null without an
// application.
BLTracerBullet* FireCannonShell(BLUnit& unit, const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                float speed);
// A guided rocket at the unit's current enemy, owned by the unit, with the
// given explosion (owned by the rocket) and damage kind, leaving along the
// frame's forward axis. Null without an application.
BLTracerBullet* FireGuidedRocket(BLUnit& unit, const D3DXMATRIX& frame, const D3DXVECTOR3& to,
                                 float speed, bool bigExplosion, int damageKind);
// A ballistic shell from the frame to the point, owned by the unit.
void FireArtillery(BLUnit& unit, const D3DXVECTOR3& from, const D3DXVECTOR3& to, float slope);

// The artillery's two barrels (the Chinese artillery and the TOS): both frames
// found ("dummy_cannon_prim_R" and "_L"), and the shot's smoke and trail
// loaded.
bool FindBarrels(BLUnit& unit, D3DXMATRIX*& right, D3DXMATRIX*& left, Descriptors& descriptors);
// One of their shells from the barrel at the target (slope 0.3) with the big
// flash (scale 7), the muzzle smoke, the smoke trail and the light.
void FireBarrel(BLUnit& unit, const D3DXMATRIX& barrel, const D3DXVECTOR3& target,
                const Descriptors& descriptors);

// The aim point moved by the weapon frame's offset from the unit in x and z,
// so that twin weapons fire side by side.
D3DXVECTOR3 OffsetAim(const BLUnit& unit, const D3DXMATRIX& frame, float lift);

// Only when drawn: the ground light at the muzzle with the fade rate.
void ShowLight(BLUnit& unit, const D3DXMATRIX& frame, float fade);

// Only when drawn: the muzzle flash at the frame (0.2 s, the scale).
void ShowFlash(BLUnit& unit, const D3DXMATRIX& frame, float scale);

// The heavy gun's shot, once per cycle: in pass 0 during action 10 (or any
// ranged action when anyRanged), not in stasis, past the shot time and not
// yet fired, one unseen shell from the cannon frame at the aim point, with
// flash, smoke and light when drawn. A missing frame fires nothing.
void CannonRender(BLUnit& unit, int pass, const D3DXMATRIX* frame, bool& fired, float shotTime,
                  bool anyRanged, const Descriptors& descriptors);

// The speed against a target: doubled against the one fast type.
float SpeedAgainst(const BLUnit& unit, float speed, int fastType);

// Every named frame found (each missing one is reported once per look-up).
bool FindFrames(BLUnit& unit, std::initializer_list<std::pair<D3DXMATRIX**, const char*>> frames);

} // namespace BLFactionVehicle
