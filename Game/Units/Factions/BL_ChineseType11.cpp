// The Type 11's identity and twin rockets.
#include "Units/Factions/BL_ChineseType11.h"

#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

// Sets up the tank and fires two guided rockets, one from each cannon frame, in each attack cycle.
// SetupVisuals finds the frames and loads the smoke and fire descriptors shared by the class.
// Render fires once the hit time has passed, and m_bShotFired then blocks it until
// EndSpecialAttack ends the cycle.
constexpr float RocketSpeed = 4000.0f;
constexpr int FastTargetType = 14; // the Russian bomber
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLChineseType11::BLChineseType11(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseType11";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 34, 2, 4);
    FillAnimationTable();
}

bool BLChineseType11::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    const bool found =
        BLFactionVehicle::FindFrames(*this, {{&m_pCannonFrameL, "dummy_cannon_prim_L"},
                                             {&m_pCannonFrameR, "dummy_cannon_prim_R"}});
    BLFactionVehicle::LoadFireShotBig(s_Descriptors);
    BLFactionVehicle::LoadShotSmoke(s_Descriptors);
    return found;
}

void BLChineseType11::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    // Only the attack in slot 10 launches rockets; other slots just draw the tank.
    if (!BLFactionShot::MayShoot(*this, pass) || m_iCurrentSlot != 10)
        return;
    // The animation time stays past the hit time for many frames, so without the flag each of them
    // would fire another pair.
    if (!m_pCannonFrameL || !m_pCannonFrameR || m_bShotFired ||
        !IsAnimationTimePassed(GetHitTime()))
        return;
    // Speed and aim are worked out once, so both rockets leave with the same speed for the same
    // point.
    const float speed = BLFactionVehicle::SpeedAgainst(*this, RocketSpeed, FastTargetType);
    const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
    for (const D3DXMATRIX* frame : {m_pCannonFrameL, m_pCannonFrameR})
        BLFactionVehicle::FireGuidedRocket(*this, *frame, aim, speed, true, m_iDamageKind);
    m_bShotFired = true;
    for (const D3DXMATRIX* frame : {m_pCannonFrameL, m_pCannonFrameR}) {
        BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.ShotSmokeBig, *frame, false);
        BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.FireShotBig, *frame, true);
        BLFactionVehicle::ShowLight(*this, *frame, BLFactionVehicle::LightFade);
    }
}

bool BLChineseType11::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    m_bShotFired = false;
    return true;
}
