// The editor's file and map commands: answers from the dialog queue (a cancel
// writes nothing and the world comes back; the obstacle dialog follows a
// cancelled passability one), the walkable-map cell commands and the stamp's
// progress lines, groups made from the selection, mission actions committed
// or discarded, and the interface-text export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Dialogs/Dialogs.h"
#include "Editor/BL_Editor.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Missions/BL_Mission.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

namespace fs = std::filesystem;

// The tests call editor commands on small hand-built worlds and check the outcome in the objects'
// fields, in the log or in files under a temporary folder. Commands that work at the cursor read
// the input object's ground point, and commands that open dialogs take queued replies, so both are
// set up before the call. A second fixture adds a match with two players for the group commands.
// The last test builds its own objects, because it lets the application unload the level.
std::string Read(const std::string& path) {
    // Binary mode keeps line ends as written, so text can be compared byte for byte. A file that
    // cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class EditorCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders end in a slash and lie in the temporary folder, which is where the export
        // test puts its Media/GUI files.
        g_GameSettings.RootDir = Folders.Temp.Path + "/";
        g_GameSettings.LevelDir = Folders.Temp.Path + "/";
        app.m_iEditorMode = 1;
    }
    void TearDown() override {
        ClearDialogAnswers();
        // The selection holds plain pointers to entities, so it is emptied before the objects that
        // own them are deleted.
        editor.ClearSelection();
        // Each scene object deletes its entities with itself.
        for (BLObject* object : app.m_SceneObjects)
            delete object;
        app.m_SceneObjects.clear();
    }
    // Replies are used in the order they were pushed, one for each dialog; an empty path is a
    // cancel.
    static void Answer(const std::string& path) {
        DialogAnswer answer;
        answer.kind = DialogAnswer::Kind::File;
        answer.path = path;
        PushDialogAnswer(answer);
    }
    std::string Path(const char* name) const { return Folders.Temp.Path + "/" + name; }
    // The two arguments are x and z on the ground; the height is 0.
    void Cursor(float x, float z) { input.m_vGroundPoint = D3DXVECTOR3(x, 0, z); }

    UserFolders Folders;
    BLGameApplication app;
    BLAI ai;
    BLInput input;
    BLEditor editor;
};

TEST_F(EditorCommands, ACancelledSaveWritesNothingAndTheWorldComesBack) {
    Answer("");
    Answer("");
    Answer("");
    editor.SaveSceneAs();
    editor.SaveMissionAs();
    editor.SaveUnitsFileAs();
    EXPECT_TRUE(app.m_bWorldActive);
    EXPECT_TRUE(app.m_bRenderWorld);
    EXPECT_EQ(PendingDialogAnswers(), 0u);
    // The record of asked dialogs is not emptied between tests, so the three titles are read from
    // its end.
    const std::vector<std::string>& asked = AskedDialogs();
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[asked.size() - 3], "file|Save scene file as...");
    EXPECT_EQ(asked[asked.size() - 2], "file|Save Mission file as...");
    EXPECT_EQ(asked[asked.size() - 1], "file|Save units file as...");
    // Only the top level of the temporary folder is looked at; folders may be there, but a plain
    // file would mean that a cancelled save wrote something.
    for (const auto& entry : fs::directory_iterator(Folders.Temp.Path))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(EditorCommands, APassabilityCancelStillAsksForTheObstaclesAndWritesOnlyThem) {
    ai.m_pWalkableMap->CreateOpen(8);
    ai.m_pObstacles->Create(8, 800, 800);
    Answer("");
    Answer(Path("obstacles.tga"));
    editor.SavePassabilityFiles();
    EXPECT_FALSE(fs::exists(Path("passb.tga")));
    EXPECT_TRUE(fs::exists(Path("obstacles.tga")));
    EXPECT_EQ(AskedDialogs().back(), "file|Save obstacle file as...");

    // The second round swaps the replies. The obstacle file already exists from the first round,
    // so only the passability file can tell anything here.
    Answer(Path("passb.tga"));
    Answer("");
    editor.SavePassabilityFiles();
    EXPECT_TRUE(fs::exists(Path("passb.tga")));
}

