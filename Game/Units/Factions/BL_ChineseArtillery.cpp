// The Chinese artillery's table and shell.
#include "Units/Factions/BL_ChineseArtillery.h"

#include "System/Win32.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

constexpr float ShotTime = 1.35f;
constexpr float Slope = 0.3f;
constexpr float FlashScale = 7.0f;
BLFactionVehicle::Descriptors s_Descriptors;

} // namespace

BLChineseArtillery::BLChineseArtillery(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLChineseArtillery";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 30, 3, 1);
    FillAnimationTable();
}

bool BLChineseArtillery::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    const bool found =
        BLFactionVehicle::FindFrames(*this, {{&m_pCannonFrameR, "dummy_cannon_prim_R"},
                                             {&m_pCannonFrameL, "dummy_cannon_prim_L"}});
    BLFactionVehicle::LoadShotSmoke(s_Descriptors);
    BLFactionVehicle::LoadSmokeTrail(s_Descriptors);
    return found;
}

void BLChineseArtillery::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    if (pass != 0 || m_iCurrentSlot != 10 || IsInStasis())
        return;
    if (!m_pCannonFrameR || !m_pCannonFrameL || m_bShotFired || !IsAnimationTimePassed(ShotTime))
        return;
    const D3DXMATRIX& barrel = Platform::WinRand() % 2 == 0 ? *m_pCannonFrameR : *m_pCannonFrameL;
    BLFactionVehicle::FireArtillery(*this, BLFactionShot::FramePosition(barrel),
                                    BLFactionShot::AimPoint(*this, 0.0f), Slope);
    m_bShotFired = true;
    BLFactionVehicle::ShowFlash(*this, barrel, FlashScale);
    BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.ShotSmokeBig, barrel, false);
    BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.SmokeTrail, barrel, true);
    BLFactionVehicle::ShowLight(*this, barrel, BLFactionVehicle::LightFade);
}

bool BLChineseArtillery::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    m_bShotFired = false;
    return true;
}
