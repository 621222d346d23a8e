// The Russian carrier's identity and gun.
#include "Units/Factions/BL_RussianBMP.h"

#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "World/Effects/BL_EffectSupport.h"

namespace {

// Sets up the carrier and runs its gun bursts. SetupVisuals finds the frames and loads the smoke,
// Render passes them to RenderBurst with the shot times and fired flags, and EndSpecialAttack
// hands the same flags to EndBurst.
int s_iShotSmoke = -1;
// Entry i goes with flag i of m_abBurstFired.
constexpr float ShotTimes[BLRussianBMP::BurstShots] = {0.3f, 0.6f, 0.9f};

} // namespace

BLRussianBMP::BLRussianBMP(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianBMP";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 7, 3, 0);
    FillAnimationTable();
}

bool BLRussianBMP::SetupVisuals() {
    if (!SEMinenUnit::SetupVisuals())
        return false;
    m_pCannonFrame = BLFactionShot::FindFrame(*this, "dummy_cannon_prim");
    m_pShellFrame = BLFactionShot::FindFrame(*this, "dummy_shell");
    BLEffects::LoadDescriptor(s_iShotSmoke, "Media/ParticleSystems/SHOT_SMOKE.xml");
    ApplyMineUpgrade();
    // The cannon frame alone decides success; a missing shell frame is tolerated.
    return m_pCannonFrame != nullptr;
}

void BLRussianBMP::Render(int pass, float ticks) {
    SEMinenUnit::Render(pass, ticks);
    RenderBurst(pass, m_pCannonFrame, m_abBurstFired, ShotTimes, BurstShots, s_iShotSmoke);
}

bool BLRussianBMP::EndSpecialAttack() {
    return EndBurst(m_abBurstFired, BurstShots);
}