TEST_F(EditorCommands, SavedFilesReadBackWithTheGamesReaders) {
    // The walkable map and the obstacles, through their loaders.
    BLWalkableMap& map = *ai.m_pWalkableMap;
    map.CreateOpen(8);
    // The closed pixel lies off the diagonal, so a reader that swapped the axes would show it at
    // (3, 2) and fail the comparison.
    map.SetGroundPixel(2, 3, BLWalkableMap::PixelClosed);
    ai.m_pObstacles->Create(8, 800, 800);
    ai.m_pObstacles->SetCellValue(4, 4, 500.0f);
    // Without this check the later comparison could pass with 0 on both sides, as if the obstacle
    // had never been stored.
    ASSERT_NE(ai.m_pObstacles->GetCellValue(4, 4), 0.0f);
    Answer(Path("passb.tga"));
    Answer(Path("obstacles.tga"));
    editor.SavePassabilityFiles();
    BLWalkableMap read;
    ASSERT_TRUE(read.LoadGround(Path("passb.tga").c_str()));
    ASSERT_EQ(read.m_iWidth, 8);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(read.GroundPixel(i, j), map.GroundPixel(i, j)) << i << " " << j;
    BLObstacles obstacles(0.5f);
    obstacles.Load(Path("obstacles.tga").c_str(), 800, 800, 8);
    // The expected value is what the live grid returns, not 500, so the test does not depend on
    // how a cell stores its height. The neighbour at (3, 4) must stay 0.
    EXPECT_EQ(obstacles.GetCellValue(4, 4), ai.m_pObstacles->GetCellValue(4, 4));
    EXPECT_EQ(obstacles.GetCellValue(3, 4), 0.0f);

    // A model placed in the editor is in the scene file the scene loader writes.
    BLSceneLoader loader;
    // The object is registered under the model's name before placing starts, and the placed entity
    // then turns up in its list.
    auto* object = new BLObject();
    object->m_Name = "Rock/Rock.zko";
    app.m_SceneObjects.push_back(object);
    editor.StartPlacingEntity("Rock/Rock.zko");
    Cursor(100, 200);
    editor.PlaceAtCursor();
    ASSERT_EQ(object->m_Entities.size(), 1u);
    Answer(Path("scene.xml"));
    editor.SaveSceneAs();
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(Path("scene.xml")));
    // A file that is missing or cannot be parsed gives a null root, and the assertion below stops
    // the test before the root is used.
    TXMLNode* root = doc ? doc->GetRoot("Scene") : nullptr;
    ASSERT_NE(root, nullptr);
    TXMLNode* entities = root->FindChild("Entities");
    ASSERT_NE(entities, nullptr);
    const std::vector<TXMLNode*> saved = TXMLGetChildren(entities);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front()->GetAttribute("ObjectName", ""), "Rock/Rock.zko");
    // The cursor's 100 and 200 come back as x and z, with y at 0.
    EXPECT_EQ(saved.front()->GetChildVector3("Position", 0, 0, 0), D3DXVECTOR3(100, 0, 200));
    // The scene object owns the placed entity; deleting it in the editor takes
    // it out of the object.
    editor.SelectAllEntities();
    editor.DeleteSelection();
    EXPECT_TRUE(object->m_Entities.empty());
}

TEST_F(EditorCommands, ClearingACellTouchesOnlyCellsInsideTheGrid) {
    BLWalkableMap& map = *ai.m_pWalkableMap;
    map.CreateOpen(4);
    // Four cells of 100 span 0 to 400, and a coordinate divided by 100 gives its index: (150, 250)
    // is cell (1, 2), (399, 399) is cell (3, 3), and 400 would be index 4, just outside. At -50 a
    // plain cast to int would give 0, so a negative position has to be refused before it is taken
    // for the first cell.
    map.m_fCellSizeX = map.m_fCellSizeZ = 100.0f;
    struct Case {
        float x, z;
        bool inside;
    };
    for (const Case& c : {Case{-50, 50, false}, Case{50, -50, false}, Case{400, 50, false},
                          Case{50, 400, false}, Case{150, 250, true}, Case{399, 399, true}}) {
        // Refilling the layer for each case makes the count below that case's own. The refill
        // value is not 0, which is why a cell holding 0 counts as cleared.
        map.ClearEntitiesLayer();
        Cursor(c.x, c.z);
        editor.ClearCellAtCursor();
        int cleared = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                cleared += map.EntitiesValue(i, j) == 0 ? 1 : 0;
        EXPECT_EQ(cleared, c.inside ? 1 : 0) << c.x << " " << c.z;
        if (c.inside) {
            EXPECT_EQ(map.EntitiesValue(int(c.x / 100), int(c.z / 100)), 0u);
        }
    }
    // A ground point of FLT_MAX stands for a cursor that is not over the terrain; it must not be
    // turned into a cell index.
    input.m_vGroundPoint = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    map.ClearEntitiesLayer();
    editor.PaintCellsMarkedAtCursor(); // off the terrain: nothing
    EXPECT_EQ(map.EntitiesValue(0, 0), BLWalkableMap::EntitiesFree);
}

