// The Objects page's model and character lists read from a test-made folder
// tree, which controls a selection enables, and the typed transform on every
// selected entity and unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Editor/BL_Editor.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Support/TempFolder.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Entity.h"

namespace ObjectsPageTestFile {

namespace fs = std::filesystem;

namespace {

// The parent folders are created first, because an ofstream does not make them and would fail
// without a word.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(ObjectsPageLists, OnlyModelsOfVisibleFolders) {
    TempFolder folder;
    const fs::path root = fs::path(folder.Path) / "Media/ZKO";
    // Files to keep are mixed with near misses: other extensions, a hidden file, a hidden folder,
    // a folder named like a model (e.zko) and a file lying directly in the root. Only a.ZKO, b.x,
    // t.zko and u.X may be listed, so the extension has to match in either case.
    for (const char* file :
         {"Rocks/a.ZKO", "Rocks/b.x", "Rocks/Thumbs.xml", "Rocks/c.dds", "Rocks/.d.zko",
          "Rocks/e.zko/inner.zko", "Trees/t.zko", "Trees/u.X", ".git/z.zko", "loose.zko"})
        Touch(root / file);
    fs::create_directories(root / "Empty");
    const auto folders = BLEditor::ListModelFolders(root.string() + "/");
    // An assertion that stops the test, since the lines below index the list. The folders are
    // expected in name order, and one without files still gets its entry.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].Name, "Empty");
    EXPECT_TRUE(folders[0].Files.empty());
    EXPECT_EQ(folders[1].Name, "Rocks");
    EXPECT_EQ(folders[1].Files, (std::vector<std::string>{"a.ZKO", "b.x"}));
    EXPECT_EQ(folders[2].Name, "Trees");
    EXPECT_EQ(folders[2].Files, (std::vector<std::string>{"t.zko", "u.X"}));
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(BLEditor::ListModelFolders(folder.Path + "/missing/").empty());

    const fs::path characters = fs::path(folder.Path) / "Media/CHR";
    // Characters are .x files only: old.zko would count as a model but not here, and .swap.x is
    // hidden.
    for (const char* file : {"hero.x", "tank.X", "old.zko", "skin.dds", ".swap.x"})
        Touch(characters / file);
    EXPECT_EQ(BLEditor::ListCharacterFiles(characters.string() + "/"),
              (std::vector<std::string>{"hero.x", "tank.X"}));
}

TEST(ObjectsPageLists, TheSelectionEnablesTheControls) {
    struct Case {
        const char* Name;
        std::size_t Entities, Units;
        bool Any, Values, Properties;
    };
    // Any needs at least one object, Values exactly one object in total, Properties at least one
    // entity. An entity and a unit make two objects, so Values is off while Properties stays on.
    const Case cases[] = {
        {"nothing", 0, 0, false, false, false},
        {"one entity", 1, 0, true, true, true},
        {"two entities", 2, 0, true, false, true},
        {"an entity and a unit", 1, 1, true, false, true},
        {"one unit", 0, 1, true, true, false},
        {"units only", 0, 3, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const BLEditor::SelectionControls controls =
            BLEditor::ObjectsPageControls(c.Entities, c.Units);
        EXPECT_EQ(controls.Any, c.Any);
        EXPECT_EQ(controls.Values, c.Values);
        EXPECT_EQ(controls.Properties, c.Properties);
    }
}

// A unit without a model: it keeps what it is given.
class RecordingUnit : public BLUnit {
public:
    void SetRotation(const D3DXVECTOR3& angles) override { Rotation = angles; }
    void SetScale(const D3DXVECTOR3& scale) override { Scale = scale; }
    // The scale starts at 1, so a typed scale that was added to it would show up as 3, 4, 5.
    D3DXVECTOR3 Rotation{0, 0, 0}, Scale{1, 1, 1};
};

TEST(ObjectsPageTransform, TypedValuesReachEveryEntityAndUnitByTool) {
    BLGameProcess process;
    process.m_iMissionCombatSide = 1;
    process.Create(-1);
    BLEditor editor;
    BLEntity a, b;
    RecordingUnit unit;
    // The selection lists hold plain pointers to objects on this test's stack.
    editor.m_SelectedEntities = {&a, &b};
    process.m_pLocalPlayer->m_SelectedUnits = {&unit};
    // The tool follows the radio buttons with nothing selected too; the axis
    // bits stay.
    editor.m_iTransformFlags = 1 | 4 | 8;
    editor.SetTransformTool(16);
    EXPECT_EQ(editor.m_iTransformFlags, 1 | 4 | 16);
    const D3DXVECTOR3 typed(12.5f, 0.0f, 0.0f);
    editor.ApplyTransformValues(typed);
    EXPECT_EQ(a.m_vRotation, typed);
    EXPECT_EQ(b.m_vRotation, typed);
    EXPECT_EQ(unit.Rotation, typed);
    EXPECT_EQ(a.m_vPosition, D3DXVECTOR3(0, 0, 0)) << "rotating moves nothing";
    editor.SetTransformTool(32);
    editor.ApplyTransformValues(D3DXVECTOR3(2, 3, 4));
    EXPECT_EQ(b.m_vScale, D3DXVECTOR3(2, 3, 4));
    EXPECT_EQ(unit.Scale, D3DXVECTOR3(2, 3, 4));
    // Scaling must leave the rotation typed earlier as it was.
    EXPECT_EQ(a.m_vRotation, typed);
    editor.SetTransformTool(8);
    editor.ApplyTransformValues(D3DXVECTOR3(100, 5, 200));
    EXPECT_EQ(a.m_vPosition, D3DXVECTOR3(100, 5, 200));
    EXPECT_EQ(unit.GetPosition(), D3DXVECTOR3(100, 5, 200));
    // The entities and the unit are destroyed before the editor and the process, so the lists are
    // emptied first and no destructor meets a pointer to a dead object.
    editor.m_SelectedEntities.clear();
    process.m_pLocalPlayer->m_SelectedUnits.clear();
}

} // namespace

} // namespace ObjectsPageTestFile
