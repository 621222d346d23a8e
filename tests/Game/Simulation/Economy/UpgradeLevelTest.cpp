// Upgrades across level loads: the records are read once with the templates,
// and the armour one level's upgrades gave its players' new units is gone
// when the next level loads.
#include "Game/Foundation/Data/GameLevel.h"

#include <filesystem>

#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"

namespace {

class UpgradeLevelTest : public GameLevel::Fixture {};

TEST_F(UpgradeLevelTest, OneLevelsUpgradesDoNotReachTheNext) {
    StartServices();
    App.LoadLevelSynch("every", false);
    ASSERT_NE(g_pBLAllUnits, nullptr);
    ASSERT_NE(g_pBLUpgradeManager, nullptr);
    EXPECT_EQ(g_pBLUpgradeManager->m_Upgrades.size(), 17u); // the content's records
    BLUnit* rifleman = g_pBLAllUnits->GetPrototype(0);
    ASSERT_NE(rifleman, nullptr);
    const int riflemanArmour = rifleman->m_iArmor;
    BLUpgrade* armour = g_pBLUpgradeManager->FindUpgrade(1);
    ASSERT_NE(armour, nullptr);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    BLPlayer* player = g_pBLGameProcess->m_pLocalPlayer;
    player->ApplyUpgrade(*armour);
    EXPECT_EQ(rifleman->m_iArmor, riflemanArmour); // the prototype is both players'
    auto made = [](int playerNumber) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(0, "", playerNumber, true);
        const int armour = unit ? unit->m_iArmor : -1;
        delete unit;
        return armour;
    };
    ASSERT_NE(made(player->m_iNumber), riflemanArmour); // raised within its limits

    App.LoadLevelSynch("every", false);
    EXPECT_EQ(g_pBLAllUnits->GetPrototype(0), rifleman); // the registry is kept
    ASSERT_NE(g_pBLGameProcess, nullptr);
    EXPECT_EQ(made(g_pBLGameProcess->m_pLocalPlayer->m_iNumber), riflemanArmour);
    EXPECT_EQ(g_pBLUpgradeManager->m_Upgrades.size(), 17u); // not read twice
}

TEST_F(UpgradeLevelTest, WithoutSettingsFileThereAreNoUpgrades) {
    StartServices();
    std::filesystem::remove(Root + "/Media/Units/settings.xml");
    App.LoadLevelSynch("every", false);
    ASSERT_NE(g_pBLUpgradeManager, nullptr);
    EXPECT_TRUE(g_pBLUpgradeManager->m_Upgrades.empty());
}

} // namespace
