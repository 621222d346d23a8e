// ID3DXFont on the recording back end: creation arguments, metrics, the device
// states DrawTextA puts back, DT_CALCRECT, lost and reset devices; and the face
// fontconfig chooses. The fonts are the DejaVu family the set-up installs.
#include "D3DX/Font/D3DX9Font.h"
#include "D3DX/Font/D3DX9FontInternal.h"
#include "Direct3D/D3D9Control.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace D3DXFontTestFile {

namespace {

using Platform::D3D9::RecordedCallTexts;

// A test leaves its main font in the font member for TearDown to release, and releases any further
// font or object itself. One forgotten would keep a reference on the device and fail the count in
// TearDown.
class FontDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::D3D9::ResetConfiguration();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params.Windowed = TRUE;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 64;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        // A fatal failure here skips the test's body but not TearDown, which is why that checks
        // each pointer for null.
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
    }
    // The order matters: the font holds a reference on the device, so it must go first for the
    // device's count to reach 0. Both counts double as leak checks for each test of this fixture.
    void TearDown() override {
        if (font) {
            EXPECT_EQ(font->Release(), 0u);
        }
        if (device) {
            EXPECT_EQ(device->Release(), 0u); // the font gave its device back
        }
        if (d3d)
            d3d->Release();
        Platform::D3D9::ResetConfiguration();
    }
    // Unlike a font kept in the font member, the result is not remembered here: the caller stores
    // it there or releases it. A width of 0 leaves the natural proportions.
    ID3DXFont* MakeFont(INT height, UINT weight = FW_NORMAL, const char* face = "DejaVu Sans",
                        UINT width = 0) {
        ID3DXFont* made = nullptr;
        EXPECT_EQ(D3DXCreateFontA(device, height, width, weight, 1, FALSE, DEFAULT_CHARSET,
                                  OUT_TT_ONLY_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face, &made),
                  D3D_OK);
        return made;
    }
    // Width of one line of text by DT_CALCRECT.
    int Measure(ID3DXFont* f, const char* text) {
        // From an empty rectangle the measure reports only the text's own width, with no influence
        // from a box.
        RECT r{0, 0, 0, 0};
        f->DrawTextA(nullptr, text, -1, &r, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFF);
        return r.right - r.left;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXFont* font = nullptr;
    // Kept as a member because the reset test passes the same parameters to Reset again.
    D3DPRESENT_PARAMETERS params{};
};

