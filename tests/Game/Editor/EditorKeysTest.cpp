// The editor's keys through the input object: the same key asks for a
// different file in each mode, Ctrl+S never saves the scene in camera-path
// mode, Ctrl+Q asks for the mission file in every editor mode, Ctrl+Alt+E
// selects the entities of one model, and Delete, R and the mouse reach the
// selection commands.
#include <gtest/gtest.h>

#include <cfloat>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Dialogs/Dialogs.h"
#include "Editor/BL_Editor.h"
#include "Game/Foundation/UserFolders.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace EditorKeysTestFile {

namespace {

// Key codes and mouse buttons are sent through the input object, and the tests look at which
// dialogs were asked for and how the selection and the entities changed. The Asked helper does
// most of the work: it sets the editor mode, queues cancels, presses one key and returns the
// dialogs that key opened. Tests about the selection use it just to press a key and ignore its
// result. The mouse test calls the button handlers directly and sets the mode itself.
constexpr int KeyE = 18, KeyR = 19, KeyQ = 16, KeyS = 31, KeyL = 38;

class EditorKeys : public ::testing::Test {
protected:
    void SetUp() override {
        g_GameSettings.RootDir = Folders.Temp.Path + "/";
        g_GameSettings.LevelDir = Folders.Temp.Path + "/";
        g_GameSettings.EditorKeysEnabled = 1;
    }
    void TearDown() override {
        ClearDialogAnswers();
        // The selection is emptied while its entities still exist, since it holds plain pointers
        // to them.
        editor.ClearSelection();
        // Each scene object deletes its entities with itself.
        for (BLObject* object : app.m_SceneObjects)
            delete object;
        app.m_SceneObjects.clear();
    }
    // The file dialogs one key asks for (each cancelled).
    std::vector<std::string> Asked(int mode, int code, bool ctrl, bool alt = false) {
        app.m_iEditorMode = mode;
        // Four cancels are more than the two dialogs the longest case opens, so no dialog runs out
        // of replies; the unused ones are dropped before returning.
        for (int i = 0; i < 4; ++i) {
            DialogAnswer cancel;
            cancel.kind = DialogAnswer::Kind::File;
            PushDialogAnswer(cancel);
        }
        // The record keeps growing over the calls, so its size before the key marks where this
        // key's entries begin.
        const size_t before = AskedDialogs().size();
        input.m_bCtrl = ctrl ? 1 : 0;
        input.m_bAlt = alt ? 1 : 0;
        input.HandleKey(code);
        // The modifiers are released again so that they do not carry over into later input.
        input.m_bCtrl = input.m_bAlt = 0;
        const std::vector<std::string>& all = AskedDialogs();
        std::vector<std::string> asked(all.begin() + static_cast<long>(before), all.end());
        ClearDialogAnswers();
        return asked;
    }
    // Links both ways: the object owns the entity through its list, and the entity's pointer back
    // tells which model it belongs to.
    BLEntity* AddEntity(BLObject* object) {
        auto* entity = new BLEntity();
        entity->m_pObject = object;
        object->m_Entities.push_back(entity);
        return entity;
    }
    BLObject* AddObject(const char* name) {
        auto* object = new BLObject();
        object->m_Name = name;
        app.m_SceneObjects.push_back(object);
        return object;
    }

