// The hand-written XML files of the generated tree, read through the game's
// XML layer as their readers read them: each parses under its reader's root
// element and holds the elements, attributes and names the readers and the
// missions look up (groups, spawn points, timed events, dead groups, markers).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <strings.h>

#include "Game/Content/ContentTree.h"

namespace {

using ContentTree::Children;
using ContentTree::Load;
using ContentTree::Media;

// File is relative to the Media folder; Root is the element name the parsed document must answer
// to.
struct RootCase {
    const char* File;
    const char* Root;
};

// Each row runs as a test of its own, so a missing file does not hide the state of the others.
const RootCase RootCases[] = {
    {"ProfileTemplate/profile_template.xml", "ProfileTemplate"},
    {"GlobalSettings.xml", "Settings"},
    {"Units/settings.xml", "Settings"},
    {"Levels/mainmenu/Scene.xml", "Scene"},
    {"Levels/mainmenu/mission.xml", "Mission"},
    {"Levels/mainmenu/units.xml", "Units"},
    {"Levels/level60/Scene.xml", "Scene"},
    {"Levels/level60/mission.xml", "Mission"},
    {"Levels/level60/units.xml", "Units"},
};

class ContentRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(ContentRootTest, ParsesUnderItsReadersRoot) {
    auto doc = Load(Media(GetParam().File));
    ASSERT_NE(doc, nullptr) << GetParam().File;
    EXPECT_NE(doc->GetRoot(GetParam().Root), nullptr) << GetParam().File;
}

INSTANTIATE_TEST_SUITE_P(NowFiles, ContentRootTest, ::testing::ValuesIn(RootCases));

// Reads the health factors into a map by difficulty id, then checks that the ids are exactly the
// three known ones and that the factor falls strictly from Easy to Hard.
TEST(ContentXMLTest, ProfileTemplateNamesEachDifficultyOnce) {
    auto doc = Load(Media("ProfileTemplate/profile_template.xml"));
    ASSERT_NE(doc, nullptr);
    TXMLNode* levels = doc->GetRoot("ProfileTemplate")->FindChild("DiffLevels");
    ASSERT_NE(levels, nullptr);
    std::map<std::string, float> factors;
    for (TXMLNode* level : Children(levels, "Level")) {
        const std::string id = level->GetAttribute("id", "");
        // Checked before the assignment below, which would silently replace the factor of an id
        // given twice.
        EXPECT_EQ(factors.count(id), 0u) << id;
        // A missing factor reads as -1 and fails the check for a positive value further down.
        factors[id] = level->GetAttributeFloat("HealthFactor", -1);
    }
    // Three ids in all, together with the three names each found below, leave no room for an
    // unknown difficulty.
    ASSERT_EQ(factors.size(), 3u);
    for (const char* id : {"Easy", "Normal", "Hard"}) {
        // Must stop the test on a missing id: operator[] on the next line would otherwise insert
        // it with a factor of 0.
        ASSERT_EQ(factors.count(id), 1u) << id;
        EXPECT_GT(factors[id], 0.0f) << id;
    }
    EXPECT_GT(factors["Easy"], factors["Normal"]);
    EXPECT_GT(factors["Normal"], factors["Hard"]);
}

TEST(ContentXMLTest, GlobalSettingsOverrideTheMainGameCamera) {
    auto doc = Load(Media("GlobalSettings.xml"));
    ASSERT_NE(doc, nullptr);
    TXMLNode* cameras = doc->GetRoot("Settings")->FindChild("Cameras");
    ASSERT_NE(cameras, nullptr);
    const auto list = Children(cameras, "Camera");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetAttribute("Name", ""), "MainGame");
    EXPECT_EQ(list[0]->GetAttribute("Type", ""), "RTS_Strategic");
    // The comparison is strict, so equal limits fail, and so do two missing ones, which both read
    // as -1.
    EXPECT_LT(list[0]->GetChildFloat("MinZoomFactor", -1),
              list[0]->GetChildFloat("MaxZoomFactor", -1));
}

