// The first campaign level's data against its script: every object the script
// names exists in level01's files with the kind the script uses it as, every
// numbered handler is carried by at least one record, references inside the
// files resolve, and everything lies on the ground.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/Data/TXMLDoc.h"

namespace {

const std::string Level = std::string(ORVANE_TEST_DATA) + "/../Media/Levels/level01/";

struct Record {
    std::string Name;
    TXMLNode* Node;
};

// One loaded file and its records by section.
class LevelFile {
public:
    explicit LevelFile(const std::string& name) : Doc(TXMLDoc::CreateFromFile(Level + name)) {}
    TXMLNode* Root(const std::string& name) { return Doc ? Doc->GetRoot(name) : nullptr; }
    std::vector<Record> Records(TXMLNode* root, const std::string& section) {
        std::vector<Record> out;
        for (TXMLNode* child : TXMLGetChildren(root ? root->FindChild(section) : nullptr))
            out.push_back({child->GetAttribute("Name", ""), child});
        return out;
    }
    std::unique_ptr<TXMLDoc> Doc;
};

std::set<std::string> Names(const std::vector<Record>& records) {
    std::set<std::string> out;
    for (const Record& record : records)
        out.insert(record.Name);
    return out;
}

std::set<int> Functions(const std::vector<Record>& records) {
    std::set<int> out;
    for (const Record& record : records)
        out.insert(record.Node->GetChildInt("Function", 0));
    return out;
}

class Level01Content : public testing::Test {
protected:
    Level01Content() : Mission("mission.xml"), Units("units.xml"), Scene("Scene.xml") {
        MissionRoot = Mission.Root("Mission");
        UnitsRoot = Units.Root("Units");
        SceneRoot = Scene.Root("Scene");
    }
    LevelFile Mission, Units, Scene;
    TXMLNode* MissionRoot = nullptr;
    TXMLNode* UnitsRoot = nullptr;
    TXMLNode* SceneRoot = nullptr;

