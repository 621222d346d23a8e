// The Chinese artillery's identity and shell.
#include "Units/Factions/BL_ChineseArtillery.h"

#include "System/Win32.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

// Fires one shell per attack cycle from a barrel picked at random. SetupVisuals looks up both
// barrel frames, Render waits in slot 10 until the shot time has passed, fires and sets
// m_bShotFired, and EndSpecialAttack clears that flag once the ranged cycle is over. The shot
// follows this constant and not GetHitTime, which returns 0.2.
constexpr float ShotTime = 1.35f;

namespace BLChineseArtilleryFile {

BLFactionVehicle::Descriptors s_Descriptors;

} // namespace BLChineseArtilleryFile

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
    return BLFactionVehicle::FindBarrels(*this, m_pCannonFrameR, m_pCannonFrameL,
                                         BLChineseArtilleryFile::s_Descriptors);
}

void BLChineseArtillery::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    if (pass != 0 || m_iCurrentSlot != 10 || IsInStasis())
        return;
    // Both barrels must be present even though one fires, because the pick below dereferences
    // either.
    if (!m_pCannonFrameR || !m_pCannonFrameL || m_bShotFired || !IsAnimationTimePassed(ShotTime))
        return;
    // An even draw takes the right barrel, an odd one the left.
    const D3DXMATRIX& barrel = Platform::WinRand() % 2 == 0 ? *m_pCannonFrameR : *m_pCannonFrameL;
    BLFactionVehicle::FireBarrel(*this, barrel, BLFactionShot::AimPoint(*this, 0.0f),
                                 BLChineseArtilleryFile::s_Descriptors);
    m_bShotFired = true;
}

bool BLChineseArtillery::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    m_bShotFired = false;
    return true;
}
