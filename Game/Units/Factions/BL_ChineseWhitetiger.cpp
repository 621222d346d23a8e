// The White Tiger's identity and machine-gun bursts.
#include "Units/Factions/BL_ChineseWhitetiger.h"

#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

// Sets up the tank and fires its two guns in timed bursts during an attack animation.
// ChooseFarAttackSlot picks the slot by the kind of enemy, and Render fires the same way in both
// slots. Each burst has its own flag in m_abBurstFired, and EndSpecialAttack clears them all so
// that the next cycle can fire again.
constexpr float BurstTimes[BLChineseWhitetiger::Bursts] = {0.3f, 0.6f, 0.8f};
constexpr float BulletSpeed = 7000.0f;
constexpr float AimLift = 120.0f;
constexpr float FlashScale = 2.0f;
constexpr int AircraftSpecies = 4;

} // namespace

BLChineseWhitetiger::BLChineseWhitetiger(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseWhitetiger";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 33, 2, 0);
    FillAnimationTable();
}

int BLChineseWhitetiger::ChooseFarAttackSlot() {
    const BLUnit* enemy = GetCurrentEnemy();
    // Without an enemy this falls back to slot 10, the one for ground targets.
    return enemy && enemy->m_iSpeciesState == AircraftSpecies ? 11 : 10;
}

bool BLChineseWhitetiger::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    return BLFactionVehicle::FindFrames(
        *this, {{&m_pGunFrameL, "dummy_cannon_sec_L"}, {&m_pGunFrameR, "dummy_cannon_sec_R"}});
}

void BLChineseWhitetiger::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    // The same bursts against aircraft (action 11) as against the ground.
    if (!BLFactionShot::MayShoot(*this, pass) || (m_iCurrentSlot != 10 && m_iCurrentSlot != 11))
        return;
    if (!m_pGunFrameL || !m_pGunFrameR)
        return;
    for (int k = 0; k < Bursts; ++k) {
        // Bursts are checked one by one, so a slow frame loses none: if the time jumps from 0.2 s
        // to 0.7 s, the bursts of 0.3 s and 0.6 s both fire in that frame, four tracers in all.
        if (m_abBurstFired[k] || !IsAnimationTimePassed(BurstTimes[k]))
            continue;
        for (const D3DXMATRIX* frame : {m_pGunFrameL, m_pGunFrameR}) {
            // The aim is worked out for each gun from its own frame, not once for the pair.
            BLFactionShot::FireTracer(*this, BLFactionShot::FramePosition(*frame),
                                      BLFactionVehicle::OffsetAim(*this, *frame, AimLift),
                                      BulletSpeed, D3DXVECTOR3(1.0f, 1.0f, 1.0f));
            BLFactionVehicle::ShowFlash(*this, *frame, FlashScale);
            BLFactionVehicle::ShowLight(*this, *frame, BLFactionVehicle::GunLightFade);
        }
        m_abBurstFired[k] = true;
    }
}

bool BLChineseWhitetiger::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    for (bool& fired : m_abBurstFired)
        fired = false;
    return true;
}
