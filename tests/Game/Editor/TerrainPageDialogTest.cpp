// The Terrain page on the display: the brush's defaults, layer selection
// (paint colour, wraps, constrain boxes cleared, a missing layer ignored),
// "Edit Height" with "Apply to", constrained wraps, the scale boxes clamped
// with a rebuild, a cancelled dust choice, and the brush form.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"

namespace TerrainPageDialogTestFile {

namespace {

// Works the editor's page 2 by sending it the messages a user's click or key would cause, then
// compares the controls with the fields behind them in the brush, the terrain layers and the
// engine terrain. The fixture fills three layers before it opens the page, so the first display
// already has values to show. Choose and Tick set a control and then notify the page through
// Command; Text, Enabled and Pos read the result back. The handlers run inside SendMessageA, so
// each check can follow its action directly.
std::string Text(HWND page, int id) {
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

bool Enabled(HWND page, int id) {
    // A control without a record or widget counts as disabled, so only a true result shows that
    // the control exists. GTK reports the widget's own flag here, not that of its parents.
    auto* record = Platform::Dialogs::Find(GetDlgItem(page, id));
    return record && record->widget && gtk_widget_get_sensitive(record->widget);
}

class TerrainPageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        app = std::make_unique<BLGameApplication>();
        terrain = std::make_unique<BLTerrain>();
        terrain->m_Layers.resize(3);
        // Four different values, so that a mixed-up component shows. Trackbars 1025, 1027, 1040
        // and 1048 stand for x, y, z and w, each at 100 times the wrap.
        terrain->m_Layers[0].vUVWrap = D3DXVECTOR4(1.0f, 2.0f, 3.0f, 4.0f);
        terrain->m_Layers[1].vUVWrap = D3DXVECTOR4(12.345f, 0.5f, 7.0f, 8.0f);
        terrain->m_Layers[2].iDustParticleSystem = 5;
        engineTerrain = new Zelkor::ZKTerrain();
        engineTerrain->HeightScale = 64.0f;
        engineTerrain->WorldScale = 200;
        terrain->m_pTerrain = engineTerrain;
        editor = std::make_unique<BLEditor>();
        editor->CreateEditorWindow(nullptr);
        page = editor->GetPageWindow(2);
        ASSERT_NE(page, nullptr);
        editor->SetActivePage(2, true);
    }
    void TearDown() override {
        // Answers left in the queue by one test must not reach a dialog of the next.
        ClearDialogAnswers();
        editor.reset();
        // GoogleTest calls TearDown even when SetUp stopped early, so the terrain may not exist
        // yet.
        if (terrain) {
            // The fixture owns the engine terrain and deletes it below, so the pointer is taken
            // out before BLTerrain is destroyed.
            terrain->m_pTerrain = nullptr;
            terrain.reset();
        }
        delete engineTerrain;
        app.reset();
    }
    void Command(int id, UINT code) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    void Choose(int combo, int item) {
        // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the page learns of the choice only
        // through the Command that follows.
        SendDlgItemMessageA(page, combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        Command(combo, CBN_SELCHANGE);
    }
    void Tick(int box, bool on) {
        // CheckDlgButton changes the mark without a BN_CLICKED, hence the explicit one.
        CheckDlgButton(page, box, on ? BST_CHECKED : BST_UNCHECKED);
        Command(box, BN_CLICKED);
    }
    LRESULT Pos(int trackbar) { return SendDlgItemMessageA(page, trackbar, TBM_GETPOS, 0, 0); }

    std::unique_ptr<BLGameApplication> app;
    std::unique_ptr<BLTerrain> terrain;
    Zelkor::ZKTerrain* engineTerrain = nullptr;
    std::unique_ptr<BLEditor> editor;
    HWND page = nullptr;
};

TEST_F(TerrainPageDialog, TheBrushStartsAtItsDefaultsAndTheSceneIsShown) {
    // A reference, so the checks after each Choose see the live brush.
    const BLEditorBrush& brush = editor->m_Brush;
    EXPECT_FLOAT_EQ(brush.fRadius, 500.0f);
    EXPECT_FLOAT_EQ(brush.fOpacity, 1.0f);
    EXPECT_FLOAT_EQ(brush.fHardness, 0.0f);
    EXPECT_FLOAT_EQ(brush.fSpeed, 256.0f);
    EXPECT_EQ(brush.dwOutlineColor, 0xffff00ffu);
    EXPECT_EQ(brush.dwPaintColor, 0xff000000u);
    EXPECT_EQ(brush.iLayer, 0);
    EXPECT_EQ(Text(page, 1029), "64");
    EXPECT_EQ(Text(page, 1031), "200");
    EXPECT_EQ(Pos(1027), 200); // layer 0's V wrap 2.0
    EXPECT_EQ(IsDlgButtonChecked(page, 1041), static_cast<UINT>(BST_CHECKED));
    EXPECT_FALSE(Enabled(page, 1051));

    Choose(1033, 1);
    EXPECT_EQ(brush.bSquare, 1);
    Choose(1033, 0);
    EXPECT_EQ(brush.bSquare, 0);
}

TEST_F(TerrainPageDialog, SelectingALayerShowsItAndAMissingLayerChangesNothing) {
    // Ticked first so that the layer change below has a constraint to clear.
    Tick(1037, true);
    EXPECT_EQ(editor->m_bConstrainDiffuseWrap, 1);
    EXPECT_FALSE(Enabled(page, 1027));
    Choose(1034, 1);
    EXPECT_EQ(editor->m_Brush.iLayer, 1);
    EXPECT_EQ(editor->m_Brush.dwPaintColor, 0xffff0000u);
    EXPECT_EQ(Pos(1025), 1234); // 12.345 x 100, truncated
    EXPECT_EQ(Pos(1027), 50);
    EXPECT_EQ(Pos(1040), 700);
    EXPECT_EQ(Text(page, 1026), "1234");
    // The constrain box is cleared and V is editable again.
    EXPECT_EQ(IsDlgButtonChecked(page, 1037), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(editor->m_bConstrainDiffuseWrap, 0);
    EXPECT_TRUE(Enabled(page, 1027));
    // Only layer 2 was given a dust system; layer 1 still has its default.
    EXPECT_EQ(Text(page, 1098), "None");
    EXPECT_EQ(Text(page, 1038), "DiffuseMap\nnone");

    Choose(1034, 3); // "Layer 4" of a three-layer terrain
    // Item 3 is one past the last index, 2, so both the layer and its colour stay those of layer
    // 1.
    EXPECT_EQ(editor->m_Brush.iLayer, 1);
    EXPECT_EQ(editor->m_Brush.dwPaintColor, 0xffff0000u);
}

TEST_F(TerrainPageDialog, EditHeightTakesTheApplyToLayerAndWrapsGoThere) {
    Tick(1044, true);
    EXPECT_EQ(editor->m_bEditHeight, 1);
    // The brush now takes its layer from box 1051, whose first choice yields 4, an index beyond
    // the three layers.
    EXPECT_EQ(editor->m_Brush.iLayer, 4); // "All layers"
    for (int id : {1041, 1042, 1043, 1051})
        EXPECT_TRUE(Enabled(page, id)) << id;

    Choose(1051, 2); // "Layer 3" while the texture layer box shows "Layer 1"
    EXPECT_EQ(editor->m_Brush.iLayer, 2);
    // TBM_SETPOS moves the thumb silently; the WM_HSCROLL after it makes the page store 300 / 100
    // = 3.0.
    SendDlgItemMessageA(page, 1025, TBM_SETPOS, TRUE, 300);
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 300),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1025)));
    EXPECT_FLOAT_EQ(terrain->m_Layers[2].vUVWrap.x, 3.0f);
    // Layer 0 is what box 1034 still shows, so its unchanged 1.0 proves that wraps go to the
    // brush's layer.
    EXPECT_FLOAT_EQ(terrain->m_Layers[0].vUVWrap.x, 1.0f);

    Command(1043, BN_CLICKED);
    EXPECT_EQ(editor->m_iHeightEditMode, 2);
    Tick(1044, false);
    EXPECT_EQ(editor->m_bEditHeight, 0);
    EXPECT_EQ(editor->m_Brush.iLayer, 0); // back to the texture layer box
    EXPECT_FALSE(Enabled(page, 1051));
}

