// Bitmap fonts: reading "font.dat" and the page images from a font library,
// the page overlays, and the printer's measuring and printing.
#include "Core/Fonts/ZK_Font.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Builds the value byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters. The shifts are done unsigned because a top byte of 128 or more would
// overflow a signed shift. Bytes 04 01 00 00 give 260.
std::int32_t Int32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

// Copies the bit pattern instead of converting the number: bytes 00 00 80 3F give 1.0, not
// 1065353216.
float Float32(const std::uint8_t* p) {
    const std::uint32_t bits = std::uint32_t(Int32(p));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Both ends count as inside, so a glyph may touch the page's border.
bool Coordinate(float value) {
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

// Glyph size in pixels: trunc(256 x extent) - 1.
long GlyphSize(float from, float to) {
    // The 256 is fixed, so the page image's real size plays no part. Edges at 0.125 and 0.25 give
    // 32 - 1 = 31; equal edges give -1.
    return long(256.0f * (to - from)) - 1;
}

} // namespace

// Bytes 0-127 name, 128 page count, 132 first and 136 last character, then
// 256 letters of page (int) and left, top, right, bottom (floats).
bool ZKFontFile::Read(const std::uint8_t* data, std::size_t size, const char** reason) {
    // This one test covers every offset read below: the last letter ends at 140 + 256 x 20 = 5260,
    // which is Size. Bytes beyond that are ignored.
    if (!data || size < std::size_t(Size)) {
        *reason = "the file is shorter than its glyph table";
        return false;
    }
    // The stored name may fill all 128 bytes without a terminator, so one is added in the extra
    // byte.
    std::memcpy(Name, data, NameBytes);
    Name[NameBytes] = 0;
    NumPages = Int32(data + 128);
    FirstChar = Int32(data + 132);
    LastChar = Int32(data + 136);
    // Load sizes its page array by this count. Zero passes here, but the first glyph in the
    // character range then fails the page test below.
    if (NumPages < 0 || NumPages > MaxPages) {
        *reason = "impossible page count";
        return false;
    }
    // Keeps the range within the 256 entries of Letters and leaves at least one character in it.
    if (FirstChar < 0 || LastChar > 255 || FirstChar > LastChar) {
        *reason = "impossible character range";
        return false;
    }
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t* p = data + 140 + c * LetterBytes;
        ZK_FONT_LETTER& letter = Letters[c];
        // Letters outside the range are stored too, but unchecked; ZKFontEngine::Letter must keep
        // refusing them.
        letter = {Int32(p), Float32(p + 4), Float32(p + 8), Float32(p + 12), Float32(p + 16)};
        if (c < FirstChar || c > LastChar)
            continue; // never printed
        if (letter.Page < 0 || letter.Page >= NumPages) {
            *reason = "a glyph names a page the font does not have";
            return false;
        }
        if (!Coordinate(letter.UL) || !Coordinate(letter.VT) || !Coordinate(letter.UR) ||
            !Coordinate(letter.VB)) {
            *reason = "a glyph lies outside its page";
            return false;
        }
    }
    return true;
}

ZKFont::~ZKFont() {
    // Goes against the order of creation: the overlay was made from the sprite, the sprite from
    // the material, and the material uses the texture.
    for (int i = 0; Pages && i < NumPages; ++i) {
        ZK_FONT_PAGE_DATA& page = Pages[i];
        ZK.DeleteResource(page.Overlay);
        ZK.DeleteResource(page.Sprite);
        ZK.DeleteResource(page.Material);
        ZK.DeleteResource(page.Texture);
        page = {};
    }
    ZK.free(Pages);
    Pages = nullptr;
    NumPages = 0;
}