TEST_F(FontDeviceTest, CreationChecksItsArgumentsAndKeepsThem) {
    // Starts as null and is passed to the calls that must fail, so the check after them shows that
    // none handed out a font.
    ID3DXFont* none = nullptr;
    EXPECT_EQ(D3DXCreateFontA(nullptr, 12, 0, 400, 1, FALSE, 1, 0, 0, 0, "Arial", &none),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateFontA(device, 12, 0, 400, 1, FALSE, 1, 0, 0, 0, "Arial", nullptr),
              D3DERR_INVALIDCALL);
    // Em heights beyond what the glyph pages take are refused.
    EXPECT_EQ(D3DXCreateFontA(device, -100000, 0, 400, 1, FALSE, 1, 0, 0, 0, "Arial", &none),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(none, nullptr);

    // The arguments mostly differ from one another, so two fields swapped on the way to GetDesc
    // would show. The face does not have to exist: creation still succeeds and the description
    // keeps the requested name.
    ASSERT_EQ(D3DXCreateFontA(device, 17, 0, 800, 1, TRUE, 1, 7, 4, 0x22,
                              "A face name longer than thirty-one characters", &font),
              D3D_OK);
    D3DXFONT_DESCA desc{};
    ASSERT_EQ(font->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Height, 17);
    EXPECT_EQ(desc.Weight, 800u);
    EXPECT_EQ(desc.MipLevels, 1u);
    EXPECT_EQ(desc.Italic, TRUE);
    EXPECT_EQ(desc.CharSet, 1);
    EXPECT_EQ(desc.OutputPrecision, 7);
    EXPECT_EQ(desc.Quality, 4);
    EXPECT_EQ(desc.PitchAndFamily, 0x22);
    // The field holds 32 characters with the terminating zero, so 31 remain and the name is cut
    // after "thirty-".
    EXPECT_STREQ(desc.FaceName, "A face name longer than thirty-");
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(font->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice added a reference; keeping it would make the device's count in TearDown wrong.
    owner->Release();
}

TEST_F(FontDeviceTest, MetricsFollowTheHeightConvention) {
    font = MakeFont(20);
    ASSERT_NE(font, nullptr);
    TEXTMETRICA tm{};
    ASSERT_TRUE(font->GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, 20); // a positive height is the line height
    // Ascent and descent share out the line height with nothing left over, which callers use to
    // place the baseline.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, 400);
    // The font was created with DEFAULT_CHARSET, yet the metrics name the Russian set.
    EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);
    EXPECT_FALSE(font->GetTextMetricsA(nullptr));

    ID3DXFont* em = MakeFont(-20);
    ASSERT_NE(em, nullptr);
    TEXTMETRICA emTm{};
    ASSERT_TRUE(em->GetTextMetricsA(&emTm));
    // The em height is the line height less the internal leading. The same number with a minus
    // sign therefore gives a taller line, as the next check shows.
    EXPECT_EQ(emTm.tmHeight - emTm.tmInternalLeading, 20); // a negative one the em height
    EXPECT_GT(emTm.tmHeight, tm.tmHeight);
    // Only the font member is released by TearDown, so this second font is released here.
    em->Release();
}

TEST_F(FontDeviceTest, WeightAndWidthChangeTheMeasure) {
    // The three fonts share the height and the face, so a difference in the measure comes from
    // weight or width alone.
    font = MakeFont(16);
    ID3DXFont* bold = MakeFont(16, FW_EXTRABOLD);
    ID3DXFont* wide = MakeFont(16, FW_NORMAL, "DejaVu Sans", 20);
    ASSERT_TRUE(bold && wide);
    const char* text = "Hello, world";
    EXPECT_GT(Measure(bold, text), Measure(font, text));
    // Asking for an average width of 20 at height 16 stretches the glyphs: the text must be more
    // than one and a half times as long.
    EXPECT_GT(Measure(wide, text), Measure(font, text) * 3 / 2);
    TEXTMETRICA tm{};
    wide->GetTextMetricsA(&tm);
    // The requested width comes back exactly as the average character width.
    EXPECT_EQ(tm.tmAveCharWidth, 20);
    bold->Release();
    wide->Release();
}

TEST_F(FontDeviceTest, CalcRectMeasuresWithoutDrawing) {
    font = MakeFont(16);
    ASSERT_NE(font, nullptr);
    Platform::D3D9::EnableRecorder(true);
    // The scene is open so that a missing draw call is due to DT_CALCRECT and not to drawing
    // outside a scene, which fails anyway.
    device->BeginScene();
    // Empty but away from the origin: left and top must stay, while right and bottom are written.
    // Two lines of 16 give 7 + 32 = 39 for the bottom.
    RECT r{5, 7, 5, 7};
    const INT height = font->DrawTextA(nullptr, "Two\nlines", -1, &r, DT_CALCRECT, 0xFFFFFFFF);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.bottom, 7 + 32);
    EXPECT_GT(r.right, 5 + 20);
    device->EndScene();
    // Searches the whole call text, so DrawPrimitiveUP is caught as well as DrawPrimitive.
    for (const std::string& call : RecordedCallTexts())
        EXPECT_EQ(call.find("DrawPrimitive"), std::string::npos) << call;
}