    std::vector<Record> Section(const std::string& name) {
        return Mission.Records(MissionRoot, name);
    }
    std::vector<Record> UnitRecords() {
        std::vector<Record> out;
        for (TXMLNode* unit : TXMLGetChildren(UnitsRoot))
            out.push_back({unit->GetAttribute("Name", ""), unit});
        return out;
    }
    // The side of the square ground: cells of the height map times the world scale.
    float GroundSide() {
        TXMLNode* terrain = SceneRoot ? SceneRoot->FindChild("Terrain") : nullptr;
        const int scale = terrain ? terrain->GetChildInt("WorldScale", 0) : 0;
        return 256.0f * float(scale);
    }
};

TEST_F(Level01Content, FilesParse) {
    ASSERT_NE(MissionRoot, nullptr);
    ASSERT_NE(UnitsRoot, nullptr);
    ASSERT_NE(SceneRoot, nullptr);
    EXPECT_EQ(SceneRoot->GetChildAttribute("Units", "File", ""), "units.xml");
    EXPECT_EQ(SceneRoot->GetChildAttribute("Mission", "File", ""), "mission.xml");
}

TEST_F(Level01Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    // Buildings are found by their building name, not by the unit's name.
    std::set<std::string> bunkers;
    for (const Record& unit : UnitRecords())
        if (unit.Node->GetAttribute("Type", "") == "NeutralBunker")
            bunkers.insert(unit.Node->GetChildAttribute("BuildingName", "Name", ""));
    const std::map<std::string, std::set<std::string>> kinds = {
        {"group", Names(Section("Groups"))},
        {"dead group", Names(Section("DeadGroups"))},
        {"event", Names(Section("Events"))},
        {"timed event", Names(Section("EventTimes"))},
        {"action", Names(Section("Actions"))},
        {"spawn point", Names(Section("SpawnPoints"))},
        {"bunker", bunkers}};
    const std::vector<std::pair<std::string, std::vector<std::string>>> bound = {
        {"group",
         {"Main_Russian",
          "Rus_lab",
          "Ivan_main",
          "Ivan",
          "Professor",
          "Group_01",
          "Base_Defense",
          "Tutor_Defense",
          "FriendlyT690",
          "T690",
          "Base",
          "T690_On_Exp",
          "BMP",
          "BMP_moving",
          "Patrol",
          "Tank",
          "DvaKlouna",
          "FriendlyBMP",
          "In_Bunker_01",
          "In_Bunker_02",
          "In_Bunker_03",
          "H_01",
          "Dragons_01",
          "Dragons_02",
          "TheyKilledKenny",
          "Chi_tigers_1",
          "Chineze_Army",
          "Chineze_Infantry",
          "Bmp_1",
          "Bmp_2",
          "ChAssaultGroup",
          "ChAssaultGroupGre",
          "Spion",
          "SU",
          "Kolona",
          "Rand_Attack",
          "Rand_Attack_Lft",
          "CH_bunker01",
          "CH_bunker02"}},
        {"bunker",
         {"Bunk", "Bunk02", "Bunker_01", "Bunker_02", "Bunker_03", "Bunker_04", "Assault"}},
        {"spawn point", {"Chineze_SP", "Chineze_SP_Left", "SP_BOOM", "SP_BOOM_1", "SP_BOOM_2"}},
        {"event",
         {"SelHero", "Group_Selection", "Sel_Group", "InBunker", "InBunker_i", "CamRot", "CamDol",
          "Freeze", "BaseControl", "FriendlyBMP", "E_escape", "E_escape_ivan"}},
        {"timed event",
         {"Speaking_1_0",
          "Speaking_1_1",
          "Speaking_1_2",
          "Speaking_1_3",
          "Speaking_1_4",
          "End_C_Move",
          "End_C_Move_02",
          "Task",
          "Hint",
          "Using_Camera",
          "GroupSelection_",
          "Mobilization",
          "Defense_Buildings",
          "Defense_Timer",
          "ET_nebritiy",
          "ET_sjjobki",
          "Sjebki",
          "ET_grey",
          "HideSU",
          "DeactivateDragons",
          "ET_last_i_1",
          "ET_last_i_2",
          "ET_polamali",
          "AttackWave",
          "BgnAttackWaveLeft",
          "AttackWaveLeft",
          "Ch_Army_Attack",
          "ChAssaultGroup",
          "ET_chi_poyihali",
          "ET_chi_vstali",
          "ET_camera_left",
          "ET_camera_left_e",
          "FoundChinesesMsg",
          "ET_d1_i",
          "ET_ivan_dead",
          "Cheat"}},
        {"action", {"Patrol", "Tank_Moving", "Tank_Placement", "FriendlyBMP"}},
        {"dead group",
         {"DG_ivan_main", "DG_Main_Russian", "DG_dragons_prof", "In_Bunker_02", "In_Bunker_03",
          "Main_Russian", "T690", "Spion", "ChAssaultGroup", "Ivan_main"}}};
    for (const auto& [kind, names] : bound)
        for (const std::string& name : names)
            EXPECT_EQ(kinds.at(kind).count(name), 1u) << kind << " " << name;
    for (const char* path :
         {"Camera_Path_0.xml", "Camera_Path_1.xml", "Camera_Path_2.xml", "Camera_Path_left.xml"}) {
        LevelFile file(path);
        TXMLNode* root = file.Root("CameraPath");
        ASSERT_NE(root, nullptr) << path;
        int points = 0;
        for (TXMLNode* child : TXMLGetChildren(root))
            points += child->GetName() == "PathPoint";
        EXPECT_GE(points, 2) << path;
    }
}

TEST_F(Level01Content, EveryHandlerNumberIsCarried) {
    ASSERT_NE(MissionRoot, nullptr);
    std::set<int> timers;
    for (int n = 1; n <= 38; ++n)
        if (n != 23 && n != 25)
            timers.insert(n);
    const std::vector<std::pair<std::string, std::set<int>>> handlers = {
        {"Events", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"DeadGroups", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}},
        {"EventTimes", timers}};
    for (const auto& [section, numbers] : handlers) {
        const std::set<int> carried = Functions(Section(section));
        for (int number : numbers)
            EXPECT_EQ(carried.count(number), 1u) << section << " function " << number;
    }
}

