// The simple controls on the recording device: a missing image's message box
// and paint callback, the checkbox's image and variable tables, texts' scale,
// the line's end point, the edit box's caret and cut text, and the texture
// format a bitmap leaves behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_Font.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Core/Scene/ZK_LineList.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Support/RecordingEngine.h"
#include "System/Win32.h"

namespace GUIControlsTestFile {

namespace {

using namespace Zelkor;

struct Box {
    std::string text, caption;
};
std::vector<Box>* gBoxes = nullptr;

int CaptureBox(HWND, const char* text, const char* caption, UINT) {
    if (gBoxes)
        gBoxes->push_back({text ? text : "", caption ? caption : ""});
    return IDOK;
}

class GUIControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gBoxes = &Boxes;
        previous = Platform::SetMessageBoxHook(CaptureBox);
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        Gui = new ZKGUIWindow();
        ZK.GUI.Desktop.AddWindow(Gui);
    }
    void TearDown() override {
        ZK.GUI.Desktop.Close();
        ZK.CurrentViewport = nullptr;
        ZK.Input.Mouse.Position = {0, 0, 0};
        RecordingEngine::Stop(window);
        Platform::SetMessageBoxHook(previous);
        gBoxes = nullptr;
    }
    // A 2 x 2 texture resource of that name, which image loads then find.
    static ZKTexture* Texture(const char* name, unsigned char shade) {
        auto* pixels = static_cast<unsigned char*>(ZK.malloc(16));
        std::memset(pixels, shade, 16);
        return ZK.AddTexture32(name, pixels, 2, 2);
    }
    // The draw calls of one recorded paint of the window.
    std::vector<std::string> PaintedDraws() {
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        ZK.Device->BeginScene();
        Gui->Paint(1.0f);
        ZK.Device->EndScene();
        Platform::D3D9::EnableRecorder(false);
        std::vector<std::string> draws;
        for (const auto& call : Platform::D3D9::RecordedCalls())
            if (call.name.rfind("Draw", 0) == 0)
                draws.push_back(call.Text());
        return draws;
    }
    std::vector<Box> Boxes;
    Platform::MessageBoxHook previous = nullptr;
    HWND window = nullptr;
    ZKGUIWindow* Gui = nullptr;
};

TEST_F(GUIControlsTest, AMissingImageIsReportedAndThePaintCallbackStillRuns) {
    auto* bitmap = new ZKGUIBitmap("logo", "Menu\\nothere.jpg", 0, 0, 10, 10, 10, 0, 0, false);
    Gui->AddElement(bitmap);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Cannot open texture");
    EXPECT_EQ(Boxes[0].caption, "Menu\\nothere.jpg");
    EXPECT_EQ(bitmap->Texture, nullptr);
    int paints = 0;
    bitmap->SetOnPaintNative([](void*, void* count) { ++*static_cast<int*>(count); }, &paints);
    Gui->Paint(1.0f);
    Gui->Paint(1.0f);
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(ZKGUIElement::VertexBuffer, nullptr) << "nothing drawn";

    // An empty name is no image and no message.
    Boxes.clear();
    Gui->AddElement(new ZKGUIBitmap("blank", "", 0, 0, 10, 10, 10, 0, 0, false));
    EXPECT_TRUE(Boxes.empty());

    // The checkbox names each image it cannot open.
    new ZKGUICheckbox("box", "c.jpg", "u.jpg", "", 0, 0, 8, 8, 10, 0);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].caption, "c.jpg");
    EXPECT_EQ(Boxes[1].caption, "u.jpg");
}

TEST_F(GUIControlsTest, ABitmapGivesBackTheTextureFormat) {
    Texture("sel.tga", 9);
    ZK.SetTextureFormat(11);
    auto* bitmap = new ZKGUIBitmap("b", "", 0, 0, 10, 10, 10, 0, 0, false);
    Gui->AddElement(bitmap);
    EXPECT_EQ(ZK.TextureFormat, 11);
    bitmap->SetSelectedTexture("sel.tga");
    EXPECT_NE(bitmap->SelectedTexture, nullptr);
    EXPECT_EQ(ZK.TextureFormat, 11);
}

