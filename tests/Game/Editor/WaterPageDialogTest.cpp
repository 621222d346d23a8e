// The Water page on the display: planes made and relisted after a delete,
// a row click filling the value controls, typed values applied with Return
// or on leaving a box, the sliders, and the colour button.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <iterator>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "World/Environment/BL_Water.h"

namespace WaterPageDialogTestFile {

namespace {

// A control without a record or widget counts as disabled, so a true result also proves that the
// page really has the control.
bool Enabled(HWND page, int id) {
    auto* record = Platform::Dialogs::Find(GetDlgItem(page, id));
    return record && record->widget && gtk_widget_get_sensitive(record->widget);
}

// Reads at most 63 characters. The buffer starts zeroed, so a box that yields nothing gives an
// empty string.
std::string Text(HWND page, int id) {
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

// The row goes in the message's first parameter and the text comes back through the item's buffer.
// The zeroed item leaves the column at 0, so the first column is read.
std::string Row(HWND page, int row) {
    char text[64] = {};
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendDlgItemMessageA(page, 1145, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(&item));
    return text;
}

class WaterPageDialog : public ::testing::Test {
protected:
    // The water object must be in place before the editor works on the page. The fixture owns it
    // through a raw pointer and deletes it in TearDown.
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        app = std::make_unique<BLGameApplication>();
        app->m_pWater = new BLWater();
        editor = std::make_unique<BLEditor>();
        editor->CreateEditorWindow(nullptr);
        page = editor->GetPageWindow(9);
        ASSERT_NE(page, nullptr);
        editor->SetActivePage(9);
    }
    // Also runs when SetUp stopped early, hence the check for a null application. The editor goes
    // first, while the water and the application it works on still exist. The water pointer is
    // then cleared so that the application is not destroyed holding a dangling one.
    void TearDown() override {
        ClearDialogAnswers();
        editor.reset();
        if (app) {
            delete app->m_pWater;
            app->m_pWater = nullptr;
        }
        app.reset();
    }
    // Sends the page the message a pressed button would send. SendMessage returns only after the
    // page has handled it, so the tests can check the result at once.
    void Click(int id) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    // Selects a row and then reports the click. By the Win32 rule a row of -1 addresses every
    // item, and with the state at 0 this clears the whole selection, as a click below the last row
    // does.
    void ClickRow(int row) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED;
        item.state = row >= 0 ? LVIS_SELECTED : 0;
        SendDlgItemMessageA(page, 1145, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item));
        // The header carries no row number, so the page has to take the row from the selection,
        // which is why that is set first.
        NMHDR header{GetDlgItem(page, 1145), 1145, NM_CLICK};
        SendMessageA(page, WM_NOTIFY, 1145, reinterpret_cast<LPARAM>(&header));
    }
    // The key goes to the box itself, not to the page, as it would with the keyboard focus there.
    void Return(int id) { SendMessageA(GetDlgItem(page, id), WM_KEYDOWN, VK_RETURN, 1); }
    // The index must be below the number of planes. Deleting a plane shifts the later ones down,
    // so planes are fetched again by index after a delete.
    BLWaterPlane& Plane(int i) { return *std::next(app->m_pWater->m_Planes.begin(), i); }

    std::unique_ptr<BLGameApplication> app;
    std::unique_ptr<BLEditor> editor;
    HWND page = nullptr;
};

// The controls that edit the selected plane. They are enabled and disabled together with the
// selection; the delete button 1143 follows it too but is checked on its own.
constexpr int ValueControls[] = {1146, 1147, 1109, 1111, 1112, 1148,
                                 1149, 1036, 1150, 1037, 1038, 1039};