TEST_F(TerrainPageDialog, ConstrainedWrapsFollowU) {
    // No scroll message follows, so layer 0 still holds z 3.0. The 450 seen below therefore comes
    // from the trackbar's position, not from the layer, which would give 300.
    SendDlgItemMessageA(page, 1040, TBM_SETPOS, TRUE, 450);
    Tick(1050, true);
    EXPECT_EQ(Pos(1048), 450);
    EXPECT_EQ(Text(page, 1049), "450");
    EXPECT_FLOAT_EQ(terrain->m_Layers[0].vUVWrap.w, 4.5f);
    SetDlgItemTextA(page, 1047, "900");
    // Enter in the edit box applies the typed text: 900 / 100 = 9.0 goes to z and, while the
    // constraint is on, to w as well.
    SendMessageA(GetDlgItem(page, 1047), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_FLOAT_EQ(terrain->m_Layers[0].vUVWrap.z, 9.0f);
    EXPECT_FLOAT_EQ(terrain->m_Layers[0].vUVWrap.w, 9.0f);
    Tick(1050, false);
    EXPECT_TRUE(Enabled(page, 1048));
}

TEST_F(TerrainPageDialog, ScalesAreClampedAndRequestARebuild) {
    // Height 0 is raised to 1 and world scale 900 lowered to 512. In the second row 128 passes
    // unchanged, and "abc", which holds no number, ends at the lower bound 1.
    const struct {
        const char *height, *world;
        const char *shownHeight, *shownWorld;
        float heightScale;
        int worldScale;
    } cases[] = {{"0", "900", "1", "512", 1.0f, 512}, {"128", "abc", "128", "1", 128.0f, 1}};
    for (const auto& c : cases) {
        // Reset for each row, so that the 1 checked at the end comes from this row's click.
        engineTerrain->RebuildAll = 0;
        SetDlgItemTextA(page, 1029, c.height);
        SetDlgItemTextA(page, 1031, c.world);
        Command(1045, BN_CLICKED);
        EXPECT_EQ(Text(page, 1029), c.shownHeight);
        EXPECT_EQ(Text(page, 1031), c.shownWorld);
        EXPECT_FLOAT_EQ(engineTerrain->HeightScale, c.heightScale);
        EXPECT_EQ(engineTerrain->WorldScale, c.worldScale);
        EXPECT_EQ(engineTerrain->RebuildAll, 1);
    }
}

TEST_F(TerrainPageDialog, ACancelledDustChoiceRemovesTheLayersDust) {
    Choose(1034, 2);
    EXPECT_EQ(terrain->m_Layers[2].iDustParticleSystem, 5);
    // With nothing but its kind set, the answer stands for a file dialog closed without a choice.
    DialogAnswer cancel;
    cancel.kind = DialogAnswer::Kind::File;
    // Queued before the click, because the dialog opens and needs its answer while Command is
    // still running.
    PushDialogAnswer(cancel);
    Command(1098, BN_CLICKED);
    EXPECT_EQ(terrain->m_Layers[2].iDustParticleSystem, -1);
    EXPECT_EQ(Text(page, 1098), "None");
    // A cancelled texture choice leaves the layer's textures alone.
    PushDialogAnswer(cancel);
    Command(1035, BN_CLICKED);
    EXPECT_EQ(terrain->m_Layers[2].pDiffuse, nullptr);
    EXPECT_EQ(Text(page, 1038), "DiffuseMap\nnone");
}

} // namespace

} // namespace TerrainPageDialogTestFile
