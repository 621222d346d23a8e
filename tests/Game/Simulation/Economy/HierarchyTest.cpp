// The tech tree: the trees built at level load, granting and withdrawing by
// counted buildings, the logged and reported look-ups, the grantor names and
// the trainer table.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

using namespace UnitWorld;

// Type numbers as the unit registry counts them. Trees list their entries in this order, so the
// expected lists below are ascending.
constexpr int RussianCC = 18, Barrack = 19, Laboratory = 20, Factory = 21, PowerStation = 22,
              Helipad = 23, Turret = 24, ChineseCC = 43;

// Tests the tree against production lists that each case writes into the registry's building
// prototypes. Grants and Trains replace those lists, Tree enters every building type, and the case
// then adds and removes buildings and reads which entries are open. Look-ups of types without an
// entry are checked through the recorded fatal messages, and removals through the main log.
class HierarchyTest : public Fixture {
protected:
    // The templates are loaded for their prototypes, then both lists are emptied so that no grant
    // or trainer from the content mixes with a case's own. Messages recorded during loading are
    // dropped last, since the cases compare Fatals() as a whole.
    HierarchyTest() {
        LoadTemplates();
        // Each case sets the lists it depends on; the content's are tested apart.
        for (int type = 0; type < BLAllUnits::NumTypes; ++type)
            if (BLBuildingUnit* building = Prototype(type)) {
                building->m_UnitCreatings.clear();
                building->m_BuildingAccesses.clear();
            }
        Fatals().clear();
    }

    // Gives null for a type that has no prototype or whose prototype is not a building; the
    // constructor relies on this to skip units.
    BLBuildingUnit* Prototype(int type) {
        return dynamic_cast<BLBuildingUnit*>(g_pBLAllUnits->GetPrototype(type));
    }
    // The production lists the templates would give.
    void Grants(int type, std::initializer_list<int> types) {
        BLBuildingUnit* building = Prototype(type);
        // A fatal failure leaves only this helper, not the test that called it.
        ASSERT_NE(building, nullptr) << type;
        // Replaces the list instead of extending it, so a second call for the same type forgets
        // the first.
        building->m_BuildingAccesses.clear();
        for (int granted : types)
            building->m_BuildingAccesses.push_back({granted, 0.0f, false, 0});
    }
    void Trains(int type, std::initializer_list<int> types) {
        BLBuildingUnit* building = Prototype(type);
        ASSERT_NE(building, nullptr) << type;
        building->m_UnitCreatings.clear();
        // All entries share one time and one key, because the trainer table is checked by unit
        // type alone.
        for (int unit : types)
            building->m_UnitCreatings.push_back({unit, 10.0f, true, 'A'});
    }
    // Keeps the order of the entries, not the order in which they were opened, so expected lists
    // must follow the type numbers.
    std::vector<int> Accessible(const BLHierarchy& tree) {
        std::vector<int> types;
        for (const BLHierarchy::Entry& entry : tree.m_Entries)
            if (entry.Accessible)
                types.push_back(entry.Type);
        return types;
    }
    // A tree with every building type of the registry, as a level load makes it.
    std::unique_ptr<BLHierarchy> Tree() {
        auto tree = std::make_unique<BLHierarchy>();
        // Goes through the types in ascending order, which fixes the order of the entries. Later
        // entries win when names or trainers are assigned, so the cases depend on it.
        for (int type = 0; type < BLAllUnits::NumTypes; ++type)
            if (BLUnit* prototype = g_pBLAllUnits->GetPrototype(type);
                prototype && prototype->m_iUnitKind == BLUnitKind::Building)
                tree->NewBuiding(type);
        return tree;
    }
};