TEST(ContentXMLTest, UnitSettingsHoldSevenFullDamageRowsAndUpgrades) {
    auto doc = Load(Media("Units/settings.xml"));
    ASSERT_NE(doc, nullptr);
    TXMLNode* root = doc->GetRoot("Settings");
    TXMLNode* damaging = root->FindChild("UnitsDamaging");
    ASSERT_NE(damaging, nullptr);
    const auto rows = Children(damaging, "Armor");
    // Fatal because a row's position is its armour class and rows[4] is indexed below.
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (const char* kind : {"Bullet", "Shell", "Rocket", "Explosion", "AirRocket", "Fire"}) {
            // A missing attribute would silently read as 100.
            const int value = rows[row]->GetAttributeInt(kind, -1);
            // The default of -1 lies outside the accepted range of 0 to 200, so an attribute left
            // out fails here and is told apart from a real 0.
            EXPECT_GE(value, 0) << "row " << row << " " << kind;
            EXPECT_LE(value, 200) << "row " << row << " " << kind;
        }
    // Armour class 4 (aircraft) is hit by air rockets only.
    EXPECT_EQ(rows[4]->GetAttributeInt("AirRocket", -1), 100);
    // The 0 has to be written in the file: a missing Shell attribute reads as -1 and fails.
    EXPECT_EQ(rows[4]->GetAttributeInt("Shell", -1), 0);
    EXPECT_NE(root->FindChild("Upgrades"), nullptr);
}

// ---- Levels ------------------------------------------------------------------------

// The unit registry's type names, in type id order: 0..24 Russian, 25..50
// Chinese, 51..53 neutral.
const char* const TypeNames[54] = {
    "RussianInfantry",     "RussianSniper",   "RussianAngel",
    "RussianCivil",        "RussianIvan",     "RussianKatusha",
    "RussianT34",          "RussianBMP",      "RussianT690",
    "RussianTOS",          "RussianShershen", "RussianHelo",
    "RussianMedic",        "RussianTech",     "RussianSu",
    "RussianMine",         "RussianMech",     "RussianProfessor",
    "RussianCC",           "RussianBarrack",  "RussianLaboratory",
    "RussianFactory",      "RussianPS",       "RussianHelipad",
    "RussianTurret",       "ChineseOld",      "ChineseInfantry",
    "ChineseGrenade",      "ChineseTurtle",   "ChineseFlametank",
    "ChineseArtillery",    "ChineseDragon",   "ChineseMine",
    "ChineseWhitetiger",   "ChineseType11",   "ChineseBMP",
    "ChineseMedic",        "ChineseTech",     "ChineseGeneral",
    "ChineseQorr3",        "ChinesePeasant",  "ChineseGreatQorr",
    "ChineseGeneralClone", "ChineseCC",       "ChineseBarrack",
    "ChineseLaboratory",   "ChineseFactory",  "ChinesePS",
    "ChineseHelipad",      "ChineseTurret",   "ChinesePlane",
    "NeutralBunker",       "Train",           "NeutralCover",
};

// Finds a type's id by its position in the table, ignoring case: "russiant34" gives 6. An unknown
// or empty name gives 54, one past the last id, so callers check for a result below 54.
int TypeId(const std::string& name) {
    for (int id = 0; id < 54; ++id)
        if (strcasecmp(TypeNames[id], name.c_str()) == 0)
            return id;
    return 54;
}

// Type is an id from TypeId, with 54 for an unknown name. Group and Player are -1 when the unit's
// element does not give them.
struct UnitInfo {
    std::string Name;
    int Type, Group, Player;
};

