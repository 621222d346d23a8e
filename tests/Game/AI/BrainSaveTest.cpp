// The brain in saved games: the "Brain" element's layout, a filled brain
// that writes the same element after a load, a brain that is off, and the
// reader's defaults and its distrust of ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Game/Simulation/Script/ScriptWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace {

// Takes a brain's state to XML and back and compares both ends. SaveText writes a brain under a
// Player element to a temporary file and returns the text; LoadText writes a text to that same
// file, parses it and loads it into a new brain. The tests either feed the saved text back and
// save again, or hand LoadText a text written by hand to see what the reader makes of gaps,
// duplicates and odd ids. Groups and units stay alive in the scripted world between saving and
// loading, so an id in the text can be resolved to the very same object.
class BrainSaveTest : public ScriptWorld::Fixture {
protected:
    // The player's own brain must be moved out before Fresh is called, since Fresh overwrites the
    // pointer and would destroy it. The process id in the file name keeps test processes running
    // side by side from writing to the same file.
    BrainSaveTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        SavedUnlocked = Computer->m_bAllClassesUnlocked;
        Brain = Fresh();
        Path = "/tmp/brain_save_" + std::to_string(getpid()) + ".xml";
    }
    // Restoring the pointer destroys whichever brain the test made last. Removing the file does no
    // harm when a test never wrote one.
    ~BrainSaveTest() override {
        Computer->m_pBrain = std::move(SavedBrain);
        Computer->m_bAllClassesUnlocked = SavedUnlocked;
        std::remove(Path.c_str());
    }
    // A new brain for the computer player, off.
    BLBrain* Fresh() {
        // The assignment destroys the previous brain. After this call, and so after every
        // LoadText, pointers from earlier calls dangle, the member Brain among them.
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Computer->m_pBrain->SetPlayer(Computer);
        Computer->m_pBrain->Create();
        return Computer->m_pBrain.get();
    }
    // The player element with the brain's state, as file text.
    std::string SaveText(BLBrain* brain) {
        // The document owns the player element once it is set as root, so only the document needs
        // an owner here.
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* player = doc->CreateNode("Player");
        doc->SetRoot(player);
        brain->SaveState(player);
        EXPECT_TRUE(doc->Save(Path));
        std::ifstream in(Path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Loads the player element of the text into a fresh brain.
    BLBrain* LoadText(const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk before the parser opens the file.
        std::ofstream(Path) << text;
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(Path));
        EXPECT_NE(doc, nullptr);
        BLBrain* brain = Fresh();
        // The expectation above does not end the function, so a text that fails to parse has to be
        // caught here. The caller then gets a new brain with its defaults.
        if (doc)
            brain->LoadState(doc->GetRoot("Player"));
        return brain;
    }
    std::string PlayerXml(const std::string& brain) { return "<Player>" + brain + "</Player>"; }

    BLPlayer* Computer = nullptr;
    BLBrain* Brain = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
    bool SavedUnlocked = false;
    std::string Path;
};

// A player element without a Brain child is how a brain that is off is stored, so loading it must
// leave the new brain off and without idle groups.
TEST_F(BrainSaveTest, ABrainThatIsOffWritesNothingAndStaysOff) {
    const std::string text = SaveText(Brain);
    EXPECT_EQ(text.find("<Brain"), std::string::npos) << text;
    BLBrain* loaded = LoadText(text);
    EXPECT_FALSE(loaded->m_bEnable);
    EXPECT_TRUE(loaded->m_IdleGroups.empty());
}