TEST_F(EditorCommands, StampingThirtyOneEntitiesLogsProgressTwice) {
    ai.m_pWalkableMap->CreateOpen(16);
    auto* object = new BLObject();
    object->m_Name = "Rock/Rock.zko";
    app.m_SceneObjects.push_back(object);
    // 31 entities cross the progress step of 15 twice, at 15 and at 30, and leave one over, which
    // shows that the end of the run adds no line of its own.
    for (int i = 0; i < 31; ++i) {
        auto* entity = new BLEntity();
        entity->m_ObjectName = object->m_Name;
        entity->m_pObject = object;
        object->m_Entities.push_back(entity);
    }
    editor.SelectAllEntities();
    ASSERT_EQ(editor.m_SelectedEntities.size(), 31u);
    editor.StampSelectionOnWalkableMap();
    // The log is closed first so that its lines are in the file when it is read.
    BL_Util::CloseGameLogs();
    const std::string log = Read(Folders.State() + "main_log.txt");
    EXPECT_NE(log.find("Entities processed 15/31"), std::string::npos) << log;
    EXPECT_NE(log.find("Entities processed 30/31"), std::string::npos);
    EXPECT_EQ(log.find("Entities processed 31/31"), std::string::npos);
}

// A match with its two players, the level's side humans.
class EditorGroups : public EditorCommands {
protected:
    void SetUp() override {
        EditorCommands::SetUp();
        process.m_iMissionCombatSide = 1;
        process.Create(-1);
    }
    // The units are local variables of the tests and are already destroyed when this runs. The
    // selection and the application's unit list are therefore emptied, without touching the units,
    // before the base class cleans up.
    void TearDown() override {
        process.m_pLocalPlayer->m_SelectedUnits.clear();
        app.m_Units.clear();
        EditorCommands::TearDown();
    }
    // A group of the logic core, numbered and named, holding the units.
    BLGroup* Group(int number, const char* name, std::vector<BLUnit*> units) {
        auto* group = new BLGroup();
        group->m_nNumber = number;
        group->m_sName = name;
        group->m_bLevelGroup = true;
        for (BLUnit* unit : units)
            group->AddUnit(unit);
        ai.m_Groups.push_back(group);
        // The next free number stays above every number given by hand: after groups 0 and 4 it is
        // 5.
        ai.m_nNewNumberGroup = std::max(ai.m_nNewNumberGroup, number + 1);
        return group;
    }
    // Writes the local player's selection directly, so a test can put in units that belong to the
    // other player.
    void Select(std::vector<BLUnit*> units) { process.m_pLocalPlayer->m_SelectedUnits = units; }

    BLGameProcess process;
};

TEST_F(EditorGroups, AltGMovesTheSelectionIntoAGroupUnderTheLocalPlayersControl) {
    // The units live on the stack, and the application, groups and selection hold only pointers to
    // them.
    BLUnit a, b, enemy, attacker;
    a.SetPlayer(0);
    b.SetPlayer(0);
    enemy.SetPlayer(1);
    BLGroup* old = Group(0, "Old", {&a, &b});
    BLGroup* theirs = Group(4, "Theirs", {&enemy});
    attacker.m_pEnemyGroup = old; // a unit sent against the old group
    app.m_Units = {&a, &b, &enemy, &attacker};
    editor.CreateGroupFromSelection(); // nothing selected: no group
    EXPECT_EQ(ai.m_Groups.size(), 2u);

    // The enemy stands between the two own units, so refusing it must not end the loop before b is
    // added.
    Select({&a, &enemy, &b});
    editor.CreateGroupFromSelection();
    ASSERT_EQ(ai.m_Groups.size(), 3u);
    BLGroup* made = ai.m_Groups.back();
    // Group 4 left the counter at 5; the new group takes that number and moves the counter to 6.
    EXPECT_EQ(made->m_nNumber, 5);
    EXPECT_EQ(ai.m_nNewNumberGroup, 6);
    EXPECT_TRUE(made->m_bEditorMade);
    // The other player's unit is refused and stays in its group.
    EXPECT_EQ(made->m_Units, (std::vector<BLUnit*>{&a, &b}));
    EXPECT_EQ(theirs->m_Units, std::vector<BLUnit*>{&enemy});
    EXPECT_EQ(enemy.m_iGroupNumber, 4);
    EXPECT_EQ(a.m_iGroupNumber, 5);
    // The group's relation mode is the controllable one of the local player,
    // given to its units.
    EXPECT_EQ(made->m_iMode, BLOwnership::LocalCounted);
    EXPECT_EQ(a.GetOwnership(), BLOwnership::LocalCounted);
    EXPECT_EQ(b.GetOwnership(), BLOwnership::LocalCounted);
    // The emptied old group has no owner and no unit attacks it any more.
    EXPECT_TRUE(old->m_Units.empty()) << "no unit is listed in two groups";
    EXPECT_EQ(old->m_pOwner, nullptr);
    EXPECT_EQ(attacker.m_pEnemyGroup, nullptr);
    // Named apart from every other group, it is written with the level's groups.
    EXPECT_TRUE(made->m_bLevelGroup);
    EXPECT_FALSE(made->m_sName.empty());
    // The lookup by name returns the new group itself, so its name does not lead to an earlier
    // group.
    EXPECT_EQ(ai.FindGroup(made->m_sName), made);
}

