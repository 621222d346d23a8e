// The editor on a loaded level's units: a unit drawn into the pick image
// carries its own colour in every effect its body draws with, so a click
// finds it; scaling a selected unit goes against the scale its body was
// placed with, and its ground marks take the new size.
#include "Game/Foundation/Data/GameLevel.h"

#include <iterator>

#include "Foundation/Base/BL_WorldScene.h"
#include "Editor/BL_Editor.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace EditorLevelUnitsTestFile {

namespace {

class EditorLevelUnits : public GameLevel::Fixture {
protected:
    void SetUp() override {
        StartServices();
        StartDevice();
        g_GameSettings.EditorKeysEnabled = 1;
    }
};

TEST_F(EditorLevelUnits, AUnitIsDrawnIntoThePickImageInItsOwnColour) {
    BLEditor editor;
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    editor.EnterWorldEditMode();
    editor.SetActivePage(3); // the Objects page picks
    ASSERT_GE(App.m_Units.size(), 2u);
    // Another thing drawn last leaves its colour in the shared effects.
    BLUnit* first = App.m_Units.front();
    BLUnit* unit = *std::next(App.m_Units.begin());
    for (BLUnit* drawn : {unit, first})
        ASSERT_TRUE(drawn->m_pModel && drawn->m_pModel->m_pEntity &&
                    drawn->m_pModel->m_pEntity->Object);
    g_pBLSelection->RenderUnitPick(first);
    g_pBLSelection->RenderUnitPick(unit);
    int effects = 0;
    for (const Zelkor::ZKMaterial* material : unit->m_pModel->m_pEntity->Object->m_Materials) {
        if (!material || !material->Effect || !material->Effect->D3DEffect)
            continue;
        ID3DXEffect* effect = material->Effect->D3DEffect;
        D3DXHANDLE pointer = effect->GetParameterByName(nullptr, "g_vPointer");
        if (!pointer)
            continue;
        float colour[4] = {};
        ASSERT_EQ(effect->GetValue(pointer, colour, sizeof colour), D3D_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(colour[i], unit->m_PickColor[i]) << material->Effect->Name << " " << i;
        ++effects;
    }
    EXPECT_GT(effects, 0) << "the body draws with no effect that takes a pick colour";
}

TEST_F(EditorLevelUnits, ScalingAUnitGoesAgainstItsPlacedScaleAndResizesItsMarks) {
    BLEditor editor;
    App.LoadLevelSynch("level02", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    editor.EnterWorldEditMode();
    BLUnit* unit = nullptr;
    for (BLUnit* candidate : App.m_Units)
        if (candidate->m_sName == "Main_Russian_2") // a tank, turned by 0
            unit = candidate;
    ASSERT_NE(unit, nullptr);
    BLChrEntity* body = unit->m_pModel;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->m_pEntity, nullptr);
    // A body placed at another scale than 1, as a designer's earlier save
    // leaves it.
    body->m_vLoadedScale = D3DXVECTOR3(2.0f, 2.0f, 2.0f);
    unit->SetScale(body->m_vLoadedScale);
    body->UpdateModelExtents();
    const D3DXVECTOR3 box = body->m_vModelExtents; // the model's own, unscaled
    ASSERT_GT(box.x, 0.0f);
    ASSERT_GT(box.z, 0.0f);

    g_pBLGameProcess->m_pLocalPlayer->m_SelectedUnits = {unit};
    editor.ScaleSelection(D3DXVECTOR3(0.5f, 0.0f, 0.0f), false);
    EXPECT_EQ(body->m_vScale, D3DXVECTOR3(3.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(body->m_fDecalWidth, box.x * 3.0f);
    EXPECT_FLOAT_EQ(body->m_fDecalHeight, box.z * 2.0f);

    // R: back to the placed scale, not to 1.
    editor.ScaleSelection(D3DXVECTOR3(1.0f, 1.0f, 1.0f), true);
    EXPECT_EQ(body->m_vScale, D3DXVECTOR3(2.0f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(body->m_fDecalWidth, box.x * 2.0f);
    g_pBLGameProcess->m_pLocalPlayer->m_SelectedUnits.clear();
}

} // namespace

} // namespace EditorLevelUnitsTestFile