TEST_F(GUIControlsTest, ABitmapDrawsItsRotatedQuadAndTheMaterialStyle) {
    ZKTexture* texture = Texture("pic.tga", 200);
    auto* bitmap = new ZKGUIBitmap("pic", "pic.tga", 10, 20, 40, 20, 10, 0, 0, false);
    Gui->AddElement(bitmap);
    ASSERT_EQ(bitmap->Texture, texture);
    EXPECT_STREQ(bitmap->Material->RenderStyle.Name, "ZKGUIAlphaBlendRS");
    EXPECT_EQ(bitmap->Material->RenderMethod, 2);
    bitmap->SetRotation(90.0f);
    ZK.Device->BeginScene();
    Gui->Paint(1.0f);
    ZK.Device->EndScene();
    ASSERT_NE(ZKGUIElement::VertexBuffer, nullptr);
    void* bytes = nullptr;
    ASSERT_EQ(ZKGUIElement::VertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    float v[24];
    std::memcpy(v, bytes, sizeof v);
    ZKGUIElement::VertexBuffer->Unlock();
    // Centre (30, 30), half extents 20 x 10 (a rotated quad has no half-pixel
    // shift); a quarter turn sends the top right corner (20, -10) to (10, 20):
    // the first vertex written is p1.
    EXPECT_NEAR(v[0], 40.0f, 1e-4f);
    EXPECT_NEAR(v[1], 50.0f, 1e-4f);
    EXPECT_EQ(ZK.CurrentMaterial, bitmap->Material);
}

// Images of one state painted one after another go in one call, joined by
// repeated corners; another image, or a paint callback (which may draw),
// ends the call first, so everything keeps its order.
int DrawsSoFar() {
    int draws = 0;
    for (const auto& call : Platform::D3D9::RecordedCalls())
        draws += call.name.rfind("Draw", 0) == 0 ? 1 : 0;
    return draws;
}

TEST_F(GUIControlsTest, ImagesOfOneStateGoInOneCallAndCallbacksKeepTheirPlace) {
    Texture("a.tga", 10);
    Texture("b.tga", 20);
    const char* images[] = {"a.tga", "a.tga", "b.tga", "a.tga", "a.tga"};
    std::vector<ZKGUIBitmap*> bitmaps;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "pic" + std::to_string(i);
        bitmaps.push_back(
            new ZKGUIBitmap(name.c_str(), images[i], 10 * i, 0, 8, 8, 10, 0, 0, false));
        Gui->AddElement(bitmaps.back());
    }
    int seen = -1;
    bitmaps[3]->SetOnPaintNative([](void*, void* seen) { *static_cast<int*>(seen) = DrawsSoFar(); },
                                 &seen);
    const std::vector<std::string> draws = PaintedDraws();
    // The first two together (4 + 2 + 4 corners: 8 triangles, 6 of them
    // degenerate), the third alone, the fourth before its callback, the last.
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawPrimitive(5,0,8)", "DrawPrimitive(5,0,2)",
                                               "DrawPrimitive(5,0,2)", "DrawPrimitive(5,0,2)"}));
    EXPECT_EQ(seen, 3);
    // The joined call's corners: the first quad's last corner and the second
    // quad's first repeated between them.
    ASSERT_NE(ZKGUIElement::BatchBuffer, nullptr);
    void* bytes = nullptr;
    ASSERT_EQ(ZKGUIElement::BatchBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    float v[10][6];
    std::memcpy(v, bytes, sizeof v);
    ZKGUIElement::BatchBuffer->Unlock();
    EXPECT_EQ(std::memcmp(v[3], v[4], sizeof v[3]), 0);
    EXPECT_EQ(std::memcmp(v[5], v[6], sizeof v[5]), 0);
    EXPECT_FLOAT_EQ(v[6][0] - v[0][0], 10.0f); // the next image, 10 to the right
    EXPECT_FLOAT_EQ(v[9][0] - v[3][0], 10.0f);
}

// A window that joins images apart: an image goes with an earlier call of
// its state unless an image queued since overlaps it (touching counts).
struct ApartCase {
    const char* what;
    std::vector<std::pair<const char*, int>> images; // picture and left edge, 8 wide
    std::vector<std::string> draws;
};

class ApartImagesTest : public GUIControlsTest, public ::testing::WithParamInterface<ApartCase> {};

