// The mission file and the units and unit settings files: the containers and
// their forms, group numbers, squads, timers, players, spawn points without a
// marker object, unit types, difficulty and the damage table.
#include "Game/Foundation/Data/GameLevel.h"

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Missions/BL_Mission.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Object.h"

namespace {

using MissionFileTest = GameLevel::Fixture;
using GameLevel::ReadFile;
using GameLevel::WriteFile;

// Expected damage table when no settings file changes it: one row per armour class, one column per
// damage kind. Row 4 stands apart: it takes damage only from columns 0 and 4, while the other rows
// have their single 0 in column 4.
constexpr std::int32_t BuiltIn[7][6] = {{100, 100, 100, 100, 0, 100}, {100, 100, 100, 100, 0, 100},
                                        {100, 100, 100, 100, 0, 100}, {100, 100, 100, 100, 0, 100},
                                        {100, 0, 0, 0, 100, 0},       {100, 100, 100, 100, 0, 100},
                                        {100, 100, 100, 100, 0, 100}};

// Copies six entries of one armour row into a vector, so that a failed comparison prints the whole
// row. The index is not checked: callers must pass a row the table has.
std::vector<int> Row(int armour) {
    return std::vector<int>(BLAI::DamageTable[armour], BLAI::DamageTable[armour] + 6);
}

// Loads the fixture level in its level form, checks what each container of the mission file
// became, then saves in the same form and looks at the text. The expected counts depend on the
// fixture's files and change with them.
TEST_F(MissionFileTest, LevelFormReadsTheMissionObjects) {
    StartServices();
    App.LoadLevelSynch("every", false);
    BLAI& ai = *g_pBLAI;
    EXPECT_EQ(ai.m_Triggers.size(), 1u);
    ASSERT_EQ(ai.m_SpawnPoints.size(), 2u);
    ASSERT_EQ(ai.m_BuildPlaces.size(), 1u);
    EXPECT_EQ(ai.m_BuildPlaces[0], ai.m_SpawnPoints[1]); // the empty BuildPlacePoint child
    EXPECT_TRUE(ai.m_SpawnPoints[1]->IsBuildPlace());
    ASSERT_NE(g_pBLCheckPointManager, nullptr);
    // "Cancel", then the file's one.
    ASSERT_EQ(g_pBLCheckPointManager->m_CheckPoints.size(), 2u);
    // Index 0 is the "Cancel" entry, so the file's checkpoint sits at index 1.
    EXPECT_EQ(g_pBLCheckPointManager->GetByIndex(1)->m_pSpawnPoint, ai.m_SpawnPoints[0]);
    EXPECT_EQ(ai.m_nNewNumberGroup, 9); // the scene's own, above groups 3, 7 and 5
    EXPECT_EQ(ai.m_Events.size(), 1u);
    EXPECT_EQ(ai.m_EventTimes.size(), 1u);
    EXPECT_EQ(ai.m_Actions.size(), 1u);
    EXPECT_EQ(ai.m_DeadGroups.size(), 1u);
    EXPECT_EQ(ai.m_CameraMoves.size(), 1u);
    // Units joined their groups by number, and by second number.
    ASSERT_EQ(ai.m_Groups.size(), 3u);
    EXPECT_EQ(ai.m_Groups[0]->m_Units.size(), 1u);
    EXPECT_EQ(ai.m_Groups[0]->m_SecondUnits.size(), 1u);
    EXPECT_EQ(ai.m_Groups[1]->m_Units.size(), 1u);
    // The level form ignores the saved-game elements.
    EXPECT_TRUE(ai.m_MissionTimers.empty());
    EXPECT_EQ(g_pBLGameProcess->GetPlayer(0)->m_sName, "PLAYER_HUMAN");
    EXPECT_EQ(g_pBLMission, nullptr); // no mission answers to the fixture level's name
    EXPECT_FALSE(g_pBLTerrain->m_RevealedAreas.empty());
    EXPECT_TRUE(App.m_bMissionLoaded);

    // ... and never writes them.
    const std::string path = Folders.Temp.Path + "/mission.xml";
    ASSERT_TRUE(g_pBLSceneLoader->MissionSave(path, false));
    const std::string text = ReadFile(path);
    // The two timer strings end in a space and in ">" so that they match a single timer element
    // only. A bare "<MissionTimer" would also be found in "<MissionTimers", the container that the
    // level form does write, as the last check shows.
    for (const char* absent : {"<Players", "<MissionState", "<MissionTimer ", "<MissionTimer>"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find("<MissionTimers"), std::string::npos);
}

TEST_F(MissionFileTest, NetworkGamesIgnoreSpawnAndCheckPoints) {
    StartServices();
    // The mode has to be set before the load, which is when the points are left out, and goes back
    // to 0 at once so that the checks and the teardown run outside a network game.
    App.BLNetMode = 1;
    App.LoadLevelSynch("every", false);
    App.BLNetMode = 0;
    EXPECT_TRUE(g_pBLAI->m_SpawnPoints.empty());
    EXPECT_TRUE(g_pBLAI->m_BuildPlaces.empty());
    EXPECT_EQ(g_pBLCheckPointManager, nullptr);
    // The same three groups as in an ordinary load: only the points are dropped, not the rest of
    // the mission.
    EXPECT_EQ(g_pBLAI->m_Groups.size(), 3u);
}

TEST_F(MissionFileTest, PointsWithoutTheMarkerObjectSkipTheirContainer) {
    StartServices();
    std::string scene = ReadFile(Level("every") + "Scene.xml");
    const std::string marker = "<Object Name=\"SpawnPoint/SpawnPoint.zko\"/>";
    // If the fixture no longer held this text, find would give npos and erase would throw, so the
    // test cannot go on with an unedited scene. The same holds for the mission edit below.
    scene.erase(scene.find(marker), marker.size());
    WriteFile(Level("every") + "Scene.xml", scene);
    std::string mission = ReadFile(Level("every") + "mission.xml");
    // The spawn points' own entities name the marker model: take them out too.
    const std::string entity = "<Entity Name=\"SP_1\" ObjectName=\"SpawnPoint/SpawnPoint.zko\"/>";
    mission.erase(mission.find(entity), entity.size());
    WriteFile(Level("every") + "mission.xml", mission);
    App.LoadLevelSynch("every", false);
    // Each container reports its own missing marker, so one load gives both texts.
    EXPECT_TRUE(Fatal("SAI->m_pSpawnPointObject == NULL, but SpawnPoints exist in Mission-file!"));
    EXPECT_TRUE(Fatal("SAI->m_pSpawnPointObject == NULL, but CheckPoints exist in Mission-file!"));
    EXPECT_TRUE(g_pBLAI->m_SpawnPoints.empty());
    EXPECT_EQ(g_pBLCheckPointManager, nullptr);
    EXPECT_EQ(g_pBLAI->m_Groups.size(), 3u); // the rest of the file is read
}

// A saved game of the level "every" with the given mission and units files.
std::string SaveFolder(const std::string& temp, const std::string& level,
                       const std::string& mission, const std::string& units) {
    // The path ends in a slash because callers append file names to it directly.
    const std::string folder = temp + "/save/";
    std::filesystem::create_directories(folder);
    // The scene is the level's own file, copied as it stands; only the mission and units files
    // carry the test's saved data.
    std::filesystem::copy_file(level + "Scene.xml", folder + "Scene.xml",
                               std::filesystem::copy_options::overwrite_existing);
    WriteFile(folder + "Mission.xml", mission);
    WriteFile(folder + "Units.xml", units);
    return folder;
}

// Plays a saved game's load by hand on top of a loaded level: units first, then the mission, then
// the step that resolves the units' references. The order matters, because the unit refers to a
// group that only the mission file brings.
TEST_F(MissionFileTest, SavedFormTimersSquadsPlayersAndReferences) {
    StartServices();
    g_GameSettings.g_UseSquads = 1;
    // The group has Id 42 but number 3, so the checks can tell a reference resolved by Id from one
    // resolved by number. The squad count is far above the limit, and there is one player more
    // than the match has.
    const std::string mission = R"(<Mission Name="Mission">
  <Groups><Group Id="42"><Number x="3"/></Group></Groups>
  <Squads Count="1000000"/>
  <MissionTimers>
    <MissionTimer><sName str="T1"/><bActive x="1"/><fRemainedTime x="12.5"/></MissionTimer>
    <MissionTimer><sName str="T9"/><fRemainedTime x="3"/></MissionTimer>
  </MissionTimers>
  <Players><Player Name="P0"/><Player Name="P1"/><Player Name="P2"/></Players>
  <MissionState Name="level77"><State><MissionSteps><Step Name="Phase4"/></MissionSteps></State></MissionState>
</Mission>)";
    const std::string units = R"(<Units DifficultLevel="2">
  <Unit Type="RussianInfantry"><State Id="17" m_pEnemyGroup="42"><UnitState x="1"/></State></Unit>
  <SquareTargets><Unit Name="Area"/></SquareTargets>
</Units>)";
    App.m_strSaveFolder = SaveFolder(Folders.Temp.Path, Level("every"), mission, units);
    // The level's own timer, as the mission would have made it.
    struct Timers {
        // Does nothing when called: the test only needs an address that it can find again after
        // the load.
        static void Handler() {}
    };
    App.LoadLevelSynch("every", false);
    // Assigned again so that the paths below do not depend on what the level load leaves in this
    // field.
    App.m_strSaveFolder = Folders.Temp.Path + "/save/";
    // Loading the save: the logic core is made afresh, so its level timer
    // is added by a hook of this test between the scene and the mission.
    g_pBLAI->m_MissionTimers.push_back({"t1", 60.0f, false, &Timers::Handler});
    g_pBLSceneLoader->UnitsLoad(App.m_strSaveFolder + "Units.xml", true);
    // The save is of a level with a mission.
    g_GameSettings.LevelName = "level77";
    g_pBLSceneLoader->MissionLoad(App.m_strSaveFolder + "Mission.xml", true);
    // Only now can the unit's saved 42 become a group pointer, since the groups were read by the
    // call before.
    g_pBLSceneLoader->UnitsPostLoad();
    g_GameSettings.g_UseSquads = 0;

