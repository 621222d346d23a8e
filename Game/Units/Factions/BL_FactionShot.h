// The shot pattern every shooting faction class follows in its Render (the
// ordinary pass only): a ranged attack action (10-13) of a unit not held in
// stasis fires once its animation has passed the class's shot time, guarded
// by a volley flag (single shots) or a shot timer (automatic fire); the
// projectile or beam carries the damage, so it is fired whether or not the
// unit was drawn this frame; the muzzle flash and the ground light under the
// weapon only show when it was. EndRangedCycle is the common body of
// EndSpecialAttack. A class looks its frames up once (FindFrame, in
// SetupVisuals) and loads its particle descriptors once per class.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

class BLTracerBullet;
class BLUnit;

namespace BLFactionShot {

constexpr float FlashSeconds = 0.2f;

// The action slot is a ranged attack (10 to 13).
inline bool IsRangedAction(int slot) {
    return slot >= 10 && slot <= 13;
}
// Pass 0, a ranged attack action, not in stasis: the unit may shoot now.
bool MayShoot(const BLUnit& unit, int pass);
// The frame's position (its last row).
inline D3DXVECTOR3 FramePosition(const D3DXMATRIX& frame) {
    return D3DXVECTOR3(frame._41, frame._42, frame._43);
}
// The aim point at the current enemy (leading a moving one), raised by lift.
D3DXVECTOR3 AimPoint(const BLUnit& unit, float lift);
// Automatic fire: the timer counts down by the frame's seconds; true when
// the animation has passed the shot time and the timer is at 0 or below.
bool ShotDue(const BLUnit& unit, float& timer, float frameSeconds, float shotTime);

// A tracer from the weapon to the point, owned by the unit, drawn at the
// given scale. Null without an application.
BLTracerBullet* FireTracer(BLUnit& unit, const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                           float speed, const D3DXVECTOR3& scale);
// Makes the unit the projectile's owner: its type, damage kind and shooter.
void SetOwner(BLTracerBullet& projectile, BLUnit& unit);
// A direct hit of the unit's type and damage kind on its current enemy, or
// on the bunker that enemy sits in; nothing without an enemy.
void ApplyDirectHit(BLUnit& unit);

// Only when the unit was drawn this frame: the muzzle flash at the frame
// (0.2 s, the class's scale) and, unless the unit sits in a bunker, the
// short ground light under the weapon.
void ShowMuzzle(BLUnit& unit, const D3DXMATRIX& frame, float scale, bool stoppable = true);
// Only when drawn and not in a bunker: the ground light at the point.
void ShowGroundLight(BLUnit& unit, const D3DXVECTOR3& at);
// Only when drawn: an emitter of the loaded descriptor at the frame, turned
// like it when turned is set.
void StartEmitterAtFrame(const BLUnit& unit, int descriptor, const D3DXMATRIX& frame, bool turned);

// The end of one ranged attack cycle: in action mode 2 (or 0 where the class
// accepts it) once the animation has finished, the action mode becomes -1
// and the result is true; the class then clears its volley state.
bool EndRangedCycle(BLUnit& unit, bool acceptModeZero = false);

// The live matrix of a named frame of the unit's model; a frame the model
// lacks is reported and gives null, as does a body without a model.
D3DXMATRIX* FindFrame(BLUnit& unit, const char* name);

} // namespace BLFactionShot