    UserFolders Folders;
    BLGameApplication app;
    BLInput input;
    BLEditor editor;
};

using Files = std::vector<std::string>;

TEST_F(EditorKeys, EachModeAsksForItsOwnFiles) {
    struct Case {
        int mode, code;
        Files files;
    };
    // Where two files are listed, the second dialog must follow although the first was cancelled.
    const Case cases[] = {
        {1, KeyL, {"file|Open Model File..."}},
        {2, KeyL, {"file|Open Decal Image...", "file|Open Decal NormalMap..."}},
        {3, KeyL, {"file|Open Camera Path File..."}},
        {1, KeyS, {"file|Save scene file as..."}},
        {2, KeyS, {"file|Save scene file as..."}},
        {3, KeyS, {"file|Save camera path file as..."}},
        {4, KeyS, {"file|Save scene file as..."}},
        {4, 17, {"file|Save passability file as...", "file|Save obstacle file as..."}},
        {1, 21, {"file|Save units file as..."}},
        {1, 45, {"file|Open CHR File..."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Asked(c.mode, c.code, true), c.files) << c.mode << " " << c.code;
    for (int mode = 1; mode <= 4; ++mode)
        EXPECT_EQ(Asked(mode, KeyQ, true), Files{"file|Save Mission file as..."}) << mode;
    // Without Ctrl, or in game mode, none of them asks.
    EXPECT_TRUE(Asked(1, KeyL, false).empty());
    EXPECT_TRUE(Asked(0, KeyS, true).empty());
}

TEST_F(EditorKeys, CtrlEAndCtrlAltESelectAllOrOneModel) {
    // Two rocks and one tree: selecting all gives 3, selecting by model gives 2.
    BLObject* rock = AddObject("Rock/Rock.zko");
    BLObject* tree = AddObject("Tree/Tree.zko");
    BLEntity* first = AddEntity(rock);
    AddEntity(tree);
    AddEntity(rock);
    Asked(1, KeyE, true);
    EXPECT_EQ(editor.m_SelectedEntities.size(), 3u);
    editor.ClearSelection();
    // The selected entity decides which model the next key press picks.
    editor.SelectEntity(first);
    Asked(1, KeyE, true, true);
    EXPECT_EQ(editor.m_SelectedEntities.size(), 2u);
    for (BLEntity* entity : editor.m_SelectedEntities)
        EXPECT_EQ(entity->m_pObject, rock);
}

TEST_F(EditorKeys, RResetsScaleAndDeleteDeletesTheSelection) {
    BLObject* rock = AddObject("Rock/Rock.zko");
    BLEntity* entity = AddEntity(rock);
    // The loaded scale is 2 rather than 1, so the test tells a return to the loaded scale from a
    // reset to unit size.
    entity->m_vLoadedScale = D3DXVECTOR3(2, 2, 2);
    entity->m_vScale = D3DXVECTOR3(5, 5, 5);
    editor.SelectEntity(entity);
    Asked(1, KeyR, false);
    EXPECT_EQ(entity->m_vScale, D3DXVECTOR3(2, 2, 2));
    // The entity is still selected in this mode, so its survival shows that the mode decides what
    // the key deletes.
    Asked(2, 211, false); // decal mode: the decals, not the entities
    EXPECT_EQ(rock->m_Entities.size(), 1u);
    Asked(1, 211, false);
    EXPECT_TRUE(rock->m_Entities.empty());
    EXPECT_TRUE(editor.m_SelectedEntities.empty());
}

TEST_F(EditorKeys, TheMousePlacesAndDragsInWorldEditMode) {
    AddObject("Rock/Rock.zko");
    app.m_iEditorMode = 1;
    editor.m_iCurrentPage = 3;
    editor.StartPlacingEntity("Rock/Rock.zko");
    // The pointer is taken before the click, because placing the entity clears the editor's own
    // pointer to it.
    BLEntity* entity = editor.m_pPlacedEntity;
    input.m_vGroundPoint = D3DXVECTOR3(100, 0, 200);
    input.OnMouseButtonDown(0);
    EXPECT_EQ(entity->m_vPosition, D3DXVECTOR3(100, 0, 200));
    EXPECT_EQ(editor.m_pPlacedEntity, nullptr);

    editor.SelectEntity(entity);
    input.m_vMousePosition = D3DXVECTOR3(320, 240, 0);
    // Pressing button 1 records the mouse position; holding it then moves the selected entity to
    // the ground point, here from (100, 0, 200) to (400, 0, 500).
    input.OnMouseButtonDown(1);
    EXPECT_EQ(editor.m_fLastMouse[0], 320.0f);
    input.m_vGroundPoint = D3DXVECTOR3(400, 0, 500);
    input.OnMouseButtonHeld(1);
    EXPECT_EQ(entity->m_vPosition, D3DXVECTOR3(400, 0, 500));
}

} // namespace

} // namespace EditorKeysTestFile
