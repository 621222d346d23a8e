// The editor's saves of a loaded level: a scene saved into another folder
// takes its ground files there and leaves the running level's folder as it
// was; a campaign level whose groups were cleared and made anew in the editor
// is saved and loads again without a report.
#include "Game/Foundation/Data/GameLevel.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Dialogs/Dialogs.h"
#include "Editor/BL_Editor.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Simulation/Core/BL_Group.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"

namespace EditorLevelSaveTestFile {

namespace {

namespace fs = std::filesystem;

// Loads a real level into the running application, saves it through the editor's Save As commands
// and checks what lands on disk or comes back on the next load. The commands ask for a path
// through a file dialog, so the tests queue the path with Answer first and then call the command.
// Files takes a snapshot of a folder, and two snapshots around a save show whether the installed
// level was touched. Services and the device are started before the editor is made and the level
// loaded.
class EditorLevelSave : public GameLevel::Fixture {
protected:
    // Drops answers that a failed ASSERT left queued, which a dialog in a later test would
    // otherwise take as its own.
    ~EditorLevelSave() override { ClearDialogAnswers(); }
    static void Answer(const std::string& path) {
        DialogAnswer answer;
        answer.kind = DialogAnswer::Kind::File;
        answer.path = path;
        PushDialogAnswer(answer);
    }
    // Every file of the folder with its bytes.
    static std::map<std::string, std::string> Files(const std::string& folder) {
        // Keyed by file name, so two snapshots compare equal whatever order the directory is
        // walked in; subfolders are skipped.
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = GameLevel::ReadFile(entry.path());
        return files;
    }
};

TEST_F(EditorLevelSave, ASceneSavedElsewhereTakesTheGroundAlongAndLeavesTheLevelAlone) {
    StartServices();
    StartDevice(); // the layer mask and the height image are written through it
    BLEditor editor;
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    // Taken after the load, so a difference found later comes from the save and not from loading.
    const std::map<std::string, std::string> before = Files(Level("level60"));
    const std::string other = Folders.Temp.Path + "/elsewhere/";
    fs::create_directories(other);
    Answer(other + "scene.xml");
    editor.SaveSceneAs();
    const std::map<std::string, std::string> after = Files(Level("level60"));
    EXPECT_EQ(after.size(), before.size()) << "no file is added to the level's folder";
    // With equal counts, finding each old name again proves that the set of names is the same.
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        ASSERT_NE(found, after.end()) << name;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the binary contents of both
        // files on a failure.
        EXPECT_TRUE(found->second == bytes) << name << " is rewritten";
    }
    for (const char* name : {"scene.xml", "LayerMask.dds", "height.tga", "height.dat"})
        EXPECT_TRUE(fs::exists(other + name)) << name;
}

TEST_F(EditorLevelSave, EverySaveStartsInTheUsersOwnFolderOfTheLevel) {
    StartServices();
    StartDevice();
    BLEditor editor;
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    const std::string own = Folders.Data() + "Levels/level02/";
    // Kept apart from the user's folder: the answers point here, so a dialog that opened in the
    // last used folder would be caught from the second save on.
    const std::string saved = Folders.Temp.Path + "/saved/";
    fs::create_directories(saved);
    struct Save {
        void (BLEditor::*command)();
        const char* file;
    } saves[] = {{&BLEditor::SaveSceneAs, "scene.xml"},
                 {&BLEditor::SaveMissionAs, "mission.xml"},
                 {&BLEditor::SaveUnitsFileAs, "units.xml"}};
    for (const Save& save : saves) {
        Answer(saved + save.file);
        (editor.*save.command)();
        EXPECT_EQ(LastFileDialogFolder(), own) << save.file;
        // The test never creates this folder, yet it must exist after a save whose file went
        // elsewhere.
        EXPECT_TRUE(fs::is_directory(own)) << save.file;
    }
}

TEST_F(EditorLevelSave, ASceneSavedInTheUsersFolderIsTheLevelLoadedNext) {
    StartServices();
    StartDevice();
    BLEditor editor;
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    const std::size_t units = App.m_Units.size();
    const std::map<std::string, std::string> installed = Files(Level("level02"));
    // Goes through the global on each call, because the terrain may be another object after a
    // reload, and copies the samples so that the first set outlives it.
    auto heights = [] {
        const Zelkor::ZKTerrain& ground = *g_pBLTerrain->m_pTerrain;
        return std::vector<std::uint16_t>(ground.HeightMap,
                                          ground.HeightMap + ground.Width * ground.Height);
    };
    const std::vector<std::uint16_t> ground = heights();
    // The designer turns the sun and saves where the dialog opens.
    g_pWorldScene->Sky()->m_vSunRotation.y = 77.0f;
    const std::string own = Folders.Data() + "Levels/level02/";
    Answer(own + "scene.xml");
    editor.SaveSceneAs();

    // Loads by the same name as before; as the installed files must stay unchanged, the sun's 77
    // has to come from the user's copy.
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    // The streamed part runs only when the check fails, so index 0 is not read from an empty list.
    EXPECT_TRUE(GameLevel::FatalTexts().empty()) << GameLevel::FatalTexts()[0];
    EXPECT_EQ(g_pWorldScene->Sky()->m_vSunRotation.y, 77.0f);
    EXPECT_EQ(App.m_Units.size(), units);
    EXPECT_TRUE(heights() == ground) << "the ground comes back as it was";
    const std::map<std::string, std::string> after = Files(Level("level02"));
    EXPECT_TRUE(after == installed) << "the installed level is never written";
}

TEST_F(EditorLevelSave, ALevelWhoseGroupsWereMadeAnewLoadsAgain) {
    StartServices();
    StartDevice();
    BLEditor editor;
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_TRUE(GameLevel::FatalTexts().empty()) << GameLevel::FatalTexts()[0];
    // Without groups in the level, clearing them would prove nothing.
    ASSERT_FALSE(g_pBLAI->m_Groups.empty());
    editor.ClearAllGroups();
    // Two new groups out of player 0's first three units.
    std::vector<BLUnit*> own;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_iPlayer == 0 && own.size() < 3)
            own.push_back(unit);
    ASSERT_EQ(own.size(), 3u);
    // A reference to the local player's own selection, which is what CreateGroupFromSelection
    // works on; two units and then one make groups of different size.
    std::vector<BLUnit*>& selected = g_pBLGameProcess->m_pLocalPlayer->m_SelectedUnits;
    selected = {own[0], own[1]};
    editor.CreateGroupFromSelection();
    selected = {own[2]};
    editor.CreateGroupFromSelection();
    selected.clear();
    ASSERT_EQ(g_pBLAI->m_Groups.size(), 2u);
    // Copied as strings before the reload, since the pointers in own belong to the units of the
    // first load.
    const std::string names[] = {own[0]->m_sName, own[2]->m_sName};

    Answer(Level("level02") + "mission.xml");
    editor.SaveMissionAs();
    Answer(Level("level02") + "units.xml");
    editor.SaveUnitsFileAs();
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    EXPECT_TRUE(GameLevel::FatalTexts().empty()) << GameLevel::FatalTexts()[0];
    ASSERT_EQ(g_pBLAI->m_Groups.size(), 2u);
    const BLGroup* first = g_pBLAI->m_Groups[0];
    // The groups must come back in the order they were made: two units led by own[0], then one
    // unit, own[2].
    const BLGroup* second = g_pBLAI->m_Groups[1];
    ASSERT_EQ(first->m_Units.size(), 2u);
    ASSERT_EQ(second->m_Units.size(), 1u);
    EXPECT_EQ(first->m_Units[0]->m_sName, names[0]);
    EXPECT_EQ(second->m_Units[0]->m_sName, names[1]);
    EXPECT_NE(first->m_sName, second->m_sName);
}

} // namespace

} // namespace EditorLevelSaveTestFile