// A level's three files, read the way the scene, mission and units readers
// find their elements.
struct Level {
    // Loads the scene first, since it names the other two files, and then gathers groups, spawn
    // points and units. It returns early when a file or its root element is missing, leaving the
    // lists empty; a constructor cannot report that to the test, so each test asserts Complete()
    // before it goes on.
    explicit Level(const std::string& name) : Folder(Media("Levels/" + name + "/")) {
        Scene = Load(Folder + "Scene.xml");
        if (!Scene || !(SceneRoot = Scene->GetRoot("Scene")))
            return;
        // The mission and units file names come from the scene's own File attributes, so the test
        // follows the scene to whichever files it names.
        Mission = Load(Folder + SceneRoot->GetChildAttribute("Mission", "File", ""));
        Units = Load(Folder + SceneRoot->GetChildAttribute("Units", "File", ""));
        MissionRoot = Mission ? Mission->GetRoot("Mission") : nullptr;
        UnitsRoot = Units ? Units->GetRoot("Units") : nullptr;
        if (!MissionRoot || !UnitsRoot)
            return;
        // Groups sharing a name collapse into one entry that keeps the later number; the mission
        // test finds this by comparing the element count with the map's size. A group without a
        // number gets -1.
        for (TXMLNode* group : Children(MissionRoot->FindChild("Groups"), "Group"))
            Groups[group->GetAttribute("Name", "")] = group->GetChildInt("Number", -1);
        for (TXMLNode* point : Children(MissionRoot->FindChild("SpawnPoints"), "SpawnPoint"))
            SpawnPoints.push_back(point);
        for (TXMLNode* unit : Children(UnitsRoot, "Unit"))
            UnitList.push_back(
                {unit->GetAttribute("Name", ""), TypeId(unit->GetAttribute("Type", "")),
                 unit->GetChildInt("GroupNumber", -1), unit->GetChildInt("PlayerNumber", -1)});
    }
    // Has to hold before Named is called or a root is used, as those follow the pointers
    // unchecked.
    bool Complete() const { return SceneRoot && MissionRoot && UnitsRoot; }
    // Looks up the group's number by name and counts the units that carry it. An unknown group
    // gives -1 rather than 0, so a test that expects an empty group still fails when the group
    // does not exist.
    int UnitsInGroup(const std::string& group) const {
        const auto found = Groups.find(group);
        if (found == Groups.end())
            return -1;
        return static_cast<int>(
            std::count_if(UnitList.begin(), UnitList.end(),
                          [&](const UnitInfo& u) { return u.Group == found->second; }));
    }
    // The name must match exactly, case included, unlike the type names in TypeId.
    bool HasSpawnPoint(const std::string& name) const {
        return std::any_of(SpawnPoints.begin(), SpawnPoints.end(),
                           [&](TXMLNode* p) { return p->GetAttribute("Name", "") == name; });
    }
    // The mission file's elements of a container, by name.
    std::map<std::string, TXMLNode*> Named(const char* container, const char* element) const {
        // When two elements share a name the later one in the file wins. A missing container gives
        // an empty map, since Children accepts a null node.
        std::map<std::string, TXMLNode*> found;
        for (TXMLNode* node : Children(MissionRoot->FindChild(container), element))
            found[node->GetAttribute("Name", "")] = node;
        return found;
    }

    std::string Folder;
    // The documents are kept as members because the root and spawn point pointers below lead into
    // them; those pointers are good only while this Level exists.
    std::unique_ptr<TXMLDoc> Scene, Mission, Units;
    TXMLNode *SceneRoot = nullptr, *MissionRoot = nullptr, *UnitsRoot = nullptr;
    // Group name to group number; units refer to their group by the number, mission objects by the
    // name.
    std::map<std::string, int> Groups;
    std::vector<TXMLNode*> SpawnPoints;
    std::vector<UnitInfo> UnitList;
};

