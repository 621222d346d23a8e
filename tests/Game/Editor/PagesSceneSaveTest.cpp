// Values edited on the Map, Terrain and Water pages survive a scene save: the
// scene file the editor's save command writes, read back by the fog, sky,
// terrain and water objects' own readers, gives the values the pages set.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Game/Foundation/UserFolders.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"

namespace {

using Zelkor::ZK;

// Each test sets values through a page, saves the scene and loads the file into fresh objects.
// Those objects share nothing with the edited ones, so a right value can only have come through
// the file.
class PagesSceneSave : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        g_GameSettings.RootDir = Folders.Temp.Path + "/";
        g_GameSettings.LevelDir = Folders.Temp.Path + "/";
        app = std::make_unique<BLGameApplication>();
        // The application gets raw pointers that the fixture has to delete again. No terrain is
        // made here; the terrain test brings its own.
        app->m_pSky = new BLSky();
        app->m_pFog = new BLFog();
        app->m_pWater = new BLWater();
        loader = std::make_unique<BLSceneLoader>();
        editor = std::make_unique<BLEditor>();
        editor->CreateEditorWindow(nullptr);
    }
    // The editor and the loader go before the application. The three objects are then deleted and
    // their pointers cleared, so the application's destructor does not see freed memory. The check
    // covers a SetUp that stopped before the application was made.
    void TearDown() override {
        ClearDialogAnswers();
        editor.reset();
        loader.reset();
        if (app) {
            delete app->m_pSky;
            delete app->m_pFog;
            delete app->m_pWater;
            app->m_pSky = nullptr;
            app->m_pFog = nullptr;
            app->m_pWater = nullptr;
        }
        app.reset();
        // The ambient light belongs to the global engine object, so it is set back to black to
        // keep one test's colour out of the next.
        ZK.SetAmbientLight(0.0f, 0.0f, 0.0f);
    }
    HWND Page(int id) {
        editor->SetActivePage(id, true);
        return editor->GetPageWindow(id);
    }
    // The control id sits in the low word and the notification code in the high word, as
    // WM_COMMAND expects.
    static void Send(HWND page, int id, UINT code) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    // Setting the text alone commits nothing; the Return key sent to the field does. That one key
    // press also applies fields filled before it, which the water test relies on.
    static void Type(HWND page, int id, const char* text) {
        SetDlgItemTextA(page, id, text);
        SendMessageA(GetDlgItem(page, id), WM_KEYDOWN, VK_RETURN, 1);
    }
    // Moving a trackbar by message sends no notification, so the end of a drag is reported by
    // hand.
    static void Slide(HWND page, int trackbar, int position) {
        SendDlgItemMessageA(page, trackbar, TBM_SETPOS, TRUE, position);
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, position),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, trackbar)));
    }
    // Saves the scene through the editor's command and reads the file back.
    TXMLNode* SaveAndRead() {
        DialogAnswer file;
        file.kind = DialogAnswer::Kind::File;
        file.path = Folders.Temp.Path + "/scene.xml";
        PushDialogAnswer(file);
        editor->SaveSceneAs();
        // The returned node lies inside this document, so the fixture keeps it alive. The next
        // call replaces it, and nodes from the earlier call are then no longer valid.
        doc.reset(TXMLDoc::CreateFromFile(Folders.Temp.Path + "/scene.xml"));
        return doc ? doc->GetRoot("Scene") : nullptr;
    }

    UserFolders Folders;
    std::unique_ptr<BLGameApplication> app;
    std::unique_ptr<BLSceneLoader> loader;
    std::unique_ptr<BLEditor> editor;
    std::unique_ptr<TXMLDoc> doc;
};