TEST_F(Level01Content, ReferencesResolveAndGroupsHoldTheirUnits) {
    ASSERT_NE(MissionRoot, nullptr);
    const std::set<std::string> groups = Names(Section("Groups"));
    const std::set<std::string> triggers = Names(Section("Triggers"));
    std::map<int, std::string> numbers;
    for (const Record& group : Section("Groups")) {
        const int number = group.Node->GetChildInt("Number", -1);
        EXPECT_GE(number, 0) << group.Name;
        EXPECT_TRUE(numbers.emplace(number, group.Name).second) << "number " << number << " twice";
    }
    std::map<std::string, int> members;
    for (const Record& unit : UnitRecords()) {
        const int number = unit.Node->GetChildInt("GroupNumber", -1);
        if (number < 0)
            continue;
        ASSERT_EQ(numbers.count(number), 1u) << unit.Name << " in an undeclared group";
        ++members[numbers[number]];
    }
    // The waves are filled by the script; every other group starts with units.
    for (const std::string& name : groups)
        if (name != "Rand_Attack" && name != "Rand_Attack_Lft")
            EXPECT_GT(members[name], 0) << name;
    for (const Record& event : Section("Events")) {
        const int type = event.Node->GetChildInt("EventType", 0);
        if (type == 3)
            for (TXMLNode* child : TXMLGetChildren(event.Node->FindChild("Groups")))
                EXPECT_EQ(groups.count(child->GetAttribute("Name", "")), 1u) << event.Name;
        else if (type <= 2) {
            EXPECT_EQ(groups.count(event.Node->GetChildAttribute("Group", "Name", "")), 1u)
                << event.Name;
            EXPECT_EQ(triggers.count(event.Node->GetChildAttribute("Trigger", "Name", "")), 1u)
                << event.Name;
        }
    }
    for (const Record& watcher : Section("DeadGroups")) {
        const std::vector<TXMLNode*> watched = TXMLGetChildren(watcher.Node->FindChild("Groups"));
        EXPECT_FALSE(watched.empty()) << watcher.Name;
        for (TXMLNode* child : watched)
            EXPECT_EQ(groups.count(child->GetAttribute("Name", "")), 1u) << watcher.Name;
    }
    for (const Record& action : Section("Actions"))
        EXPECT_EQ(groups.count(action.Node->GetChildAttribute("Group", "Name", "")), 1u)
            << action.Name;
}

TEST_F(Level01Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    for (const Record& timed : Section("EventTimes")) {
        const float period = timed.Node->GetChildFloat("TimeEvent", -1.0f);
        EXPECT_GT(period, 0.0f) << timed.Name;
        EXPECT_LE(period, 60.0f) << timed.Name;
    }
}

TEST_F(Level01Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    const float side = GroundSide();
    ASSERT_GE(side, 75000.0f);
    auto inside = [side](const D3DXVECTOR3& p) {
        return p.x > 0.0f && p.x < side && p.z > 0.0f && p.z < side;
    };
    for (const Record& unit : UnitRecords())
        EXPECT_TRUE(inside(unit.Node->GetChildVector3("Position", -1, -1, -1))) << unit.Name;
    for (const Record& point : Section("SpawnPoints"))
        EXPECT_TRUE(
            inside(point.Node->FindChild("Entity")->GetChildVector3("Position", -1, -1, -1)))
            << point.Name;
    for (const Record& trigger : Section("Triggers"))
        for (const char* corner : {"Corner1", "Corner2"})
            EXPECT_TRUE(inside(trigger.Node->GetChildVector3(corner, -1, -1, -1))) << trigger.Name;
    // The points the script sends groups to, marks and reveals.
    const std::vector<D3DXVECTOR3> scripted = {
        {63836, 228, 49647},  {63440, 264, 49983},  {59000, 680, 21000},  {63273, 238, 51263},
        {66061, 2200, 54255}, {65711, 1800, 21145}, {56461, 1800, 17698}, {50700, 2200, 36000},
        {41061, 1800, 65555}, {47061, 600, 73255},  {67045, 671, 763},    {52349, 533, 1342},
        {59000, 553, 23000},  {65900, 756, 23296},  {55818, 756, 19784},  {58519, 600, 25061},
        {63349, 599, 28042},  {47844, 600, 41151},  {42107, 706, 68482},  {25000, 670, 57000},
        {23800, 705, 56200},  {45156, 600, 35223},  {47156, 600, 39223},  {47045, 0, 43011},
        {49720, 0, 70505},    {41045, 0, 65011},    {19000, 0, 54000}};
    for (const D3DXVECTOR3& point : scripted)
        EXPECT_TRUE(inside(point)) << point.x << "," << point.z;
}

} // namespace