// The parameter is the name of a folder under Media/Levels.
class LevelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelTest, SceneHasWhatTheSceneLoaderNeeds) {
    Level level(GetParam());
    ASSERT_TRUE(level.Complete());
    TXMLNode* scene = level.SceneRoot;
    const auto cameras = Children(scene->FindChild("Cameras"), "Camera");
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0]->GetAttribute("Name", ""), "MainGame");
    EXPECT_EQ(cameras[0]->GetAttribute("Type", ""), "RTS_Strategic");
    const D3DXVECTOR3 target = cameras[0]->GetChildVector3("Target", -1, -1, -1);
    // The camera's MinY and MaxY bound the target's z, as the ground lies in the x-z plane. The
    // defaults are chosen to fail: a missing minimum reads as 1e9, above a usual coordinate, and a
    // missing maximum as -1.
    EXPECT_GT(target.x, cameras[0]->GetChildFloat("MinX", 1e9f));
    EXPECT_LT(target.x, cameras[0]->GetChildFloat("MaxX", -1));
    EXPECT_GT(target.z, cameras[0]->GetChildFloat("MinY", 1e9f));
    EXPECT_LT(target.z, cameras[0]->GetChildFloat("MaxY", -1));
    const auto lights = Children(scene->FindChild("Lights"), "Light");
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0]->GetAttribute("Name", ""), "Sun");
    EXPECT_EQ(lights[0]->GetChildInt("Type", -1), 3);
    // The defaults here, false and a strength of 0, are the failing values, so the file has to
    // state both.
    EXPECT_TRUE(lights[0]->GetChildBool("Active", false));
    EXPECT_GT(lights[0]->GetChildFloat("Strength", 0), 0.0f);
    TXMLNode* options = scene->FindChild("MissionOptions");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->GetAttribute("CombatSide", ""), "humans");
    std::set<std::string> objects;
    // insert reports false for a name already in the set, which catches an object listed twice.
    for (TXMLNode* object : Children(scene->FindChild("Objects"), "Object"))
        EXPECT_TRUE(objects.insert(object->GetAttribute("Name", "")).second);
    // The logic core's markers (exact, case-sensitive names), and level60's
    // scenery: a tree line, a house and a bridge.
    std::set<std::string> expected{"Trigger/Trigger.zko", "SpawnPoint/SpawnPoint.zko"};
    if (std::string(GetParam()) == "level60")
        expected.insert({"obj.trees/tree01.X", "obj.house/house01.zko", "obj.bridge/bridge01.X"});
    // The sets must be equal, so an extra object fails as well as a missing one; a model added to
    // a scene has to be added to the expected names too.
    EXPECT_EQ(objects, expected);
    // The data tree holds every listed model, the markers' too: a missing
    // one is reported as its entities load.
    for (const std::string& model : objects)
        EXPECT_TRUE(std::filesystem::exists(Media("ZKO/" + model))) << model;
    // Each placed entity names a listed model that the data tree holds.
    for (TXMLNode* entity : Children(scene->FindChild("Entities"), "Entity")) {
        const std::string model = entity->GetAttribute("ObjectName", "");
        // The match is exact, so a model name that differs from the listed one only in case counts
        // as unlisted.
        EXPECT_EQ(objects.count(model), 1u) << model;
        EXPECT_TRUE(std::filesystem::exists(Media("ZKO/" + model))) << model;
    }
    // The next free group number lies above every group of the mission file.
    int highest = -1;
    // Starting from -1 makes the expected next number 0 for a mission without groups. With groups
    // 0, 4 and 7 the scene must hold 8; a scene without the AI element reads as -1 and fails in
    // either case.
    for (const auto& group : level.Groups)
        highest = std::max(highest, group.second);
    EXPECT_EQ(scene->FindChild("AI") ? scene->FindChild("AI")->GetChildInt("m_nNewNumberGroup", -1)
                                     : -1,
              highest + 1);
}

