// The first campaign level's data against its script: every object the script
// names exists in level01's files with the kind the script uses it as, every
// numbered handler is carried by at least one record, references inside the
// files resolve, and everything lies on the ground.
#include "Game/Missions/LevelContent.h"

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

} // namespace
