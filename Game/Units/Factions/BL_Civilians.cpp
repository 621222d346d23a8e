// The armed civilians' fire (BL_Civilians.h).
#include "Units/Factions/BL_Civilians.h"

#include "Units/Factions/BL_FactionShot.h"
#include "Units/Model/BL_Unit.h"

namespace {

// Fires one tracer with a muzzle flash for a civilian when its shot is due. The function keeps no
// state: the weapon frame and the timer belong to the calling unit, which calls it from Render.
constexpr float TracerSpeed = 8000.0f;
constexpr float TracerLift = 100.0f;
constexpr float TracerScale = 0.5f;
constexpr float FlashScale = 1.7f;
constexpr float TicksPerSecond = 60.0f;

} // namespace

void BLCivilians::Shoot(BLUnit& unit, int pass, float ticks, const D3DXMATRIX* weaponFrame,
                        float& shotTimer) {
    if (!BLFactionShot::MayShoot(unit, pass) || !weaponFrame)
        return;
    if (!BLFactionShot::ShotDue(unit, shotTimer, ticks / TicksPerSecond, ArmedShotTime))
        return;
    BLFactionShot::FireTracer(unit, BLFactionShot::FramePosition(*weaponFrame),
                              BLFactionShot::AimPoint(unit, TracerLift), TracerSpeed,
                              D3DXVECTOR3(TracerScale, TracerScale, TracerScale));
    BLFactionShot::ShowMuzzle(unit, *weaponFrame, FlashScale);
    // Written through the reference into the caller's member, so the wait carries over to later
    // frames.
    shotTimer = ArmedShotPeriod;
}