TEST_F(WaterPageDialog, CreateThreeDeleteTheMiddleAndTheRowsAreRenumbered) {
    for (int i = 0; i < 3; ++i)
        Click(1142);
    ASSERT_EQ(app->m_pWater->m_Planes.size(), 3u);
    // Rows count from zero and are padded to two digits, so the third plane is 02.
    EXPECT_EQ(Row(page, 2), "Plane 02");
    const BLWaterPlane& fresh = Plane(0);
    EXPECT_EQ(fresh.vColor, D3DXVECTOR4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(fresh.fColorIntensity, 0.5f);
    EXPECT_FLOAT_EQ(fresh.fSpecularIntensity, 0.5f);
    EXPECT_FLOAT_EQ(fresh.fDepthScale, 0.0f);
    EXPECT_EQ(editor->m_iSelectedWater, -1); // a new plane is not selected
    // The heights mark the two outer planes, so that the checks after the delete can tell which
    // plane went.
    Plane(0).fHeight = 10.0f;
    Plane(2).fHeight = 30.0f;

    ClickRow(1);
    EXPECT_EQ(editor->m_iSelectedWater, 1);
    EXPECT_TRUE(Enabled(page, 1143));
    for (int id : ValueControls)
        EXPECT_TRUE(Enabled(page, id)) << id;
    // The box shows percent: the starting intensity of 0.5 appears as 50.
    EXPECT_EQ(Text(page, 1150), "50");

    // An answer has to be queued before the click, because the question is asked and answered
    // while the click is being handled. The first answer, No, must leave all three planes.
    DialogAnswer no;
    no.button = IDNO;
    PushDialogAnswer(no);
    Click(1143);
    EXPECT_EQ(app->m_pWater->m_Planes.size(), 3u);
    DialogAnswer yes;
    yes.button = IDYES;
    PushDialogAnswer(yes);
    Click(1143);
    ASSERT_EQ(app->m_pWater->m_Planes.size(), 2u);
    // An asked dialog is recorded as its title, a bar and its text.
    EXPECT_EQ(AskedDialogs().back(), "Warning !!!|Do you really want to delete water plane ?");
    EXPECT_FLOAT_EQ(Plane(0).fHeight, 10.0f);
    // The plane that was at index 2 has moved to index 1, and its row is now named after the new
    // place.
    EXPECT_FLOAT_EQ(Plane(1).fHeight, 30.0f);
    EXPECT_EQ(SendDlgItemMessageA(page, 1145, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(Row(page, 0), "Plane 00");
    EXPECT_EQ(Row(page, 1), "Plane 01");
    // A delete clears the selection instead of passing it to a neighbouring plane.
    EXPECT_EQ(editor->m_iSelectedWater, -1);
    // Nothing selected: nothing to edit.
    EXPECT_FALSE(Enabled(page, 1143));
    for (int id : ValueControls)
        EXPECT_FALSE(Enabled(page, id)) << id;

    ClickRow(-1); // the empty part of the list
    EXPECT_EQ(editor->m_iSelectedWater, -1);
}

TEST_F(WaterPageDialog, TypedValuesApplyWithReturnAndSlidersFollow) {
    Click(1142);
    ClickRow(0);
    ASSERT_EQ(editor->m_iSelectedWater, 0);
    SetDlgItemTextA(page, 1150, "75");
    Return(1150);
    // Typed percent is divided by 100, so 75 is stored as 0.75, while the slider takes the 75 as
    // it is.
    EXPECT_FLOAT_EQ(Plane(0).fColorIntensity, 0.75f);
    EXPECT_EQ(SendDlgItemMessageA(page, 1149, TBM_GETPOS, 0, 0), 75);

    // No range on typed values: the slider stops at its end, the box keeps 150.
    SetDlgItemTextA(page, 1039, "150");
    Return(1039);
    // Unlike the intensities, the depth scale is stored as typed, without the division by 100.
    EXPECT_FLOAT_EQ(Plane(0).fDepthScale, 150.0f);
    EXPECT_EQ(SendDlgItemMessageA(page, 1038, TBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(Text(page, 1039), "150");

    // Leaving a coordinate box applies every value of the page.
    SetDlgItemTextA(page, 1146, "-100");
    SetDlgItemTextA(page, 1109, "250.5");
    SetDlgItemTextA(page, 1112, "40");
    SetDlgItemTextA(page, 1037, "20");
    // Only box 1146 reports the loss of focus, yet the other three changed boxes must be applied
    // as well. The specular box is again in percent, so 20 becomes 0.2.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1146, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1146)));
    EXPECT_FLOAT_EQ(Plane(0).fMinX, -100.0f);
    EXPECT_FLOAT_EQ(Plane(0).fMaxX, 250.5f);
    EXPECT_FLOAT_EQ(Plane(0).fHeight, 40.0f);
    EXPECT_FLOAT_EQ(Plane(0).fSpecularIntensity, 0.2f);

    // A coordinate box keeps a signed decimal number only.
    SetDlgItemTextA(page, 1147, "-12a.5.1");
    // The letter and the second point are dropped and the rest closes up: -12, then .5, then 1.
    // The filter works on text set by the program too.
    EXPECT_EQ(Text(page, 1147), "-12.51");
}

TEST_F(WaterPageDialog, TheThreeValueBoxesTakeOnlyTypedDigits) {
    Click(1142);
    ClickRow(0);
    // Typing a sign, a point or a letter into a value box leaves it as it was.
    struct Case {
        int box;
        const char* typed;
        const char* shown;
    } cases[] = {
        {1150, "5", "75"}, {1150, "-", "7"},    {1150, ".5", "7"},
        {1037, "x", "7"},  {1039, "12", "712"},
    };
    for (const Case& c : cases) {
        // Each case starts again from a lone 7, so a refused insertion shows as an unchanged 7.
        SetDlgItemTextA(page, c.box, "7");
        GtkWidget* entry = Platform::Dialogs::Find(GetDlgItem(page, c.box))->widget;
        // Position 1 is just behind the 7, so typing 12 gives 712. Going through the GTK entry
        // runs the checks made on insertion. The text .5 is refused as a whole; its digit does not
        // get in alone.
        gint at = 1;
        gtk_editable_insert_text(GTK_EDITABLE(entry), c.typed, -1, &at);
        EXPECT_EQ(Text(page, c.box), c.shown) << c.box << " " << c.typed;
    }
}

TEST_F(WaterPageDialog, TheSlidersWriteThePlaneAndTheirBoxes) {
    Click(1142);
    ClickRow(0);
    SendDlgItemMessageA(page, 1036, TBM_SETPOS, TRUE, 30);
    // Setting a slider's position by message sends no notification, so the scroll message is sent
    // by hand. Its last parameter tells the page which slider moved.
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 30),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1036)));
    EXPECT_FLOAT_EQ(Plane(0).fSpecularIntensity, 0.3f);
    EXPECT_EQ(Text(page, 1037), "30");
    // Moving one slider must leave the other intensity and its box at their starting values.
    EXPECT_FLOAT_EQ(Plane(0).fColorIntensity, 0.5f);
    EXPECT_EQ(Text(page, 1150), "50");

    // Without a selected plane the sliders write nothing.
    ClickRow(-1);
    SendDlgItemMessageA(page, 1036, TBM_SETPOS, TRUE, 90);
    SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 90),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1036)));
    // The plane still exists and keeps the 0.3 from the first move; the 90 reaches the slider
    // only.
    EXPECT_FLOAT_EQ(Plane(0).fSpecularIntensity, 0.3f);
}