TEST_F(HierarchyTest, LevelLoadGivesBothPlayersTheirTreesWithOnlyTheRussianCentreOpen) {
    Process.InitUnitClasses();
    // Both players are checked, because each has a tree of its own behind m_pHierarchy.
    for (int number : {0, 1}) {
        const BLHierarchy& tree = *Process.GetPlayer(number)->m_pHierarchy;
        std::vector<int> types;
        for (const BLHierarchy::Entry& entry : tree.m_Entries) {
            types.push_back(entry.Type);
            EXPECT_EQ(entry.Count, 0);
        }
        EXPECT_EQ(types,
                  (std::vector<int>{18, 19, 20, 21, 22, 23, 24, 43, 44, 45, 46, 47, 48, 49}));
        // No building is counted yet, so the open centre comes from setting up the tree and not
        // from a grant.
        EXPECT_EQ(Accessible(tree), std::vector<int>{RussianCC});
        EXPECT_FALSE(tree.IsBuildingAccessible(ChineseCC));
    }
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(HierarchyTest, TheFirstBuildingGrantsAndTheLastOneWithdraws) {
    Grants(Barrack, {Laboratory, Factory});
    Grants(Factory, {Helipad, Laboratory});
    std::unique_ptr<BLHierarchy> tree = Tree();
    // The count goes from 0 to 1, which opens the laboratory and the factory.
    tree->AddBuilding(Barrack);
    EXPECT_EQ(Accessible(*tree), (std::vector<int>{RussianCC, Laboratory, Factory}));

    // A second barracks does not grant again.
    tree->MakeBuildingAccessible(false, Laboratory);
    // The laboratory was closed by hand just before, so a repeated grant would show by opening it
    // again. The count goes to 2 and it stays closed.
    tree->AddBuilding(Barrack);
    EXPECT_EQ(Accessible(*tree), (std::vector<int>{RussianCC, Factory}));
    // Restores the state that the first barracks had produced, for the removals below.
    tree->MakeBuildingAccessible(true, Laboratory);

    // The first factory opens the helipad; the laboratory it also grants is open already.
    tree->AddBuilding(Factory);
    tree->RemoveBuilding(Barrack); // one of two: the grants stay
    EXPECT_EQ(Accessible(*tree), (std::vector<int>{RussianCC, Laboratory, Factory, Helipad}));
    // The last barracks withdraws the laboratory although the factory grants it too.
    tree->RemoveBuilding(Barrack);
    // The factory entry closes as well, since the barracks granted it, although one factory is
    // still counted. The helipad stays open because its own grantor still stands.
    EXPECT_EQ(Accessible(*tree), (std::vector<int>{RussianCC, Helipad}));
    EXPECT_EQ(tree->FindEntry(Barrack)->Count, 0);
    EXPECT_EQ(tree->FindEntry(Factory)->Count, 1);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(HierarchyTest, WithdrawingAlsoClosesTheStartCentre) {
    // The start centre is open without any grant. Listing it here lets the last power station's
    // removal close it, which shows that it has no exemption.
    Grants(PowerStation, {RussianCC});
    std::unique_ptr<BLHierarchy> tree = Tree();
    tree->AddBuilding(PowerStation);
    tree->RemoveBuilding(PowerStation);
    EXPECT_FALSE(tree->IsBuildingAccessible(RussianCC));
}

TEST_F(HierarchyTest, RemovalBelowZeroAndOfUnknownTypesIsOnlyLogged) {
    Grants(Barrack, {Laboratory});
    std::unique_ptr<BLHierarchy> tree = Tree();
    // Opened by hand while no barracks is counted, so that a withdrawal would be visible.
    tree->MakeBuildingAccessible(true, Laboratory);
    tree->RemoveBuilding(Barrack);
    // The count is allowed to go from 0 to -1. Grants are withdrawn when a removal brings it to
    // exactly 0, not when it passes below.
    EXPECT_EQ(tree->FindEntry(Barrack)->Count, -1);
    EXPECT_TRUE(tree->IsBuildingAccessible(Laboratory)); // nothing withdrawn
    tree->RemoveBuilding(0);                             // no entry for infantry
    EXPECT_TRUE(Fatals().empty());
    const std::string log = MainLog();
    EXPECT_NE(log.find("BLHierarchy::RemoveBuilding, BuildingCount < 0 (-1), building class "
                       "RussianBarrack"),
              std::string::npos);
    EXPECT_NE(log.find("BLHierarchy::RemoveBuilding building of class RussianInfantry not exist "
                       "in hierarchy"),
              std::string::npos);
}

TEST_F(HierarchyTest, LookupsOfTypesWithoutEntryAreReported) {
    std::unique_ptr<BLHierarchy> tree = Tree();
    // Type 0 is an infantry unit and has no entry. Each of the calls that follow adds one message,
    // and the order of the calls is the order of the expected list.
    tree->AddBuilding(0);
    tree->MakeBuildingAccessible(true, 0);
    EXPECT_FALSE(tree->IsBuildingAccessible(0));
    // Besides the empty name, this call records the second of the two identical
    // IsBuildingAccessible messages below.
    EXPECT_EQ(tree->GetBuildingEntryName(0), "");
    tree->NewBuiding(Barrack);
    const std::vector<Fatal> expected = {
        {"BLHierarchy::AddBuilding, Building not Exist in Hierarchy!!!", "Error"},
        {"BLHierarchy::MakeBuildingAccessible, Building not Exist in Hierarchy!!!", "Error"},
        {"BLHierarchy::IsBuildingAccessible, Building not Exist in Hierarchy!!!", "Error"},
        {"BLHierarchy::IsBuildingAccessible, Building not Exist in Hierarchy!!!", "Error"},
        {"BLHierarchy::NewBuiding, Building already exist in Hierarchy!!!", "Error"},
    };
    EXPECT_EQ(Fatals(), expected);
    // 14 building types and the second barracks entry.
    EXPECT_EQ(tree->m_Entries.size(), 15u); // the duplicate is appended all the same
}

TEST_F(HierarchyTest, EntryNamesComeFromTheGrantorsTemplateOrTypeName) {
    const std::string file = Folders.Temp.Path + "/UITemplates.xml";
    // Only the Russian centre gets a UI element, so its text can be told apart from the plain type
    // name that other grantors fall back to.
    std::ofstream(file) << "<UI><UIElement Name=\"RussianCC\" Text=\"Headquarters\"/></UI>";
    BLGameUI ui;
    ui.LoadUITemplatesFrom(file, 1024.0f, 768.0f);
    Grants(RussianCC, {Barrack, Turret});
    Grants(Barrack, {Laboratory});
    Grants(Factory, {Laboratory}); // later in the entries: it names the laboratory
    std::unique_ptr<BLHierarchy> tree = Tree();
    // Called once the grants, the UI templates and the entries are all in place, as the names are
    // drawn from them.
    tree->SetEntryNames();
    EXPECT_EQ(tree->GetBuildingEntryName(Barrack), "Headquarters");
    EXPECT_EQ(tree->GetBuildingEntryName(Turret), "Headquarters");
    // The barracks grants it too, but the factory comes later and overwrites that name. Without a
    // UI element the factory lends its type name.
    EXPECT_EQ(tree->GetBuildingEntryName(Laboratory), "RussianFactory");
    EXPECT_EQ(tree->GetBuildingEntryName(Helipad), ""); // granted by none
}

TEST_F(HierarchyTest, TrainerTableNamesTheLastTrainingBuilding) {
    // Type 3 is trained by both buildings; the barracks, 19, comes after the centre, 18, and takes
    // the row.
    Trains(RussianCC, {0, 3});
    Trains(Barrack, {1, 3});
    std::unique_ptr<BLHierarchy> tree = Tree();
    tree->BuildTrainerTable();
    for (int type = 0; type < BLHierarchy::NumTypes; ++type) {
        // 54 stands in the row of a type that nobody trains, which here is every type except 0, 1
        // and 3.
        const int expected = type == 0 ? RussianCC : type == 1 || type == 3 ? Barrack : 54;
        // Each row repeats its own index as the first value, so the pair checks the position as
        // well as the trainer.
        EXPECT_EQ(tree->m_Trainers[type], std::make_pair(type, expected)) << type;
    }
}

} // namespace
