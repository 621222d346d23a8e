// The Map page on the display: typed values clamped to their trackbar and
// applied on Return or (six boxes) on leaving, a trackbar move applying all
// eleven values, the page filled from the scene, colour buttons, the fog
// switch and the horizon dialog's Apply.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"

namespace {

using Zelkor::ZK;

// The buffer starts zeroed, so a control without text gives an empty string; text beyond 63
// characters is cut.
std::string Text(HWND window, int id) {
    char text[64] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// The first pixel of a button's image as 0xRRGGBB.
unsigned ButtonColour(HWND page, int id) {
    // A missing button or image gives 0xFFFFFFFF, which no 24-bit colour can equal, so a
    // comparison fails instead of matching by chance.
    auto* button = Platform::Dialogs::Find(GetDlgItem(page, id));
    if (!button)
        return 0xFFFFFFFFu;
    GtkWidget* image = gtk_button_get_image(GTK_BUTTON(button->widget));
    GdkPixbuf* pixbuf = image ? gtk_image_get_pixbuf(GTK_IMAGE(image)) : nullptr;
    if (!pixbuf)
        return 0xFFFFFFFFu;
    // The pixbuf belongs to the image and is not released here. Its bytes run red, green, blue.
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
}

// Drives the page by the messages its controls would send, with a real sky and fog behind it, so
// each test can compare boxes, trackbars and scene values.
class MapPageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // If this ends SetUp early, app and editor are still null, which is why TearDown tests app
        // before using it.
        REQUIRE_DIALOG_DISPLAY();
        app = std::make_unique<BLGameApplication>();
        // The fixture owns sky and fog and deletes them itself. They exist before the window is
        // made, as the page reads and writes them.
        app->m_pSky = new BLSky();
        app->m_pFog = new BLFog();
        editor = std::make_unique<BLEditor>();
        editor->CreateEditorWindow(nullptr);
        page = editor->GetPageWindow(1);
        ASSERT_NE(page, nullptr);
        editor->SetActivePage(1);
    }
    void TearDown() override {
        // Answers a failed test left in the queue would otherwise be taken by the next test's
        // dialogs.
        ClearDialogAnswers();
        editor.reset();
        if (app) {
            delete app->m_pSky;
            delete app->m_pFog;
            // Cleared before app goes, so that its destructor meets no deleted sky or fog.
            app->m_pSky = nullptr;
            app->m_pFog = nullptr;
        }
        app.reset();
    }
    // The key goes to the box itself, while Leave and Click send the page the notification a
    // control gives its parent.
    void Return(int id) { SendMessageA(GetDlgItem(page, id), WM_KEYDOWN, VK_RETURN, 1); }
    void Leave(int id) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    void Click(HWND window, int id) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    }

    std::unique_ptr<BLGameApplication> app;
    std::unique_ptr<BLEditor> editor;
    HWND page = nullptr;
};

TEST_F(MapPageDialog, StartsWithTheInitialPositions) {
    const std::pair<int, const char*> boxes[] = {{1057, "100"},  {1051, "0"},   {1024, "300"},
                                                 {1025, "2700"}, {1029, "100"}, {1033, "100"}};
    for (const auto& [id, text] : boxes)
        EXPECT_EQ(Text(page, id), text) << id;
    EXPECT_EQ(SendDlgItemMessageA(page, 1018, TBM_GETRANGEMAX, 0, 0), 8000);
    EXPECT_EQ(SendDlgItemMessageA(page, 1017, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1141), static_cast<UINT>(BST_CHECKED));
}