// A mission member that holds a group, as campaign missions hold the groups
// they merge.
class GroupHoldingMission : public BLMission {
public:
    // The member's initialiser runs before the constructor body, so the address is registered with
    // the pointer already null. Clearing the groups can then reset the member through that
    // address.
    GroupHoldingMission() { RegisterGroupPtr("m_pGroup1", &m_pGroup1); }
    BLGroup* m_pGroup1 = nullptr;
};

TEST_F(EditorGroups, AltJLeavesNothingPointingAtAnOldGroup) {
    BLUnit a, b, carried, attacker;
    for (BLUnit* unit : {&a, &b, &carried, &attacker})
        unit->SetPlayer(0);
    BLGroup* first = Group(0, "First", {&a});
    BLGroup* second = Group(1, "Second", {&b});
    // This unit is in no group's list and refers to group 1 by number alone, so going through the
    // groups' own units would miss it.
    carried.m_bInTransport = true; // rejoins its group when put down
    carried.SetBackupGroup(1);
    carried.m_iSecondGroupNumber = 1;
    attacker.m_pEnemyGroup = second;
    app.m_Units = {&a, &b, &carried, &attacker};
    // From here each kind of holder gets a pointer to one or both groups: an event, an action, a
    // dead-group watcher, the players and a mission. A pointer left behind in any of them would
    // lead to a removed group.
    auto* event = new BLEvent();
    event->m_pGroup = first;
    event->m_Groups = {first, second};
    ai.m_Events.push_back(event);
    auto* action = new BLAction();
    action->m_pGroup = second;
    action->m_bHasGroup = true;
    ai.m_Actions.push_back(action);
    auto* watcher = new BLDeadGroup();
    watcher->m_Groups = {first, second};
    ai.m_DeadGroups.push_back(watcher);
    process.GetPlayer(0)->m_pMainGroup = first;
    process.GetPlayer(1)->m_pMainGroup = second;
    GroupHoldingMission mission;
    mission.m_pGroup1 = second;

    editor.ClearAllGroups();
    EXPECT_TRUE(ai.m_Groups.empty());
    EXPECT_EQ(ai.m_nNewNumberGroup, 0);
    EXPECT_EQ(event->m_pGroup, nullptr);
    EXPECT_TRUE(event->m_Groups.empty());
    EXPECT_EQ(action->m_pGroup, nullptr);
    EXPECT_TRUE(watcher->m_Groups.empty());
    EXPECT_EQ(process.GetPlayer(0)->m_pMainGroup, nullptr);
    EXPECT_EQ(process.GetPlayer(1)->m_pMainGroup, nullptr);
    EXPECT_EQ(mission.m_pGroup1, nullptr);
    EXPECT_EQ(attacker.m_pEnemyGroup, nullptr);
    for (BLUnit* unit : {&a, &b, &carried, &attacker}) {
        // -1 means no group. Numbers start again at 0 after the clearing, so an old number left in
        // a unit would attach it to an unrelated new group.
        EXPECT_EQ(unit->m_iGroupNumber, -1);
        EXPECT_EQ(unit->m_iBackupGroup, -1) << "a new group 1 is not the old one";
        EXPECT_EQ(unit->m_iSecondGroupNumber, -1);
        EXPECT_EQ(unit->GetOwnership(), BLOwnership::LocalCounted);
    }
    // The next group starts the numbers again.
    Select({&a});
    editor.CreateGroupFromSelection();
    ASSERT_EQ(ai.m_Groups.size(), 1u);
    EXPECT_EQ(ai.m_Groups.front()->m_nNumber, 0);
}

