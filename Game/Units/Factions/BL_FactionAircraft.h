// What the flying faction classes share: the forward lean of the dragon and
// the helicopter (and their common base, BLLeaningAircraft), the ripples they
// raise on water, the engine trails that follow a moving aircraft's smoke
// frames, and the trail descriptors they load once per class.
#pragma once

#include <initializer_list>

#include "D3DX/Math/D3DX9Math.h"
#include "Units/Model/BL_Unit.h"

namespace Zelkor {
class ZKEmitter;
}

namespace BLFactionAircraft {

// The lean never passes this many degrees.
constexpr float MaxTilt = 20.0f;
// Seconds between two ripples under a drawn aircraft.
constexpr float RippleSeconds = 0.5f;

// The class-wide trail and smoke descriptors (-1 until loaded).
struct Descriptors {
    int ShotSmoke = -1;
    int BlueTorch = -1;
    int Refraction = -1;
    int SmokeTrail = -1;
};
void LoadShotSmoke(Descriptors& descriptors); // SHOT_SMOKE
void LoadTrails(Descriptors& descriptors);    // Refraction_Trail, SMOKE_TRAIL
void LoadBlueTorch(Descriptors& descriptors); // BlueTorch

// What every flying class sets up alike: its type, no footprint (it flies over
// everything), a shield that does not hide it, the vehicle kind, the flying
// species and its damage kind.
void SetUpFlying(BLUnit& unit, int unitType, int damageKind);

// One frame of the lean (ticks of the game clock): it grows by rate x ticks
// up to MaxTilt while the unit moves, else shrinks by as much down to 0 and
// the unit re-applies its rotation so the model straightens.
void UpdateTilt(BLUnit& unit, float& tilt, float rate, float ticks);
// While the unit was drawn this frame: every RippleSeconds a splash on the
// water under it.
void UpdateRipples(const BLUnit& unit, float& timer);

// One trail: its emitter, the frame it follows and its descriptor.
struct Trail {
    Zelkor::ZKEmitter** Emitter;
    const D3DXMATRIX* Frame;
    int Descriptor;
};
// While the unit was drawn this frame and moves: each trail's emitter is
// made when missing and follows its frame; otherwise all are removed.
void UpdateTrails(const BLUnit& unit, std::initializer_list<Trail> trails);
void RemoveEmitters(std::initializer_list<Zelkor::ZKEmitter**> emitters);

// The attack and hit events go out as the vehicles' event 2.
int VehicleEvent(int value);

// SHOT_SMOKE at the frame, only when the unit was drawn.
void ShotSmoke(const BLUnit& unit, const Descriptors& descriptors, const D3DXMATRIX& frame);

} // namespace BLFactionAircraft

class BLTracerBullet;

namespace BLFactionAircraft {

// A rocket from the frame towards the point at the unit's current enemy,
// owned by the unit and leaving along the frame's forward axis; against an
// aircraft it bursts as an air explosion. Null without an application.
BLTracerBullet* FireRocket(BLUnit& unit, const D3DXMATRIX& frame, const D3DXVECTOR3& to,
                           float speed);
// The enemy flies (armour class 4).
bool TargetFlies(const BLUnit& unit);

} // namespace BLFactionAircraft

namespace BLFactionAircraft {

// The flying classes' loops: key 3 plays the unit's "idle" sound (event 12),
// which the unit table lacks; other keys go to the unit's own table.
void StartLoopSound(BLUnit& unit, int key);

} // namespace BLFactionAircraft

// A flying unit that leans forward while it flies (the lean replaces the
// first angle of its rotation), raises ripples on the water under it, sends
// its attack and hit events as the vehicles do and plays the flying loops.
class BLLeaningAircraft : public BLUnit {
public:
    explicit BLLeaningAircraft(float tiltRate) : m_fTiltRate(tiltRate) {}

    bool Update(float ticks) override;
    void SetRotation(const D3DXVECTOR3& angles) override;
    void BroadcastEvent(int value, bool send) override;
    // Also the idle loop (key 3), which the unit table lacks.
    void StartLoopSound(int key) override;

    float m_fTilt = 0.0f; // degrees
    float m_fRippleTimer = 0.5f;

private:
    float m_fTiltRate; // degrees a tick
};