TEST_F(BrainSaveTest, TheElementHoldsTheMembersInNameOrderThenTheLists) {
    // This call switches the brain on; the argument is not the on/off state, as the saved
    // m_bEnable of 1 at the end shows. Without it SaveState would write no element.
    Brain->SetEnable(false);
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* player = doc->CreateNode("Player");
    doc->SetRoot(player); // the document owns the element
    Brain->SaveState(player);
    TXMLNode* brain = player->FindChild("Brain");
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->GetAttribute("Id", ""), Brain->GetIdString());
    std::vector<std::string> names;
    for (TXMLNode* child : TXMLGetChildren(brain))
        names.push_back(child->GetName());
    // The single values come first, sorted by name, then the lists in a fixed order of their own.
    // The comparison is exact, so a member that is added, renamed or moved has to be changed here
    // as well.
    const std::vector<std::string> expected = {
        "m_attack.cur_group_size",
        "m_attack.debug.groups_ready",
        "m_attack.debug.units_ready_in_last",
        "m_attack.enemy_zone.center",
        "m_attack.enemy_zone.radius",
        "m_attack.estimation.asked_number",
        "m_attack.estimation.near_to_pt",
        "m_attack.force_time_to_attack",
        "m_attack.sended_units",
        "m_attack.state",
        "m_bEnable",
        "m_bUnitOrderAvailable",
        "m_enBrainTactic",
        "m_enBuildingOrderNeedClass",
        "m_enUnitOrderNeedClass",
        "m_gen_group_number",
        "m_pUnitOrderGroup",
        "m_spec_ability_props.fForceTimeToApply",
        "m_spec_ability_props.gs_to_time_0.next_time",
        "m_spec_ability_props.gs_to_time_0.units",
        "m_spec_ability_props.gs_to_time_1.next_time",
        "m_spec_ability_props.gs_to_time_1.units",
        "m_spec_ability_props.gs_to_time_2.next_time",
        "m_spec_ability_props.gs_to_time_2.units",
        "m_spec_ability_props.nSpecAbilityGroupSize",
        "GatherPoints",
        "AttackGroups",
        "Estimation",
        "IdleGroups",
        "BunkerGroups",
        "DisabledForBuildingGroups",
        "BattleZones",
        "SpecAbilities",
        "GuardGroups",
    };
    EXPECT_EQ(names, expected);
    // These two lists have a fixed length and are written in full even for a brain that has done
    // nothing, ten flags and three proportions.
    EXPECT_EQ(TXMLGetChildren(brain->FindChild("SpecAbilities")).size(), 10u);
    EXPECT_EQ(TXMLGetChildren(brain->FindChild("Estimation")).size(), 3u);
    EXPECT_EQ(brain->GetChildInt("m_bEnable", 0), 1);
}