TEST_F(EditorCommands, ActionsTakePointsAndACommittedOneIsNeverDeleted) {
    editor.StartEditingAction(1);
    ASSERT_NE(editor.m_pEditedAction, nullptr);
    // The pointer is kept because committing clears the editor's own one, and the test must see
    // that the list holds this same object.
    BLAction* area = editor.m_pEditedAction;
    Cursor(100, 200);
    // For this kind of action the first call sets corner 1 and the second corner 2.
    editor.SetActionPointAtCursor();
    Cursor(300, 400);
    editor.SetActionPointAtCursor();
    EXPECT_EQ(area->m_vCorner1, D3DXVECTOR3(100, 0, 200));
    EXPECT_EQ(area->m_vCorner2, D3DXVECTOR3(300, 0, 400));
    editor.ToggleEditedActionActive();
    EXPECT_TRUE(area->m_bActive);
    // Committing hands the action to the list and clears the edited pointer, which is what makes
    // the discard and the second commit below do nothing.
    editor.CommitAction();
    ASSERT_EQ(ai.m_Actions.size(), 1u);
    EXPECT_EQ(ai.m_Actions.front(), area);
    EXPECT_EQ(editor.m_pEditedAction, nullptr);
    editor.DiscardAction(); // the list still owns the committed one
    EXPECT_EQ(ai.m_Actions.front(), area);
    editor.CommitAction(); // nothing is edited: nothing appended twice
    EXPECT_EQ(ai.m_Actions.size(), 1u);

    editor.StartEditingAction(2);
    // This kind collects a list of points. The cursor has not moved since (300, 400), so two equal
    // points are both kept.
    editor.SetActionPointAtCursor();
    editor.SetActionPointAtCursor();
    EXPECT_EQ(editor.m_pEditedAction->m_Points.size(), 2u);
    editor.DiscardAction();
    EXPECT_EQ(editor.m_pEditedAction, nullptr);
    EXPECT_EQ(ai.m_Actions.size(), 1u);
}

TEST_F(EditorCommands, TheExportWritesOneLinePerUIElement) {
    fs::create_directories(Path("Media/GUI"));
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the export reads it.
    std::ofstream(Path("Media/GUI/UITemplates.xml"))
        << "<UI><UIElement Text=\"First\"/><Other Text=\"no\"/><UIElement/>"
           "<UIElement Text=\"Third line\"/></UI>";
    editor.ExportUITemplateTexts();
    // Three UIElement nodes give three lines: the one without a Text attribute leaves an empty
    // line, and the Other node is skipped.
    EXPECT_EQ(Read(Path("Media/GUI/uitemplates.txt")), "First\n\nThird line\n");

    // The first output is removed so that the check below is about the second run alone, where a
    // document without elements must produce no file.
    fs::remove(Path("Media/GUI/uitemplates.txt"));
    std::ofstream(Path("Media/GUI/UITemplates.xml")) << "<UI/>";
    editor.ExportUITemplateTexts();
    EXPECT_FALSE(fs::exists(Path("Media/GUI/uitemplates.txt")));
}

} // namespace

namespace {

TEST(EditorUnload, ALevelUnloadEmptiesTheSelectionAndDropsWhatIsBeingPlaced) {
    UserFolders folders;
    BLGameApplication app;
    BLEditor editor;
    g_GameSettings.s_MusicVolume = 0.0f;
    new BLSceneLoader(); // the level's; the unload deletes it
    auto* object = new BLObject();
    object->m_Name = "Rock/Rock.zko";
    app.m_SceneObjects.push_back(object);
    auto* entity = new BLEntity();
    object->m_Entities.push_back(entity);
    // One entity is selected and another is being placed, so the unload has to clear both kinds of
    // pointer in the editor.
    editor.SelectEntity(entity);
    editor.StartPlacingEntity("Rock/Rock.zko");
    ASSERT_NE(editor.m_pPlacedEntity, nullptr);
    // The test deletes none of the scene itself; that is left to the unload.
    app.UnloadLevel();
    EXPECT_EQ(g_pBLSceneLoader, nullptr);
    EXPECT_TRUE(editor.m_SelectedEntities.empty()) << "no pointer to a freed entity stays";
    EXPECT_EQ(editor.m_pPlacedEntity, nullptr);
    EXPECT_EQ(editor.m_bPlacingEntity, 0);
}

} // namespace