    BLAI& ai = *g_pBLAI;
    ASSERT_GE(ai.m_MissionTimers.size(), 2u);
    // The saved "T1" was matched to the level's "t1" without regard to case. The entry keeps its
    // own name and handler and takes over the saved state: 60 seconds become 12.5, and inactive
    // becomes active.
    const BLMissionTimer& t1 = ai.m_MissionTimers[0];
    EXPECT_EQ(t1.m_sName, "t1");
    EXPECT_EQ(t1.m_fRemainedTime, 12.5f);
    EXPECT_TRUE(t1.m_bActive);
    EXPECT_NE(t1.m_pHandler, nullptr);
    // No timer of the level answers to "T9", so it was added at the end, without a handler.
    const BLMissionTimer& t9 = ai.m_MissionTimers.back();
    EXPECT_EQ(t9.m_sName, "T9");
    EXPECT_EQ(t9.m_pHandler, nullptr);
    EXPECT_EQ(ai.m_nSquadCount, BLSceneLoader::MaxSquads); // capped
    EXPECT_EQ(ai.m_iRelinkCount, 1);
    // Three saved players for two: the first two are read.
    EXPECT_EQ(g_pBLGameProcess->GetPlayer(1)->m_sName, "P1");
    EXPECT_NE(MainLog().find("3 saved players for 2 players; 2 read"), std::string::npos);
    ASSERT_NE(g_pBLMission, nullptr);
    EXPECT_TRUE(g_pBLMission->HasStep("Phase4"));
    // The saved unit found the mission's group (units are resolved after the mission).
    BLUnit* unit = nullptr;
    // The unit is searched for by its saved Id, so the test does not rely on its place in the
    // list.
    for (BLUnit* each : App.m_Units)
        if (each->m_nLoadId == 17)
            unit = each;
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->m_pEnemyGroup, nullptr);
    // Number 3 is the group saved with Id 42.
    EXPECT_EQ(static_cast<BLGroup*>(unit->m_pEnemyGroup)->m_nNumber, 3);
    EXPECT_EQ(App.m_SquareTargets.size(), 1u);
    EXPECT_EQ(SEUserProfileManager::Get()->GetCurrentProfile()->m_nDifLevel, 2);
}