TEST_P(LevelTest, MissionObjectsAreWellFormedAndUnique) {
    Level level(GetParam());
    ASSERT_TRUE(level.Complete());
    std::set<int> numbers;
    // Units name their group by number alone, so two groups with the same number could not be told
    // apart. A missing number reads as -1 and fails the range check.
    for (const auto& group : level.Groups) {
        EXPECT_FALSE(group.first.empty());
        EXPECT_GE(group.second, 0) << group.first;
        EXPECT_TRUE(numbers.insert(group.second).second) << "number of " << group.first;
    }
    // The map keeps one entry per name, so three elements of which two share a name leave only two
    // entries and the counts differ.
    EXPECT_EQ(Children(level.MissionRoot->FindChild("Groups"), "Group").size(), level.Groups.size())
        << "two groups share a name";
    std::set<std::string> points;
    for (TXMLNode* point : level.SpawnPoints) {
        const std::string name = point->GetAttribute("Name", "");
        EXPECT_TRUE(points.insert(name).second) << name;
        TXMLNode* entity = point->FindChild("Entity");
        // Ends the test at the first point without an entity, because the checks after it follow
        // the pointer.
        ASSERT_NE(entity, nullptr) << name;
        EXPECT_EQ(entity->GetAttribute("ObjectName", ""), "SpawnPoint/SpawnPoint.zko") << name;
        EXPECT_NE(entity->FindChild("Position"), nullptr) << name;
        // Build places are optional, but one that is present must list at least one building
        // class, each a known type name; an unknown name gives 54 and fails.
        for (TXMLNode* buildPlace : Children(point, "BuildPlacePoint")) {
            const auto classes = Children(buildPlace, "BuildingClass");
            EXPECT_FALSE(classes.empty()) << name;
            for (TXMLNode* c : classes)
                EXPECT_LT(TypeId(c->GetAttribute("Class", "")), 54) << name;
        }
    }
    // Each dead group must watch at least one group, and each watched name must be one the mission
    // defines. A Group element without a name is looked up as "NoName", so it fails unless a group
    // is really called that.
    for (const auto& [name, dead] : level.Named("DeadGroups", "DeadGroup")) {
        const auto groups = Children(dead->FindChild("Groups"), "Group");
        EXPECT_FALSE(groups.empty()) << name;
        for (TXMLNode* group : groups)
            EXPECT_EQ(level.Groups.count(group->GetAttribute("Name", "NoName")), 1u) << name;
    }
    // A missing time reads as 0 and fails, like one written as 0 or less.
    for (const auto& [name, timed] : level.Named("EventTimes", "EventTime"))
        EXPECT_GT(timed->GetChildFloat("TimeEvent", 0), 0.0f) << name;
}

TEST_P(LevelTest, UnitsHaveKnownTypesGroupsAndTheirSidesPlayer) {
    Level level(GetParam());
    ASSERT_TRUE(level.Complete());
    // With no units the loop below would check nothing and pass.
    ASSERT_FALSE(level.UnitList.empty());
    std::set<int> numbers;
    for (const auto& group : level.Groups)
        numbers.insert(group.second);
    std::set<std::string> names;
    for (const UnitInfo& unit : level.UnitList) {
        EXPECT_TRUE(names.insert(unit.Name).second) << unit.Name;
        // Fatal because the type picks the side below: an unknown type, 54, would be taken for a
        // Chinese one.
        ASSERT_LT(unit.Type, 54) << unit.Name;
        // The neutral bunkers and covers belong to no group and no player.
        const bool neutral = unit.Type == 51 || unit.Type == 53;
        // A neutral unit's number must match no group of the mission, which the default -1
        // satisfies; other units must match one. Type 52, the Train, is not among the exceptions,
        // so it needs a group and, being above 24, player 1.
        EXPECT_EQ(numbers.count(unit.Group), neutral ? 0u : 1u) << unit.Name;
        // The level's side is "humans": player 0 plays the Russians.
        EXPECT_EQ(unit.Player, neutral ? -1 : unit.Type <= 24 ? 0 : 1) << unit.Name;
    }
}

// Each LevelTest runs once per name, so a level added here must pass all of those checks.
INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, ::testing::Values("mainmenu", "level60"));