// The library stays open until the last page image is read, since the table and the images are
// asked for by bare name. Each way out after opening must close it.
void ZKFont::Load(const char* path) {
    ZK.FileSystem.OpenLibrary(path ? path : "");
    ZKFile file;
    if (!file.fopen("font.dat")) {
        ZK.FileSystem.CloseLibrary();
        return;
    }
    // The count really read goes to Read, not the file's size, so a short read is refused like a
    // short file.
    std::vector<std::uint8_t> bytes(std::size_t(file.Size));
    const int read = bytes.empty() ? 0 : file.fread(bytes.data(), 1, file.Size);
    file.fclose();
    ZKFontFile record;
    const char* reason = "";
    if (!record.Read(bytes.data(), std::size_t(read), &reason)) {
        ZK.FileSystem.CloseLibrary();
        char text[512];
        std::snprintf(text, sizeof text, "Damaged font file \"font.dat\" in %s: %s",
                      path ? path : "", reason);
        ZK.FatalError(text, "LoadFont");
        return;
    }
    // Nothing is copied into the font until the whole record has passed, so a damaged file leaves
    // its fields untouched.
    std::memcpy(FontName, record.Name, sizeof FontName);
    std::memcpy(Letters, record.Letters, sizeof Letters);
    FirstChar = record.FirstChar;
    LastChar = record.LastChar;
    if (record.NumPages > 0) {
        Pages = static_cast<ZK_FONT_PAGE_DATA*>(
            ZK.malloc(sizeof(ZK_FONT_PAGE_DATA) * std::size_t(record.NumPages)));
        // A failed allocation leaves zero pages, so the loops over Pages do nothing.
        NumPages = Pages ? record.NumPages : 0;
    }
    for (int i = 0; i < NumPages; ++i) {
        ZK.SetTextureFormat(4);
        char name[64];
        std::snprintf(name, sizeof name, "fontp%i.tga", i);
        int width = 0, height = 0;
        unsigned char* pixels = ZK.Image.LoadTGA(name, &width, &height);
        if (!pixels)
            continue; // the page stays without texture and overlay
        char textureName[ZKFontFile::NameBytes + 32];
        std::snprintf(textureName, sizeof textureName, "%stp%i.tga", FontName, i);
        Pages[i].Texture = ZK.AddTexture32(textureName, pixels, width, height);
        if (Pages[i].Texture)
            InitializeOverlay(i);
    }
    ZK.FileSystem.CloseLibrary();
    ZK.SetTextureFormat(0);
}

// Builds a chain in which each link needs the one before: material, sprite, overlay. Load calls it
// once the page's texture is set, because the material takes it here. If a link fails, the page
// has no overlay and PrintChar only advances.
void ZKFont::InitializeOverlay(int page) {
    if (!Pages || page < 0 || page >= NumPages)
        return;
    ZK_FONT_PAGE_DATA& data = Pages[page];
    char name[512];
    std::snprintf(name, sizeof name, "%smat%i", Name.c_str(), page);
    data.Material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
    if (!data.Material)
        return;
    data.Material->SetRenderMethod(20); // XFLATTEXT
    data.Material->SetColor(0, 0, 0);
    data.Material->SetTexture(0, data.Texture);
    data.Material->SetEnvironmentMap(0);
    data.Material->SetAlpha(255);
    data.Sprite = ZK.AllocSprite(data.Material);
    data.Overlay = data.Sprite ? ZK.CreateEntity(data.Sprite, "overlay") : nullptr;
}

// ---- The printer --------------------------------------------------------------------

const ZK_FONT_LETTER* ZKFontEngine::Letter(std::uint8_t c) const {
    if (!Font || c < Font->FirstChar || c > Font->LastChar)
        return nullptr;
    return &Font->Letters[c];
}

long ZKFontEngine::Advance(const ZK_FONT_LETTER& letter) const {
    // Spacing is added unscaled and the sum is truncated for each letter: 31 pixels at scale 1.5
    // with spacing 2 give 48.5, so 48.
    return long(float(GlyphSize(letter.UL, letter.UR)) * Scale + float(Spacing));
}

