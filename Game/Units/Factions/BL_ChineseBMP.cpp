// The Chinese carrier's identity and gun.
#include "Units/Factions/BL_ChineseBMP.h"

#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "World/Effects/BL_EffectSupport.h"

namespace {

// Runs a carrier whose gun fires in timed bursts, leaving the mines to its base class. Render
// hands the cannon frame, the fired flags and the shot times to RenderBurst, and EndBurst gets the
// same flags when the attack ends. The smoke descriptor is shared by all carriers of this class
// and is loaded in SetupVisuals.
int s_iShotSmoke = -1;
// Seconds into the animation, 0.4 apart: the fifth shot is due at 1.6.
constexpr float ShotTimes[BLChineseBMP::BurstShots] = {0.0f, 0.4f, 0.8f, 1.2f, 1.6f};

} // namespace

BLChineseBMP::BLChineseBMP(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseBMP";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 35, 3, 0);
    FillAnimationTable();
}

// The Type 11's table: both characters order their motions alike.
bool BLChineseBMP::SetupVisuals() {
    if (!SEMinenUnit::SetupVisuals())
        return false;
    m_pCannonFrame = BLFactionShot::FindFrame(*this, "dummy_cannon_prim");
    BLEffects::LoadDescriptor(s_iShotSmoke, "Media/ParticleSystems/SHOT_SMOKE.xml");
    ApplyMineUpgrade();
    return m_pCannonFrame != nullptr;
}

void BLChineseBMP::Render(int pass, float ticks) {
    SEMinenUnit::Render(pass, ticks);
    RenderBurst(pass, m_pCannonFrame, m_abBurstFired, ShotTimes, BurstShots, s_iShotSmoke);
}

bool BLChineseBMP::EndSpecialAttack() {
    return EndBurst(m_abBurstFired, BurstShots);
}
