// Bitmap fonts from a font library written by the test ("font.dat" with two
// glyphs, A and B, on one 256 x 256 page "fontp0.tga"): loading, page
// overlays, measuring, the letters' texture rectangles, the ambient colour
// put back, damaged glyph tables refused through the fatal-error path, and
// the printed pixels on the OpenGL back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Files/ZK_LibraryFormat.h"
#include "Core/Fonts/ZK_Font.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Direct3D/GL/GLContext.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/ReadBack.h"
#include "Support/TempFolder.h"
#include "Support/RequireOpenGL.h"

namespace FontTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

// Builds small font libraries and checks what ZK.LoadFont and the printer ZK.Font make of them.
// FontDat lays out the glyph table, Page draws the image and WriteLibrary packs both; damaged
// tables come from bad arguments to FontDat or from cutting its result. FontTest collects error
// messages in g_fatal, while FontGLTest draws into a 64 x 64 window and reads pixels back. The
// selected font is state of the global printer, so each test that selects one sets it back to null
// before it ends.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void PutFloat(std::vector<std::uint8_t>& out, std::size_t at, float f) {
    // The float's bits are copied unchanged and then written low byte first like an integer.
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(out, at, bits);
}

// The four floats are the left, top, right and bottom edges as fractions of the page: 16 / 256 is
// texel 16.
struct Glyph {
    int Code, Page;
    float UL, VT, UR, VB;
};

// "font.dat": name, page count, first and last character, 256 letters.
std::vector<std::uint8_t> FontDat(const char* name, int pages, int first, int last,
                                  const std::vector<Glyph>& glyphs) {
    // 140 bytes of header and 256 letters of 20 bytes make 5260. Letters that are not listed stay
    // zero: page 0 and an empty rectangle.
    std::vector<std::uint8_t> out(5260, 0);
    // The name has the first 128 bytes to itself and is ended by the zero fill, so it must be
    // shorter than that.
    std::memcpy(out.data(), name, std::strlen(name));
    Put32(out, 128, std::uint32_t(pages));
    Put32(out, 132, std::uint32_t(first));
    Put32(out, 136, std::uint32_t(last));
    for (const Glyph& g : glyphs) {
        // Records are indexed by character code, not by distance from the first character: 'A'
        // (65) is at 140 + 65 * 20 = 1440.
        const std::size_t at = 140 + std::size_t(g.Code) * 20;
        Put32(out, at, std::uint32_t(g.Page));
        PutFloat(out, at + 4, g.UL);
        PutFloat(out, at + 8, g.VT);
        PutFloat(out, at + 12, g.UR);
        PutFloat(out, at + 16, g.VB);
    }
    return out;
}

// A 256 x 256 32-bit TGA, top row first: white opaque inside the 16 x 16
// cells of glyphs A (0..15) and B (16..31) on the top rows, clear elsewhere.
std::vector<std::uint8_t> Page() {
    std::vector<std::uint8_t> out(18 + 256 * 256 * 4, 0);
    // Type 2 is an uncompressed true-colour image.
    out[2] = 2;
    out[12] = 0, out[13] = 1, out[14] = 0, out[15] = 1; // 256 x 256
    out[16] = 32;
    // Bit 5 puts the first row at the top, and the low four bits declare 8 bits of alpha.
    out[17] = 0x28;
    // 0xFF in all four bytes is opaque white whatever the channel order.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            std::memset(&out[18 + std::size_t(y * 256 + x) * 4], 0xFF, 4);
    return out;
}

// Glyph rectangles one texel in from the cell edges: 15 x 15 pixels.
const std::vector<Glyph> kGlyphs = {{'A', 0, 0, 0, 16 / 256.0f, 16 / 256.0f},
                                    {'B', 0, 16 / 256.0f, 0, 32 / 256.0f, 16 / 256.0f}};

void WriteLibrary(const std::string& path, const std::vector<std::uint8_t>& fontDat,
                  bool withPage = true) {
    std::vector<ZKLibraryMember> members = {{"font.dat", fontDat}};
    // Without the page the table still names an image that the library does not hold.
    if (withPage)
        members.push_back({"fontp0.tga", Page()});
    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(ZKLibraryPack(members, true, 1234, "", archive));
    TempFolder::Write(path, archive);
}

// Shared by all tests, so it is emptied in SetUp and before each step that counts messages.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(caption) + ": " + text);
}

class FontTest : public PipelineTesting::PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    TempFolder folder;
};