TEST_F(MapPageDialog, TypedValuesAreClampedAndAppliedOnLeavingOrReturn) {
    SetDlgItemTextA(page, 1025, "9000");
    Leave(1025);
    // The clamped number is written back to the box, and the trackbar follows it.
    EXPECT_EQ(Text(page, 1025), "8000");
    // The scene holds distances ten times the number shown: 8000 gives 80000.
    EXPECT_FLOAT_EQ(app->m_pFog->m_fFarDistance, 80000.0f);
    EXPECT_EQ(SendDlgItemMessageA(page, 1018, TBM_GETPOS, 0, 0), 8000);

    SetDlgItemTextA(page, 1033, "150");
    Return(1033);
    EXPECT_EQ(Text(page, 1033), "100");
    // Percent on the page, a fraction in the sky: 150 is cut to 100 and stored as 1.0.
    EXPECT_FLOAT_EQ(app->m_pSky->m_fGlobalLight, 1.0f);
    // Only six boxes apply when left: Global Light is not one of them.
    SetDlgItemTextA(page, 1033, "50");
    Leave(1033);
    EXPECT_FLOAT_EQ(app->m_pSky->m_fGlobalLight, 1.0f);
    Return(1033);
    EXPECT_FLOAT_EQ(app->m_pSky->m_fGlobalLight, 0.5f);

    SetDlgItemTextA(page, 1024, "-5");
    Return(1024);
    EXPECT_EQ(Text(page, 1024), "1");
    EXPECT_FLOAT_EQ(app->m_pFog->m_fNearDistance, 10.0f);
    SetDlgItemTextA(page, 1024, "abc");
    Return(1024);
    EXPECT_EQ(Text(page, 1024), "1"); // no digits: 0, below the minimum
}

TEST_F(MapPageDialog, ATrackbarMoveAppliesAllElevenValues) {
    const std::pair<int, int> positions[] = {{1050, 10},  {1016, 20},  {1020, 30}, {1019, 4},
                                             {1017, 500}, {1018, 900}, {1056, 50}, {1021, 25},
                                             {1022, 75},  {1030, 40},  {1032, 80}};
    // TBM_SETPOS moves the thumb without notifying the page, so nothing is applied until the
    // WM_HSCROLL below.
    for (const auto& [id, pos] : positions)
        SendDlgItemMessageA(page, id, TBM_SETPOS, TRUE, pos);
    // The message names only trackbar 1050, yet the page reads all eleven positions.
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 10),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1050)));
    const BLSky& sky = *app->m_pSky;
    EXPECT_EQ(sky.m_vSunRotation, D3DXVECTOR3(10, 20, 30));
    EXPECT_EQ(sky.m_iSunDirty, 1);
    EXPECT_FLOAT_EQ(sky.m_fSunSpeed, 4.0f);
    // Each value has its own factor: 500 x 10 = 5000 for distances, 25 / 100 = 0.25 for the fog
    // range, 40 / 1000 = 0.04 for the sky's rotation speed.
    EXPECT_FLOAT_EQ(app->m_pFog->m_fNearDistance, 5000.0f);
    EXPECT_FLOAT_EQ(app->m_pFog->m_fFarDistance, 9000.0f);
    EXPECT_FLOAT_EQ(sky.m_vFogRange.x, 0.25f);
    EXPECT_FLOAT_EQ(sky.m_vFogRange.y, 0.75f);
    EXPECT_FLOAT_EQ(sky.m_fSkyRotationSpeed, 0.04f);
    EXPECT_FLOAT_EQ(sky.m_fGlobalLight, 0.8f);
    EXPECT_EQ(Text(page, 1024), "500");
    EXPECT_EQ(Text(page, 1031), "40");
}

TEST_F(MapPageDialog, RefreshShowsTheSceneAndColoursTruncate) {
    app->m_pFog->m_fNearDistance = 3000.0f;
    app->m_pFog->m_fFarDistance = 60000.0f;
    app->m_pFog->m_iState = 1;
    app->m_pSky->m_vSunRotation = D3DXVECTOR3(45, 90, 180);
    app->m_pSky->m_fGlobalLight = 0.6f;
    app->m_pSky->m_vSunColor = D3DXVECTOR3(0.999f, 0.5f, 0.0f);
    // Ambient light runs from 0 to 255, while the sun colour above runs from 0 to 1.
    ZK.SetAmbientLight(128.7f, 0.0f, 255.0f);
    // Page 1 is already active from SetUp; passing true makes it fill its controls from the scene
    // again.
    editor->SetActivePage(1, true);
    EXPECT_EQ(IsDlgButtonChecked(page, 1052), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Text(page, 1024), "300");
    EXPECT_EQ(Text(page, 1025), "6000");
    EXPECT_EQ(Text(page, 1051), "45");
    EXPECT_EQ(Text(page, 1023), "90");
    EXPECT_EQ(Text(page, 1027), "180");
    EXPECT_EQ(Text(page, 1033), "60");
    EXPECT_EQ(Text(page, 1054), "None");
    // Fractions are cut, not rounded: 0.999 x 255 = 254.7 gives FE and 0.5 x 255 = 127.5 gives 7F.
    EXPECT_EQ(ButtonColour(page, 1049), 0xFE7F00u); // 0.999 -> 254, 0.5 -> 127
    EXPECT_EQ(ButtonColour(page, 1046), 0x8000FFu); // 128.7 -> 128

    // CheckDlgButton changes only the box's look and sends nothing, so the click has to follow for
    // the fog to change.
    CheckDlgButton(page, 1052, BST_UNCHECKED);
    Click(page, 1052);
    EXPECT_EQ(app->m_pFog->m_iState, 0);
}

