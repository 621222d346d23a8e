// D3DX texture creation and processing on the recording device: requests fitted
// to the device (sizes, levels, substitute formats), box and point filtering of
// mip chains in several formats, and normal maps by central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "D3DX/Tex/D3DX9TexCreate.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace D3DXTexCreateTestFile {

namespace {

using D3D9Testing::DeviceTest;

// Keeps every texture that Make hands out and releases it at the end of the test, so the tests
// must not Release those textures themselves.
class D3DXTexCreateTest : public DeviceTest {
protected:
    // gtest also runs TearDown after a fatal failure in the test body, so textures are released
    // even when an ASSERT ends the test early. The base class comes last, once this fixture's
    // references are gone.
    void TearDown() override {
        for (IDirect3DTexture9* t : textures)
            t->Release();
        DeviceTest::TearDown();
    }
    // Creation goes through D3DXCreateTexture, the code under test, rather than straight to the
    // device, so the result may have a fitted shape. Only a non-null texture is recorded; after a
    // failure callers get whatever t holds and check it.
    IDirect3DTexture9* Make(UINT w, UINT h, UINT levels, D3DFORMAT format) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(D3DXCreateTexture(device, w, h, levels, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
        if (t)
            textures.push_back(t);
        return t;
    }
    // T must be exactly one texel wide, and texels must hold Width * Height values in row order,
    // because each memcpy trusts these sizes. The source is tightly packed while the texture's
    // rows are Pitch bytes apart.
    template <class T> void Fill(IDirect3DTexture9* t, UINT level, const std::vector<T>& texels) {
        D3DSURFACE_DESC desc{};
        t->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                        texels.data() + y * desc.Width, desc.Width * sizeof(T));
        t->UnlockRect(level);
    }
    // The inverse of Fill: tightly packed texels, row by row, so index 0 is the top left one. The
    // lock is checked with EXPECT because the function returns a value.
    template <class T> std::vector<T> Read(IDirect3DTexture9* t, UINT level) {
        D3DSURFACE_DESC desc{};
        t->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<T> texels(desc.Width * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(texels.data() + y * desc.Width,
                        static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * sizeof(T));
        t->UnlockRect(level);
        return texels;
    }
    std::vector<IDirect3DTexture9*> textures;
};

TEST_F(D3DXTexCreateTest, RequirementsFitTheRequestToTheDevice) {
    // Zero and D3DX_DEFAULT both mean no preference and give 256. Level count 0 asks for the full
    // chain: 256 halves eight times to reach 1, which makes 9 levels.
    UINT w = 0, h = D3DX_DEFAULT, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED),
              D3D_OK);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 256u);
    EXPECT_EQ(levels, 9u);
    EXPECT_EQ(format, D3DFMT_A8R8G8B8);

    // The width is cut to the device's limit of 4096, while 3 is kept and not rounded to a power
    // of two. The 40 levels are cut to the full chain of the fitted larger side: 4096 is 2 to the
    // 12th, so 13 levels.
    w = 10000, h = 3, levels = 40, format = D3DFMT_R8G8B8; // no 24-bit textures
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED),
              D3D_OK);
    EXPECT_EQ(w, 4096u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(levels, 13u);
    EXPECT_EQ(format, D3DFMT_X8R8G8B8);

    // A render target in a format the device cannot render to: the nearest one it can.
    format = D3DFMT_A4R4G4B4;
    // Null size and level pointers are accepted, and only the format is fitted.
    ASSERT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, D3DUSAGE_RENDERTARGET,
                                           &format, D3DPOOL_DEFAULT),
              D3D_OK);
    // The substitute has the same 16 bits and still has an alpha channel, if only of one bit.
    EXPECT_EQ(format, D3DFMT_A1R5G5B5);
}

