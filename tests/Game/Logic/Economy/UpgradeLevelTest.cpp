// Upgrades across level loads: the records are read once with the templates,
// and prototype armour that one level's upgrades raised is back at the
// templates' values when the next level loads.
#include "Game/App/Data/GameLevel.h"

#include "Logic/Core/BL_UpgradeManager.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"

namespace {

class UpgradeLevelTest : public GameLevel::Fixture {};

TEST_F(UpgradeLevelTest, PrototypeArmourIsTheTemplatesAfterALevelReload) {
    StartServices();
    App.LoadLevelSynch("every", false);
    ASSERT_NE(g_pBLAllUnits, nullptr);
    ASSERT_NE(g_pBLUpgradeManager, nullptr);
    EXPECT_EQ(g_pBLUpgradeManager->m_Upgrades.size(), 17u); // the content's records
    BLUnit* rifleman = g_pBLAllUnits->GetPrototype(0);
    BLUnit* lancer = g_pBLAllUnits->GetPrototype(26);
    ASSERT_TRUE(rifleman && lancer);
    const int riflemanArmour = rifleman->m_iArmor, lancerArmour = lancer->m_iArmor;
    BLUpgrade* armour = g_pBLUpgradeManager->FindUpgrade(1);
    ASSERT_NE(armour, nullptr);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    g_pBLGameProcess->m_pLocalPlayer->ApplyUpgrade(*armour);
    ASSERT_NE(rifleman->m_iArmor, riflemanArmour); // raised within its limits

    App.LoadLevelSynch("every", false);
    EXPECT_EQ(g_pBLAllUnits->GetPrototype(0), rifleman); // the registry is kept
    EXPECT_EQ(rifleman->m_iArmor, riflemanArmour);
    EXPECT_EQ(lancer->m_iArmor, lancerArmour);
    EXPECT_EQ(g_pBLUpgradeManager->m_Upgrades.size(), 17u); // not read twice
}

} // namespace