TEST_F(MapPageDialog, ColourButtonsStoreTheChosenColour) {
    DialogAnswer green;
    green.kind = DialogAnswer::Kind::Colour;
    green.colour = 0x0000FF00; // 0x00BBGGRR
    // The answer is queued before the click, because the click opens the colour dialog, which
    // takes it.
    PushDialogAnswer(green);
    Click(page, 1048);
    EXPECT_EQ(app->m_pSky->m_vFogColor, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(ButtonColour(page, 1048), 0x00FF00u);

    DialogAnswer blue;
    blue.kind = DialogAnswer::Kind::Colour;
    // Blue is the high byte, so this is blue 128. Green alone could not show a swap of red and
    // blue.
    blue.colour = 0x00800000;
    PushDialogAnswer(blue);
    Click(page, 1047);
    // The shadow colour is kept as 0 to 255, unlike the fog colour's 0 to 1.
    EXPECT_FLOAT_EQ(ZK.ShadowColor.b, 128.0f);
    EXPECT_FLOAT_EQ(ZK.ShadowColor.r, 0.0f);

    DialogAnswer cancel;
    cancel.kind = DialogAnswer::Kind::Colour;
    cancel.accepted = false;
    PushDialogAnswer(cancel);
    Click(page, 1048);
    EXPECT_EQ(app->m_pSky->m_vFogColor, D3DXVECTOR3(0, 1, 0));
}

TEST_F(MapPageDialog, HorizonApplyReadsEverySegmentAndLettersGiveZero) {
    // Set before the dialog is opened, so the text below shows that the dialog fills itself from
    // the sky.
    app->m_pSky->m_Segments[1].fRadiusScale = 2.5f;
    Click(page, 1060);
    HWND horizon = editor->m_hHorizonDialog;
    ASSERT_NE(horizon, nullptr);
    EXPECT_EQ(Text(horizon, 1124), "2.50000");
    EXPECT_EQ(Text(horizon, 1129), "NONE");
    auto* box = Platform::Dialogs::Find(GetDlgItem(horizon, 1124));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(box->widget)); // no texture: not editable

    SetDlgItemTextA(horizon, 1138, "3.25");
    SetDlgItemTextA(horizon, 1139, "xyz");
    // Segment 1 has no texture and its boxes cannot be edited by hand, but Apply still reads them.
    // The negative height is stored as it is.
    SetDlgItemTextA(horizon, 1125, "-40");
    Click(horizon, 1132);
    EXPECT_FLOAT_EQ(app->m_pSky->m_Segments[0].fRadiusScale, 3.25f);
    EXPECT_FLOAT_EQ(app->m_pSky->m_Segments[0].fHeight, 0.0f);
    EXPECT_FLOAT_EQ(app->m_pSky->m_Segments[1].fHeight, -40.0f);

    // A cancelled texture choice keeps the segment as it was.
    DialogAnswer cancel;
    cancel.kind = DialogAnswer::Kind::File;
    PushDialogAnswer(cancel);
    Click(horizon, 1128);
    EXPECT_EQ(app->m_pSky->m_Segments[0].pTexture, nullptr);
    EXPECT_FLOAT_EQ(app->m_pSky->m_Segments[0].fRadiusScale, 3.25f);

    // This button hides the dialog without destroying it, so the editor's handle stays valid and
    // the next click shows the same window.
    Click(horizon, 1133);
    EXPECT_FALSE(IsWindowVisible(horizon));
    Click(page, 1060); // made once, shown again
    EXPECT_EQ(editor->m_hHorizonDialog, horizon);
    EXPECT_TRUE(IsWindowVisible(horizon));
}

} // namespace
