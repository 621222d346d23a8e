// The running cost of a cost unit, reached from the unit by a cross-cast.
#include "Units/Types/SE_CostUnit.h"

#include "Logic/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"

float SECostUnit::GetCostPerSecond() const {
    const auto* unit = dynamic_cast<const BLUnit*>(this);
    return unit && unit->m_fManaRegenSpeed < 0.0f ? m_fPricePerSecond : 0.0f;
}

void SECostUnit::PayCost(float seconds) {
    auto* unit = dynamic_cast<BLUnit*>(this);
    if (!unit || unit->m_fManaRegenSpeed >= 0.0f || !unit->m_pPlayer)
        return;
    const float cost = GetCostPerSecond() * seconds;
    BLPlayer* player = unit->m_pPlayer;
    if (cost <= static_cast<float>(player->GetMinerals())) {
        player->SubMinerals(static_cast<int>(cost));
    } else {
        player->SetMinerals(0);
        unit->Expire();
    }
}
