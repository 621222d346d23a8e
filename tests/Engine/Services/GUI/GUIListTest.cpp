// Lists, combo boxes and sliders on the recording device: scrolling and the
// thumb, rows built for the visible items and coloured when chosen, the
// combo's caption, the slider's exchange with its variable, placement in a
// window away from the origin, and the calls that are ignored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Base/ZK_Vars.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_Font.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIList.h"
#include "Support/RecordingEngine.h"
#include "System/Win32.h"

namespace {

using namespace Zelkor;

int QuietBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

class GUIListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Previous = Platform::SetMessageBoxHook(QuietBox);
        Window = RecordingEngine::Start(640, 480);
        ASSERT_NE(Window, nullptr);
        for (const char* image : {"back", "track", "thumb", "up", "down"}) {
            auto* pixels = static_cast<unsigned char*>(ZK.malloc(16));
            std::memset(pixels, 200, 16);
            ZK.AddTexture32(image, pixels, 2, 2);
        }
        // Letters 20 pixels high: rows of 20.
        auto* font = static_cast<ZKFont*>(ZK.CreateResource("rows.pft", ZK_RESOURCE_FONT));
        font->FirstChar = 'A';
        font->LastChar = 'G';
        font->Letters['A'] = {0, 0.0f, 0.0f, 11 / 256.0f, 5 / 256.0f};
        font->Letters['G'] = {0, 0.0f, 0.0f, 7 / 256.0f, 21 / 256.0f};
        Gui = ZK.GUI.WindowCreate("menu");
    }
    void TearDown() override {
        ZK.GUI.Desktop.Close();
        ZK.Font.SetFont(nullptr);
        RecordingEngine::Stop(Window);
        Platform::SetMessageBoxHook(Previous);
    }
    // 200 x 80 with buttons of 15: a track of 50 and room for 4 rows.
    ZKGUIList* MakeList(int items, long x = 10, long y = 20) {
        ZKGUIList* list = ZK.GUI.ListCreate("list", "back", "track", "thumb", "up", "up", "down",
                                            "down", x, y, 200, 80, 15, 15, 10, 10, 0);
        list->SetFont("rows.pft", 1.0f);
        list->SetUnselectedColor(1, 1, 1);
        list->SetSelectedColor(2, 2, 2);
        list->SetChosenColor(3, 3, 3);
        for (int i = 0; i < items; ++i)
            list->AddItem("item" + std::to_string(i));
        return list;
    }
    void Paint() { ZK.GUI.Desktop.Paint(1.0f); }

    HWND Window = nullptr;
    ZKGUIWindow* Gui = nullptr;
    Platform::MessageBoxHook Previous = nullptr;
};

TEST_F(GUIListTest, TenItemsInFourRowsScrollToSixWithAThumbOfFourTenths) {
    ZKGUIList* list = MakeList(10);
    Paint();
    ASSERT_EQ(list->VisibleRows, 4);
    ASSERT_EQ(list->Rows.size(), 4u);
    const int track = list->SliderBackground->y1 - list->SliderBackground->y0;
    EXPECT_EQ(track, 50);
    EXPECT_EQ(list->Slider->Height, 20) << "0.4 of the track";
    for (int i = 0; i < 10; ++i)
        ZKGUIList::ScrollDown(nullptr, list);
    EXPECT_EQ(list->Top, 6);
    Paint();
    ASSERT_EQ(list->Rows.size(), 4u);
    EXPECT_EQ(list->Rows[0]->Text, "item6");
    EXPECT_EQ(list->Rows[3]->Text, "item9");
    EXPECT_EQ(list->Rows[3]->Name, "line3");
    Paint();
    EXPECT_EQ(list->Slider->y0, list->SliderBackground->y0 + 30) << "0.6 down the track";
    for (int i = 0; i < 10; ++i)
        ZKGUIList::ScrollUp(nullptr, list);
    EXPECT_EQ(list->Top, 0);
}

TEST_F(GUIListTest, AListWithoutItemsHasAThumbAsHighAsItsTrack) {
    ZKGUIList* list = MakeList(0);
    Paint();
    EXPECT_EQ(list->Slider->Height, 50);
    EXPECT_TRUE(list->Rows.empty());
}

TEST_F(GUIListTest, AClickedRowTakesTheChosenColourAfterTheNextPaint) {
    ZKGUIList* list = MakeList(3);
    Paint();
    ASSERT_EQ(list->Rows.size(), 3u);
    EXPECT_EQ(list->Rows[1]->UnselectedColor[0], 1.0f);
    EXPECT_EQ(list->Rows[1]->SelectedColor[0], 2.0f);
    ZK.GUI.Clicked = list->Rows[1];
    Paint(); // delivers the click
    EXPECT_EQ(list->Chosen, 1);
    Paint(); // rebuilds the rows
    ASSERT_EQ(list->Rows.size(), 3u);
    EXPECT_EQ(list->Rows[1]->UnselectedColor[0], 3.0f);
    EXPECT_EQ(list->Rows[0]->UnselectedColor[0], 1.0f);
    EXPECT_EQ(ZK.GUI.Clicked, nullptr);
}