TEST_F(D3DXTexCreateTest, CreatedTexturesHaveTheFittedShape) {
    // The longer side sets the count: 64, 32, 16, 8, 4, 2, 1 are 7 levels, and the height stays at
    // 1 from level 4 on.
    IDirect3DTexture9* t = Make(64, 16, 0, D3DFMT_A8R8G8B8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLevelCount(), 7u);
    IDirect3DTexture9* none = nullptr;
    EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &none),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DXTexCreateTest, BoxFilterAveragesEveryLevelFromTheOneAbove) {
    // The chain is 4x2, 2x1, 1x1.
    IDirect3DTexture9* t = Make(4, 2, 0, D3DFMT_A8R8G8B8);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    // Each level 1 texel is the mean of a 2x2 group. The left group has blue 255 in two of four
    // texels: 127.5, stored as 0x80. The right has red in three, 191.25 or 0xBF, and green in one,
    // 63.75 or 0x40.
    Fill<DWORD>(t, 0,
                {0xFF000000, 0xFF0000FF, 0x00FF0000, 0x00FF0000, //
                 0xFF0000FF, 0xFF000000, 0x00FF0000, 0x0000FF00});
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_DEFAULT), D3D_OK);
    EXPECT_EQ(Read<DWORD>(t, 1), (std::vector<DWORD>{0xFF000080, 0x00BF4000}));
    // Level 2 from level 1 as stored: alpha 1 and 0, red 0 and 191, green 0 and 64,
    // blue 128 and 0.
    const DWORD last = Read<DWORD>(t, 2)[0];
    // The exact means are 127.5, 95.5, 32 and 64; the tolerance of 1 accepts either rounding of
    // the halves.
    EXPECT_NEAR(int(last >> 24), 128, 1);
    EXPECT_NEAR(int(last >> 16 & 255), 96, 1);
    EXPECT_NEAR(int(last >> 8 & 255), 32, 1);
    EXPECT_NEAR(int(last & 255), 64, 1);

    // Level 0 was not changed by the first pass, so the chain can be made again from it. The point
    // filter copies the top left texel of each 2x2 group, here the first and third of the top row.
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_POINT), D3D_OK);
    EXPECT_EQ(Read<DWORD>(t, 1), (std::vector<DWORD>{0xFF000000, 0x00FF0000}));
    // With no filter there is no way to make the lower levels, so the call is refused.
    EXPECT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_NONE), D3DERR_INVALIDCALL);
    // The levels are 0 to 2, so source level 3 does not exist.
    EXPECT_EQ(D3DXFilterTexture(t, nullptr, 3, D3DX_DEFAULT), D3DERR_INVALIDCALL);
}

// One 16-bit format with its top level and the single texel expected below it. The name becomes
// part of the test's name, so it must be unique and made of letters, digits and underscores.
struct FilterCase {
    const char* name;
    D3DFORMAT format;
    std::vector<WORD> top; // 2 x 2 texels
    WORD averaged;
};

class FilterFormatTest : public D3DXTexCreateTest,
                         public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterFormatTest, SixteenBitFormatsAverageByChannel) {
    const FilterCase& c = GetParam();
    // Two levels, 2x2 and 1x1, so all four texels go into one result, compared bit for bit.
    IDirect3DTexture9* t = Make(2, 2, 2, c.format);
    ASSERT_NE(t, nullptr);
    Fill<WORD>(t, 0, c.top);
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    EXPECT_EQ(Read<WORD>(t, 1)[0], c.averaged);
}

// Channels are averaged apart and rounded to nearest. For r5g6b5, red and blue are 31 / 4 = 7.75,
// stored as 8, and green is 63 / 4 = 15.75, stored as 16: 0x4000 + 0x0200 + 0x0008 = 0x4208. A
// one-bit alpha set in three of four texels rounds to 1. The half floats 1, 2, 3 and 4 give 2.5,
// which is 0x4100.
INSTANTIATE_TEST_SUITE_P(
    Formats, FilterFormatTest,
    ::testing::Values(
        FilterCase{"r5g6b5", D3DFMT_R5G6B5, {0xF800, 0x0000, 0x07E0, 0x001F}, 0x4208},
        FilterCase{"a4r4g4b4", D3DFMT_A4R4G4B4, {0xF000, 0xF000, 0x0F00, 0x0F00}, 0x8800},
        FilterCase{"a1r5g5b5", D3DFMT_A1R5G5B5, {0x8000, 0x8000, 0x8000, 0x0000}, 0x8000},
        FilterCase{"a8l8", D3DFMT_A8L8, {0xFF00, 0xFF00, 0x0080, 0x0080}, 0x8040},
        // Signed du/dv: +64 and -64 cancel, +40 and +20 average to 30.
        FilterCase{"v8u8", D3DFMT_V8U8, {0x2840, 0x14C0, 0x2840, 0x14C0}, 0x1E00},
        FilterCase{"r16f_halves", D3DFMT_R16F, {0x3C00, 0x4000, 0x4200, 0x4400}, 0x4100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(D3DXTexCreateTest, HalfFloatLevelsAreAveraged) {
    // The height is already 1, so only the two horizontal neighbours are averaged.
    IDirect3DTexture9* t = Make(2, 1, 2, D3DFMT_A16B16G16R16F);
    ASSERT_NE(t, nullptr);
    Fill<std::uint64_t>(t, 0, {0x3C003C003C003C00ull, 0x4000400040004000ull}); // 1.0, 2.0
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_DEFAULT), D3D_OK);
    EXPECT_EQ(Read<std::uint64_t>(t, 1)[0], 0x3E003E003E003E00ull); // 1.5
}

TEST_F(D3DXTexCreateTest, CubeTexturesAreFilteredFaceByFace) {
    IDirect3DCubeTexture9* cube = nullptr;
    // Made by the device directly, so the fixture does not track it and the test releases it at
    // the end.
    ASSERT_EQ(device->CreateCubeTexture(2, 2, 0, D3DFMT_L8, D3DPOOL_MANAGED, &cube, nullptr),
              D3D_OK);
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        auto* bits = static_cast<BYTE*>(locked.pBits);
        // The top row differs per face and the bottom row is 0, so the 1x1 level is face * 40 * 2
        // / 4 = face * 20. Face 5 gives 200 and 100, within a byte, and a mix-up of faces would
        // show.
        bits[0] = bits[1] = BYTE(face * 40);
        bits[locked.Pitch] = bits[locked.Pitch + 1] = 0;
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    ASSERT_EQ(D3DXFilterTexture(cube, nullptr, 0, D3DX_DEFAULT), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 1, &locked, nullptr, D3DLOCK_READONLY),
                  D3D_OK);
        EXPECT_EQ(static_cast<BYTE*>(locked.pBits)[0], face * 20) << face;
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 1);
    }
    cube->Release();
}