TEST(ContentXMLTest, MainMenuHasEveryObjectItsBattleNames) {
    Level level("mainmenu");
    ASSERT_TRUE(level.Complete());
    for (const char* group :
         {"Rus_attack", "Chi_attack", "Rus_wall", "Chi_wall", "Rus_tank", "Rus_inf", "Rus_helo",
          "Chi_tank", "Chi_inf", "Chi_dragon_1", "Chi_dragon_2", "Chi_qorr", "Rus_inf_3"})
        EXPECT_EQ(level.Groups.count(group), 1u) << group;
    // The walls must already hold units when the level loads; an unknown group, -1, fails here as
    // well as an empty one.
    EXPECT_GT(level.UnitsInGroup("Rus_wall"), 0);
    EXPECT_GT(level.UnitsInGroup("Chi_wall"), 0);
    // Staging groups start empty: units are spawned into them.
    for (const char* group : {"Rus_attack", "Chi_attack", "Rus_tank", "Rus_inf", "Rus_helo",
                              "Chi_tank", "Chi_inf", "Chi_dragon_1", "Chi_dragon_2"})
        EXPECT_EQ(level.UnitsInGroup(group), 0) << group;
    for (const char* point : {"SP_rus", "SP_helo", "SP_chi", "SP_dragon_1", "SP_dragon_2",
                              "SP_boom_rus", "SP_boom_chi"})
        EXPECT_TRUE(level.HasSpawnPoint(point)) << point;
    const auto timed = level.Named("EventTimes", "EventTime");
    std::set<int> functions;
    for (const char* name : {"ET_5sec", "ET_10sec", "ET_15sec", "ET_30sec", "ET_1min", "ET_2min"}) {
        // Fatal because timed.at throws for a name that is not there.
        ASSERT_EQ(timed.count(name), 1u) << name;
        functions.insert(timed.at(name)->GetChildInt("Function", -1));
        // The mission starts them itself.
        EXPECT_FALSE(timed.at(name)->GetChildBool("Active", true)) << name;
    }
    // The six timers use just these four function numbers between them, so some share one. A timer
    // without a Function adds -1 to the set and breaks the match.
    EXPECT_EQ(functions, (std::set<int>{2, 3, 5, 6}));
}

// Checks that both sides have a main group with units, that losing either base is watched for, and
// that there are attack and building points.
TEST(ContentXMLTest, Level60HasTheVersusObjects) {
    Level level("level60");
    ASSERT_TRUE(level.Complete());
    EXPECT_GT(level.UnitsInGroup("Main_Russian"), 0);
    EXPECT_GT(level.UnitsInGroup("Main_Chinese"), 0);
    const auto dead = level.Named("DeadGroups", "DeadGroup");
    // Both must be fatal: the lookups with dead.at below, including those inside the lambda, throw
    // for a missing watcher.
    ASSERT_EQ(dead.count("DG_chi_base"), 1u);
    ASSERT_EQ(dead.count("DG_rus_base"), 1u);
    // The two watchers carry different function numbers, which keeps the loss of one base distinct
    // from the loss of the other.
    EXPECT_EQ(dead.at("DG_chi_base")->GetChildInt("Function", -1), 1);
    EXPECT_EQ(dead.at("DG_rus_base")->GetChildInt("Function", -1), 2);
    // Each watcher guards the group that holds its side's command centre.
    const auto watches = [&](const char* watcher, int ccType) {
        // Goes from the watcher's group names to their numbers and then to the units, and stops at
        // the first unit of the wanted type. For DG_chi_base the type is 43, the place of
        // ChineseCC in the table. Groups.at throws when the watcher names a group the mission
        // lacks.
        for (TXMLNode* group : Children(dead.at(watcher)->FindChild("Groups"), "Group")) {
            const int number = level.Groups.at(group->GetAttribute("Name", ""));
            for (const UnitInfo& unit : level.UnitList)
                if (unit.Group == number && unit.Type == ccType)
                    return true;
        }
        return false;
    };
    EXPECT_TRUE(watches("DG_chi_base", TypeId("ChineseCC")));
    EXPECT_TRUE(watches("DG_rus_base", TypeId("RussianCC")));
    EXPECT_TRUE(std::any_of(level.SpawnPoints.begin(), level.SpawnPoints.end(), [](TXMLNode* p) {
        // rfind with position 0 can match only at the start of the name, so this is a prefix test:
        // "AttackBase_1" passes, "Old_AttackBase_1" does not.
        return p->GetAttribute("Name", "").rfind("AttackBase_", 0) == 0;
    }));
    // One spawn point with a build place is enough; the mission test checks the classes it lists.
    EXPECT_TRUE(std::any_of(level.SpawnPoints.begin(), level.SpawnPoints.end(), [](TXMLNode* p) {
        return p->FindChild("BuildPlacePoint") != nullptr;
    }));
}

} // namespace
