// Textures from files on disk onto the recording device: a file's own size,
// format and chain; a smaller size and another format made by box filtering and
// texel conversion (the editor's 32 x 32 ARGB button pictures); the default
// pool; and missing, cut and compressed-but-resized files refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "D3DX/Tex/D3DX9Tex.h"
#include "Platform/Direct3D/D3D9Fixture.h"
#include "Support/DDSFile.h"
#include "Support/TempFolder.h"

namespace D3DXTexFromFileTestFile {

namespace {

using D3D9Testing::DeviceTest;

// A 64 x 64 A8R8G8B8 top level of four 32 x 32 quadrants in four colours,
// with a lone odd texel in the first quadrant that averaging must blur.
std::vector<std::uint8_t> Quadrants() {
    constexpr std::uint32_t colours[4] = {0xFF102030u, 0x80F0E0D0u, 0xFF00FF00u, 0x000000FFu};
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint32_t c = colours[(y / 32) * 2 + x / 32];
            if (x == 0 && y == 0)
                c = 0xFF14243Cu; // 4 more in red and green, 12 more in blue
            for (int i = 0; i < 4; ++i)
                pixels.push_back(std::uint8_t(c >> (8 * i)));
        }
    return pixels;
}

std::uint32_t Texel(IDirect3DTexture9* texture, UINT level, UINT x, UINT y) {
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return 0xDEADBEEFu;
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(row[x * 4 + i]) << (8 * i);
    texture->UnlockRect(level);
    return value;
}

class D3DXTexFromFileTest : public DeviceTest {
protected:
    void TearDown() override {
        if (texture)
            texture->Release();
        DeviceTest::TearDown();
    }
    D3DSURFACE_DESC Top() {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        return desc;
    }

    TempFolder folder;
    IDirect3DTexture9* texture = nullptr;
};

TEST_F(D3DXTexFromFileTest, TheFilesOwnSizeFormatAndAFullChainInTheManagedPool) {
    TempFolder::Write("Grass.dds", DDSFile::Write(DDSFile::ARGB(64, 64, 1), Quadrants()));
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, "Grass.dds", &texture), D3D_OK);
    const D3DSURFACE_DESC top = Top();
    EXPECT_EQ(top.Width, 64u);
    EXPECT_EQ(top.Height, 64u);
    EXPECT_EQ(top.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(top.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    EXPECT_EQ(Texel(texture, 0, 0, 0), 0xFF14243Cu);
    EXPECT_EQ(Texel(texture, 0, 63, 63), 0x000000FFu);
    // A backslash path resolves like every other platform open.
    texture->Release();
    texture = nullptr;
    TempFolder::Write("Sub/Rock.dds", DDSFile::Write(DDSFile::ARGB(64, 64, 1), Quadrants()));
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, "Sub\\Rock.dds", &texture), D3D_OK);
}

TEST_F(D3DXTexFromFileTest, AButtonPictureIsBoxFilteredToThirtyTwoSquare) {
    TempFolder::Write("Grass.dds", DDSFile::Write(DDSFile::ARGB(64, 64, 1), Quadrants()));
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "Grass.dds", 32, 32, 1, 0, D3DFMT_A8R8G8B8,
                                           D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                           nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(info.Width, 64u); // the file's own information
    const D3DSURFACE_DESC top = Top();
    EXPECT_EQ(top.Width, 32u);
    EXPECT_EQ(top.Height, 32u);
    EXPECT_EQ(top.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    // Each picture texel is the mean of a 2 x 2 block: the odd texel adds a
    // quarter of its difference (1, 1 and 3) to the first one only.
    EXPECT_EQ(Texel(texture, 0, 0, 0), 0xFF112133u);
    EXPECT_EQ(Texel(texture, 0, 1, 0), 0xFF102030u);
    EXPECT_EQ(Texel(texture, 0, 31, 0), 0x80F0E0D0u);
    EXPECT_EQ(Texel(texture, 0, 0, 31), 0xFF00FF00u);
    EXPECT_EQ(Texel(texture, 0, 31, 31), 0x000000FFu);
}

TEST_F(D3DXTexFromFileTest, AnotherFormatInTheDefaultPoolIsConvertedAndSent) {
    TempFolder::Write("Grass.dds", DDSFile::Write(DDSFile::ARGB(64, 64, 1), Quadrants()));
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, "Grass.dds", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                           D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DX_DEFAULT,
                                           D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    const D3DSURFACE_DESC top = Top();
    EXPECT_EQ(top.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(top.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(top.Width, 64u);
}

TEST_F(D3DXTexFromFileTest, MissingCutAndUnconvertibleFilesAreRefused) {
    std::vector<std::uint8_t> cut = DDSFile::Write(DDSFile::ARGB(64, 64, 1), Quadrants());
    cut.resize(1000);
    TempFolder::Write("cut.dds", cut);
    TempFolder::Write("dxt.dds", DDSFile::Write(DDSFile::Compressed(64, 64, 1, '1'),
                                                std::vector<std::uint8_t>(64 * 64 / 2, 0)));
    TempFolder::Write("empty.dds", std::vector<std::uint8_t>());
    struct Case {
        const char* file;
        UINT side;
        D3DFORMAT format;
        HRESULT result;
    } cases[] = {
        {"nowhere.dds", D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DERR_NOTAVAILABLE},
        {"empty.dds", D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"cut.dds", D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DXERR_INVALIDDATA},
        {"cut.dds", 32, D3DFMT_A8R8G8B8, D3DXERR_INVALIDDATA},
        {"dxt.dds", 32, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* made = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileExA(device, c.file, c.side, c.side, 1, 0, c.format,
                                               D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, &made),
                  c.result)
            << c.file << " " << c.side;
        EXPECT_EQ(made, nullptr) << c.file;
    }
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "dxt.dds", &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, nullptr, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, "dxt.dds", nullptr), D3DERR_INVALIDCALL);
}

} // namespace

} // namespace D3DXTexFromFileTestFile