TEST_F(MissionFileTest, SavedSquadCountZeroMakesNoSquads) {
    StartServices();
    g_GameSettings.g_UseSquads = 1;
    App.LoadLevelSynch("every", false);
    WriteFile(Folders.Temp.Path + "/m.xml", "<Mission><Squads Count=\"0\"/></Mission>");
    // Squads are switched on here, so it is the saved count of 0 alone that leaves the list empty
    // and the relink count at 0.
    g_pBLSceneLoader->MissionLoad(Folders.Temp.Path + "/m.xml", true);
    g_GameSettings.g_UseSquads = 0;
    EXPECT_TRUE(g_pBLAI->m_Squads.empty());
    EXPECT_EQ(g_pBLAI->m_iRelinkCount, 0);
}

TEST_F(MissionFileTest, UnitTypesAndDifficulty) {
    StartServices();
    SEUserProfile* profile = SEUserProfileManager::Get()->GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    App.LoadLevelSynch("every", false);
    // "NoSuchUnit" is skipped; "russiant34" is found without regard to case.
    ASSERT_EQ(App.m_Units.size(), 2u);
    EXPECT_EQ(App.m_Units.back()->m_iUnitType, 6);
    EXPECT_TRUE(App.m_SquareTargets.empty()); // the level form makes no area targets
    EXPECT_NE(MainLog().find("unit of unknown type \"NoSuchUnit\" skipped"), std::string::npos);
    EXPECT_EQ(profile->m_nDifLevel, 1); // no DifficultLevel: unchanged

    struct Case {
        const char* Attribute;
        int Expected;
    };
    // The cases share one profile and build on each other: 2 replaces the initial 1, then 7 and -1
    // are refused and leave 2 in place, and 0 is accepted. With 0 placed earlier, the refused
    // values would have to expect 0.
    for (const Case& c : {Case{"DifficultLevel=\"2\"", 2}, Case{"DifficultLevel=\"7\"", 2},
                          Case{"DifficultLevel=\"-1\"", 2}, Case{"DifficultLevel=\"0\"", 0}}) {
        WriteFile(Folders.Temp.Path + "/u.xml", std::string("<Units ") + c.Attribute + "/>");
        g_pBLSceneLoader->UnitsLoad(Folders.Temp.Path + "/u.xml", false);
        EXPECT_EQ(profile->m_nDifLevel, c.Expected) << c.Attribute;
    }
    EXPECT_EQ(BLAllUnits::GetTypeId("NeutralCover"), 53);
    EXPECT_EQ(BLAllUnits::GetTypeId("chinesecc"), 43);
    // An unknown name yields 54, not a negative number.
    EXPECT_EQ(BLAllUnits::GetTypeId("Nothing"), 54);
}

