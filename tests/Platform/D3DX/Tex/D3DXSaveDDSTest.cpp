// DDS files written from textures of the recording device: a pinned header,
// every level read back by the DDS reader with the same texels, and the
// formats, file types and textures the writer refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "Platform/Direct3D/D3D9Fixture.h"
#include "Support/TempFolder.h"

namespace D3DXSaveDDSTestFile {

using D3D9Testing::DeviceTest;

// Fills every level with bytes that differ per level and per position.
void Fill(IDirect3DTexture9* texture, UINT bytesPerPixel) {
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        // A fatal ASSERT needs a void function and leaves only this helper, so after a failed lock
        // the calling test still runs on.
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT row = 0; row < desc.Height; ++row) {
            // Rows are stepped by Pitch, which may be wider than the texels, so padding bytes are
            // left as they were. The pattern wraps at 256: level 1, row 2, byte 3 gets 61 + 34 +
            // 15 + 1 = 111.
            auto* p = static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch;
            for (UINT i = 0; i < desc.Width * bytesPerPixel; ++i)
                p[i] = static_cast<std::uint8_t>(level * 61 + row * 17 + i * 5 + 1);
        }
        texture->UnlockRect(level);
    }
}

// Returns one level with the row padding taken out, so textures with different pitches can be
// compared directly. bytesPerPixel must match the texture's format, and a failed lock gives an
// empty vector.
std::vector<std::uint8_t> Level(IDirect3DTexture9* texture, UINT level, UINT bytesPerPixel) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    std::vector<std::uint8_t> bytes;
    for (UINT row = 0; row < desc.Height; ++row) {
        const auto* p = static_cast<const std::uint8_t*>(locked.pBits) + row * locked.Pitch;
        bytes.insert(bytes.end(), p, p + desc.Width * bytesPerPixel);
    }
    texture->UnlockRect(level);
    return bytes;
}

class D3DXSaveDDSTest : public DeviceTest {
protected:
    // EXPECT is used because a function with a return value cannot hold a fatal ASSERT; callers
    // therefore check for null themselves. The caller owns the returned reference and has to
    // Release it.
    IDirect3DTexture9* Make(UINT width, UINT height, UINT levels, D3DFORMAT format,
                            D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, levels, 0, format, pool, &texture, nullptr),
                  D3D_OK);
        return texture;
    }
    TempFolder folder;
};

// The whole file is compared, so a header field that is not listed below has to be zero. That
// includes the level count at offset 28, which stays 0 for a single level.
TEST_F(D3DXSaveDDSTest, OneTexelFileHasThePinnedHeader) {
    IDirect3DTexture9* texture = Make(1, 1, 1, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    Fill(texture, 4);
    ASSERT_EQ(D3DXSaveTextureToFileA("one.dds", D3DXIFF_DDS, texture, nullptr), D3D_OK);
    texture->Release();
    const std::vector<std::uint8_t> file = TempFolder::Read("one.dds");
    // 128 bytes of magic and header, then one 4-byte texel.
    std::vector<std::uint8_t> expected(132, 0);
    // Pairs of byte offset and 32-bit value. The last pair is the texel itself: Fill writes 1, 6,
    // 11 and 16 at level 0, row 0, which read as a little-endian number give 0x100B0601.
    const std::uint32_t fields[][2] = {
        {0, 0x20534444}, {4, 124},    {8, 0x100F},       {12, 1},       {16, 1},
        {20, 4},         {76, 32},    {80, 0x41},        {88, 32},      {92, 0xFF0000},
        {96, 0xFF00},    {100, 0xFF}, {104, 0xFF000000}, {108, 0x1000}, {128, 0x100B0601}};
    // Values are laid down low byte first whatever the host's byte order: 0x100F at offset 8
    // becomes 0F 10 00 00.
    for (const auto& field : fields)
        for (int i = 0; i < 4; ++i)
            expected[field[0] + i] = static_cast<std::uint8_t>(field[1] >> (8 * i));
    EXPECT_EQ(file, expected);
}

// BytesPerPixel has to agree with Format, since Fill and Level take their row lengths from it and
// too large a value would run past the row.
struct FormatCase {
    D3DFORMAT Format;
    UINT BytesPerPixel;
};

// Adds the parameter to the fixture above, so Make and the temporary folder serve the
// parameterised test too.
class D3DXSaveDDSFormatTest : public D3DXSaveDDSTest,
                              public ::testing::WithParamInterface<FormatCase> {};

TEST_P(D3DXSaveDDSFormatTest, EveryLevelReadsBackUnchanged) {
    const FormatCase c = GetParam();
    IDirect3DTexture9* texture = Make(8, 4, 0, c.Format); // full chain: 8x4 ... 1x1
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    Fill(texture, c.BytesPerPixel);
    ASSERT_EQ(D3DXSaveTextureToFileA("chain.dds", D3DXIFF_DDS, texture, nullptr), D3D_OK);

    const std::vector<std::uint8_t> file = TempFolder::Read("chain.dds");
    // The levels 8x4, 4x2, 2x1 and 1x1 hold 43 texels, stored without row padding. That makes 300
    // bytes at 4 bytes per pixel, 214 at 2 and 171 at 1.
    EXPECT_EQ(file.size(), 128u + (32 + 8 + 2 + 1) * c.BytesPerPixel);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* loaded = nullptr;
    // Level count and format are both taken from the file and no other size is asked for, so the
    // levels compared below come from the file's data and not from filtering or conversion.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                  D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                  0, &info, nullptr, &loaded),
              D3D_OK);
    EXPECT_EQ(info.Format, c.Format);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.MipLevels, 4u);
    ASSERT_EQ(loaded->GetLevelCount(), 4u);
    // Both sides go through Level, which drops the padding, so only texels can differ.
    for (UINT level = 0; level < 4; ++level)
        EXPECT_EQ(Level(loaded, level, c.BytesPerPixel), Level(texture, level, c.BytesPerPixel))
            << "level " << level;
    loaded->Release();
    texture->Release();
}