// Fills each kind of record, then requires the text saved after a load to equal the first text.
// The checks in between name the part that went wrong when the texts differ.
TEST_F(BrainSaveTest, AFilledBrainWritesTheSameElementAfterALoad) {
    Brain->SetEnable(false);
    // Switching the brain on has already created its main idle group, so there is a first record
    // to take.
    BLGroup* main = Brain->m_IdleGroups.front().pGroup;
    BLUnit* a = Place(1, 1, 100.0f, 0.0f);
    BLUnit* b = Place(1, 2, 200.0f, 0.0f);
    BLUnit* enemy = Place(0, 1, 900.0f, 0.0f);
    auto* building = Place<BLBuildingUnit>(1, 3, 0.0f, 0.0f);
    auto* bunker = Place<BLBunkerUnit>(2, 4, 5000.0f, 0.0f);
    main->AddUnits({a});
    BLGroup* wave = BLScript::GetOrCreateGroup("AttackBaseGroup_5", 1);
    wave->AddUnits({b});
    BLGroup* capture = BLScript::GetOrCreateGroup("BunkerCapture_6", 1);
    BLGroup* guard = BLScript::GetOrCreateGroup("GuardGroup_7", 1);
    BLScript::GetOrCreateGroup("Barracks", 1);

    // The numbers set in this test have exact binary forms, such as 4.5 and 0.25, so writing them
    // as decimals need not lose anything.
    Brain->m_attack.gather_points = {{1.0f, 2.0f, 3.0f}, {4.5f, 0.0f, -6.0f}};
    BLBrain::AttackGroupRecord attack;
    attack.gather_point = {10.0f, 0.0f, 20.0f};
    attack.pGroup = wave;
    attack.nInitialSize = 4;
    // States are keyed by the unit's load id, not by pointer. The map sorts by id, so the order
    // given here does not affect the text.
    attack.States = {{b->m_nLoadId, 2}, {a->m_nLoadId, 1}};
    Brain->m_attack.groups.push_back(attack);
    Brain->m_attack.state = 1;
    Brain->m_attack.zone_center = {7.0f, 8.0f, 9.0f};
    Brain->m_attack.estimation.proportions[0] = 0.25f;
    Brain->m_IdleGroups.push_back({wave, 12.5f});
    // The bunker is held by its load id while the group is held by pointer, so a load has to look
    // up the group but can take the bunker's number as it is.
    Brain->m_BunkerGroups.push_back(
        {bunker->m_nLoadId, capture, {4000.0f, 1.0f, 0.0f}, {{a->m_nLoadId, 0}}});
    Brain->m_DisabledForBuildingGroups.push_back("Barracks");
    BLBrain::BattleZone zone;
    zone.center = {300.0f, 0.0f, 400.0f};
    zone.fRadius = 1500.0f;
    zone.fLifeTime = 12.0f;
    zone.fRemainToDead = 3.0f;
    zone.m_spec_ability.fRemainToApply = 30.0f;
    zone.m_spec_ability.nUsed = 2;
    // A fighting pair is two load ids, the own unit first and then the enemy.
    zone.fight_units = {{a->m_nLoadId, enemy->m_nLoadId}};
    Brain->m_BattleZones.push_back(zone);
    Brain->m_SpecAbilityFlags[3] = 1;
    BLBrain::GuardGroupRecord record;
    record.pGroup = guard;
    record.center = {0.0f, 0.0f, 0.0f};
    record.radius = 5120.0f;
    record.state = 1;
    record.zone_units = {building};
    Brain->m_GuardGroups.push_back(record);
    // The record is reused for the main idle group, with the building still in its list. Only the
    // group and the flag tell it from the one before, so the save has to leave it out because of
    // the flag.
    record.pGroup = main;
    record.bMainIdle = true;
    Brain->m_GuardGroups.push_back(record);
    Brain->m_gen_group_number = 7;

    const std::string first = SaveText(Brain);
    // From here on the member Brain is gone, so the test compares with its own local variables and
    // the first text. The pointer comparisons below work because the groups and units still exist.
    BLBrain* loaded = LoadText(first);
    EXPECT_TRUE(loaded->m_bEnable);
    ASSERT_EQ(loaded->m_IdleGroups.size(), 2u);
    EXPECT_EQ(loaded->m_IdleGroups.front().pGroup, main);
    ASSERT_EQ(loaded->m_attack.groups.size(), 1u);
    EXPECT_EQ(loaded->m_attack.groups.front().pGroup, wave);
    EXPECT_EQ(loaded->m_attack.groups.front().States, attack.States);
    ASSERT_EQ(loaded->m_BunkerGroups.size(), 1u);
    EXPECT_EQ(loaded->m_BunkerGroups.front().Bunker, bunker->m_nLoadId);
    EXPECT_EQ(loaded->m_BunkerGroups.front().pGroup, capture);
    ASSERT_EQ(loaded->m_BattleZones.size(), 1u);
    EXPECT_EQ(loaded->m_BattleZones.front().m_spec_ability.nUsed, 2);
    EXPECT_EQ(loaded->m_BattleZones.front().fight_units.front().m_enemy, enemy->m_nLoadId);
    EXPECT_EQ(loaded->m_SpecAbilityFlags[3], 1);
    // The main idle group's guard record is rebuilt, never saved.
    ASSERT_EQ(loaded->m_GuardGroups.size(), 1u);
    EXPECT_FALSE(loaded->m_GuardGroups.front().bMainIdle);
    // The saved id of the building is resolved back to the building itself.
    EXPECT_EQ(loaded->m_GuardGroups.front().zone_units, std::list<BLUnit*>{building});
    EXPECT_EQ(loaded->m_gen_group_number, 7);
    EXPECT_EQ(loaded->m_attack.state, 1);
    EXPECT_EQ(loaded->m_DisabledForBuildingGroups, std::vector<std::string>{"Barracks"});
    // Not saved: started afresh.
    EXPECT_FLOAT_EQ(loaded->m_fGuardRebuildTimer, 180.0f);

    // This is the widest check: a value that is written but not read back would show up here as a
    // default, even if no line above looks at it.
    EXPECT_EQ(SaveText(loaded), first);
}

