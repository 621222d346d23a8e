// The upgrade records and their list: reading "Upgrades" and the look-ups by
// name and type. What an upgrade does to units is the player's (BL_Player.cpp).
#include "Simulation/Core/BL_UpgradeManager.h"

#include <cmath>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"

namespace {

// A record value the game cannot use: logged and reported, naming the key.
bool Refuse(const std::string& key) {
    const std::string text = "BLUpgrade::Load, error in parameter " + key + "!";
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "Error");
    return false;
}

} // namespace

bool BLUpgrade::Load(TXMLNode* node) {
    if (!node)
        return false;
    Name = node->GetAttribute("Name", "");
    Type = node->GetAttributeInt("Type", 0);
    IncArmorDelta = node->GetAttributeInt("IncArmorDelta", 0);
    Price = node->GetAttributeInt("Price", 0);
    Cost = node->GetAttributeInt("Cost", 0);
    Cooldown = node->GetAttributeFloat("Cooldown", 0.0f);
    Icon = node->GetAttribute("Icon", "UpgradeCommon");
    // The player keeps flags for 17 types only, and a negative price would
    // pay the player for ordering.
    if (Type < 0 || Type >= NumTypes)
        return Refuse("Type");
    if (Price < 0)
        return Refuse("Price");
    if (Cost < 0)
        return Refuse("Cost");
    if (!std::isfinite(Cooldown) || Cooldown < 0.0f)
        return Refuse("Cooldown");
    return true;
}

void BLUpgradeManager::Load(TXMLNode* node) {
    for (TXMLNode* child : TXMLGetChildren(node)) {
        auto upgrade = std::make_unique<BLUpgrade>();
        if (upgrade->Load(child))
            m_Upgrades.push_back(std::move(upgrade));
    }
}

BLUpgrade* BLUpgradeManager::FindUpgradeByName(const std::string& name) const {
    for (const auto& upgrade : m_Upgrades)
        if (upgrade->Name == name)
            return upgrade.get();
    return nullptr;
}

BLUpgrade* BLUpgradeManager::FindUpgrade(int type) const {
    for (const auto& upgrade : m_Upgrades)
        if (upgrade->Type == type)
            return upgrade.get();
    return nullptr;
}