// Sets states unlike those a blended text needs, draws, then reads each one back. Stage 1, the
// vertex format and the stream source are covered besides the render states.
TEST_F(FontDeviceTest, DrawingPutsBackEveryStateItSets) {
    font = MakeFont(16);
    ASSERT_NE(font, nullptr);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(256, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    struct Render {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // Depth, fog and lighting on, blending off: a text draw that changed one of these and forgot
    // to put it back would leave another value here.
    const Render renders[] = {{D3DRS_ZENABLE, D3DZB_TRUE},      {D3DRS_ZWRITEENABLE, TRUE},
                              {D3DRS_ALPHABLENDENABLE, FALSE},  {D3DRS_SRCBLEND, D3DBLEND_ONE},
                              {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_CULLMODE, D3DCULL_CW},
                              {D3DRS_FOGENABLE, TRUE},          {D3DRS_LIGHTING, TRUE},
                              {D3DRS_COLORWRITEENABLE, 0x7},    {D3DRS_ALPHATESTENABLE, TRUE}};
    for (const Render& r : renders)
        device->SetRenderState(r.state, r.value);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZ);
    // In Direct3D 9 DrawPrimitiveUP leaves stream 0 empty, so the binding survives only if the
    // font saves and restores it. The non-zero offset shows that buffer, offset and stride all
    // return.
    device->SetStreamSource(0, buffer, 12, 12);

    Platform::D3D9::EnableRecorder(true);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    RECT r{0, 0, 64, 64};
    // The result is the height of one line, as the font was made with a positive height of 16.
    EXPECT_EQ(font->DrawTextA(nullptr, "Text", -1, &r, DT_LEFT, 0xFF00FF00), 16);
    device->EndScene();
    bool drew = false;
    // rfind with position 0 can only match at the start, so this is a prefix test. Without a
    // recorded draw, unchanged states would prove nothing.
    for (const std::string& call : RecordedCallTexts())
        drew = drew || call.rfind("DrawPrimitiveUP(4,", 0) == 0; // triangle lists
    EXPECT_TRUE(drew);

    for (const Render& r : renders) {
        DWORD value = 0;
        device->GetRenderState(r.state, &value);
        EXPECT_EQ(value, r.value) << "render state " << r.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_ADD));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    device->GetFVF(&value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DFVF_XYZ));
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference, as GetStreamSource does below, so each result is released after
    // its comparison.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    if (bound)
        bound->Release();
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0, stride = 0;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, buffer);
    EXPECT_EQ(offset, 12u);
    EXPECT_EQ(stride, 12u);
    if (stream)
        stream->Release();

    // Unbound before the release, so the device holds no reference to either object when TearDown
    // counts.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    texture->Release();
    buffer->Release();
}

// Between Begin and End text given the sprite waits, and goes in one call of
// its page, still drawn when the font that queued it is gone; outside them it
// is drawn at once.
TEST_F(FontDeviceTest, ASpriteDrawsItsQueuedTextInOneCallAtItsEnd) {
    font = MakeFont(16);
    ASSERT_NE(font, nullptr);
    ID3DXSprite* sprite = nullptr;
    EXPECT_EQ(D3DXCreateSprite(nullptr, &sprite), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSprite(device, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    // A fresh sprite has not begun, so End and Flush are refused.
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Flush(), D3DERR_INVALIDCALL);
    // Lists the draw calls recorded since the last ClearRecorder, in order. The prefix takes
    // DrawPrimitive and DrawPrimitiveUP alike.
    auto draws = [] {
        std::vector<std::string> found;
        for (const std::string& call : RecordedCallTexts())
            if (call.rfind("DrawPrimitive", 0) == 0)
                found.push_back(call);
        return found;
    };

    Platform::D3D9::EnableRecorder(true);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    RECT r{0, 0, 64, 64};
    // The sprite is given but not begun, so the text does not wait and its one draw call is
    // recorded straight away.
    EXPECT_GT(font->DrawTextA(sprite, "1", -1, &r, DT_LEFT, 0xFFFFFFFF), 0); // not begun
    EXPECT_EQ(draws().size(), 1u);
    // Empties the list, so the later counts leave out the call just made.
    Platform::D3D9::ClearRecorder();

    ASSERT_EQ(sprite->Begin(0), D3D_OK);
    // A second Begin is refused but does not end the first: the texts below are still queued.
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    for (const char* text : {"1", "2", "3"}) {
        RECT at{0, 0, 64, 64};
        EXPECT_GT(font->DrawTextA(sprite, text, -1, &at, DT_CENTER, 0xFFC7C7C7), 0);
    }
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(font->Release(), 0u); // the sprite holds the glyph page it waits to draw
    // Already released above; without this TearDown would release it a second time.
    font = nullptr;
    EXPECT_EQ(sprite->End(), D3D_OK);
    // The three digits share one glyph page, so they go in one call of 6 triangles, two for each
    // digit.
    EXPECT_EQ(draws(), std::vector<std::string>{"DrawPrimitiveUP(4,6,28)"});
    Platform::D3D9::ClearRecorder();
    EXPECT_EQ(sprite->Begin(0), D3D_OK);
    EXPECT_EQ(sprite->End(), D3D_OK); // nothing queued, nothing drawn
    EXPECT_TRUE(draws().empty());
    device->EndScene();
    // The sprite's count must reach 0 here, as TearDown knows nothing of it.
    EXPECT_EQ(sprite->Release(), 0u);
}

TEST_F(FontDeviceTest, BlankTextAndNullTextDrawNothing) {
    font = MakeFont(16);
    ASSERT_NE(font, nullptr);
    Platform::D3D9::EnableRecorder(true);
    device->BeginScene();
    RECT r{0, 0, 64, 64};
    // Blanks have no ink to draw but still make a line, so the height is 16. Empty and null text
    // make no line and return 0.
    EXPECT_EQ(font->DrawTextA(nullptr, "   ", -1, &r, DT_LEFT, 0xFFFFFFFF), 16);
    EXPECT_EQ(font->DrawTextA(nullptr, "", -1, &r, DT_LEFT, 0xFFFFFFFF), 0);
    EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, &r, DT_LEFT, 0xFFFFFFFF), 0);
    // A count shorter than the text draws only that much.
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
    // Three characters of "abcdef" must measure the same as "abc" read to its end.
    font->DrawTextA(nullptr, "abcdef", 3, &a, DT_CALCRECT, 0xFFFFFFFF);
    font->DrawTextA(nullptr, "abc", -1, &b, DT_CALCRECT, 0xFFFFFFFF);
    EXPECT_EQ(a.right, b.right);
    device->EndScene();
    // Covers the calls since the recorder went on, the two measures included.
    for (const std::string& call : RecordedCallTexts())
        EXPECT_EQ(call.find("DrawPrimitive"), std::string::npos) << call;
}

