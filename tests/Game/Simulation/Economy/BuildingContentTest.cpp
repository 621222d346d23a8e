// The economy's content: the "Building" elements of both sides' building
// templates (keys, lists, grants, incomes) and the 17 upgrade records of
// "settings.xml".
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Units/Model/BL_AllUnits.h"

namespace {

using namespace UnitWorld;

// ORVANE_TEST_DATA is wrapped in a std::string so that the + joins text; the closing slash is
// needed because file names are appended to Source directly.
const std::string Source = std::string(ORVANE_TEST_DATA) + "/../Media/Units/";

// The building types of both sides: centre, barracks, laboratory, factory,
// power station, helipad, turret.
const std::set<int> BuildingTypes = {18, 19, 20, 21, 22, 23, 24, 43, 44, 45, 46, 47, 48, 49};

// One unit template reduced to what the tests ask. Building points into the parsed document and is
// null for a unit without that element, so each test checks it before use.
struct BuildingTemplate {
    int Type = 54;
    TXMLNode* Building = nullptr;
};

// Parses the unit templates afresh for each test and keeps one entry per unit, in file order. The
// tests walk Templates, skip entries without a Building element and read the rest through List and
// Value. The upgrade test also loads the settings and matches the buildings' upgrade names against
// them.
class BuildingContentTest : public Fixture {
protected:
    // A document, root or Units element that is missing is carried on as null instead of being
    // dereferenced here. A constructor cannot stop a test with ASSERT, so the first test checks
    // that Templates was filled.
    BuildingContentTest() {
        Doc.reset(TXMLDoc::CreateFromFile(Source + "template_units.xml"));
        TXMLNode* root = Doc ? Doc->GetRoot("TemplateUnits") : nullptr;
        TXMLNode* units = root ? root->FindChild("Units") : nullptr;
        for (TXMLNode* unit : TXMLGetChildren(units)) {
            BuildingTemplate entry;
            entry.Type = BLAllUnits::GetTypeId(unit->GetAttribute("Type", ""));
            entry.Building = unit->FindChild("Building");
            Templates.push_back(entry);
        }
    }
    // The building must not be null. The result of FindChild goes on unchecked, so a list the
    // building lacks reaches TXMLGetChildren as null.
    static std::vector<TXMLNode*> List(TXMLNode* building, const char* name) {
        return TXMLGetChildren(building->FindChild(name));
    }
    // Callers pass a fallback outside the values they accept, so that a missing element fails the
    // check: IncMinerals falls back to -1, which is neither 0 nor 10.
    static int Value(TXMLNode* building, const char* name, int fallback) {
        return building->GetChildInt(name, fallback);
    }