TEST_F(GUIListTest, DraggingTheThumbSetsTheTop) {
    ZKGUIList* list = MakeList(10);
    Paint();
    list->Slider->y0 = list->SliderBackground->y0 + 25; // half way, as a drag leaves it
    list->Slider->Moved = 1;
    Paint();
    EXPECT_EQ(list->Top, 5);
    EXPECT_EQ(list->Slider->Moved, 0);
}

TEST_F(GUIListTest, AListInAWindowAwayFromTheOriginSitsWhereItIsDrawn) {
    Gui->SetPosition(100, 50);
    ZKGUIList* list = MakeList(2, 10, 20);
    Paint();
    Paint();
    EXPECT_EQ(list->Background->x0, 110);
    EXPECT_EQ(list->Background->y0, 70);
    EXPECT_EQ(list->ScrollUpButton->x0, list->Background->x1 - 15);
    EXPECT_EQ(list->ScrollUpButton->y0, 70);
    EXPECT_EQ(list->ScrollDownButton->y0, list->Background->y1 - 15);
    EXPECT_EQ(list->Slider->x0, list->SliderBackground->x0);
    EXPECT_EQ(list->Slider->y0, list->SliderBackground->y0);
    ASSERT_EQ(list->Rows.size(), 2u);
    EXPECT_EQ(list->Rows[0]->x0, 112);
    EXPECT_EQ(list->Rows[0]->y0, 72);
    EXPECT_EQ(list->Rows[1]->y0, 72 + 22);
}

TEST_F(GUIListTest, TheThirdRowOfAComboFillsTheCaptionAndHidesTheList) {
    ZKGUIList* list = MakeList(4);
    ZKGUICombo* combo = ZK.GUI.ComboCreate("combo", "LIST", "back", "up", "up", 10, 120, 200, 20,
                                           15, 15, 10, 10, 0);
    ASSERT_EQ(combo->List, list);
    ASSERT_NE(combo->Caption, nullptr);
    EXPECT_EQ(combo->Caption->Name, "combocsel");
    Paint();
    ASSERT_EQ(list->Rows.size(), 4u);
    ZK.GUI.Clicked = list->Rows[2];
    Paint();
    EXPECT_EQ(combo->Caption->Text, "item2");
    EXPECT_EQ(combo->SelectedText, "item2");
    EXPECT_EQ(combo->Index, 2);
    EXPECT_EQ(list->Visible, 0);
    EXPECT_EQ(list->Background->Visible, 0);
    ZKGUICombo::Expand(nullptr, list);
    EXPECT_EQ(list->Background->Visible, 1);
    combo->SetIndex(9);
    combo->SetIndex(-1);
    EXPECT_EQ(combo->Caption->Text, "item2") << "an index beyond the items is ignored";
    combo->AddItem("item4");
    EXPECT_EQ(list->Items.size(), 5u);
    combo->RemoveItem("item4");
    EXPECT_EQ(list->Items.size(), 5u);
}

TEST_F(GUIListTest, AComboOutlivedByItsListOrOutlivingItLeavesNoDanglingCallback) {
    ZKGUIList* list = MakeList(3);
    ZKGUICombo* combo = ZK.GUI.ComboCreate("combo", "list", "back", "up", "up", 10, 120, 200, 20,
                                           15, 15, 10, 10, 0);
    Paint();
    ASSERT_EQ(list->Rows.size(), 3u);
    EXPECT_EQ(list->Rows[0]->UserPointer, combo);
    Gui->RemoveElement(combo);
    EXPECT_EQ(list->Rows[0]->UserPointer, list) << "rows back to the list's own callback";
    ZK.GUI.Clicked = list->Rows[1];
    Paint();
    EXPECT_EQ(list->Chosen, 1);

    ZKGUICombo* second = ZK.GUI.ComboCreate("second", "list", "back", "up", "up", 10, 120, 200, 20,
                                            15, 15, 10, 10, 0);
    ZKGUIBitmap* expand = second->ExpandButton;
    Gui->RemoveElement(list);
    ZKGUICombo::Expand(expand, list); // the list is gone: nothing is touched
    EXPECT_EQ(second->Caption->Text, "");
}

TEST_F(GUIListTest, AComboWithoutItsListIgnoresItsCalls) {
    ZKGUICombo* combo =
        ZK.GUI.ComboCreate("combo", "nolist", "back", "up", "up", 0, 0, 100, 20, 15, 15, 10, 10, 0);
    EXPECT_EQ(combo->List, nullptr);
    combo->AddItem("x");
    combo->Clear();
    combo->SetIndex(0);
    ZKGUICombo::Expand(nullptr, nullptr);
    Paint();
    EXPECT_EQ(combo->Caption->Text, "");
}

