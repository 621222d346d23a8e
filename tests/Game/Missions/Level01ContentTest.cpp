// The first campaign level's data against its script: every object the script
// names exists in level01's files with the kind the script uses it as, every
// numbered handler is carried by at least one record, references inside the
// files resolve, and everything lies on the ground.
#include "Game/Missions/LevelContent.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class Level01Content : public LevelContent::Fixture {
protected:
    Level01Content() : Fixture("level01") {}
};

TEST_F(Level01Content, FilesParse) {
    ExpectFilesParse();
}

TEST_F(Level01Content, EveryNamedObjectExistsWithItsKind) {
    ASSERT_NE(MissionRoot, nullptr);
    const LevelContent::Bound bound = {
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
    ExpectBound(bound);
    ExpectCameraPaths(
        {"Camera_Path_0.xml", "Camera_Path_1.xml", "Camera_Path_2.xml", "Camera_Path_left.xml"});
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
    ExpectCarried(handlers);
}

TEST_F(Level01Content, ReferencesResolveAndGroupsHoldTheirUnits) {
    ASSERT_NE(MissionRoot, nullptr);
    // The waves are filled by the script; every other group starts with units.
    ExpectReferencesResolve({"Rand_Attack", "Rand_Attack_Lft"});
}

TEST_F(Level01Content, TimedEventsAreShort) {
    ASSERT_NE(MissionRoot, nullptr);
    ExpectTimedEventsShort();
}

TEST_F(Level01Content, EverythingLiesOnTheGround) {
    ASSERT_NE(MissionRoot, nullptr);
    // The points the script sends groups to, marks and reveals.
    const std::vector<D3DXVECTOR3> scripted = {
        {63836, 228, 49647},  {63440, 264, 49983},  {59000, 680, 21000},  {63273, 238, 51263},
        {66061, 2200, 54255}, {65711, 1800, 21145}, {56461, 1800, 17698}, {50700, 2200, 36000},
        {41061, 1800, 65555}, {47061, 600, 73255},  {67045, 671, 763},    {52349, 533, 1342},
        {59000, 553, 23000},  {65900, 756, 23296},  {55818, 756, 19784},  {58519, 600, 25061},
        {63349, 599, 28042},  {47844, 600, 41151},  {42107, 706, 68482},  {25000, 670, 57000},
        {23800, 705, 56200},  {45156, 600, 35223},  {47156, 600, 39223},  {47045, 0, 43011},
        {49720, 0, 70505},    {41045, 0, 65011},    {19000, 0, 54000}};
    ExpectOnTheGround(scripted);
}

TEST_F(Level01Content, TheGroundIsTheSmallCampaignGround) {
    ExpectSmallGeneratedGround();
}

// The tutorial's tasks are done by what their words ask, where their markers
// point. Each row: the event, the group it must watch, its trigger kind
// (1 outside, 3 selected, 7 inside a bunker in the square), and for a bunker
// task the bunker that stands at the task's marker (empty: none).
TEST_F(Level01Content, TutorialTasksWatchWhatTheirTextsAsk) {
    ASSERT_NE(MissionRoot, nullptr);
    std::map<std::string, D3DXVECTOR3> bunkers;
    std::map<int, std::vector<std::pair<std::string, D3DXVECTOR3>>> members; // by group number
    for (const LevelContent::Record& unit : UnitRecords()) {
        const D3DXVECTOR3 at = unit.Node->GetChildVector3("Position", -1, -1, -1);
        const std::string building = unit.Node->GetChildAttribute("BuildingName", "Name", "");
        if (unit.Node->GetAttribute("Type", "") == "NeutralBunker")
            bunkers[building] = at;
        else
            members[unit.Node->GetChildInt("GroupNumber", -1)].push_back(
                {unit.Node->GetAttribute("Type", ""), at});
    }
    std::map<std::string, int> numbers;
    for (const LevelContent::Record& group : Section("Groups"))
        numbers[group.Name] = group.Node->GetChildInt("Number", -1);
    struct Box {
        float X0, Z0, X1, Z1;
        bool Holds(const D3DXVECTOR3& p) const {
            return p.x >= X0 && p.x <= X1 && p.z >= Z0 && p.z <= Z1;
        }
    };
    std::map<std::string, Box> boxes;
    for (const LevelContent::Record& trigger : Section("Triggers")) {
        const D3DXVECTOR3 a = trigger.Node->GetChildVector3("Corner1", 0, 0, 0);
        const D3DXVECTOR3 b = trigger.Node->GetChildVector3("Corner2", 0, 0, 0);
        boxes[trigger.Name] = {std::min(a.x, b.x), std::min(a.z, b.z), std::max(a.x, b.x),
                               std::max(a.z, b.z)};
    }
    struct Row {
        std::string Event, Group;
        int Kind;
        std::string Bunker;
        D3DXVECTOR3 Marker;
    };
    const std::vector<Row> rows = {
        // "Выберите Ивана: щёлкните по нему": the hero alone.
        {"SelHero", "Ivan", 3, "", {}},
        // "Выделите рамкой отряд солдат": the squad that blinks.
        {"Group_Selection", "Group_01", 3, "", {}},
        // "Отдайте ему приказ": that squad sent away from where it stands.
        {"Sel_Group", "Group_01", 1, "", {}},
        // "Займите бункер: выберите отряд и щёлкните по бункеру".
        {"Freeze", "Group_01", 7, "Bunk02", {66061, 0, 54255}},
        // "Посадите солдат в бункер": the hero's squad, or the hero.
        {"InBunker", "Ivan_main", 7, "Bunk", {63273, 0, 51263}},
        {"InBunker_i", "Ivan", 7, "Bunk", {63273, 0, 51263}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Event);
        TXMLNode* event = nullptr;
        for (const LevelContent::Record& record : Section("Events"))
            if (record.Name == row.Event)
                event = record.Node;
        ASSERT_NE(event, nullptr);
        ASSERT_EQ(event->GetChildInt("EventType", -1), row.Kind);
        std::vector<std::string> watched;
        if (row.Kind == 3) {
            for (TXMLNode* group : TXMLGetChildren(event->FindChild("Groups")))
                watched.push_back(group->GetAttribute("Name", ""));
        } else {
            watched.push_back(event->GetChildAttribute("Group", "Name", ""));
        }
        EXPECT_EQ(watched, std::vector<std::string>{row.Group});
        const auto& units = members[numbers.count(row.Group) ? numbers[row.Group] : -2];
        ASSERT_FALSE(units.empty()) << row.Group;
        if (row.Event == "SelHero") {
            ASSERT_EQ(units.size(), 1u);
            EXPECT_EQ(units.front().first, "RussianIvan");
        }
        if (row.Kind == 3)
            continue;
        const std::string trigger = event->GetChildAttribute("Trigger", "Name", "");
        ASSERT_TRUE(boxes.count(trigger)) << trigger;
        const Box& box = boxes[trigger];
        if (row.Kind == 1) {
            // Where the squad stands at the start, so that it is an order that
            // takes it out.
            for (const auto& unit : units)
                EXPECT_TRUE(box.Holds(unit.second)) << unit.first;
            continue;
        }
        ASSERT_TRUE(bunkers.count(row.Bunker)) << row.Bunker;
        EXPECT_TRUE(box.Holds(bunkers[row.Bunker])) << trigger << " holds " << row.Bunker;
        EXPECT_TRUE(box.Holds(row.Marker)) << trigger << " holds the task's marker";
        // No other bunker in the square.
        for (const auto& [name, at] : bunkers)
            EXPECT_TRUE(name == row.Bunker || !box.Holds(at)) << trigger << " holds " << name;
    }
}

} // namespace
