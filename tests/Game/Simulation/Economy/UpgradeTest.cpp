// The upgrade records: reading "Upgrades" (defaults, any element name,
// refused values), the look-ups, armour upgrades on one player's live and
// later units (also after a saved game is loaded), and a finished upgrade's
// notice.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Data/BL_SceneLoader.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

using namespace UnitWorld;

// Feeds small settings texts through the scene loader and checks the upgrade records that arrive
// in Upgrades, then follows a record into play. Load writes a temporary file and has Loader read
// it; the records are then examined directly or through the look-ups. The armour tests set
// prototypes and units to known values, apply an upgrade or reload a saved player, and create more
// units to see what each owner's get. The last test swaps the game interface for a recording one
// to see which finished upgrades are announced.
class UpgradeTest : public Fixture {
protected:
    // Loads the "Upgrades" element of a settings text.
    void Load(const std::string& upgrades) {
        const std::string file = Folders.Temp.Path + "/settings.xml";
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before the loader opens it. Each call overwrites the same file.
        std::ofstream(file) << "<Settings>" << upgrades << "</Settings>";
        Loader.SettingsLoad(file);
    }
    // The names come in list order, so one comparison checks which records were kept and the order
    // they were read in.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& upgrade : Upgrades.m_Upgrades)
            names.push_back(upgrade->Name);
        return names;
    }
    // Makes a unit and puts it among the live ones with armour and limits of its own. They are set
    // after CreateUnit because creation fills the armour in from the prototype, which would
    // otherwise decide the starting value.
    BLUnit* Live(int type, BLPlayer* player, int armour, int minArmour, int maxArmour) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player->m_iNumber, true);
        EXPECT_NE(unit, nullptr);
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
    // 1.5 has an exact binary form, so comparing the floats for equality is sound here.
    EXPECT_EQ(full.Cooldown, 1.5f);
    EXPECT_EQ(full.Icon, "Shield");
    // Only Name was given, so every other field shows its default. The element is called Anything,
    // so its name plays no part in being read.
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
    // The settings hold another section only, so both look-ups run on an empty list and must
    // answer null.
    Load("<UnitsDamaging/>");
    EXPECT_TRUE(Upgrades.m_Upgrades.empty());
    EXPECT_EQ(Upgrades.FindUpgrade(0), nullptr);
    EXPECT_EQ(Upgrades.FindUpgradeByName(""), nullptr);
}