TEST_F(FontTest, LoadingMakesOnePageWithItsOverlay) {
    WriteLibrary("fonts.lib", FontDat("Plain", 1, 'A', 'B', kGlyphs));
    ZKFont* font = ZK.LoadFont("fonts.lib");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(g_fatal.empty());
    EXPECT_EQ(font->Name, "fonts.lib");
    EXPECT_EQ(font->FirstChar, 'A');
    EXPECT_EQ(font->LastChar, 'B');
    ASSERT_EQ(font->NumPages, 1);
    const ZK_FONT_PAGE_DATA& page = font->Pages[0];
    ASSERT_NE(page.Texture, nullptr);
    // The texture's name starts with the name inside "font.dat", the material's with the library's
    // path.
    EXPECT_EQ(page.Texture->Name, "Plaintp0.tga");
    ASSERT_NE(page.Material, nullptr);
    EXPECT_EQ(page.Material->Name, "fonts.libmat0");
    EXPECT_EQ(page.Material->RenderMethod, 20);
    ASSERT_NE(page.Overlay, nullptr);
    EXPECT_EQ(page.Overlay->Name, "overlay");
    EXPECT_EQ(page.Overlay->Object, page.Sprite);
    EXPECT_EQ(ZK.TextureFormat, 0);

    ZK.DeleteResource(font); // its page resources go with it
    EXPECT_EQ(ZK.FindResource("fonts.libmat0", ZK_RESOURCE_MATERIAL), nullptr);
    EXPECT_EQ(ZK.Entities.GetNumResources(), 0);
}

TEST_F(FontTest, MeasuresAdvancesAndTheGlyphRectangle) {
    std::vector<Glyph> glyphs = kGlyphs;
    // The measured width is the distance between the edges less one texel, so a single texel
    // counts as 0.
    glyphs.push_back({'C', 0, 0.5f, 0, 0.5f + 1 / 256.0f, 1 / 256.0f}); // one texel wide
    WriteLibrary("fonts.lib", FontDat("Plain", 1, 'A', 'C', glyphs));
    ZKFont* font = ZK.LoadFont("fonts.lib");
    ZKFontEngine& printer = ZK.Font;
    printer.SetFont(font);
    printer.SetSpacing(2);
    printer.SetScale(2);
    // 'A' spans 16 texels and measures 15. The spacing is added here, but the scale of 2 is not.
    EXPECT_EQ(printer.GetLetterWidth('A'), 15 + 2);
    EXPECT_EQ(printer.GetLetterHeight('A'), 15);
    EXPECT_EQ(printer.GetLetterWidth('C'), 0 + 2);
    EXPECT_EQ(printer.GetLetterWidth('@'), 0); // below the first character
    // Here the scale does apply: A and B each give 15 * 2 + 2 = 32, while '@' and 'D' lie outside
    // A..C and add nothing, not even spacing.
    EXPECT_EQ(printer.GetStringWidth("AB@D"), 2 * (15 * 2 + 2));
    EXPECT_EQ(printer.PrintChar(10, 20, 1, 'D'), 0);

    // The two faces of the page sprite get B's rectangle in their corner order.
    EXPECT_EQ(printer.PrintChar(10, 20, 1, 'B'), 32);
    // PrintChar rewrites the page's one sprite, so the faces and corners hold the last letter
    // printed.
    const ZK_FACE* faces = font->Pages[0].Sprite->Segments[0]->Faces;
    EXPECT_FLOAT_EQ(faces[0].u[0], 32 / 256.0f);
    EXPECT_FLOAT_EQ(faces[0].v[0], 16 / 256.0f);
    EXPECT_FLOAT_EQ(faces[0].u[1], 16 / 256.0f);
    EXPECT_FLOAT_EQ(faces[1].v[0], 0.0f);
    EXPECT_FLOAT_EQ(faces[1].u[2], 16 / 256.0f);
    const ZK_VERTEX_DATA* corners = font->Pages[0].Sprite->Segments[0]->VertexData;
    EXPECT_EQ(corners[3].sx, 10 + 30.0f); // right = trunc(15 x 2 + 10)
    EXPECT_EQ(corners[1].sy, 20 + 30.0f);

    // Scale 0 shrinks the advance to 15 * 0 + 2, while GetLetterWidth, which ignores the scale,
    // still says 17.
    printer.SetScale(0);
    EXPECT_EQ(printer.PrintChar(0, 0, 1, 'A'), 2); // only the spacing
    EXPECT_EQ(printer.GetLetterWidth('A'), 17);

    // Print restores the ambient light from whole bytes, so fractions are lost (127.6 becomes 127)
    // and 300 wraps to 300 - 256 = 44.
    ZK.SetAmbientLight(127.6f, 10.2f, 300.0f);
    printer.SetColor(1, 2, 3);
    printer.Print(0, 0, "AB");
    EXPECT_EQ(ZK.AmbientLight.r, 127.0f);
    EXPECT_EQ(ZK.AmbientLight.g, 10.0f);
    EXPECT_EQ(ZK.AmbientLight.b, 44.0f); // the low byte of 300
    printer.SetFont(nullptr);
}

