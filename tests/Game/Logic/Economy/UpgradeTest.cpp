// The upgrade records: reading "Upgrades" (defaults, any element name,
// refused values), the look-ups, armour upgrades on prototypes and live units,
// and the prototype armour put back from the templates.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "App/Data/BL_SceneLoader.h"
#include "Game/Units/UnitWorld.h"
#include "Logic/Core/BL_UpgradeManager.h"

namespace {

using namespace UnitWorld;

// The loader is never handed the manager, yet the records it reads end up in Upgrades. Loading
// adds to what is already there, so a test that loads repeatedly clears the list itself.
class UpgradeTest : public Fixture {
protected:
    // Loads the "Upgrades" element of a settings text.
    void Load(const std::string& upgrades) {
        const std::string file = Folders.Temp.Path + "/settings.xml";
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before SettingsLoad opens the file.
        std::ofstream(file) << "<Settings>" << upgrades << "</Settings>";
        Loader.SettingsLoad(file);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& upgrade : Upgrades.m_Upgrades)
            names.push_back(upgrade->Name);
        return names;
    }
    BLUnit* Live(int type, BLPlayer* player, int armour, int minArmour, int maxArmour) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player->m_iNumber, true);
        EXPECT_NE(unit, nullptr);
        // Armour and limits are overwritten after creation, so the expected results do not depend
        // on the templates' numbers.
        unit->m_iArmor = armour;
        unit->m_iMinArmor = minArmour;
        unit->m_iMaxArmor = maxArmour;
        App.m_Units.push_back(unit);
        return unit;
    }

    BLSceneLoader Loader;
    BLUpgradeManager Upgrades;
};

