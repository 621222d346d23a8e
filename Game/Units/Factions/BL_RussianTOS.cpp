// The TOS's volley and pause.
#include "Units/Factions/BL_RussianTOS.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "System/Win32.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"

namespace {

// Fires a timed volley of scattered rockets from two barrels and then enforces a pause. Render
// launches each shot once its moment in the attack animation has passed and keeps the pause at its
// full length meanwhile; Update counts it down, and GetActionMode and UpdateAutoAttack hold back
// new attacks until it reaches zero. EndSpecialAttack rearms the shots. The volley values are
// static, so a template load changes them for all units of the class at once.
constexpr float FirstShotTime = 1.35f;
// Shot i is due at 1.35 + 0.17 * i seconds: a volley of three goes at 1.35, 1.52 and 1.69.
constexpr float ShotInterval = 0.17f;
constexpr float TicksPerSecond = 60.0f;
BLFactionVehicle::Descriptors s_Descriptors;

bool Refuse(const std::string& unit, const char* key, double value) {
    BL_Util::GetMainLog().Error("Unit template \"%s\": %s=%g refused", unit.c_str(), key, value);
    return false;
}

} // namespace

BLRussianTOS::BLRussianTOS(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianTOS";
    BLUnit::CreateStateMachine();
    BLFactionVehicle::SetUpTracked(*this, 9, 2, 1);
    FillAnimationTable();
    // The lower bound matters: a negative size cast to size_t would ask for an enormous vector.
    m_VolleyFired.assign(std::size_t(std::clamp(s_iVolleySize, 0, MaxVolleySize)), false);
}

bool BLRussianTOS::Update(float ticks) {
    const bool result = BLBigUnit::Update(ticks);
    if (m_fVolleyCooldown > 0.0f)
        m_fVolleyCooldown = std::max(0.0f, m_fVolleyCooldown - ticks / TicksPerSecond);
    return result;
}

bool BLRussianTOS::SetupVisuals() {
    if (!BLBigUnit::SetupVisuals())
        return false;
    return BLFactionVehicle::FindBarrels(*this, m_pCannonFrameR, m_pCannonFrameL, s_Descriptors);
}

void BLRussianTOS::Render(int pass, float ticks) {
    BLBigUnit::Render(pass, ticks);
    if (pass != 0 || m_iCurrentSlot != 10 || IsInStasis())
        return;
    const int d = Platform::WinRand() % 2;
    // A unit made before the volley grew keeps its own, smaller volley.
    const int shots = std::min(s_iVolleySize, int(m_VolleyFired.size()));
    for (int i = 0; i < shots && m_pCannonFrameR && m_pCannonFrameL; ++i) {
        if (m_VolleyFired[std::size_t(i)] ||
            !IsAnimationTimePassed(FirstShotTime + ShotInterval * float(i)))
            continue;
        // Neighbouring shots of one frame take opposite barrels: with d = 0 shot 0 goes right and
        // shot 1 left, with d = 1 the reverse. As d is drawn anew each frame, shots of different
        // frames may share a barrel.
        const D3DXMATRIX& barrel = (i + d) % 2 == 0 ? *m_pCannonFrameR : *m_pCannonFrameL;
        const D3DXVECTOR3 target =
            BLFactionShot::AimPoint(*this, 0.0f) + BL_Util::GetRandomOffsetXZ(s_fDeviationZone);
        BLFactionVehicle::FireBarrel(*this, barrel, target, s_Descriptors);
        m_VolleyFired[std::size_t(i)] = true;
    }
    // Held at the full pause while the attack plays: it counts down only
    // once the animation has left it.
    m_fVolleyCooldown = s_fVolleyPeriod;
}

bool BLRussianTOS::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    std::fill(m_VolleyFired.begin(), m_VolleyFired.end(), false);
    return true;
}

int BLRussianTOS::GetActionMode() const {
    // Render keeps the pause above zero during the attack itself, so a ranged slot is exempt;
    // otherwise the running attack would lose its mode.
    if (m_fVolleyCooldown > 0.0f && !BLFactionShot::IsRangedAction(m_iCurrentSlot))
        return -1;
    return BLBigUnit::GetActionMode();
}

bool BLRussianTOS::UpdateAutoAttack() {
    if (m_fVolleyCooldown > 0.0f)
        return false;
    return BLBigUnit::UpdateAutoAttack();
}

bool BLRussianTOS::LoadTemplateParams(TXMLNode* element) {
    if (!BLBigUnit::LoadTemplateParams(element))
        return false;
    // Each value is checked before any is kept, so a refused entry changes
    // nothing.
    const int size = element->GetChildInt("VolleySize", s_iVolleySize);
    const float zone = element->GetChildFloat("DeviationZone", s_fDeviationZone);
    const float period = element->GetChildFloat("VolleyPeriod", s_fVolleyPeriod);
    if (size > MaxVolleySize)
        return Refuse(m_sName, "VolleySize", size);
    // The finite check is needed because NaN compares false with both bounds and would slip
    // through.
    if (!std::isfinite(zone) || zone < 0.0f || zone > MaxDeviationZone)
        return Refuse(m_sName, "DeviationZone", zone);
    if (!std::isfinite(period) || period < 0.0f || period > MaxVolleyPeriod)
        return Refuse(m_sName, "VolleyPeriod", period);
    s_iVolleySize = size;
    s_fDeviationZone = zone;
    s_fVolleyPeriod = period;
    return true;
}