// Channel bytes of an A8R8G8B8 normal-map texel.
struct Biased {
    // Normal components from -1 to 1 are stored as (n + 1) / 2 * 255: 0 becomes 128, 0.707 becomes
    // 218 and -0.707 becomes 37.
    int r, g, b, a;
};
Biased Split(DWORD v) {
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
}

TEST_F(D3DXTexCreateTest, NormalMapsUseCentralDifferencesAndWrapAtTheEdges) {
    // Heights in red: a ramp 0, 1/3, 2/3, 1 across each row (255 / 3 = 85 per step).
    IDirect3DTexture9* heights = Make(4, 2, 1, D3DFMT_A8R8G8B8);
    // The normal map needs the size of its height map; NormalMapsRefuseMismatchedTextures covers
    // the opposite.
    IDirect3DTexture9* normals = Make(4, 2, 1, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(heights && normals);
    std::vector<DWORD> ramp;
    // Both rows are the same, so there is no vertical slope and green stays at the middle value.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            ramp.push_back(DWORD(x * 85) << 16);
    Fill<DWORD>(heights, 0, ramp);
    ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, 0, D3DX_CHANNEL_RED, 3.0f), D3D_OK);
    const auto out = Read<DWORD>(normals, 0);
    // Inside: dx = (2/3 - 0) / 2 * 3 = 1: normal (-1, 0, 1) / sqrt 2.
    const Biased inside = Split(out[1]);
    // Red is -0.707 stored as 37 and blue is 0.707 stored as 218. Alpha is 255 although the height
    // texels have alpha 0, so it is not copied from the source.
    EXPECT_NEAR(inside.r, 37, 1);
    EXPECT_NEAR(inside.g, 128, 1);
    EXPECT_NEAR(inside.b, 218, 1);
    EXPECT_EQ(inside.a, 255);
    // Column 0 wraps to column 3: dx = (1/3 - 1) / 2 * 3 = -1: normal (1, 0, 1) / sqrt 2.
    EXPECT_NEAR(Split(out[0]).r, 218, 1);

    // Mirrored edges: column 0's left neighbour is column 1, so no slope there.
    ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, D3DX_NORMALMAP_MIRROR,
                                   D3DX_CHANNEL_RED, 3.0f),
              D3D_OK);
    // Both neighbours of column 0 are now column 1, the difference is 0, and red drops from 218 to
    // the middle value.
    EXPECT_NEAR(Split(Read<DWORD>(normals, 0)[0]).r, 128, 1);
    // The inverted sign turns the slope around.
    ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, D3DX_NORMALMAP_INVERTSIGN,
                                   D3DX_CHANNEL_RED, 3.0f),
              D3D_OK);
    // The same texel gave 37 without the flag; 218 is its mirror image around the middle.
    EXPECT_NEAR(Split(Read<DWORD>(normals, 0)[1]).r, 218, 1);
    // Heights from a channel with nothing in it: flat.
    ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, 0, D3DX_CHANNEL_GREEN, 3.0f), D3D_OK);
    // All green values are 0, so the slope is 0 and the normal is (0, 0, 1), stored as 128, 128,
    // 255. No square root is rounded here, so the check is exact.
    const Biased flat = Split(Read<DWORD>(normals, 0)[2]);
    EXPECT_EQ(flat.r, 128);
    EXPECT_EQ(flat.g, 128);
    EXPECT_EQ(flat.b, 255);
}

TEST_F(D3DXTexCreateTest, NormalMapsRefuseMismatchedTextures) {
    // The same height but twice the width, so one differing side is enough for a refusal.
    IDirect3DTexture9* a = Make(4, 4, 1, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* b = Make(8, 4, 1, D3DFMT_A8R8G8B8);
    EXPECT_EQ(D3DXComputeNormalMap(b, a, nullptr, 0, D3DX_CHANNEL_RED, 1.0f), D3DERR_INVALIDCALL);
    // The value 3 has two bits set, while the height must come from a single channel.
    EXPECT_EQ(D3DXComputeNormalMap(a, a, nullptr, 0, 3, 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeNormalMap(a, nullptr, nullptr, 0, D3DX_CHANNEL_RED, 1.0f),
              D3DERR_INVALIDCALL);
}

} // namespace

} // namespace D3DXTexCreateTestFile