TEST_F(UpgradeTest, RecordsAreReadWithTheirDefaults) {
    // The second element has another tag and only a name: each child of Upgrades is read as a
    // record whatever it is called, and missing attributes take their defaults.
    Load("<Upgrades>"
         "<Upgrade Name=\"Armour\" Type=\"1\" IncArmorDelta=\"2\" Price=\"300\" Cost=\"5\" "
         "Cooldown=\"1.5\" Icon=\"Shield\"/>"
         "<Anything Name=\"Bare\"/>"
         "</Upgrades>");
    ASSERT_EQ(Names(), (std::vector<std::string>{"Armour", "Bare"}));
    const BLUpgrade& full = *Upgrades.m_Upgrades[0];
    EXPECT_EQ(full.Type, 1);
    EXPECT_EQ(full.IncArmorDelta, 2);
    EXPECT_EQ(full.Price, 300);
    EXPECT_EQ(full.Cost, 5);
    EXPECT_EQ(full.Cooldown, 1.5f);
    EXPECT_EQ(full.Icon, "Shield");
    const BLUpgrade& bare = *Upgrades.m_Upgrades[1];
    EXPECT_EQ(bare.Type, 0);
    EXPECT_EQ(bare.IncArmorDelta, 0);
    EXPECT_EQ(bare.Price, 0);
    EXPECT_EQ(bare.Cost, 0);
    EXPECT_EQ(bare.Cooldown, 0.0f);
    EXPECT_EQ(bare.Icon, "UpgradeCommon");
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(UpgradeTest, WithoutUpgradesElementTheListStaysEmpty) {
    Load("<UnitsDamaging/>");
    EXPECT_TRUE(Upgrades.m_Upgrades.empty());
    EXPECT_EQ(Upgrades.FindUpgrade(0), nullptr);
    EXPECT_EQ(Upgrades.FindUpgradeByName(""), nullptr);
}

TEST_F(UpgradeTest, LookupsFindTheFirstOfDuplicatesAndCompareNamesExactly) {
    // The two Mines records share name and type and differ only in their delta. The checks compare
    // pointers, so they show that the first one in file order is found.
    Load("<Upgrades><U Name=\"Mines\" Type=\"4\" IncArmorDelta=\"9\"/>"
         "<U Name=\"Mines\" Type=\"4\" IncArmorDelta=\"3\"/>"
         "<U Name=\"Shield\" Type=\"16\" Cooldown=\"60\"/></Upgrades>");
    ASSERT_EQ(Upgrades.m_Upgrades.size(), 3u);
    EXPECT_EQ(Upgrades.FindUpgradeByName("Mines"), Upgrades.m_Upgrades[0].get());
    EXPECT_EQ(Upgrades.FindUpgrade(4), Upgrades.m_Upgrades[0].get());
    EXPECT_EQ(Upgrades.FindUpgrade(16), Upgrades.m_Upgrades[2].get());
    EXPECT_EQ(Upgrades.FindUpgradeByName("mines"), nullptr);
    EXPECT_EQ(Upgrades.FindUpgrade(3), nullptr);
}

TEST_F(UpgradeTest, RecordsWithValuesOutOfRangeAreRefusedNamingTheKey) {
    struct Case {
        const char* Attributes;
        const char* Key;
    };
    // Type may be 0 to 16, so -1 and 17 lie just outside. The cases nan and inf need a check of
    // their own: a comparison with nan is false, so a plain test for a value below zero would let
    // both through.
    const Case cases[] = {
        {"Type=\"-1\"", "Type"},           {"Type=\"17\"", "Type"},
        {"Price=\"-1\"", "Price"},         {"Cost=\"-5\"", "Cost"},
        {"Cooldown=\"-0.5\"", "Cooldown"}, {"Cooldown=\"nan\"", "Cooldown"},
        {"Cooldown=\"inf\"", "Cooldown"},
    };
    for (const Case& c : cases) {
        Fatals().clear();
        Upgrades.m_Upgrades.clear();
        // A good record follows the bad one to show that only the bad one is dropped, with exactly
        // one message, and that reading goes on.
        Load(std::string("<Upgrades><U Name=\"Bad\" ") + c.Attributes +
             "/><U Name=\"Good\" Type=\"16\"/></Upgrades>");
        EXPECT_EQ(Names(), std::vector<std::string>{"Good"}) << c.Attributes;
        const std::vector<Fatal> expected = {
            {std::string("BLUpgrade::Load, error in parameter ") + c.Key + "!", "Error"}};
        EXPECT_EQ(Fatals(), expected) << c.Attributes;
    }
    Fatals().clear();
    Upgrades.m_Upgrades.clear();
    Load("<Upgrades><U Type=\"0\"/><U Type=\"16\"/></Upgrades>"); // both ends of the range
    EXPECT_EQ(Upgrades.m_Upgrades.size(), 2u);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(UpgradeTest, ArmourUpgradeRaisesPrototypesAndThePlayersUnitsWithinTheirLimits) {
    LoadTemplates();
    BLUnit* rifleman = g_pBLAllUnits->GetPrototype(0);
    BLUnit* lancer = g_pBLAllUnits->GetPrototype(26);
    ASSERT_TRUE(rifleman && lancer);
    // Set after LoadTemplates so that the templates cannot overwrite them. With a delta of 2 the
    // rifleman goes from 1 to 3, while the lancer's 3 would become 5 and stops at its maximum of
    // 4.
    rifleman->m_iArmor = 1, rifleman->m_iMinArmor = 0, rifleman->m_iMaxArmor = 5;
    lancer->m_iArmor = 3, lancer->m_iMinArmor = 0, lancer->m_iMaxArmor = 4;
    BLPlayer* player = Process.GetPlayer(0);
    BLPlayer* other = Process.GetPlayer(1);
    BLUnit* mine = Live(0, player, 0, 0, 5);
    BLUnit* capped = Live(26, player, 3, 0, 4);
    BLUnit* theirs = Live(0, other, 0, 0, 5);
    // Belongs to the same player as the first two, so only its unit type can keep the upgrade away
    // from it.
    BLUnit* sniper = Live(1, player, 0, 0, 5);

    BLUpgrade armour;
    // This is the kind of upgrade, not a unit type: kind 1 reaches unit types 0 and 26 and leaves
    // unit type 1 alone.
    armour.Type = 1;
    armour.IncArmorDelta = 2;
    player->ApplyUpgrade(armour);
    EXPECT_EQ(rifleman->m_iArmor, 3);
    EXPECT_EQ(lancer->m_iArmor, 4); // clamped to MaxArmor
    EXPECT_EQ(mine->m_iArmor, 2);
    EXPECT_EQ(capped->m_iArmor, 4);
    EXPECT_EQ(theirs->m_iArmor, 0); // the other player's units keep theirs
    EXPECT_EQ(sniper->m_iArmor, 0); // a type the upgrade does not name

    // An ability's record changes no armour.
    BLUpgrade strike;
    // The delta of 5 is set on purpose: it must have no effect, because this kind does not touch
    // armour.
    strike.Type = 3;
    strike.IncArmorDelta = 5;
    player->ApplyUpgrade(strike);
    EXPECT_EQ(rifleman->m_iArmor, 3);
    EXPECT_EQ(mine->m_iArmor, 2);
}

TEST_F(UpgradeTest, PrototypeArmourGoesBackToTheTemplates) {
    LoadTemplates();
    // The values have to be remembered after the templates are loaded and before the first
    // upgrade, since the restore writes back whatever the prototypes held at this moment.
    Upgrades.RememberPrototypeArmor();
    const int rifleman = g_pBLAllUnits->GetPrototype(0)->m_iArmor;
    const int lancer = g_pBLAllUnits->GetPrototype(26)->m_iArmor;
    BLUpgrade armour;
    armour.Type = 1;
    armour.IncArmorDelta = -1;
    Process.GetPlayer(0)->ApplyUpgrade(armour);
    // Without this check the test would also pass if the upgrade had changed nothing and there had
    // been nothing to restore.
    EXPECT_NE(g_pBLAllUnits->GetPrototype(0)->m_iArmor, rifleman);
    Upgrades.RestorePrototypeArmor();
    EXPECT_EQ(g_pBLAllUnits->GetPrototype(0)->m_iArmor, rifleman);
    EXPECT_EQ(g_pBLAllUnits->GetPrototype(26)->m_iArmor, lancer);
}

} // namespace