TEST_F(FontTest, DamagedGlyphTablesAreRefused) {
    const std::vector<std::uint8_t> good = FontDat("Plain", 1, 'A', 'B', kGlyphs);
    struct Case {
        const char* What;
        std::vector<std::uint8_t> Bytes;
    };
    // Each entry breaks one rule: the full 5260 bytes, a page count in range, characters within
    // the 256 letters and in rising order, a page index below the page count, and rectangle edges
    // that fit the page.
    std::vector<Case> cases = {
        {"cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 5000)},
        {"pages", FontDat("Plain", -1, 'A', 'B', kGlyphs)},
        {"many pages", FontDat("Plain", 100000, 'A', 'B', kGlyphs)},
        {"range", FontDat("Plain", 1, 'A', 300, kGlyphs)},
        {"reversed", FontDat("Plain", 1, 'B', 'A', kGlyphs)},
        {"page index", FontDat("Plain", 1, 'A', 'B', {{'A', 3, 0, 0, 0.1f, 0.1f}})},
        {"rectangle", FontDat("Plain", 1, 'A', 'B', {{'B', 0, 0, 0, 1e30f, 0.1f}})},
    };
    int n = 0;
    for (const Case& c : cases) {
        g_fatal.clear();
        // A new path for each case, so that each load reads its own library.
        const std::string path = "bad" + std::to_string(n++) + ".lib";
        WriteLibrary(path, c.Bytes);
        ZKFont* font = ZK.LoadFont(path.c_str());
        // A refused font is still returned, only empty, so the caller has to delete it as usual.
        ASSERT_NE(font, nullptr) << c.What;
        ASSERT_EQ(g_fatal.size(), 1u) << c.What;
        // rfind from position 0 tests for a prefix: the caption "LoadFont" and the ": " that
        // RecordFatal puts after it.
        EXPECT_EQ(g_fatal[0].rfind("LoadFont: ", 0), 0u) << g_fatal[0];
        EXPECT_EQ(font->NumPages, 0) << c.What;
        EXPECT_EQ(font->LastChar, 0) << c.What;
        ZK.DeleteResource(font);
    }
    // A library without "font.dat" leaves the font empty and says nothing.
    g_fatal.clear();
    std::vector<std::uint8_t> archive;
    ASSERT_TRUE(ZKLibraryPack({{"other.txt", {1, 2, 3}}}, true, 99, "", archive));
    TempFolder::Write("other.lib", archive);
    ZKFont* font = ZK.LoadFont("other.lib");
    EXPECT_TRUE(g_fatal.empty());
    EXPECT_EQ(font->NumPages, 0);
}

TEST_F(FontTest, APageWithoutItsImageStaysEmptyAndItsLettersStillAdvance) {
    WriteLibrary("fonts.lib", FontDat("Plain", 1, 'A', 'B', kGlyphs), false);
    ZKFont* font = ZK.LoadFont("fonts.lib");
    // The page is counted although its image is missing; only its overlay stays null.
    ASSERT_EQ(font->NumPages, 1);
    EXPECT_EQ(font->Pages[0].Overlay, nullptr);
    ZK.Font.SetFont(font);
    ZK.Font.SetScale(1);
    // The advance comes from the table's rectangle, 15 * 1, and needs no image.
    EXPECT_EQ(ZK.Font.PrintChar(0, 0, 1, 'A'), 15);
    ZK.Font.SetFont(nullptr);
}

// The printed pixels, on the OpenGL back end.
class FontGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(64, 64);
        ASSERT_NE(window, nullptr);
        scene.Enter();
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, so the window may still be null.
        scene.Leave();
        if (window)
            RecordingEngine::Stop(window);
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }
    PipelineTesting::SceneSetup scene;
    HWND window = nullptr;
    TempFolder folder;
};

TEST_F(FontGLTest, PrintedLettersCoverTheirRectanglesInTheTextColour) {
    WriteLibrary("fonts.lib", FontDat("Plain", 1, 'A', 'B', kGlyphs));
    ZKFont* font = ZK.LoadFont("fonts.lib");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->Pages[0].Overlay, nullptr);
    ZK.NewFrame();
    // Cleared to black before printing, so any other colour read back comes from the letters. The
    // pixels are read only after RenderFrame.
    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ZKFontEngine& printer = ZK.Font;
    printer.SetFont(font);
    printer.SetScale(1);
    // The spacing leaves columns 25 to 28 free between the letters, where one of the dark probes
    // falls.
    printer.SetSpacing(4);
    printer.SetDepth(2);
    printer.SetColor(255, 200, 0);
    printer.Print(10, 20, "AB");
    ZK.RenderFrame();
    printer.SetFont(nullptr);

    // The limits lie a little inside the requested 255, 200, 0, which leaves room for small
    // differences in filtering and blending.
    auto lit = [](D3DCOLOR c) {
        return int((c >> 16) & 255) > 200 && int((c >> 8) & 255) > 150 && int(c & 255) < 40;
    };
    // A covers x 10..25, y 20..35; B starts at 10 + 15 + 4 = 29.
    for (auto [x, y] : {std::pair{12, 22}, {22, 32}, {31, 22}, {41, 32}})
        EXPECT_TRUE(lit(Pixel(UINT(x), UINT(y))))
            << x << "," << y << " " << std::hex << Pixel(UINT(x), UINT(y));
    // Between the letters, above, and beyond B.
    for (auto [x, y] : {std::pair{27, 28}, {12, 17}, {47, 28}, {12, 39}})
        EXPECT_EQ(Pixel(UINT(x), UINT(y)), 0u) << x << "," << y;
}

} // namespace

} // namespace FontTestFile