TEST_F(FontDeviceTest, DrawingOutsideASceneFails) {
    font = MakeFont(16);
    ASSERT_NE(font, nullptr);
    RECT r{0, 0, 64, 64};
    // No BeginScene comes before this, so the draw fails and returns 0 instead of the line height
    // of 16.
    EXPECT_EQ(font->DrawTextA(nullptr, "Text", -1, &r, DT_LEFT, 0xFFFFFFFF), 0);
}

TEST_F(FontDeviceTest, SurvivesALostAndResetDevice) {
    font = MakeFont(16);
    ASSERT_NE(font, nullptr);
    // Loading glyphs first means that pages exist when the device is lost, so the reset is tested
    // with the font in use.
    ASSERT_EQ(font->PreloadCharacters(32, 255), D3D_OK);
    ASSERT_EQ(font->PreloadGlyphs(33, 122), D3D_OK);
    ASSERT_EQ(font->PreloadText("\xCF\xF0\xE8\xE2\xE5\xF2", -1), D3D_OK); // "Привет"
    // Null text is an error for a preload, whereas DrawTextA answers it with a height of 0.
    EXPECT_EQ(font->PreloadTextA(nullptr, 0), D3DERR_INVALIDCALL);
    // Puts the device in the state where it is lost but may be reset. The order follows Direct3D
    // 9's rule: OnLostDevice, then Reset, then OnResetDevice.
    Platform::D3D9::SetDeviceState(Platform::D3D9::DeviceState::NotReset, device);
    EXPECT_EQ(font->OnLostDevice(), D3D_OK);
    // Direct3D 9 refuses a reset while resources in the default pool are still alive, so success
    // here depends on what the font holds at this point.
    ASSERT_EQ(device->Reset(&params), D3D_OK); // the glyph pages do not hold the reset up
    EXPECT_EQ(font->OnResetDevice(), D3D_OK);
    Platform::D3D9::EnableRecorder(true);
    device->BeginScene();
    RECT r{0, 0, 64, 64};
    // These letters were preloaded before the loss, and the same font object must still draw them
    // after the reset.
    EXPECT_EQ(font->DrawTextA(nullptr, "\xCF\xF0\xE8", -1, &r, DT_LEFT, 0xFFFFFFFF), 16);
    device->EndScene();
    bool drew = false;
    for (const std::string& call : RecordedCallTexts())
        drew = drew || call.rfind("DrawPrimitiveUP", 0) == 0;
    EXPECT_TRUE(drew);
}

TEST(FontFace, FontconfigChoosesAFaceForEveryName) {
    using namespace Platform::D3DXFont;
    // Only part of the file name is compared, since the folder and the rest of the name depend on
    // the system.
    EXPECT_NE(MatchFaceFile("DejaVu Sans", FW_NORMAL, false).find("DejaVuSans"), std::string::npos);
    EXPECT_NE(MatchFaceFile("DejaVu Sans", FW_BOLD, false).find("Bold"), std::string::npos);
    // Names the system lacks still get a face.
    EXPECT_FALSE(MatchFaceFile("Tahoma", FW_EXTRABOLD, false).empty());
    EXPECT_FALSE(MatchFaceFile("No such family at all", FW_NORMAL, true).empty());
    auto face = OpenFace("DejaVu Sans", 16, 0, FW_NORMAL, false);
    ASSERT_NE(face, nullptr);
    // Index 0 stands for the missing glyph, so a non-zero index means the face really has this
    // letter.
    EXPECT_NE(face->GlyphIndex(U'\u0416'), 0u); // Cyrillic glyphs are there
    GlyphBitmap bitmap;
    ASSERT_TRUE(face->Render(face->GlyphIndex(U'H'), bitmap));
    // Lower bounds only: exact sizes would depend on how the glyph is rasterised.
    EXPECT_GT(bitmap.width, 4);
    EXPECT_GT(bitmap.height, 8);
    // One coverage value for each pixel, with no padding between rows, so a row starts at y *
    // width.
    EXPECT_EQ(bitmap.coverage.size(), static_cast<std::size_t>(bitmap.width * bitmap.height));
}

