// The running cost of a cost unit, reached from the unit by a cross-cast.
#include "Units/Types/SE_CostUnit.h"

#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"

float SECostUnit::GetCostPerSecond() const {
    const auto* unit = dynamic_cast<const BLUnit*>(this);
    return unit && unit->m_fManaRegenSpeed < 0.0f ? m_fPricePerSecond : 0.0f;
}

void SECostUnit::PayCost(float seconds) {
    auto* unit = dynamic_cast<BLUnit*>(this);
    if (!unit || unit->m_fManaRegenSpeed >= 0.0f || !unit->m_pPlayer)
        return;
    // Whole minerals are charged; the fraction is carried to the next step,
    // or a price below one mineral a step would never be charged.
    const float owed = m_fCostCarried + GetCostPerSecond() * seconds;
    BLPlayer* player = unit->m_pPlayer;
    if (owed <= static_cast<float>(player->GetMinerals())) {
        const int whole = static_cast<int>(owed);
        m_fCostCarried = owed - static_cast<float>(whole);
        player->SubMinerals(whole);
    } else {
        m_fCostCarried = 0.0f;
        player->SetMinerals(0);
        unit->Expire();
    }
}

bool SECostUnit::LoadTemplateParams(TXMLNode* element) {
    if (!element)
        return false;
    const float price = element->GetChildFloat("fPricePerSecond", 0.0f);
    if (!std::isfinite(price) || price < 0.0f) {
        // A negative price would pay the owner for keeping the unit.
        BL_Util::GetMainLog().Error("Unit template \"%s\": fPricePerSecond=%g refused",
                                    element->GetAttribute("Name", "").c_str(),
                                    static_cast<double>(price));
        m_fPricePerSecond = 0.0f;
        return false;
    }
    m_fPricePerSecond = price;
    return true;
}

void SECostUnit::CopyPrice(const BLUnit* prototype) {
    if (const auto* cost = dynamic_cast<const SECostUnit*>(prototype))
        m_fPricePerSecond = cost->m_fPricePerSecond;
}