long ZKFontEngine::GetLetterWidth(std::uint8_t c) const {
    const ZK_FONT_LETTER* letter = Letter(c);
    // Scale is left out here, unlike in Advance: the same letter gives 31 + 2 = 33.
    return letter ? GlyphSize(letter->UL, letter->UR) + Spacing : 0;
}

long ZKFontEngine::GetLetterHeight(std::uint8_t c) const {
    const ZK_FONT_LETTER* letter = Letter(c);
    return letter ? GlyphSize(letter->VT, letter->VB) : 0;
}

// Adds the same truncated steps Print takes, so the result is exactly how far Print moves x.
// Characters without a glyph add nothing, and a null text gives 0.
long ZKFontEngine::GetStringWidth(const char* text) const {
    long width = 0;
    for (const char* p = text; p && *p; ++p)
        if (const ZK_FONT_LETTER* letter = Letter(std::uint8_t(*p)))
            width += Advance(*letter);
    return width;
}

long ZKFontEngine::PrintChar(long x, long y, float z, std::uint8_t c) {
    const ZK_FONT_LETTER* letter = Letter(c);
    if (!letter)
        return 0;
    const ZK_FONT_PAGE_DATA* page =
        Font->Pages && letter->Page >= 0 && letter->Page < Font->NumPages
            ? &Font->Pages[letter->Page]
            : nullptr;
    // A page without an image has nothing to show; the letter still advances.
    if (page && page->Overlay && page->Sprite && !page->Sprite->Segments.empty() &&
        page->Sprite->Segments[0]->NumFaces >= 2) {
        // All glyphs of a page share this one quad, so its texture coordinates are rewritten
        // before each ShowOverlay. The two triangles meet along the diagonal from bottom left to
        // top right.
        ZK_FACE* faces = page->Sprite->Segments[0]->Faces;
        const float first[3][2] = {
            {letter->UR, letter->VB}, {letter->UL, letter->VB}, {letter->UR, letter->VT}};
        const float second[3][2] = {
            {letter->UR, letter->VT}, {letter->UL, letter->VB}, {letter->UL, letter->VT}};
        for (int k = 0; k < 3; ++k) {
            faces[0].u[k] = first[k][0], faces[0].v[k] = first[k][1];
            faces[1].u[k] = second[k][0], faces[1].v[k] = second[k][1];
        }
        const long w = GlyphSize(letter->UL, letter->UR);
        const long h = GlyphSize(letter->VT, letter->VB);
        // The quad ends before the spacing: at x 100, width 31 and scale 1.5 its right edge is
        // 146, while the next letter with spacing 2 starts at 148.
        page->Overlay->ShowOverlay(x, y, long(float(w) * Scale + float(x)),
                                   long(Scale * float(h) + float(y)), z);
    }
    return Advance(*letter);
}

// The text colour travels as the ambient light, so the current light is saved first and set again
// at the end. The text runs on one line; a line break gets no special treatment.
void ZKFontEngine::Print(long x, long y, const char* text) {
    const std::uint8_t red = std::uint8_t(long(ZK.AmbientLight.r));
    const std::uint8_t green = std::uint8_t(long(ZK.AmbientLight.g));
    const std::uint8_t blue = std::uint8_t(long(ZK.AmbientLight.b));
    ZK.SetAmbientLight(Red, Green, Blue);
    if (ZK.Device)
        ZK.Device->SetPixelShader(nullptr);
    for (const char* p = text; p && *p; ++p) {
        const std::uint8_t c = std::uint8_t(*p);
        // Also guards the dereference of Letter(c) below.
        if (!Letter(c))
            continue;
        PrintChar(x, y, Depth, c);
        x += Advance(*Letter(c));
    }
    ZK.SetAmbientLight(red, green, blue);
}

// The font is returned even if Load found no file; it then has no pages and prints nothing.
ZKFont* ZKEngine::LoadFont(const char* path) {
    auto* font = static_cast<ZKFont*>(CreateResource(path, ZK_RESOURCE_FONT));
    if (font)
        font->Load(path);
    return font;
}

} // namespace Zelkor