    // Declared before Templates, so it is destroyed after the entries that hold raw pointers into
    // it.
    std::unique_ptr<TXMLDoc> Doc;
    std::vector<BuildingTemplate> Templates;
};

TEST_F(BuildingContentTest, EveryBuildingTypeAndOnlyThoseHaveABuildingElement) {
    ASSERT_FALSE(Templates.empty());
    std::set<int> withElement;
    for (const BuildingTemplate& t : Templates)
        if (t.Building)
            withElement.insert(t.Type);
    // Comparing whole sets catches both errors at once: a building type without the element and
    // any other type that has one.
    EXPECT_EQ(withElement, BuildingTypes);
}

TEST_F(BuildingContentTest, OrderKeysAreCapitalsThatReachEveryEntry) {
    for (const BuildingTemplate& t : Templates) {
        if (!t.Building)
            continue;
        // One set serves all three lists of a building, so a unit and an upgrade may not share a
        // key there. Another building starts with an empty set and may reuse the letters.
        std::set<std::string> keys;
        for (const char* list : {"UnitCreatings", "BuildingCreatings", "UpgradeCreatings"})
            for (TXMLNode* entry : List(t.Building, list)) {
                const std::string key = entry->GetAttribute("Key", "");
                // Fatal on purpose: the next check reads key[0], which tells nothing about a key
                // that is empty or longer than one letter.
                ASSERT_EQ(key.size(), 1u) << t.Type << " " << list;
                EXPECT_TRUE(key[0] >= 'A' && key[0] <= 'Z') << t.Type << " " << key;
                // A key met earlier in the order's search would hide this entry.
                EXPECT_TRUE(keys.insert(key).second) << t.Type << " key " << key;
                // The fallbacks -1 and 0 make an entry without a Time or Accesible attribute fail
                // as well.
                EXPECT_GT(entry->GetAttributeFloat("Time", -1.0f), 0.0f) << t.Type;
                EXPECT_EQ(entry->GetAttributeInt("Accesible", 0), 1) << t.Type;
                // Upgrade entries are identified by Name instead of Type, and the last test looks
                // them up. For the others, a type number of 54 or more means that the name did not
                // resolve to a usable type.
                if (std::string(list) != "UpgradeCreatings") {
                    EXPECT_LT(BLAllUnits::GetTypeId(entry->GetAttribute("Type", "")), 54)
                        << t.Type << " " << entry->GetAttribute("Type", "");
                }
            }
        for (TXMLNode* entry : List(t.Building, "BuildingCreatings"))
            EXPECT_TRUE(BuildingTypes.count(BLAllUnits::GetTypeId(entry->GetAttribute("Type", ""))))
                << t.Type;
    }
}

TEST_F(BuildingContentTest, EachTypeIsGrantedByOneBuildingTypeAndAllAreReachable) {
    // Maps a granted type to the building type that grants it. emplace refuses a key already
    // present, which is how a second grant shows up.
    std::map<int, int> grantor;
    std::map<int, std::vector<int>> grants;
    for (const BuildingTemplate& t : Templates) {
        if (!t.Building)
            continue;
        for (TXMLNode* entry : List(t.Building, "BuildingAccesses")) {
            const int type = BLAllUnits::GetTypeId(entry->GetAttribute("Type", ""));
            EXPECT_TRUE(BuildingTypes.count(type)) << t.Type << " grants " << type;
            EXPECT_NE(type, 18) << "the start centre is never granted";
            EXPECT_TRUE(grantor.emplace(type, t.Type).second) << type << " granted twice";
            grants[t.Type].push_back(type);
        }
    }
    // From the centres every other building type of the side opens up.
    std::set<int> reached = {18, 43};
    // A depth-first walk with open as its stack. A type is pushed only when it is new to reached,
    // so grants that form a circle still end. Types that grant nothing get an empty list from
    // grants[type] and add no work.
    for (std::vector<int> open = {18, 43}; !open.empty();) {
        const int type = open.back();
        open.pop_back();
        for (int granted : grants[type])
            if (reached.insert(granted).second)
                open.push_back(granted);
    }
    EXPECT_EQ(reached, BuildingTypes);
}

TEST_F(BuildingContentTest, EachUnitTypeHasOneTrainerAndTheCentresTrainInfantry) {
    // Collects building types in a set, so two entries for the same unit within one building still
    // count as one trainer.
    std::map<int, std::set<int>> trainers;
    for (const BuildingTemplate& t : Templates)
        if (t.Building)
            for (TXMLNode* entry : List(t.Building, "UnitCreatings")) {
                const int type = BLAllUnits::GetTypeId(entry->GetAttribute("Type", ""));
                EXPECT_FALSE(BuildingTypes.count(type)) << t.Type << " trains a building";
                trainers[type].insert(t.Type);
            }
    // The centres produce the squads of a new base; the Chinese barracks also
    // train the Chinese riflemen, which the campaign's scripts order there.
    for (const auto& [type, by] : trainers)
        if (type != 26) {
            EXPECT_EQ(by.size(), 1u) << type << " trained twice";
        }
    // Indexing a unit type that nobody trains yields an empty set, so a missing trainer fails here
    // too.
    EXPECT_EQ(trainers[0], std::set<int>{18});
    EXPECT_EQ(trainers[26], (std::set<int>{43, 44}));
}

TEST_F(BuildingContentTest, IncomesFoodAndLimits) {
    for (const BuildingTemplate& t : Templates) {
        if (!t.Building)
            continue;
        const bool turret = t.Type == 24 || t.Type == 49;
        const bool power = t.Type == 22 || t.Type == 47;
        EXPECT_EQ(Value(t.Building, "IncMinerals", -1), turret ? 0 : 10) << t.Type;
        EXPECT_EQ(Value(t.Building, "IncMineralsSkirmish", -1), turret ? 0 : 10) << t.Type;
        EXPECT_GE(Value(t.Building, "BuildingNumberLimit", -1), 1) << t.Type;
        EXPECT_GE(Value(t.Building, "TasksMaxCount", -2), 0) << t.Type;
        // Compares two truth values, so it fails in both directions: a centre or power station
        // without food, and any other building with some. A missing element reads -1 and counts as
        // no food.
        EXPECT_EQ(Value(t.Building, "FoodProduced", -1) > 0, power || t.Type == 18 || t.Type == 43)
            << t.Type;
        // Turrets and power stations produce nothing.
        if (turret || power) {
            EXPECT_EQ(Value(t.Building, "TasksMaxCount", -2), 0) << t.Type;
        }
    }
}

TEST_F(BuildingContentTest, SeventeenUpgradeRecordsOneOfEachTypeNamedByTheBuildings) {
    BLSceneLoader loader;
    // The manager is not passed to the loader, so it has to exist before SettingsLoad runs for the
    // records to arrive in it.
    BLUpgradeManager upgrades;
    loader.SettingsLoad(Source + "settings.xml");
    EXPECT_TRUE(Fatals().empty());
    ASSERT_EQ(upgrades.m_Upgrades.size(), 17u);
    std::set<int> types;
    for (const auto& upgrade : upgrades.m_Upgrades) {
        types.insert(upgrade->Type);
        // A lookup by name returns a single record. If two shared a name, at least one of them
        // would get the other's pointer back.
        EXPECT_EQ(upgrades.FindUpgradeByName(upgrade->Name), upgrade.get()) << "duplicate name";
    }
    // Together with the record count of 17 above, 17 distinct types mean that no type occurs
    // twice.
    EXPECT_EQ(types.size(), 17u);
    for (int armour : {1, 2, 12, 13})
        EXPECT_GT(upgrades.FindUpgrade(armour)->IncArmorDelta, 0) << armour;
    EXPECT_EQ(upgrades.FindUpgrade(4)->IncArmorDelta, 9); // mines per carrier
    for (int ability : {3, 5, 6, 7, 8, 9, 10, 14, 15}) {
        EXPECT_GT(upgrades.FindUpgrade(ability)->Cost, 0) << ability;
        EXPECT_GT(upgrades.FindUpgrade(ability)->Cooldown, 0.0f) << ability;
    }
    EXPECT_GT(upgrades.FindUpgrade(16)->Cooldown, 0.0f); // the shield
    for (const BuildingTemplate& t : Templates)
        if (t.Building)
            for (TXMLNode* entry : List(t.Building, "UpgradeCreatings")) {
                const BLUpgrade* upgrade =
                    upgrades.FindUpgradeByName(entry->GetAttribute("Name", ""));
                // Fatal, because the price check below dereferences the pointer.
                ASSERT_NE(upgrade, nullptr) << entry->GetAttribute("Name", "");
                EXPECT_GT(upgrade->Price, 0) << upgrade->Name;
            }
}

} // namespace