TEST_P(ApartImagesTest, JoinAnEarlierCallOnlyPastImagesTheyDoNotOverlap) {
    const ApartCase& c = GetParam();
    Texture("a.tga", 10);
    Texture("b.tga", 20);
    Gui->JoinApartImages = true;
    for (std::size_t i = 0; i < c.images.size(); ++i) {
        const std::string name = "pic" + std::to_string(i);
        Gui->AddElement(new ZKGUIBitmap(name.c_str(), c.images[i].first, c.images[i].second, 0, 8,
                                        8, 10, 0, 0, false));
    }
    const std::vector<std::string> draws = PaintedDraws();
    EXPECT_EQ(draws, c.draws) << c.what;
    // Painted again without joining, each change of picture is a call.
    Gui->JoinApartImages = false;
    const std::size_t inOrder = PaintedDraws().size();
    std::size_t changes = 0;
    for (std::size_t i = 0; i < c.images.size(); ++i)
        changes += i == 0 || std::strcmp(c.images[i].first, c.images[i - 1].first) != 0;
    EXPECT_EQ(inOrder, changes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApartImagesTest,
    ::testing::Values(
        // a b a b apart: both a's (4 + 2 + 4 corners, 8 triangles), then both b's.
        ApartCase{"apart",
                  {{"a.tga", 0}, {"b.tga", 10}, {"a.tga", 20}, {"b.tga", 30}},
                  {"DrawPrimitive(5,0,8)", "DrawPrimitive(5,0,8)"}},
        // The second a overlaps the b before it: it must stay above, in order.
        ApartCase{"overlapping",
                  {{"a.tga", 0}, {"b.tga", 10}, {"a.tga", 14}},
                  {"DrawPrimitive(5,0,2)", "DrawPrimitive(5,0,2)", "DrawPrimitive(5,0,2)"}},
        // Touching edges count as overlapping (a shared edge's pixels).
        ApartCase{"touching",
                  {{"a.tga", 0}, {"b.tga", 10}, {"a.tga", 18}},
                  {"DrawPrimitive(5,0,2)", "DrawPrimitive(5,0,2)", "DrawPrimitive(5,0,2)"}},
        // The last a overlaps only the first a: it joins it past the b.
        ApartCase{"over its own kind",
                  {{"a.tga", 0}, {"b.tga", 20}, {"a.tga", 4}},
                  {"DrawPrimitive(5,0,8)", "DrawPrimitive(5,0,2)"}},
        // The second a, on the b, starts a call after it; the last b joins
        // the first b past that call, which it does not overlap.
        ApartCase{"blocked, then joined",
                  {{"a.tga", 0}, {"b.tga", 20}, {"a.tga", 24}, {"b.tga", 60}},
                  {"DrawPrimitive(5,0,2)", "DrawPrimitive(5,0,8)", "DrawPrimitive(5,0,2)"}}),
    [](const ::testing::TestParamInfo<ApartCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

struct CheckCase {
    const char* what;
    int ticked;
    bool hover;
    bool overImage;
    const char* shown; // stage-0 texture after the paint
};

class CheckboxImageTest : public GUIControlsTest,
                          public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckboxImageTest, ShowsTheImageOfItsState) {
    const CheckCase& c = GetParam();
    Texture("check.tga", 1);
    Texture("uncheck.tga", 2);
    Texture("over.tga", 3);
    Texture("previous.tga", 4);
    auto* box = new ZKGUICheckbox("c", "check.tga", "uncheck.tga", c.overImage ? "over.tga" : "",
                                  10, 10, 20, 20, 10, 0);
    ASSERT_EQ(box->Window, Gui) << "it adds itself to the current window";
    box->Material->SetTexture(0, static_cast<ZKTexture*>(ZK.FindResource("previous.tga", 1)));
    box->Ticked = static_cast<std::uint8_t>(c.ticked);
    ZK.Input.Mouse.Position = c.hover ? D3DXVECTOR3{20, 20, 0} : D3DXVECTOR3{100, 100, 0};
    ZK.Device->BeginScene();
    Gui->Paint(1.0f);
    ZK.Device->EndScene();
    EXPECT_EQ(box->Material->StageTextures[0]->Name, c.shown);
    EXPECT_EQ(box->MouseOver, c.hover && !c.ticked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, CheckboxImageTest,
    ::testing::Values(CheckCase{"tickedBeatsHover", 1, true, true, "check.tga"},
                      CheckCase{"ticked", 1, false, true, "check.tga"},
                      CheckCase{"hover", 0, true, true, "over.tga"},
                      CheckCase{"hoverWithoutImageKeepsThePrevious", 0, true, false,
                                "previous.tga"},
                      CheckCase{"plain", 0, false, true, "uncheck.tga"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.what); });

TEST_F(GUIControlsTest, TheCheckboxHoverTestIsStrict) {
    Texture("check.tga", 1);
    Texture("uncheck.tga", 2);
    Texture("over.tga", 3);
    auto* box =
        new ZKGUICheckbox("c", "check.tga", "uncheck.tga", "over.tga", 10, 10, 20, 20, 10, 0);
    ZK.Input.Mouse.Position = {10, 20, 0}; // on the left edge: outside
    ZK.Device->BeginScene();
    Gui->Paint(1.0f);
    ZK.Device->EndScene();
    EXPECT_EQ(box->MouseOver, 0);
    EXPECT_STREQ(box->Material->RenderStyle.Name, "ZKGUIAlphaTestRS");
}

struct VariableCase {
    const char* what;
    int type; // -1: not registered
    int integer;
    float real;
    int selected;
};

class CheckboxVariableTest : public GUIControlsTest,
                             public ::testing::WithParamInterface<VariableCase> {};

TEST_P(CheckboxVariableTest, MirrorsTheVariable) {
    const VariableCase& c = GetParam();
    Texture("check.tga", 1);
    int integer = c.integer;
    float real = c.real;
    char text[ZKEngineVariable::StringSize] = "1";
    if (c.type == ZK_VAR_INTEGER)
        ZK.Vars.Register("guiflag", ZK_VAR_INTEGER, &integer, "");
    else if (c.type == ZK_VAR_FLOAT)
        ZK.Vars.Register("guiflag", ZK_VAR_FLOAT, &real, "");
    else if (c.type == ZK_VAR_STRING)
        ZK.Vars.Register("guiflag", ZK_VAR_STRING, text, "");
    auto* box = new ZKGUICheckbox("c", "check.tga", "check.tga", "", 0, 0, 8, 8, 10, 0);
    box->Selected = 1 - c.selected;
    box->SetVariable("guiflag");
    ZK.Device->BeginScene();
    Gui->Paint(1.0f);
    ZK.Device->EndScene();
    EXPECT_EQ(box->Selected, c.selected);
    ZK.Vars.UnRegister("guiflag");
}

INSTANTIATE_TEST_SUITE_P(Variables, CheckboxVariableTest,
                         ::testing::Values(VariableCase{"intSet", ZK_VAR_INTEGER, 5, 0, 1},
                                           VariableCase{"intZero", ZK_VAR_INTEGER, 0, 0, 0},
                                           VariableCase{"floatBelowOne", ZK_VAR_FLOAT, 0, 0.9f, 0},
                                           VariableCase{"floatOneAndAHalf", ZK_VAR_FLOAT, 0, 1.5f,
                                                        1},
                                           VariableCase{"string", ZK_VAR_STRING, 0, 0, 0},
                                           VariableCase{"missing", -1, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<VariableCase>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(GUIControlsTest, CheckboxHideWithoutAFadeStepHidesAtOnce) {
    auto* box = new ZKGUICheckbox("c", "", "", "", 0, 0, 8, 8, 10, 0);
    box->Hide();
    EXPECT_EQ(box->Visible, 0);
    box->FadeStep = 0.25f;
    box->Show();
    EXPECT_EQ(box->Visible, 1);
    EXPECT_EQ(box->FadeSpeed, 0.25f);
}

TEST_F(GUIControlsTest, ScaledTextPrintsAtTheViewportScale) {
    ZKViewport viewport;
    viewport.Width = 1024;
    viewport.Height = 768;
    ZK.CurrentViewport = &viewport;
    auto* text = new ZKGUIText("t", "Hello", "prototype.pft", 0, 0, 1.0f);
    EXPECT_EQ(text->Window, Gui);
    EXPECT_FLOAT_EQ(text->PrintScale(), 1.6f);
    text->ScalableX = 0;
    EXPECT_FLOAT_EQ(text->PrintScale(), 1.0f);
    EXPECT_EQ(text->DropShadowDistance, -2);
    text->SetDropShadowColor(1, 2, 3);
    EXPECT_EQ(text->DropShadow, 1);
}

// A font resource made in memory: 'A' 10 pixels wide, 'G' 20 high, nothing else.
ZKFont* MeasuredFont(const char* name) {
    auto* font = static_cast<ZKFont*>(ZK.CreateResource(name, ZK_RESOURCE_FONT));
    font->FirstChar = 'A';
    font->LastChar = 'G';
    font->Letters['A'] = {0, 0.0f, 0.0f, 11 / 256.0f, 5 / 256.0f};
    font->Letters['G'] = {0, 0.0f, 0.0f, 7 / 256.0f, 21 / 256.0f};
    return font;
}

TEST_F(GUIControlsTest, TextMeasuresEachLetterScaledAndTruncated) {
    ZKFont* font = MeasuredFont("measured.pft");
    struct Case {
        const char* text;
        float scale;
        long width, height;
    };
    // Letter widths include the spacing of 1: 'A' 11, 'G' 7; each term is
    // truncated on its own (1.5 x 11 = 16.5 counts 16); unknown letters are 0.
    const Case cases[] = {
        {"A", 1.0f, 11, 20}, {"AA", 1.5f, 32, 30}, {"AGx", 1.0f, 18, 20}, {"", 2.0f, 0, 40}};
    for (const Case& c : cases) {
        auto* text = new ZKGUIText("t", c.text, "measured.pft", 3, 4, c.scale);
        EXPECT_EQ(text->Font, font) << c.text;
        EXPECT_EQ(ZK.Font.Font, font);
        EXPECT_EQ(ZK.Font.Spacing, 1);
        EXPECT_EQ(text->GetStringWidth(), c.width) << c.text;
        EXPECT_EQ(text->Width, c.width) << c.text;
        EXPECT_EQ(text->GetStringHeight(), c.height) << c.text;
        EXPECT_EQ(text->Height, c.height) << c.text;
    }
    ZK.Font.SetFont(nullptr);
    ZK.Font.SetSpacing(0);
}

TEST_F(GUIControlsTest, TextLoadsItsFontWhenNoResourceBearsTheName) {
    auto* text = new ZKGUIText("t", "Hi", "nowhere.pft", 0, 0, 1.0f);
    ASSERT_NE(text->Font, nullptr);
    EXPECT_EQ(ZK.FindResource("nowhere.pft", ZK_RESOURCE_FONT), text->Font);
    // A missing file leaves an empty font: nothing to measure.
    EXPECT_EQ(text->Width, 0);
    ZK.Font.SetFont(nullptr);
    ZK.Font.SetSpacing(0);
}

TEST_F(GUIControlsTest, ALineRunsFromItsPositionByItsSize) {
    auto* line = new ZKGUILine("l", 10, 20, 100, 50, 1, 1);
    Gui->AddElement(line);
    line->SetUnselectedColor(255, 128, 0);
    Gui->Paint(1.0f);
    const ZKLineList::ScreenVertex* v = line->Segment->ScreenVertices;
    EXPECT_EQ(v[0].x, 10);
    EXPECT_EQ(v[0].y, 20);
    EXPECT_EQ(v[1].x, 110);
    EXPECT_EQ(v[1].y, 70);
    EXPECT_EQ(v[1].color, 0xFFFF8000u);
    // Relative to the window origin.
    Gui->SetPosition(5, 6);
    Gui->Paint(1.0f);
    EXPECT_EQ(v[0].x, 15);
    EXPECT_EQ(v[1].y, 76);
}

TEST_F(GUIControlsTest, ABoxOutlinesItsRectangleInItsStateColour) {
    auto* box = new ZKGUIBox("b", 4, 5, 10, 20, 1, 1);
    Gui->AddElement(box);
    box->SetUnselectedColor(0, 0, 255);
    box->SetSelectedColor(255, 0, 0);
    box->Selected = 1;
    Gui->Paint(1.0f);
    const ZKLineList::ScreenVertex* v = box->Outline->ScreenVertices;
    const float corners[5][2] = {{4, 5}, {14, 5}, {14, 25}, {4, 25}, {4, 5}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_EQ(v[i].y, corners[i][1]) << i;
    }
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
}

struct CaretCase {
    float clock;
    bool caret;
    float after;
};

TEST_F(GUIControlsTest, TheCaretShowsForTheFirst15Of30) {
    auto* edit = new ZKGUIEditBox("e", 0, 0, 100, 20, nullptr, 20);
    Gui->AddElement(edit);
    edit->Text = "abc";
    const CaretCase cases[] = {{0, true, 1},          {14.9f, true, 15.9f}, {15, false, 16},
                               {29.9f, false, 30.9f}, {30, false, 1},       {45, false, 1}};
    for (const CaretCase& c : cases) {
        ZKGUIEditBox::CaretClock = c.clock;
        EXPECT_EQ(edit->ComposeLine(1.0f), c.caret ? "abc|" : "abc") << c.clock;
        EXPECT_FLOAT_EQ(ZKGUIEditBox::CaretClock, c.after) << c.clock;
    }
    ZKGUIEditBox::CaretClock = 0;
}

TEST_F(GUIControlsTest, AnEditBoxDrawsItsLineThroughItsFont) {
    ZKXFont* font = ZK.CreateXFont(16, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH, "DejaVu Sans");
    ASSERT_NE(font, nullptr);
    auto* edit = new ZKGUIEditBox("e", 0, 0, 60, 20, font, 20);
    Gui->AddElement(edit);
    // Glyphs reach the device as screen-space quads drawn from memory.
    auto glyphDraws = [&](const char* text) {
        edit->Text = text;
        ZKGUIEditBox::CaretClock = 15; // caret off: the line is the text alone
        ZK.NewFrame();
        Platform::D3D9::EnableRecorder(true);
        Platform::D3D9::ClearRecorder();
        edit->Paint(0, 0);
        int draws = 0;
        for (const Platform::D3D9::RecordedCall& call : Platform::D3D9::RecordedCalls())
            draws += call.name == "DrawPrimitiveUP";
        Platform::D3D9::EnableRecorder(false);
        ZK.RenderFrame();
        return draws;
    };
    const int empty = glyphDraws("");
    EXPECT_GT(glyphDraws("abc"), empty);
    ZKGUIEditBox::CaretClock = 0;
}

TEST_F(GUIControlsTest, AnEditBoxKeepsItsLineInside64Bytes) {
    auto* edit = new ZKGUIEditBox("e", 3, 4, 100, 20, nullptr, 200);
    Gui->AddElement(edit);
    EXPECT_EQ(edit->Limit, 63);
    EXPECT_EQ(ZK.GUI.ActiveEditBox, edit);
    EXPECT_EQ(edit->TextLeft, 7);
    EXPECT_EQ(edit->TextTop, 6);
    EXPECT_EQ(edit->TextRight, 103);
    EXPECT_EQ(edit->TextBottom, 24);
    edit->Text.assign(100, 'x'); // the program writes the text directly
    ZKGUIEditBox::CaretClock = 0;
    const std::string line = edit->ComposeLine(0.0f);
    EXPECT_EQ(line, std::string(62, 'x') + "|");
    EXPECT_LT(line.size(), static_cast<std::size_t>(ZKGUIEditBox::LineSize));
    ZKGUIEditBox::CaretClock = 0;
    auto* small = new ZKGUIEditBox("s", 0, 0, 10, 10, nullptr, 8);
    Gui->AddElement(small);
    EXPECT_EQ(small->Limit, 9);
    EXPECT_EQ(ZK.GUI.ActiveEditBox, small);
}

TEST_F(GUIControlsTest, TheManagerForgetsADestroyedElement) {
    auto* line = new ZKGUILine("l", 0, 0, 1, 1, 0, 0);
    Gui->AddElement(line);
    EXPECT_EQ(ZK.GUI.LastLine, line);
    EXPECT_EQ(ZK.GUI.SelectedElement, line);
    Gui->RemoveElement(line);
    EXPECT_EQ(ZK.GUI.LastLine, nullptr);
    EXPECT_EQ(ZK.GUI.SelectedElement, nullptr);
}

} // namespace

} // namespace GUIControlsTestFile
