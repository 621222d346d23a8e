// The economy step of the match: every 5 s of game time each building pays
// its income to its owner and each cost unit charges its running cost; the
// local player's net change of the period is kept for the interface and
// shown as floating numbers over the units.
#include <cmath>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/SE_CostUnit.h"

namespace {

constexpr float EconomyPeriod = 5.0f;

// The easiest campaign difficulty triples the local command centre's income.
bool EasiestLevel() {
    const SEUserProfileManager* profiles = SEUserProfileManager::Get();
    const SEUserProfile* profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    return profile && profile->m_nDifLevel == 0;
}

void ShowNumber(int value, const BLUnit& unit) {
    if (g_pBLAI)
        g_pBLAI->ShowFloatingNumber(value, unit.GetPosition());
}

} // namespace

void BLGameProcess::UpdateEconomy() {
    m_fEconomyTimer += g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    if (m_fEconomyTimer < EconomyPeriod)
        return;
    // A long frame runs one step: the overshoot is dropped.
    m_fEconomyTimer = 0.0f;
    BLPlayer* local = m_pLocalPlayer;
    if (local)
        local->m_iPeriodIncome = 0;
    if (!g_pGameState)
        return;
    const bool skirmishOrNet = g_pGameState->IsSkirmish() || g_pNetState->IsNetGame();
    const bool easiestCampaign = !skirmishOrNet && EasiestLevel();
    const int localNumber = local ? local->m_iNumber : -1;

    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        if (!unit)
            continue;
        const BLOwnership ownership = unit->GetOwnership();
        if (ownership == BLOwnership::Outside || ownership == BLOwnership::LocalUncounted ||
            !unit->IsTargetable() || !unit->m_pPlayer)
            continue;
        BLPlayer* owner = unit->m_pPlayer;
        if (unit->m_iUnitKind == BLUnitKind::Building || unit->m_iUnitKind == BLUnitKind::Bunker) {
            const auto* building = dynamic_cast<const BLBuildingUnit*>(unit);
            if (!building)
                continue;
            int income =
                skirmishOrNet ? building->m_iIncMineralsSkirmish : building->m_iIncMinerals;
            const bool commandCentre =
                unit->IsType(BLUnitTypeId::RussianCC) || unit->IsType(BLUnitTypeId::ChineseCC);
            if (easiestCampaign && commandCentre && owner == local)
                income *= 3;
            if (income <= 0)
                continue;
            owner->AddMinerals(income);
            if (owner == local)
                local->m_iPeriodIncome += income;
            if (unit->m_iPlayer == localNumber)
                ShowNumber(income, *unit);
        } else if (auto* costUnit = dynamic_cast<SECostUnit*>(unit)) {
            if (owner == local) {
                const int charge =
                    static_cast<int>(std::trunc(-(costUnit->GetCostPerSecond() * EconomyPeriod)));
                local->m_iPeriodIncome += charge;
                if (unit->m_iPlayer == localNumber)
                    ShowNumber(charge, *unit);
            }
            costUnit->PayCost(EconomyPeriod);
        }
    }
}
