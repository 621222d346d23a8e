// The unit registry: type names, combat sides, state and slot names, the
// template reader's failures with their exact texts, the content's templates,
// food and attack ranges.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "Game/Units/UnitWorld.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_TransportUnit.h"

namespace {

using UnitWorld::Fatal;
using UnitWorld::Fatals;

// Checks the unit registry through its calls: the static look-ups between numbers and texts, the
// reading of template files, and the factory that builds a unit for a type number. The template
// tests compose XML with AllTypesBut, let LoadText write and read it, then look at the prototypes
// held by the global g_pBLAllUnits. Error boxes are collected in Fatals(), which adds up within a
// test, so tests that compare it case by case clear it first. Cases that need an empty registry
// delete the global one and construct another, which registers itself in that global.
class AllUnitsTest : public UnitWorld::Fixture {
protected:
    // Writes a template file into the test's folder and reads it.
    void LoadText(const std::string& text) {
        const std::string path = Folders.Temp.Path + "/template_units.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before UnitsLoad opens the file. Binary mode keeps the bytes exactly as composed.
        std::ofstream(path, std::ios::binary) << text;
        // The constructor stores the new registry in g_pBLAllUnits, which is why the result of new
        // is dropped here and the global is used right after.
        if (!g_pBLAllUnits)
            new BLAllUnits();
        g_pBLAllUnits->UnitsLoad(path);
    }
    static std::string Cp1251(const char* utf8) { return Platform::Utf8ToCp1251(utf8); }
};

// Every type but the given one, as Unit elements.
std::string AllTypesBut(int skipped, const std::string& extra = "") {
    std::string units;
    // A skipped number that is no type, such as -1, leaves nothing out. With 7, type 7 has no
    // element unless extra brings one, and a type without a prototype makes the load report
    // missing parameters.
    for (int id = 0; id < BLAllUnits::NumTypes; ++id)
        if (id != skipped)
            units += std::string("<Unit Name=\"u\" Type=\"") + BLAllUnits::GetTypeName(id) +
                     "\"><CombatSide side=\"humans\"/></Unit>";
    // The extra elements come last, so they are read after the generated ones.
    return "<TemplateUnits><Units>" + units + extra + "</Units></TemplateUnits>";
}

TEST_F(AllUnitsTest, TypeNamesMatchWithoutCaseAndNoTypeIs54) {
    EXPECT_EQ(BLAllUnits::GetTypeId("russianinfantry"), 0);
    EXPECT_EQ(BLAllUnits::GetTypeId("RUSSIANINFANTRY"), 0);
    EXPECT_EQ(BLAllUnits::GetTypeId("NeutralCover"), 53);
    // 54 is one past the last type and equals NumTypes. An unknown name gives this number rather
    // than -1, so callers must compare with NumTypes before using the result as an index.
    EXPECT_EQ(BLAllUnits::GetTypeId("Tank"), 54);
    EXPECT_STREQ(BLAllUnits::GetTypeName(52), "Train");
    EXPECT_STREQ(BLAllUnits::GetTypeName(54), "");
}

TEST_F(AllUnitsTest, CombatSidesAreExactTexts) {
    EXPECT_EQ(BLAllUnits::GetCombatSide("humans"), 1);
    EXPECT_EQ(BLAllUnits::GetCombatSide("demons"), 0);
    EXPECT_EQ(BLAllUnits::GetCombatSide("neutrals"), 2);
    EXPECT_TRUE(Fatals().empty());
    // Unlike type names, sides are compared with case: "Humans" gives -1 and an error box, where
    // "humans" gives 1.
    EXPECT_EQ(BLAllUnits::GetCombatSide("Humans"), -1);
    EXPECT_EQ(BLAllUnits::GetCombatSideName(3), "");
    EXPECT_EQ(BLAllUnits::GetCombatSideName(0), "demons");
    // The two boxes come from the two bad calls above, in call order: first the unknown text, then
    // the unknown number 3. The valid look-up of side 0 adds none.
    EXPECT_EQ(Fatals(), (std::vector<Fatal>{{"Unknown CombatSide of Unit!!", "error"},
                                            {"Unknown CombatSide!!!", "error"}}));
}

TEST_F(AllUnitsTest, StateAndSlotNames) {
    // The values with empty names include gaps inside the range (14 and 15 lie between BAppear and
    // Work2) as well as values outside it, so the look-up must cope with both and with negatives.
    const std::vector<std::pair<int, std::string>> states = {
        {0, ""},       {1, "Idle"},   {5, "Die"}, {13, "BAppear"}, {14, ""}, {15, ""},
        {16, "Work2"}, {17, "Siege"}, {18, ""},   {21, ""},        {-1, ""}};
    for (const auto& [value, name] : states)
        EXPECT_EQ(BLAllUnits::GetStateName(static_cast<BLUnitState>(value)), name) << value;
    EXPECT_STREQ(BLAllUnits::GetAnimationName(0), "A_Idle_1");
    EXPECT_STREQ(BLAllUnits::GetAnimationName(19), "A_Start");
    EXPECT_STREQ(BLAllUnits::GetAnimationName(33), "A_Siege_Off");
    // Slot 33 is the last with a name; the number after it gives an empty string, not a null
    // pointer, as EXPECT_STREQ would tell the two apart.
    EXPECT_STREQ(BLAllUnits::GetAnimationName(34), "");
}

TEST_F(AllUnitsTest, BrokenTemplateFilesGiveTheirTexts) {
    const std::string missingType = "Some unit's parameters not exist!!!";
    struct Case {
        const char* Name;
        std::string Text; // "" for no file
        std::vector<Fatal> Fatals;
    };
    // The first four files stop at their first fault and give one box. The last two are well
    // formed and are read to the end, so the gap at type 7 is reported as well. The unknown type
    // gives three boxes: the name is not found, the factory has no class for number 54, and type 7
    // is still empty.
    const std::vector<Case> cases = {
        {"missing", "", {{"file unit.xml not found!!!", "Error"}}},
        {"malformed",
         "<TemplateUnits><Units>",
         {{Cp1251("Неправильный формат файла template_units.xml"), "Error"}}},
        {"no root",
         "<Templates/>",
         {{Cp1251("Неправильный формат файла template_units.xml, <TemplateUnits/> not found"),
           "Error"}}},
        {"no Units",
         "<TemplateUnits><Characters/></TemplateUnits>",
         {{Cp1251("Неправильный формат файла unit.xml, <Units/> not found"), "Error"}}},
        {"unknown Type",
         AllTypesBut(7, "<Unit Name=\"x\" Type=\"Tank\"><CombatSide side=\"humans\"/></Unit>"),
         {{"Unit's type not specified!", "Error"},
          {"Unit's class not specified", "Error"},
          {missingType, "Error"}}},
        {"hostile MaxHealth",
         AllTypesBut(7, "<Unit Name=\"x\" Type=\"RussianBMP\"><CombatSide side=\"humans\"/>"
                        "<MaxHealth x=\"0\"/></Unit>"),
         {{missingType, "Error"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fatals().clear();
        // A registry kept from the case before would still hold its prototypes, and these could
        // fill the gap that the next case expects to be reported.
        delete g_pBLAllUnits;
        new BLAllUnits();
        if (c.Text.empty())
            g_pBLAllUnits->UnitsLoad(Folders.Temp.Path + "/none.xml");
        else
            LoadText(c.Text);
        // The whole list is compared, so an additional box or a changed order fails the case too.
        EXPECT_EQ(Fatals(), c.Fatals);
    }
}

TEST_F(AllUnitsTest, HostileNumbersRefuseTheElementWithALogLine) {
    struct Case {
        const char* Keys;
        const char* Line;
    };
    // The log line shows the number as parsed, not as written: 1e999 overflows and appears as inf.
    // Health is judged against the maximum of the same element, so 60 is refused beside a
    // MaxHealth of 50.
    const std::vector<Case> cases = {
        {"<MaxHealth x=\"nan\"/>", "MaxHealth=nan refused"},
        {"<MaxHealth x=\"-5\"/>", "MaxHealth=-5 refused"},
        {"<MaxHealth x=\"50\"/><Health x=\"60\"/>", "Health=60 refused"},
        {"<Food x=\"-1\"/>", "Food=-1 refused"},
        {"<fRotateSpeedFactor x=\"0\"/>", "fRotateSpeedFactor=0 refused"},
        {"<SightRange x=\"-2\"/>", "SightRange=-2 refused"},
        {"<Damage x=\"1e999\"/>", "Damage=inf refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        Fatals().clear();
        delete g_pBLAllUnits;
        new BLAllUnits();
        LoadText(AllTypesBut(3, std::string("<Unit Name=\"Odd\" Type=\"RussianCivil\">"
                                            "<CombatSide side=\"humans\"/>") +
                                    c.Keys + "</Unit>"));
        // One bad number discards the whole element, not just the key. Type 3 is then left without
        // a prototype, which is why the box about missing parameters follows.
        EXPECT_EQ(g_pBLAllUnits->GetPrototype(3), nullptr);
        EXPECT_EQ(Fatals(), (std::vector<Fatal>{{"Some unit's parameters not exist!!!", "Error"}}));
        const std::string log = MainLog();
        EXPECT_NE(log.find(std::string("Unit template \"Odd\" (RussianCivil): ") + c.Line),
                  std::string::npos)
            << log;
    }
}

TEST_F(AllUnitsTest, ElementNamesDoNotMatterAndTheLaterOfTwoWins) {
    // Type 0 is left out of the generated part, so both candidates for it stand in the extra text.
    // The first is named Tank as an element and the second spells its type in another case; both
    // are accepted, and the second replaces the first.
    LoadText(AllTypesBut(0, "<Tank Name=\"first\" Type=\"RussianInfantry\"><CombatSide "
                            "side=\"humans\"/><Food x=\"2\"/></Tank>"
                            "<Unit Name=\"second\" Type=\"russianINFANTRY\"><CombatSide "
                            "side=\"humans\"/><Food x=\"3\"/></Unit>"));
    EXPECT_TRUE(Fatals().empty());
    ASSERT_NE(g_pBLAllUnits->GetPrototype(0), nullptr);
    EXPECT_EQ(g_pBLAllUnits->GetPrototype(0)->m_sName, "second");
    EXPECT_EQ(g_pBLAllUnits->GetPrototype(0)->m_iFood, 3);
}

TEST_F(AllUnitsTest, AnElementWithOnlyItsSideTakesTheDefaults) {
    LoadText(AllTypesBut(-1));
    const BLUnit* unit = g_pBLAllUnits->GetPrototype(3);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->m_bPrototype);
    EXPECT_EQ(unit->m_fMaxHealth, 100.0f);
    EXPECT_EQ(unit->m_fHealth, 100.0f);
    EXPECT_EQ(unit->m_iArmor, 0);
    // The value -1 marks radii, ranges and the price as not given, while armour, splash and turn
    // radius start at 0. Code that reads these fields has to tell -1 from a real distance.
    EXPECT_EQ(unit->m_fAttackRadiusNear, -1.0f);
    EXPECT_EQ(unit->m_fAttackRadiusFar, -1.0f);
    EXPECT_EQ(unit->m_fSightRange, -1.0f);
    EXPECT_EQ(unit->m_fDeadZoneRadius, -1.0f);
    EXPECT_EQ(unit->m_fSplashRadius, 0.0f);
    EXPECT_EQ(unit->m_fTurnRadius, 0.0f);
    EXPECT_EQ(unit->m_fFlyingHeightSpeed, 1000.0f);
    EXPECT_EQ(unit->m_iPrice, -1);
    EXPECT_EQ(unit->m_fRotateSpeedFactor, 1.0f);
    EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
    EXPECT_EQ(unit->enCombatSide, 1);
}

TEST_F(AllUnitsTest, ArmourIsClampedBetweenItsBounds) {
    struct Case {
        const char* Keys;
        int Min, Armor, Max;
    };
    // Fractions are cut off, not rounded: a minimum of 3.9 becomes 3. With no other key given,
    // armour and maximum are lifted from 0 to that 3. In the first row armour 2 rises to the
    // minimum 4, in the second 12.7 is held at the maximum 9. The last row shows that a negative
    // CanAttackSquare counts as no.
    const std::vector<Case> cases = {
        {"<MinArmor x=\"4\"/><Armor x=\"2\"/><MaxArmor x=\"9\"/>", 4, 4, 9},
        {"<MinArmor x=\"1\"/><Armor x=\"12.7\"/><MaxArmor x=\"9\"/>", 1, 9, 9},
        {"<MinArmor x=\"3.9\"/>", 3, 3, 3},
        {"<CanAttackSquare x=\"-1\"/>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        delete g_pBLAllUnits;
        new BLAllUnits();
        LoadText(AllTypesBut(3, std::string("<Unit Type=\"RussianCivil\"><CombatSide "
                                            "side=\"humans\"/>") +
                                    c.Keys + "</Unit>"));
        const BLUnit* unit = g_pBLAllUnits->GetPrototype(3);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->m_iMinArmor, c.Min);
        EXPECT_EQ(unit->m_iArmor, c.Armor);
        EXPECT_EQ(unit->m_iMaxArmor, c.Max);
        EXPECT_FALSE(unit->CanAttackSquare());
    }
}

TEST_F(AllUnitsTest, TheContentsTemplatesLoadAllTypesSilently) {
    LoadTemplates();
    EXPECT_TRUE(Fatals().empty());
    for (int id = 0; id < BLAllUnits::NumTypes; ++id) {
        const BLUnit* prototype = g_pBLAllUnits->GetPrototype(id);
        ASSERT_NE(prototype, nullptr) << id;
        EXPECT_EQ(prototype->m_iUnitType, id);
        ASSERT_NE(prototype->m_pModel, nullptr) << id;
    }
    // Each of the 54 types has a character of its own, so the count equals the number of types.
    EXPECT_EQ(App.m_Characters.size(), 54u);
    const std::string log = MainLog();
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    // A second load keeps the characters already known.
    g_pBLAllUnits->UnitsLoad(g_GameSettings.MakeRootPath("Media\\Units\\template_units.xml"));
    EXPECT_EQ(App.m_Characters.size(), 54u);
}

// The shipped weapons that hurt an area have a radius to hurt it in: without
// one the rifleman's grenade and the mech's napalm hit only a unit standing on
// the aim point. The grenade bursts like the Chinese grenadier's, the mech's
// napalm is the flame tank's.
TEST_F(AllUnitsTest, TheShippedAreaWeaponsHaveTheirSplashRadius) {
    LoadTemplates();
    ASSERT_TRUE(Fatals().empty());
    // Equality with the matching type ties the radii together: changing one template without its
    // partner fails here. The flame tank is matched with itself, so for that row the check above
    // zero is the one that counts.
    const struct {
        const char* weapon;
        int type;
        int like; // the type whose area it matches
    } cases[] = {
        {"rifleman's grenade", 0, 27},
        {"mech's napalm", 16, 29},
        {"flame tank's napalm", 29, 29},
        {"mine", 15, 32},
    };
    for (const auto& c : cases) {
        const BLUnit* weapon = g_pBLAllUnits->GetPrototype(c.type);
        const BLUnit* like = g_pBLAllUnits->GetPrototype(c.like);
        ASSERT_NE(weapon, nullptr) << c.weapon;
        ASSERT_NE(like, nullptr) << c.weapon;
        EXPECT_GT(weapon->m_fSplashRadius, 0.0f) << c.weapon;
        EXPECT_EQ(weapon->m_fSplashRadius, like->m_fSplashRadius) << c.weapon;
    }
}

TEST_F(AllUnitsTest, TheFactoryBuildsTheClassOfEachType) {
    for (int id = 0; id < BLAllUnits::NumTypes; ++id) {
        // NewUnit hands over a raw pointer that the caller owns; the unique_ptr frees it at the
        // end of each round.
        std::unique_ptr<BLUnit> unit(BLAllUnits::NewUnit("n", id));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->m_iUnitType, id);
        ASSERT_NE(unit->m_pStateMachine, nullptr);
        // The command centres, barracks, laboratories, factories, power
        // stations and helipads run the building graph.
        const bool building = (id >= 18 && id <= 23) || (id >= 43 && id <= 48);
        // The neutral bunker and the cover run the bunker graph.
        const bool bunker = id == 51 || id == 53;
        // The heroes and the Russian civilians run graphs named after their
        // classes (the general's copy keeps the general's); both turrets run
        // the turret graph, the technicians their side's medic graph and both
        // mines the mine graph.
        const std::map<int, std::string> own = {
            {2, "BLRussianAngel"},      {3, "BLRussianCivil"},    {4, "BLRussianIvan"},
            {17, "BLRussianProfessor"}, {38, "BLChineseGeneral"}, {42, "BLChineseGeneral"},
            {24, "SETurret"},           {49, "SETurret"},         {12, "BLRussianMedic"},
            {13, "BLRussianMedic"},     {36, "BLChineseMedic"},   {37, "BLChineseMedic"},
            {15, "BLRussianMine"},      {32, "BLRussianMine"}};
        const auto named = own.find(id);
        // The order of the choice matters: a graph listed by type number comes first, then bunker,
        // then building, and BLUnit is what remains. Type 24 is a building by kind, yet its graph
        // is SETurret.
        EXPECT_EQ(unit->m_pStateMachine->m_sName, named != own.end() ? named->second
                                                  : bunker           ? "BLBunkerUnit"
                                                  : building         ? "BLBuildingUnit"
                                                                     : "BLUnit")
            << id;
    }
    // The virtual unit base under buildings and vehicles.
    std::unique_ptr<BLUnit> turret(BLAllUnits::NewUnit("t", 24));
    EXPECT_NE(dynamic_cast<BLBuildingUnit*>(turret.get()), nullptr);
    EXPECT_NE(dynamic_cast<BLTransportUnit*>(turret.get()), nullptr);
    EXPECT_EQ(turret->m_iUnitKind, BLUnitKind::Building);
    EXPECT_EQ(BLAllUnits::NewUnit("x", 54), nullptr);
    // The list holds just the box for number 54, which also proves that building types 0 to 53
    // raised none.
    EXPECT_EQ(Fatals(), (std::vector<Fatal>{{"Unit's class not specified", "Error"}}));
}

TEST_F(AllUnitsTest, FoodOfSquadTypesAndTheLongestRange) {
    LoadText(AllTypesBut(-1));
    g_pBLAllUnits->GetPrototype(0)->m_iFood = 2;
    g_pBLAllUnits->GetPrototype(1)->m_iFood = 5;
    g_GameSettings.g_UseSquads = 1;
    // With squads on, the price in food of type 0 is counted four times: 2 becomes 8. Type 1 keeps
    // its 5 even when asked for a squad, and the setting switched off brings type 0 back to 2.
    EXPECT_EQ(g_pBLAllUnits->GetFood(0, true), 8);
    EXPECT_EQ(g_pBLAllUnits->GetFood(0, false), 2);
    EXPECT_EQ(g_pBLAllUnits->GetFood(1, true), 5);
    g_GameSettings.g_UseSquads = 0;
    EXPECT_EQ(g_pBLAllUnits->GetFood(0, true), 2);

    g_pBLAllUnits->GetPrototype(6)->m_fAttackRadiusFar = 1200.0f; // kind 2
    g_pBLAllUnits->GetPrototype(7)->m_fAttackRadiusFar = 900.0f;
    EXPECT_EQ(g_pBLAllUnits->GetMaxAttackRange(BLUnitKind::Vehicle), 1200.0f);
    // The other prototypes have the default range of -1, yet the answer is 0: the search for the
    // longest range does not go below zero.
    EXPECT_EQ(g_pBLAllUnits->GetMaxAttackRange(BLUnitKind::AreaTarget), 0.0f);
}

} // namespace
