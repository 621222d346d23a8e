// The Katyusha's identity and rocket rails.
#include "Units/Factions/BL_RussianKatusha.h"

#include <cstdio>

#include "Core/Engine/ZK_Engine.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "World/Effects/BL_EffectSupport.h"
#include "Models/Particles/ZK_Particle.h"

namespace {

// Entry k belongs to rail k, and the first time equals GetHitTime(). The array takes its size from
// FiringRails, so raising that number without adding times here would leave zeros, and those
// rockets would leave as the animation starts.
constexpr float RocketTimes[BLRussianKatusha::FiringRails] = {1.8f, 2.0f, 2.2f, 2.4f, 2.6f};
constexpr float Slope = 0.4f;
// The offset is drawn separately for x and z, so the impacts fill a square around the aim point,
// up to about 141 units away at its corners.
constexpr float Scatter = 100.0f;

namespace BLRussianKatushaFile {

constexpr float FlashScale = 7.0f;

} // namespace BLRussianKatushaFile
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLRussianKatusha::BLRussianKatusha(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianKatusha";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 5, 3, 1);
    FillAnimationTable();
}

bool BLRussianKatusha::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    BLFactionVehicle::LoadShotSmoke(s_Descriptors);
    BLFactionVehicle::LoadSmokeTrail(s_Descriptors);
    // All seven rails must exist although five fire: one missing frame fails the whole setup. The
    // names count from 01, so k = 0 looks up "dummy_cannon_prim_01".
    for (int k = 0; k < Rails; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "dummy_cannon_prim_%02d", k + 1);
        m_apRailFrames[k] = BLFactionShot::FindFrame(*this, name);
        if (!m_apRailFrames[k])
            return false;
    }
    return true;
}

void BLRussianKatusha::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    if (pass != 0 || m_iCurrentSlot != 10 || IsInStasis())
        return;
    for (int k = 0; k < FiringRails; ++k) {
        const D3DXMATRIX* rail = m_apRailFrames[k];
        // The flag lets a rail fire once per cycle. A long frame catches up: if the time jumps
        // from 1.7 to 2.3 s, the first three rails fire in the same call.
        if (!rail || m_abRocketFired[k] || !IsAnimationTimePassed(RocketTimes[k]))
            continue;
        D3DXVECTOR3 target = BLFactionVehicle::OffsetAim(*this, *rail, 0.0f);
        target.x += Zelkor::ZK.Math.GetRandomMinMax(-Scatter, Scatter);
        target.z += Zelkor::ZK.Math.GetRandomMinMax(-Scatter, Scatter);
        BLFactionVehicle::FireArtillery(*this, BLFactionShot::FramePosition(*rail), target, Slope);
        m_abRocketFired[k] = true;
        BLFactionVehicle::ShowFlash(*this, *rail, BLRussianKatushaFile::FlashScale);
        BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.ShotSmokeBig, *rail, false);
        BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.SmokeTrail, *rail, true);
        // The back blast leaves the rail's rear.
        if (m_bDrawn)
            if (Zelkor::ZKEmitter* blast = BLEffects::EmitterAt(BLFactionShot::FramePosition(*rail),
                                                                s_Descriptors.SmokeTrail)) {
                D3DXMATRIX back = *rail;
                back._31 = -back._31;
                back._32 = -back._32;
                back._33 = -back._33;
                // The matrix serves only as a rotation; the emitter already got its position when
                // it was created.
                back._41 = back._42 = back._43 = 0.0f;
                blast->SetRotationMatrix(back);
            }
        BLFactionVehicle::ShowLight(*this, *rail, BLFactionVehicle::LightFade);
    }
}

bool BLRussianKatusha::EndSpecialAttack() {
    // The flags are cleared only when the cycle really ends. Cleared earlier, rails whose time has
    // passed would fire again; never cleared, the next attack would launch nothing.
    if (!BLFactionShot::EndRangedCycle(*this, true))
        return false;
    for (bool& fired : m_abRocketFired)
        fired = false;
    return true;
}