// One format for each pixel size of 4, 2 and 1 bytes; the narrow ones would show up rows padded to
// four bytes.
INSTANTIATE_TEST_SUITE_P(Formats, D3DXSaveDDSFormatTest,
                         ::testing::Values(FormatCase{D3DFMT_A8R8G8B8, 4},
                                           FormatCase{D3DFMT_R5G6B5, 2}, FormatCase{D3DFMT_A8, 1}));

// argb is in a format the writer takes in the tests above, so each refusal that uses it comes from
// the other arguments.
TEST_F(D3DXSaveDDSTest, RefusesWhatItCannotWrite) {
    IDirect3DTexture9* argb = Make(4, 4, 1, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* xrgb = Make(4, 4, 1, D3DFMT_X8R8G8B8);
    ASSERT_NE(argb, nullptr);
    ASSERT_NE(xrgb, nullptr);
    EXPECT_EQ(D3DXSaveTextureToFileA("a.bmp", D3DXIFF_BMP, argb, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileA("x.dds", D3DXIFF_DDS, xrgb, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileA(nullptr, D3DXIFF_DDS, argb, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileA("n.dds", D3DXIFF_DDS, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The writer does not create folders; a path it cannot open is reported with the same code as
    // a bad argument.
    EXPECT_EQ(D3DXSaveTextureToFileA("missing/folder/a.dds", D3DXIFF_DDS, argb, nullptr),
              D3DERR_INVALIDCALL);
    // A cube texture converts to the base texture pointer the function takes, so it can only be
    // turned away at run time, even though its format is a supported one.
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3D_OK);
    EXPECT_EQ(D3DXSaveTextureToFileA("c.dds", D3DXIFF_DDS, cube, nullptr), D3DERR_INVALIDCALL);
    cube->Release();
    argb->Release();
    xrgb->Release();
    // A refusal must come before the file is opened for writing, or an empty file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists("a.bmp"));
    EXPECT_FALSE(std::filesystem::exists("x.dds"));
    EXPECT_FALSE(std::filesystem::exists("c.dds"));
}

// D3DXIFF_TGA goes to the TGA writer: an 18-byte header, 32 bits with 8 alpha
// bits, rows from the top, pixels blue, green, red, alpha.
TEST_F(D3DXSaveDDSTest, TGAThroughTheFileFormatArgument) {
    IDirect3DTexture9* texture = Make(2, 2, 1, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The second texel has alpha 0 with a colour that is not black, so a writer that cleared or
    // premultiplied transparent texels would be caught.
    const std::uint32_t texels[2][2] = {{0x80112233u, 0x00445566u}, {0xFF778899u, 0x01AABBCCu}};
    // Each row is two 4-byte texels, copied to its own pitch offset.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
    texture->UnlockRect(0);
    ASSERT_EQ(D3DXSaveTextureToFileA("h.tga", D3DXIFF_TGA, texture, nullptr), D3D_OK);
    const std::vector<std::uint8_t> file = TempFolder::Read("h.tga");
    ASSERT_EQ(file.size(), 18u + 16u);
    EXPECT_EQ(file[2], 2);     // true colour
    EXPECT_EQ(file[12], 2);    // width
    EXPECT_EQ(file[14], 2);    // height
    EXPECT_EQ(file[16], 32);   // bits
    EXPECT_EQ(file[17], 0x28); // 8 alpha bits, top row first
    // The rows follow in memory order without flipping: 0x80112233 is stored as 33 22 11 80.
    const std::vector<std::uint8_t> pixels(file.begin() + 18, file.end());
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0x00,
                                                 0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0x01}));
    texture->Release();
}

} // namespace D3DXSaveDDSTestFile