TEST_F(BrainSaveTest, MissingPartsTakeTheirDefaultsAndStrangeEntriesAreSkipped) {
    BLUnit* unit = Place(1, 1, 0.0f, 0.0f);
    BLGroup* group = BLScript::GetOrCreateGroup("Some", 1);
    // The unit's id exists but belongs to no group. It is put where a group is expected, to tell a
    // wrong kind of object from an unknown id.
    const std::string uid = unit->GetIdString(), gid = group->GetIdString();
    NewMainLog();
    BLBrain* brain = LoadText(
        PlayerXml("<Brain>"
                  "<AttackGroups>"
                  "<AttackGroup><pGroup id=\"" +
                  uid +
                  "\"/><States>"
                  "<Unit id=\"5\" state=\"2\"/><Unit id=\"5\" state=\"0\"/><Unit id=\"6\"/>"
                  "<Unit id=\"x\" state=\"2\"/></States></AttackGroup>"
                  "<AttackGroup/>"
                  "</AttackGroups>"
                  "<IdleGroups><IdleGroup><pGroup id=\"" +
                  uid +
                  "\"/></IdleGroup>"
                  "<IdleGroup><pGroup id=\"" +
                  gid +
                  "\"/></IdleGroup></IdleGroups>"
                  "<BunkerGroups><BunkerGroup><pGroup id=\"" +
                  uid +
                  "\"/></BunkerGroup></BunkerGroups>"
                  "<SpecAbilities><flags x=\"1\"/><flags x=\"2\"/><flags x=\"3\"/><flags x=\"4\"/>"
                  "<flags x=\"5\"/><flags x=\"6\"/><flags x=\"7\"/><flags x=\"8\"/><flags x=\"9\"/>"
                  "<flags x=\"10\"/><flags x=\"11\"/><flags x=\"12\"/></SpecAbilities>"
                  "<GuardGroups><GuardGroup><pGroup Name=\"Nope\"/></GuardGroup>"
                  "<GuardGroup><pGroup Name=\"Some\"/><zone_unit id=\"" +
                  uid +
                  "\"/></GuardGroup>"
                  "</GuardGroups>"
                  "<BattleZones><BattleZone/></BattleZones>"
                  "</Brain>"));
    // The text has no m_bEnable, so the presence of the Brain element alone switches the brain on.
    EXPECT_TRUE(brain->m_bEnable);
    ASSERT_EQ(brain->m_attack.groups.size(), 2u);
    const auto& first = brain->m_attack.groups.front();
    // The record stays in the list with a null group instead of being dropped, so code that walks
    // these lists has to check the pointer.
    EXPECT_EQ(first.pGroup, nullptr);
    // For the doubled id 5 the first state, 2, wins over the later 0. Id 6 has no state and gets
    // 1, and the id that is not a number is skipped.
    EXPECT_EQ(first.States, (std::map<int, int>{{5, 2}, {6, 1}}));
    // An empty element still makes a record, with size 0 and its point at the origin.
    EXPECT_EQ(brain->m_attack.groups.back().nInitialSize, 0);
    EXPECT_EQ(brain->m_attack.groups.back().gather_point, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(brain->m_IdleGroups.size(), 2u);
    EXPECT_EQ(brain->m_IdleGroups.front().pGroup, nullptr);
    // The second idle group carries a real group id and resolves, so the null before it comes from
    // the wrong object and not from a reader that finds nothing.
    EXPECT_EQ(brain->m_IdleGroups.back().pGroup, group);
    ASSERT_EQ(brain->m_BunkerGroups.size(), 1u);
    // With no Bunker child the id becomes -1, the value for no object.
    EXPECT_EQ(brain->m_BunkerGroups.front().Bunker, -1);
    // Twelve flags are given for ten places. The first ten are taken in order, so row 0 holds 1
    // and row 9 holds 10, and the last two are ignored.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(brain->m_SpecAbilityFlags[row], row + 1);
    EXPECT_EQ(brain->m_SpecAbilityFlags.size(), 10u);
    // The unknown guard group is skipped; the unit is no building.
    ASSERT_EQ(brain->m_GuardGroups.size(), 1u);
    // Guard groups are looked up by name, and one that is not found loses its whole record, unlike
    // the groups given by id above, which keep theirs with a null pointer.
    EXPECT_EQ(brain->m_GuardGroups.front().pGroup, group);
    EXPECT_TRUE(brain->m_GuardGroups.front().zone_units.empty());
    ASSERT_EQ(brain->m_BattleZones.size(), 1u);
    // A zone without this value gets 5 left to live rather than 0.
    EXPECT_FLOAT_EQ(brain->m_BattleZones.front().fRemainToDead, 5.0f);
    EXPECT_EQ(brain->m_BattleZones.front().m_spec_ability.nUsed, 0);

    const std::string log = NewMainLog();
    // Each of the three readers has to report the wrong object under its own name, so the log
    // tells which list held it.
    for (const char* reader : {"AttackGroup", "IdleGroup", "BunkerGroup"})
        EXPECT_NE(log.find("BLBrain::LoadState_" + std::string(reader) + " - object with id " +
                           uid + " is not a group"),
                  std::string::npos)
            << reader << "\n"
            << log;
    EXPECT_NE(log.find("BLBrain::LoadState_GuardGroups Impossible to load group Nope"),
              std::string::npos)
        << log;
}

// Every id here has to be read as no object at all, even where a looser number parser would arrive
// at a real one.
TEST_F(BrainSaveTest, HostileIdsNameNothing) {
    BLGroup* group = BLScript::GetOrCreateGroup("Some", 1);
    const std::string gid = group->GetIdString();
    // 4294967296 is 2 to the power 32 and would be cut to 0 in 32 bits; with the group's id added
    // it would be cut to exactly that id. The form with letters behind it would also give the
    // group if the parser stopped at the first letter, and the row of nines does not fit 64 bits
    // either.
    for (const std::string& id :
         {std::string("-1"), std::string("-") + gid, std::string("4294967296"),
          std::to_string(4294967296LL + group->m_nLoadId), gid + "abc", std::string(""),
          std::string("0x1"), std::string("1e3"), std::string("99999999999999999999"),
          std::string("!unspecified!"), std::string("NULL_BLLoadIdGenerator_Object")}) {
        // The same id goes into each place that takes one, so all the readers are held to one
        // rule. The use count of 1e30 fits no int and has to come out as 0.
        BLBrain* brain = LoadText(
            PlayerXml("<Brain><IdleGroups><IdleGroup><pGroup id=\"" + id +
                      "\"/></IdleGroup></IdleGroups><BunkerGroups><BunkerGroup><Bunker id=\"" + id +
                      "\"/><States><Unit id=\"" + id +
                      "\" state=\"1\"/></States></BunkerGroup>"
                      "</BunkerGroups><BattleZones><BattleZone><m_spec_ability.nUsed x=\"1e30\"/>"
                      "<fight_units m_our=\"" +
                      id + "\" m_enemy=\"" + id +
                      "\"/></BattleZone>"
                      "</BattleZones></Brain>"));
        ASSERT_EQ(brain->m_IdleGroups.size(), 1u) << id;
        EXPECT_EQ(brain->m_IdleGroups.front().pGroup, nullptr) << id;
        ASSERT_EQ(brain->m_BunkerGroups.size(), 1u) << id;
        EXPECT_EQ(brain->m_BunkerGroups.front().Bunker, -1) << id;
        // A state whose unit has no valid id is left out, while the fighting pair below is kept
        // with -1 in it.
        EXPECT_TRUE(brain->m_BunkerGroups.front().States.empty()) << id;
        EXPECT_EQ(brain->m_BattleZones.front().fight_units.front().m_our, -1) << id;
        EXPECT_EQ(brain->m_BattleZones.front().m_spec_ability.nUsed, 0) << id;
        // A loaded record that names nothing is dropped when driven.
        brain->Update_BunkerGroups();
        // Loading keeps the empty record, and the next update removes it without needing a group
        // or a bunker.
        EXPECT_TRUE(brain->m_BunkerGroups.empty());
    }
    // The plain id does name the group.
    BLBrain* brain = LoadText(PlayerXml("<Brain><IdleGroups><IdleGroup><pGroup id=\" " + gid +
                                        "\"/></IdleGroup></IdleGroups></Brain>"));
    // The id was written with a space in front, which the reader accepts. This also shows that the
    // nulls above come from the ids and not from the group.
    EXPECT_EQ(brain->m_IdleGroups.front().pGroup, group);
}

} // namespace