TEST_F(PagesSceneSave, MapPageValuesComeBackFromTheSceneFile) {
    HWND page = Page(1);
    ASSERT_NE(page, nullptr);
    // These positions are set without any notification. The single Slide after the loop makes the
    // page read them all together.
    const std::pair<int, int> positions[] = {{1050, 10},  {1016, 20},  {1020, 30}, {1019, 4},
                                             {1017, 500}, {1018, 900}, {1056, 50}, {1021, 25},
                                             {1022, 75},  {1030, 40},  {1032, 80}};
    for (const auto& [id, pos] : positions)
        SendDlgItemMessageA(page, id, TBM_SETPOS, TRUE, pos);
    Slide(page, 1050, 10);
    // The field takes a percentage: 60 is stored as 0.6.
    Type(page, 1033, "60"); // Global Light
    DialogAnswer ambient;
    ambient.kind = DialogAnswer::Kind::Colour;
    // The low byte is red: 0x80 is 128, 0x60 is 96 and 0x40 is 64, so the file holds 128, 96, 64.
    // The ambient colour is saved in the range 0 to 255, while the fog colour below comes back as
    // fractions, with a full green byte read as 1.
    ambient.colour = 0x00406080; // 0x00BBGGRR
    PushDialogAnswer(ambient);
    Send(page, 1046, BN_CLICKED);
    DialogAnswer fog;
    fog.kind = DialogAnswer::Kind::Colour;
    fog.colour = 0x0000FF00;
    PushDialogAnswer(fog);
    Send(page, 1048, BN_CLICKED);

    TXMLNode* root = SaveAndRead();
    ASSERT_NE(root, nullptr);
    BLFog readFog;
    readFog.Load(root->FindChild("Fog"));
    // Compared with the live fog as well as with the number, so a failure tells a loss in the file
    // from a wrong value set by the page.
    EXPECT_FLOAT_EQ(readFog.m_fNearDistance, app->m_pFog->m_fNearDistance);
    // The fog sliders count in steps of ten units: 900 gives 9000 and 500 gives 5000.
    EXPECT_FLOAT_EQ(readFog.m_fFarDistance, 9000.0f);
    EXPECT_FLOAT_EQ(readFog.m_fNearDistance, 5000.0f);
    BLSky readSky;
    readSky.Load(root->FindChild("Sky"));
    EXPECT_EQ(readSky.m_vSunRotation, D3DXVECTOR3(10, 20, 30));
    EXPECT_FLOAT_EQ(readSky.m_fSunSpeed, 4.0f);
    EXPECT_FLOAT_EQ(readSky.m_vFogRange.x, 0.25f);
    EXPECT_FLOAT_EQ(readSky.m_vFogRange.y, 0.75f);
    EXPECT_FLOAT_EQ(readSky.m_fSkyRotationSpeed, 0.04f);
    EXPECT_FLOAT_EQ(readSky.m_fGlobalLight, 0.6f);
    EXPECT_EQ(readSky.m_vFogColor, D3DXVECTOR3(0, 1, 0));
    // The defaults of -1 cannot be mistaken for the colour, so a missing element fails the test.
    EXPECT_EQ(root->GetChildVector3("AmbientColor", -1, -1, -1), D3DXVECTOR3(128, 96, 64));
}

TEST_F(PagesSceneSave, TerrainPageValuesComeBackFromTheSceneFile) {
    // A terrain read from an empty element: four layers, no height field (the
    // missing height image is reported through the error handler).
    ZK.RegisterErrorHandler([](const char*, const char*) {});
    {
        std::ofstream(Folders.Temp.Path + "/terrain.xml") << "<Terrain/>";
        std::unique_ptr<TXMLDoc> element(
            TXMLDoc::CreateFromFile(Folders.Temp.Path + "/terrain.xml"));
        ASSERT_NE(element, nullptr);
        // This terrain lives only inside the block. It is gone before the second one is loaded,
        // while the saved document, a fixture member, outlasts it.
        auto terrain = std::make_unique<BLTerrain>();
        terrain->Load(element->GetRoot("Terrain"));
        ASSERT_EQ(terrain->m_Layers.size(), 4u);
        HWND page = Page(2);
        ASSERT_NE(page, nullptr);
        // Layer 2's wraps from the page, the scales through their button.
        SendDlgItemMessageA(page, 1034, CB_SETCURSEL, 1, 0);
        // Selecting a combo entry by message sends no notification, so it is sent here. Index 1 is
        // the second layer, m_Layers[1].
        Send(page, 1034, CBN_SELCHANGE);
        SendDlgItemMessageA(page, 1025, TBM_SETPOS, TRUE, 250);
        SendDlgItemMessageA(page, 1027, TBM_SETPOS, TRUE, 375);
        SendDlgItemMessageA(page, 1040, TBM_SETPOS, TRUE, 1200);
        // Only the last of the four sliders reports a change, and that applies all of them.
        // Positions are hundredths: 250 becomes 2.5, 375 becomes 3.75, 1200 becomes 12 and 60
        // becomes 0.6.
        Slide(page, 1048, 60);
        SetDlgItemTextA(page, 1029, "900");
        SetDlgItemTextA(page, 1031, "7");
        Send(page, 1045, BN_CLICKED);
        ASSERT_NE(SaveAndRead(), nullptr);
    }
    BLTerrain read;
    read.Load(doc->GetRoot("Scene")->FindChild("Terrain"));
    ASSERT_EQ(read.m_Layers.size(), 4u);
    EXPECT_EQ(read.m_pTerrain->HeightScale, 512.0f); // 900 shown and kept as 512
    EXPECT_EQ(read.m_pTerrain->WorldScale, 7);
    const D3DXVECTOR4 wrap = read.m_Layers[1].vUVWrap;
    EXPECT_FLOAT_EQ(wrap.x, 2.5f);
    EXPECT_FLOAT_EQ(wrap.y, 3.75f);
    EXPECT_FLOAT_EQ(wrap.z, 12.0f);
    EXPECT_FLOAT_EQ(wrap.w, 0.6f);
    // The first layer was not selected and keeps its wraps of 1, which shows that the edit reached
    // one layer only.
    EXPECT_EQ(read.m_Layers[0].vUVWrap, D3DXVECTOR4(1, 1, 1, 1));
    ZK.RegisterErrorHandler(nullptr);
}

