// The Chinese artillery's table and shell.
#include "Units/Factions/BL_ChineseArtillery.h"

#include "System/Win32.h"
#include "Units/Factions/BL_FactionAnimation.h"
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

void BLChineseArtillery::FillAnimationTable() {
    BLFactionAnimation::Fill(m_AnimationTable, NoMotionValue,
                             {{0, 7}, {5, 6}, {6, 6}, {7, 6}, {10, 5}, {14, 4}, {15, 3}, {16, 2}});
}

int BLChineseArtillery::GetAnimationIndex(int slot) const {
    return BLFactionAnimation::Index(m_AnimationTable, slot, NoMotionValue);
}

bool BLChineseArtillery::HasAnimation(int slot) const {
    return BLFactionAnimation::Has(m_AnimationTable, slot, NoMotionValue);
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