TEST_F(GUIListTest, ASliderShowsItsVariableAndWritesItBack) {
    float volume = 0.0f;
    ZK.Vars.Register("volume", ZK_VAR_FLOAT, &volume, "");
    ZKGUISlider* slider =
        ZK.GUI.SliderCreate("volume", "track", "thumb", 100, 50, 200, 10, 20, 10, 10, 0);
    EXPECT_EQ(slider->Minimum, 0.0f);
    EXPECT_EQ(slider->Maximum, 0.0f);
    slider->SetRange(-1.0f, 1.0f);
    slider->SetVariable("volume");
    EXPECT_EQ(slider->Button->x, 200) << "mid-line";
    EXPECT_EQ(slider->Button->y, 50);
    Paint();
    EXPECT_EQ(slider->Button->x0, 200);

    char text[ZKEngineVariable::StringSize] = "";
    ZK.Vars.Register("level", ZK_VAR_STRING, text, "");
    slider->SetRange(0.0f, 100.0f);
    slider->SetVariable("level");
    slider->Button->x0 = slider->Line->x1;
    slider->ComputeValue();
    EXPECT_STREQ(text, "100.000000");
    ZK.Vars.UnRegister("volume");
    ZK.Vars.UnRegister("level");
}

TEST_F(GUIListTest, AVerticalSliderRunsDownItsLine) {
    int level = 5;
    ZK.Vars.Register("level", ZK_VAR_INTEGER, &level, "");
    ZKGUISlider* slider =
        ZK.GUI.SliderCreate("v", "track", "thumb", 100, 50, 10, 200, 10, 20, 10, 0);
    slider->SetVertical();
    EXPECT_EQ(slider->Button->DragX0, 100);
    EXPECT_EQ(slider->Button->DragX1, 100);
    EXPECT_EQ(slider->Button->DragY0, 50);
    EXPECT_EQ(slider->Button->DragY1, 50 + 200 - 20);
    slider->SetRange(0.0f, 10.0f);
    slider->SetVariable("level");
    EXPECT_EQ(slider->Button->x, 100);
    EXPECT_EQ(slider->Button->y, 150);
    slider->Button->y0 = slider->Line->y1;
    slider->ComputeValue();
    EXPECT_EQ(level, 10);
    ZK.Vars.UnRegister("level");
}

TEST_F(GUIListTest, ASliderWithAnEmptyRangeOrNoVariableStaysAtItsStart) {
    ZKGUISlider* slider =
        ZK.GUI.SliderCreate("s", "track", "thumb", 100, 50, 200, 10, 20, 10, 10, 0);
    slider->SetVariable("missing");
    EXPECT_EQ(slider->Button->x, 100) << "the fallback 0 over the empty range 0..0";
    slider->SetRange(5.0f, 5.0f);
    slider->Button->x0 = 250;
    slider->ComputeValue(); // no variable: nothing is written
    slider->ComputeButtonPosition();
    EXPECT_EQ(slider->Button->x, 100);
}

TEST_F(GUIListTest, ASliderInAWindowAwayFromTheOriginFollowsItsLine) {
    Gui->SetPosition(40, 30);
    float volume = 1.0f;
    ZK.Vars.Register("volume", ZK_VAR_FLOAT, &volume, "");
    ZKGUISlider* slider =
        ZK.GUI.SliderCreate("s", "track", "thumb", 100, 50, 200, 10, 20, 10, 10, 0);
    slider->SetRange(0.0f, 2.0f);
    slider->SetVariable("volume");
    Paint();
    Paint();
    EXPECT_EQ(slider->Line->x0, 140);
    EXPECT_EQ(slider->Button->x0, 240);
    EXPECT_EQ(slider->Button->y0, 80);
    ZK.Vars.UnRegister("volume");
}

TEST_F(GUIListTest, ClosingTheWindowDestroysEveryChildOnce) {
    const std::int32_t before = ZKGUIElement::VBRefCounter;
    MakeList(3);
    ZK.GUI.ComboCreate("combo", "list", "back", "up", "up", 0, 0, 100, 20, 15, 15, 10, 10, 0);
    ZK.GUI.SliderCreate("s", "track", "thumb", 0, 0, 10, 10, 2, 2, 10, 0);
    Paint();
    EXPECT_GT(ZKGUIElement::VBRefCounter, before);
    ZK.GUI.Desktop.Close();
    EXPECT_EQ(ZKGUIElement::VBRefCounter, before);

    Gui = ZK.GUI.WindowCreate("again");
    ZKGUIList* list = MakeList(3);
    Paint();
    Gui->RemoveElement(list); // a removed composite takes its children and rows along
    EXPECT_EQ(ZKGUIElement::VBRefCounter, before);
    EXPECT_TRUE(Gui->Elements.empty());
}

} // namespace