TEST_F(PagesSceneSave, WaterPageValuesComeBackFromTheSceneFile) {
    HWND page = Page(9);
    ASSERT_NE(page, nullptr);
    // Two planes are made, so that the edit of the second can be checked against an untouched
    // first.
    Send(page, 1142, BN_CLICKED);
    Send(page, 1142, BN_CLICKED);
    // Selects the row before reporting the click, since the notification itself names no row.
    auto clickRow = [&](int row) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        SendDlgItemMessageA(page, 1145, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item));
        NMHDR header{GetDlgItem(page, 1145), 1145, NM_CLICK};
        SendMessageA(page, WM_NOTIFY, 1145, reinterpret_cast<LPARAM>(&header));
    };
    clickRow(1);
    ASSERT_EQ(editor->m_iSelectedWater, 1);
    SetDlgItemTextA(page, 1146, "-100");
    SetDlgItemTextA(page, 1147, "-200");
    SetDlgItemTextA(page, 1109, "300.5");
    SetDlgItemTextA(page, 1111, "400");
    SetDlgItemTextA(page, 1112, "25");
    SetDlgItemTextA(page, 1150, "75");
    SetDlgItemTextA(page, 1037, "20");
    // Return in this last field commits the ones above too. The two intensities are percentages,
    // 75 giving 0.75 and 20 giving 0.2, while the depth scale of 150 is kept as typed.
    Type(page, 1039, "150");
    DialogAnswer red;
    red.kind = DialogAnswer::Kind::Colour;
    // Full red in the low byte, read back as (1, 0, 0) with an alpha of 1.
    red.colour = 0x000000FF;
    PushDialogAnswer(red);
    Send(page, 1148, BN_CLICKED);

    TXMLNode* root = SaveAndRead();
    ASSERT_NE(root, nullptr);
    BLWater read;
    read.Load(root->FindChild("Water"));
    ASSERT_EQ(read.m_Planes.size(), 2u);
    // The planes come back in the order they were saved, so the second one is the edited one.
    const BLWaterPlane& plane = *std::next(read.m_Planes.begin());
    EXPECT_FLOAT_EQ(plane.fMinX, -100.0f);
    EXPECT_FLOAT_EQ(plane.fMinZ, -200.0f);
    EXPECT_FLOAT_EQ(plane.fMaxX, 300.5f);
    EXPECT_FLOAT_EQ(plane.fMaxZ, 400.0f);
    EXPECT_FLOAT_EQ(plane.fHeight, 25.0f);
    EXPECT_FLOAT_EQ(plane.fColorIntensity, 0.75f);
    EXPECT_FLOAT_EQ(plane.fSpecularIntensity, 0.2f);
    EXPECT_FLOAT_EQ(plane.fDepthScale, 150.0f);
    EXPECT_EQ(plane.vColor, D3DXVECTOR4(1, 0, 0, 1));
    // The untouched first plane comes back as it was made.
    const BLWaterPlane& first = read.m_Planes.front();
    // Compared with the live plane and not with fixed numbers, so new default values would not
    // break this test.
    const BLWaterPlane& made = app->m_pWater->m_Planes.front();
    EXPECT_FLOAT_EQ(first.fColorIntensity, made.fColorIntensity);
    EXPECT_FLOAT_EQ(first.fDepthScale, made.fDepthScale);
}

} // namespace