// Our own fontconfig rules join the choice for every font made afterwards;
// a missing or broken file is refused and changes nothing.
TEST(FontFace, AConfigFileAddsItsFamilyRules) {
    using namespace Platform::D3DXFont;
    const char* family = "Orvane Test Family Mono";
    // The starting point: without the rules this family gets a face that is not Mono, although its
    // name contains the word. Only then does the last check prove that the rules did it.
    EXPECT_EQ(MatchFaceFile(family, FW_NORMAL, false).find("Mono"), std::string::npos);
    TempFolder folder;
    const std::string rules = folder.Path + "/rules.conf";
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before it is loaded. The rule replaces the test family with DejaVu Sans Mono.
    std::ofstream(rules) << "<?xml version=\"1.0\"?>\n<fontconfig><match target=\"pattern\">"
                            "<test name=\"family\" qual=\"any\"><string>"
                         << family
                         << "</string></test><edit name=\"family\" mode=\"assign_replace\" "
                            "binding=\"strong\"><string>DejaVu Sans Mono</string></edit>"
                            "</match></fontconfig>\n";
    const std::string broken = folder.Path + "/broken.conf";
    // The elements are never closed, so this is not well-formed XML.
    std::ofstream(broken) << "<fontconfig><match>";
    EXPECT_FALSE(D3DXFontAddConfigFile(nullptr));
    EXPECT_FALSE(D3DXFontAddConfigFile((folder.Path + "/missing.conf").c_str()));
    EXPECT_FALSE(D3DXFontAddConfigFile(broken.c_str()));
    // Checked after the three refusals and before the good file is added, so a partly applied bad
    // file would be noticed.
    EXPECT_EQ(MatchFaceFile(family, FW_NORMAL, false).find("Mono"), std::string::npos);
    EXPECT_TRUE(D3DXFontAddConfigFile(rules.c_str()));
    // Adding the same file again still reports success, so a caller need not remember whether it
    // was loaded.
    EXPECT_TRUE(D3DXFontAddConfigFile(rules.c_str())); // once is enough
    // The file name is written without the spaces of the family name.
    EXPECT_NE(MatchFaceFile(family, FW_NORMAL, false).find("DejaVuSansMono"), std::string::npos);
}

// The game's rules send "Tahoma" and "Arial" to DejaVu Sans, bold and plain.
TEST(FontFace, TheGameRulesMapItsWindowsFaces) {
    using namespace Platform::D3DXFont;
    const std::string rules = std::string(ORVANE_TEST_DATA) + "/../Media/GUI/fonts.conf";
    // Fatal on failure, because without the rules the cases below would test only the system's own
    // choice.
    ASSERT_TRUE(D3DXFontAddConfigFile(rules.c_str()));
    struct Case {
        const char* Face;
        UINT Weight;
        const char* File;
    };
    // Each face is asked for in a heavy and a normal weight: FW_EXTRABOLD must end at the bold
    // file, there being no heavier one in the mapping.
    const Case cases[] = {{"Tahoma", FW_EXTRABOLD, "DejaVuSans-Bold.ttf"},
                          {"Tahoma", FW_NORMAL, "DejaVuSans.ttf"},
                          {"Arial", FW_EXTRABOLD, "DejaVuSans-Bold.ttf"},
                          {"Arial", FW_NORMAL, "DejaVuSans.ttf"}};
    for (const Case& c : cases) {
        // Adds the face and weight to a failure message, as the four cases share one check.
        SCOPED_TRACE(testing::Message() << c.Face << " " << c.Weight);
        // Only the last part of the path is compared, so the folder where the fonts are installed
        // does not matter. Unlike a search for part of the name, this tells the plain file from
        // the bold one.
        EXPECT_EQ(std::filesystem::path(MatchFaceFile(c.Face, c.Weight, false)).filename(), c.File);
    }
}

} // namespace

} // namespace D3DXFontTestFile