// Feeds the loaders broken XML, a wrong root element and a missing file. The recorded texts are
// not cleared in between, so each check looks for a text of its own. Fatal compares whole strings,
// hence the conversion to the code page the messages use.
TEST_F(MissionFileTest, UnitsFileFailures) {
    StartServices();
    App.LoadLevelSynch("every", false);
    WriteFile(Folders.Temp.Path + "/u.xml", "<Units><Unit></Units>");
    g_pBLSceneLoader->UnitsLoad(Folders.Temp.Path + "/u.xml", false);
    EXPECT_TRUE(
        Fatal(Platform::Utf8ToCp1251("Неправильный формат файла ") + Folders.Temp.Path + "/u.xml"));
    WriteFile(Folders.Temp.Path + "/u.xml", "<Other/>");
    g_pBLSceneLoader->UnitsLoad(Folders.Temp.Path + "/u.xml", false);
    EXPECT_TRUE(Fatal(Platform::Utf8ToCp1251("Нету <Units/> в units.xml")));
    WriteFile(Folders.Temp.Path + "/m.xml", "<Mission>");
    g_pBLSceneLoader->MissionLoad(Folders.Temp.Path + "/m.xml", false);
    EXPECT_TRUE(Fatal(Platform::Utf8ToCp1251("Неправильный формат файла mission.xml")));
    // The level load had set this flag, so the failed read must have cleared it.
    EXPECT_FALSE(App.m_bMissionLoaded);
    g_pBLSceneLoader->MissionLoad(Folders.Temp.Path + "/none.xml", false);
    EXPECT_FALSE(App.m_bMissionLoaded);
}

TEST_F(MissionFileTest, DamageTableRows) {
    StartServices();
    // Removed from the test's temporary copy, and before the load, so that the table keeps its
    // built-in values.
    std::filesystem::remove(Root + "/Media/Units/settings.xml");
    App.LoadLevelSynch("every", false);
    for (int armour = 0; armour < 7; ++armour)
        EXPECT_EQ(Row(armour), std::vector<int>(BuiltIn[armour], BuiltIn[armour] + 6)) << armour;

    WriteFile(Folders.Temp.Path + "/s.xml",
              "<Settings><UnitsDamaging><A Bullet=\"50\"/></UnitsDamaging><Upgrades><U "
              "Name=\"a\"/></Upgrades>"
              "</Settings>");
    g_pBLSceneLoader->SettingsLoad(Folders.Temp.Path + "/s.xml");
    // A row that the file names is replaced as a whole: Bullet gives 50 and every attribute left
    // out counts as 100. Column 4 shows it, going from the built-in 0 to 100.
    EXPECT_EQ(Row(0), (std::vector<int>{50, 100, 100, 100, 100, 100}));
    EXPECT_EQ(Row(4), std::vector<int>(BuiltIn[4], BuiltIn[4] + 6)); // rows the file lacks stay
    // The same file also brings the upgrades.
    ASSERT_NE(g_pBLUpgradeManager->FindUpgradeByName("a"), nullptr);

    WriteFile(Folders.Temp.Path + "/s.xml", "<Other/>");
    g_pBLSceneLoader->SettingsLoad(Folders.Temp.Path + "/s.xml");
    EXPECT_TRUE(Fatal(Platform::Utf8ToCp1251("Нет <Settings/> в Settings.xml")));
}

TEST_F(MissionFileTest, TheContentSettingsFileIsRead) {
    StartServices();
    App.LoadLevelSynch("level60", false);
    // The built-in row 6 is 100, 100, 100, 100, 0, 100, so these values can only come from the
    // settings file read with the level.
    EXPECT_EQ(Row(6), (std::vector<int>{5, 50, 75, 50, 0, 0}));
}

} // namespace