TEST_F(WaterPageDialog, TheColourDialogStoresTheChosenColourWithFullAlpha) {
    Click(1142);
    ClickRow(0);
    DialogAnswer cancel;
    cancel.kind = DialogAnswer::Kind::Colour;
    cancel.accepted = false;
    PushDialogAnswer(cancel);
    Click(1148);
    // A cancelled dialog leaves the starting black.
    EXPECT_EQ(Plane(0).vColor, D3DXVECTOR4(0, 0, 0, 1));

    DialogAnswer red;
    red.kind = DialogAnswer::Kind::Colour;
    red.colour = 0x000000FF; // 0x00BBGGRR
    PushDialogAnswer(red);
    Click(1148);
    // The chosen value has no alpha part; its red byte 255 becomes 1.0 and the plane's alpha must
    // still be 1.
    EXPECT_EQ(Plane(0).vColor, D3DXVECTOR4(1, 0, 0, 1));
    // The button shows the colour.
    auto* button = Platform::Dialogs::Find(GetDlgItem(page, 1148));
    ASSERT_NE(button, nullptr);
    // GTK keeps ownership of the image and the pixbuf, so neither is released here.
    GtkWidget* image = gtk_button_get_image(GTK_BUTTON(button->widget));
    ASSERT_NE(image, nullptr);
    GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image));
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 32);
    // The first three bytes are red, green and blue of the top left pixel.
    const guchar* pixel = gdk_pixbuf_get_pixels(pixbuf);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
}

} // namespace

} // namespace WaterPageDialogTestFile