TEST_F(UpgradeTest, LookupsFindTheFirstOfDuplicatesAndCompareNamesExactly) {
    Load("<Upgrades><U Name=\"Mines\" Type=\"4\" IncArmorDelta=\"9\"/>"
         "<U Name=\"Mines\" Type=\"4\" IncArmorDelta=\"3\"/>"
         "<U Name=\"Shield\" Type=\"16\" Cooldown=\"60\"/></Upgrades>");
    ASSERT_EQ(Upgrades.m_Upgrades.size(), 3u);
    // Pointers are compared, not contents: both Mines records share name and type, and only the
    // address tells the first from the second.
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
    // The allowed types run from 0 to 16, so -1 and 17 are the nearest values outside. nan needs a
    // case of its own because every ordered comparison with it is false, so a plain test for less
    // than zero would let it pass.
    const Case cases[] = {
        {"Type=\"-1\"", "Type"},           {"Type=\"17\"", "Type"},
        {"Price=\"-1\"", "Price"},         {"Cost=\"-5\"", "Cost"},
        {"Cooldown=\"-0.5\"", "Cooldown"}, {"Cooldown=\"nan\"", "Cooldown"},
        {"Cooldown=\"inf\"", "Cooldown"},
    };
    for (const Case& c : cases) {
        Fatals().clear();
        // The fixture lives through the whole loop; records and messages of the case before would
        // otherwise mix with this one's.
        Upgrades.m_Upgrades.clear();
        Load(std::string("<Upgrades><U Name=\"Bad\" ") + c.Attributes +
             "/><U Name=\"Good\" Type=\"16\"/></Upgrades>");
        // Good stands after Bad in the text, so finding it alone shows that a refusal drops one
        // record and reading goes on.
        EXPECT_EQ(Names(), std::vector<std::string>{"Good"}) << c.Attributes;
        // The whole list is compared: one refused record gives exactly one message, and it names
        // the offending key.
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

TEST_F(UpgradeTest, ArmourUpgradeRaisesThePlayersUnitsNowAndLaterWithinTheirLimits) {
    LoadTemplates();
    BLUnit* rifleman = g_pBLAllUnits->GetPrototype(0);
    BLUnit* lancer = g_pBLAllUnits->GetPrototype(26);
    ASSERT_TRUE(rifleman && lancer);
    // With a delta of 2 the rifleman's 1 becomes 3, inside its limit of 5, while the lancer's 3
    // would become 5 and is held at 4. The later units' expected values follow from these numbers.
    rifleman->m_iArmor = 1, rifleman->m_iMinArmor = 0, rifleman->m_iMaxArmor = 5;
    lancer->m_iArmor = 3, lancer->m_iMinArmor = 0, lancer->m_iMaxArmor = 4;
    BLPlayer* player = Process.GetPlayer(0);
    BLPlayer* other = Process.GetPlayer(1);
    // The live rifleman starts at 0 where its prototype has 1, so the 2 expected later shows that
    // the delta is added to the unit's own armour and not to the prototype's.
    BLUnit* mine = Live(0, player, 0, 0, 5);
    BLUnit* capped = Live(26, player, 3, 0, 4);
    BLUnit* theirs = Live(0, other, 0, 0, 5);
    BLUnit* sniper = Live(1, player, 0, 0, 5);

    BLUpgrade armour;
    armour.Type = 1;
    armour.IncArmorDelta = 2;
    player->ApplyUpgrade(armour);
    EXPECT_EQ(mine->m_iArmor, 2);
    EXPECT_EQ(capped->m_iArmor, 4); // clamped to MaxArmor
    EXPECT_EQ(theirs->m_iArmor, 0); // the other player's units keep theirs
    EXPECT_EQ(sniper->m_iArmor, 0); // a type the upgrade does not name
    // The prototypes serve both players: they stay as the templates gave them.
    EXPECT_EQ(rifleman->m_iArmor, 1);
    EXPECT_EQ(lancer->m_iArmor, 3);

    // Units made later: the player's come armed, within the prototype's limits;
    // the other player's get the prototype's armour.
    struct Made {
        int Type;
        BLPlayer* Owner;
        int Armour;
    };
    // The last row reads its expected value from the prototype, since this test sets no armour for
    // type 1.
    for (const Made& made :
         {Made{0, player, 3}, Made{26, player, 4}, Made{0, other, 1}, Made{26, other, 3},
          Made{1, player, g_pBLAllUnits->GetPrototype(1)->m_iArmor}}) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(made.Type, "", made.Owner->m_iNumber, true);
        ASSERT_NE(unit, nullptr);
        App.m_Units.push_back(unit);
        EXPECT_EQ(unit->m_iArmor, made.Armour) << made.Type << " of " << made.Owner->m_iNumber;
    }

    // An ability's record changes no armour.
    BLUpgrade strike;
    strike.Type = 3;
    // The delta is deliberately not zero. Were it applied, mine would go from 2 to its limit of 5,
    // so an unchanged 2 shows that the type decides.
    strike.IncArmorDelta = 5;
    player->ApplyUpgrade(strike);
    EXPECT_EQ(mine->m_iArmor, 2);
    BLUnit* later = g_pBLAllUnits->CreateUnit(0, "", player->m_iNumber, true);
    ASSERT_NE(later, nullptr);
    App.m_Units.push_back(later);
    EXPECT_EQ(later->m_iArmor, 3);
}

TEST_F(UpgradeTest, ASavedPlayersCompletedArmourUpgradeArmsItsUnitsMadeAfterLoading) {
    LoadTemplates();
    // The saved player holds just a completed flag for type 1; the delta of 2 has to come from
    // this record, so it must be loaded before the units are made.
    Load("<Upgrades><U Name=\"Plates\" Type=\"1\" IncArmorDelta=\"2\"/></Upgrades>");
    BLUnit* rifleman = g_pBLAllUnits->GetPrototype(0);
    ASSERT_NE(rifleman, nullptr);
    rifleman->m_iArmor = 1, rifleman->m_iMinArmor = 0, rifleman->m_iMaxArmor = 5;
    BLPlayer* player = Process.GetPlayer(0);
    // The player's upgrades are indexed by the record's Type.
    player->m_Upgrades[1].IsComplete = true;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Players"));
    TXMLNode* saved = player->SaveState(doc->GetRoot("Players"));
    ASSERT_NE(saved, nullptr);
    // The flag alone, as a save holds it: nothing has been applied to this player yet.
    player->LoadState(saved);

    BLUnit* mine = g_pBLAllUnits->CreateUnit(0, "", player->m_iNumber, true);
    BLUnit* theirs = g_pBLAllUnits->CreateUnit(0, "", Process.GetPlayer(1)->m_iNumber, true);
    ASSERT_TRUE(mine && theirs);
    App.m_Units.push_back(mine);
    App.m_Units.push_back(theirs);
    // The prototype's 1 plus the record's 2. The other player has no completed flag and gets the
    // plain 1.
    EXPECT_EQ(mine->m_iArmor, 3);
    EXPECT_EQ(theirs->m_iArmor, 1);
    EXPECT_EQ(rifleman->m_iArmor, 1);
}

// The game interface as the units reach it: its templates' texts, and the
// screen messages it was asked to show.
class RecordingMatchUI : public BLMatchUI {
public:
    struct Message {
        std::string Text;
        float Seconds;
        unsigned Color;
        // Lets the tests compare whole lists of messages; the seconds are compared exactly.
        bool operator==(const Message&) const = default;
    };
    // A miss gives the address of Empty and not null, whatever the flag says. The pointer leads
    // into this object, so it is good only while the object and the entry exist.
    const std::string* FindTemplateText(const std::string& key, bool) const override {
        const auto found = Texts.find(key);
        return found == Texts.end() ? &Empty : &found->second;
    }
    bool HasHUD() const override { return HUD; }
    void AddScreenMessage(const std::string& text, float seconds, unsigned color) override {
        Messages.push_back({text, seconds, color});
    }
    void ShowMissionMessage(const std::string&, float, unsigned, unsigned, int) override {}
    Zelkor::ZKXFont* GetFont(int) override { return nullptr; }
    BLMiniMap* GetMiniMap() const override { return nullptr; }
    void ShowAttackCursor() override {}
    void ShowPatrolCursor() override {}
    void SetAttackCursor() override {}
    void ResetCursor() override {}
    void SetState(int) override {}
    void ShowStatistics(bool, int, int) override {}
    void ReadSaveSlotsInfo() override {}
    void ShowTemplateMessage(const std::string&, float, unsigned) override {}
    bool IsGamePaused() const override { return false; }
    bool IsOverSidePanels(float, float) const override { return false; }
    SEUnitTypeIcon* HUDUnitTypeIcons() const override { return nullptr; }

    std::map<std::string, std::string> Texts;
    std::string Empty; // what a required miss gives
    bool HUD = true;
    std::vector<Message> Messages;
};

TEST_F(UpgradeTest, AFinishedUpgradeIsAnnouncedToTheLocalPlayerOnly) {
    RecordingMatchUI ui;
    ui.Texts = {{"HUDTxtUpgradeComplete", "Upgrade complete"}, {"Armour", "Heavy armour"}};
    // The global points at a local object, so it has to be reset before the test returns.
    g_pMatchUI = &ui;
    BLUpgrade armour;
    armour.Name = "Armour";
    armour.Type = 2;
    // The notice joins two template texts with a colon: the one for HUDTxtUpgradeComplete and the
    // one found under the upgrade's Name.
    const std::vector<RecordingMatchUI::Message> announced = {
        {"Upgrade complete: Heavy armour", 5.0f, 0xFFFFFF00u}};
    const struct {
        bool Local, HUD;
        const char* Name;
        std::vector<RecordingMatchUI::Message> Expected;
    } cases[] = {
        {true, true, "Armour", announced},
        // A name with no template text shows what the interface gives for it.
        {true, true, "Unknown", {{"Upgrade complete: ", 5.0f, 0xFFFFFF00u}}},
        {true, false, "Armour", {}},
        {false, true, "Armour", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Local ? " local" : " other") +
                     (c.HUD ? " with HUD" : " without HUD"));
        BLPlayer* owner = Process.GetPlayer(0);
        // The building's owner stays player 0 throughout; only who counts as the local player
        // changes.
        Process.m_pLocalPlayer = c.Local ? owner : Process.GetPlayer(1);
        // The case before left the flag set. Clearing it makes each case prove that
        // CompleteUpgrade sets it, also where no message is expected.
        owner->m_Upgrades[armour.Type].IsComplete = false;
        ui.HUD = c.HUD;
        ui.Messages.clear();
        armour.Name = c.Name;
        BLBuildingUnit building;
        building.m_pPlayer = owner;
        building.CompleteUpgrade(&armour);
        EXPECT_TRUE(owner->m_Upgrades[armour.Type].IsComplete);
        EXPECT_EQ(ui.Messages, c.Expected);
    }
    g_pMatchUI = nullptr;
}

} // namespace
