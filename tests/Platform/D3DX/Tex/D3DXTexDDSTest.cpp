// DDS files read by D3DX from memory onto the recording device: the header
// information, level chains and texels read back through LockRect, smaller
// requested sizes that drop the file's top levels, levels the file lacks made by
// box filtering (DXT and float files too), the default pool, and files that are cut short or lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "D3DX/Tex/D3DX9Tex.h"
#include "Platform/Direct3D/D3D9Fixture.h"
#include "Support/DDSFile.h"

namespace D3DXTexDDSTestFile {

namespace {

using D3D9Testing::DeviceTest;

// The packed bytes of one level (rows of 4x4 blocks for compressed formats).
std::vector<std::uint8_t> ReadLevel(IDirect3DTexture9* texture, UINT level, UINT blockBytes,
                                    UINT bytesPerPixel) {
    // A blockBytes of 0 selects the uncompressed layout; otherwise bytesPerPixel is ignored, and
    // callers pass 0 for it.
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    // Sizes round up to whole blocks, since even a 1x1 level takes a full 4x4 block: (1 + 3) / 4 =
    // 1.
    const UINT rowBytes =
        blockBytes ? (desc.Width + 3) / 4 * blockBytes : desc.Width * bytesPerPixel;
    const UINT rows = blockBytes ? (desc.Height + 3) / 4 : desc.Height;
    std::vector<std::uint8_t> bytes;
    for (UINT row = 0; row < rows; ++row) {
        // For compressed formats Pitch is the distance between rows of blocks, not rows of pixels.
        const auto* p = static_cast<const std::uint8_t*>(locked.pBits) + row * locked.Pitch;
        bytes.insert(bytes.end(), p, p + rowBytes);
    }
    texture->UnlockRect(level);
    return bytes;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& chain, std::size_t offset,
                                std::size_t count) {
    // offset + count must not pass the end of chain; there is no check here.
    return {chain.begin() + offset, chain.begin() + offset + count};
}

class D3DXTexDDSTest : public DeviceTest {
protected:
    // Loads a file into the texture member with the default filters and fills info. Each call
    // replaces the texture of the one before, so a test can load several files in turn.
    HRESULT Create(const std::vector<std::uint8_t>& file, UINT width, UINT height, UINT levels,
                   D3DPOOL pool = D3DPOOL_MANAGED, D3DFORMAT format = D3DFMT_UNKNOWN) {
        // Released and set to null first, so a failed load leaves no texture from an earlier call
        // behind; the tests check for null after a refusal.
        Release();
        return D3DXCreateTextureFromFileInMemoryEx(
            device, file.data(), static_cast<UINT>(file.size()), width, height, levels, 0, format,
            pool, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture);
    }
    // Setting the pointer to null makes a second call harmless, which matters because both Create
    // and TearDown call this.
    void Release() {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    // The texture goes before the base class tears down.
    void TearDown() override {
        Release();
        DeviceTest::TearDown();
    }
    // Needs a loaded texture, so tests assert that Create succeeded before they call it.
    D3DSURFACE_DESC Level(UINT level) {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        return desc;
    }

    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
};

TEST_F(D3DXTexDDSTest, ImageInfoOfADxt1ChainAndOfAPlainFile) {
    // The digit '1' selects DXT1, whose blocks take 8 bytes. As in ReadLevel, the last two Chain
    // arguments are bytes per block and bytes per pixel, one of them 0. Seven levels are the full
    // chain for 64x32.
    auto file =
        DDSFile::Write(DDSFile::Compressed(64, 32, 7, '1'), DDSFile::Chain(64, 32, 7, 8, 0));
    D3DXIMAGE_INFO got{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &got),
              D3D_OK);
    EXPECT_EQ(got.Width, 64u);
    EXPECT_EQ(got.Height, 32u);
    EXPECT_EQ(got.Depth, 1u);
    EXPECT_EQ(got.MipLevels, 7u);
    EXPECT_EQ(got.Format, D3DFMT_DXT1);
    EXPECT_EQ(got.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(got.ImageFileFormat, D3DXIFF_DDS);

    // Without the mip-map count flag the file has one level.
    file = DDSFile::Write(DDSFile::ARGB(3, 5, 0), DDSFile::Chain(3, 5, 1, 0, 4));
    // The same struct is filled again, so a level count left over from the first file would be
    // seen as 7.
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &got),
              D3D_OK);
    // The count is reported as 1, not as the 0 written in the header.
    EXPECT_EQ(got.MipLevels, 1u);
    EXPECT_EQ(got.Format, D3DFMT_A8R8G8B8);
}

TEST_F(D3DXTexDDSTest, PixelFormatsFromMasksAndCodes) {
    struct Case {
        std::uint32_t flags, fourCC, bits, red, green, blue, alpha;
        D3DFORMAT expected;
    };
    // The flags decide which of the other fields count: 0x40 colour masks, 0x1 an alpha mask with
    // them, 0x20000 luminance, 0x2 alpha alone and 0x4 the code. Codes 113 and 114 are the numeric
    // D3DFORMAT values of the float formats.
    const Case cases[] = {
        {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
        // An alpha mask without the alpha flag does not count.
        {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_X8R8G8B8},
        {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
        {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
        {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
        {0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
        {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
        {0x20000, 0, 8, 0xFF, 0, 0, 0, D3DFMT_L8},
        {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8L8},
        {0x2, 0, 8, 0, 0, 0, 0xFF, D3DFMT_A8},
        {0x4, DDSFile::FourCC('D', 'X', 'T', '3'), 0, 0, 0, 0, 0, D3DFMT_DXT3},
        {0x4, DDSFile::FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0, 0, D3DFMT_DXT5},
        {0x4, 113, 0, 0, 0, 0, 0, D3DFMT_A16B16G16R16F},
        {0x4, 114, 0, 0, 0, 0, 0, D3DFMT_R32F},
    };
    for (const Case& c : cases) {
        // A fresh header for each case, so no mask carries over from the one before.
        DDSFile::Header header;
        header.width = header.height = 4;
        header.pixelFlags = c.flags, header.fourCC = c.fourCC, header.bits = c.bits;
        header.red = c.red, header.green = c.green, header.blue = c.blue, header.alpha = c.alpha;
        // 256 bytes, more than enough for a 4x4 image in each of these formats; the widest, at 8
        // bytes per pixel, needs 128. Too little data would fail for its size and not for its
        // format.
        auto file = DDSFile::Write(header, std::vector<std::uint8_t>(4 * 4 * 16, 0));
        D3DXIMAGE_INFO got{};
        ASSERT_EQ(
            D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &got),
            D3D_OK)
            << c.expected;
        EXPECT_EQ(got.Format, c.expected);
    }
}

TEST_F(D3DXTexDDSTest, Dxt1ChainLoadsEveryLevelsTexels) {
    // The levels are 16x8, 8x4, 4x2, 2x1 and 1x1, which take 64, 16, 8, 8 and 8 bytes, as the last
    // three fill one block each.
    const auto chain = DDSFile::Chain(16, 8, 5, 8, 0);
    const auto file = DDSFile::Write(DDSFile::Compressed(16, 8, 5, '1'), chain);
    ASSERT_EQ(Create(file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    EXPECT_EQ(info.MipLevels, 5u);
    for (UINT level = 0; level < 5; ++level) {
        const D3DSURFACE_DESC desc = Level(level);
        EXPECT_EQ(desc.Format, D3DFMT_DXT1);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // A side that has reached 1 stays there: 8 >> 4 would be 0 for the last level.
        EXPECT_EQ(desc.Width, std::max(1u, 16u >> level));
        EXPECT_EQ(desc.Height, std::max(1u, 8u >> level));
        // The expected bytes are cut from the chain the file was built from, so a level read from
        // a wrong offset does not match.
        const std::size_t bytes = DDSFile::LevelBytes(desc.Width, desc.Height, 8, 0);
        EXPECT_EQ(ReadLevel(texture, level, 8, 0),
                  Slice(chain, DDSFile::LevelOffset(16, 8, level, 8, 0), bytes))
            << "level " << level;
    }
}

TEST_F(D3DXTexDDSTest, SmallerSizeDropsTheFilesTopLevels) {
    // 256 x 256 with 9 levels asked for at 128 x 128: the file's second level
    // becomes the top of an 8-level texture.
    const auto chain = DDSFile::Chain(256, 256, 9, 8, 0);
    const auto file = DDSFile::Write(DDSFile::Compressed(256, 256, 9, '1'), chain);
    ASSERT_EQ(Create(file, 128, 128, 8), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 8u);
    EXPECT_EQ(Level(0).Width, 128u);
    EXPECT_EQ(Level(7).Width, 1u);
    // Texture level n is file level n + 1. Level 0 is 128x128, so 32 by 32 blocks of 8 bytes;
    // level 7 is the file's level 8, a single block.
    EXPECT_EQ(ReadLevel(texture, 0, 8, 0),
              Slice(chain, DDSFile::LevelOffset(256, 256, 1, 8, 0), 32 * 32 * 8));
    EXPECT_EQ(ReadLevel(texture, 7, 8, 0),
              Slice(chain, DDSFile::LevelOffset(256, 256, 8, 8, 0), 8));
    // The info still describes the file.
    EXPECT_EQ(info.Width, 256u);
    EXPECT_EQ(info.MipLevels, 9u);

    // A size that is no level of the file is not rescaled.
    EXPECT_EQ(Create(file, 100, 100, 1), D3DERR_NOTAVAILABLE);
    // The 128x128 texture was released when Create started, so null shows that the refused load
    // made none.
    EXPECT_EQ(texture, nullptr);
    // Nor is the format converted.
    EXPECT_EQ(Create(file, 0, 0, 1, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8), D3DERR_NOTAVAILABLE);
}

TEST_F(D3DXTexDDSTest, A8R8G8B8LevelsTheFileLacksAreBoxFiltered) {
    // 2 x 2, one level; the full chain asks for a 1 x 1 level too.
    const std::vector<std::uint8_t> pixels = {
        0x10, 0x20, 0x30, 0xFF, 0x20, 0x40, 0x60, 0xFF, // blue, green, red, alpha
        0x30, 0x60, 0x90, 0x00, 0x43, 0x80, 0xC0, 0x00};
    // The header gives a level count of 0, which stands for the one level present.
    const auto file = DDSFile::Write(DDSFile::ARGB(2, 2, 0), pixels);
    // The 1x1 level is computed per channel. Green is (32 + 64 + 96 + 128) / 4 = 80 or 0x50, red
    // is 480 / 4 = 120 or 0x78, and alpha is 510 / 4 = 127.5, rounded up to 0x80.
    ASSERT_EQ(Create(file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    EXPECT_EQ(Level(0).Format, D3DFMT_A8R8G8B8);
    // The level that came with the file is kept byte for byte; only the missing one is calculated.
    EXPECT_EQ(ReadLevel(texture, 0, 0, 4), pixels);
    // Means rounded to nearest: (0x10 + 0x20 + 0x30 + 0x43) / 4 = 40.75 gives 0x29.
    EXPECT_EQ(ReadLevel(texture, 1, 0, 4), (std::vector<std::uint8_t>{0x29, 0x50, 0x78, 0x80}));

    // One level asked for, one given.
    ASSERT_EQ(Create(file, 0, 0, 1), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
}

// One pixel of a DXT1, DXT3 or DXT5 level (packed block rows) as A8R8G8B8.
D3DCOLOR DxtPixel(const std::vector<std::uint8_t>& level, UINT width, D3DFORMAT format, UINT x,
                  UINT y) {
    // A DXT1 block is 8 bytes of colour; DXT3 and DXT5 put 8 bytes of alpha in front of it. This
    // decoder is separate from the code under test, so the made levels are not checked by their
    // own encoder.
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // Blocks lie row by row, with the width rounded up to whole blocks. In a level 8 wide, pixel
    // (5, 2) is in block 1, and its index within the block is 2 * 4 + 1 = 9.
    const std::uint8_t* block = level.data() + ((y / 4) * ((width + 3) / 4) + x / 4) * blockBytes;
    const UINT i = (y % 4) * 4 + x % 4;
    const std::uint8_t* colour = format == D3DFMT_DXT1 ? block : block + 8;
    // The two 5:6:5 end points are stored low byte first.
    const UINT c0 = colour[0] | colour[1] << 8, c1 = colour[2] | colour[3] << 8;
    // Widens 5 or 6 bits to 8 by repeating the top bits below, so the extremes map to 0 and 255:
    // 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. Channel 1 is green, the one with 6 bits.
    auto expand = [](UINT c, int channel) {
        const UINT v[3] = {c >> 11, (c >> 5) & 63u, c & 31u};
        return channel == 1 ? (v[1] << 2 | v[1] >> 4) : (v[channel] << 3 | v[channel] >> 2);
    };
    // One byte per row of four pixels, two bits per pixel, the leftmost in the lowest bits.
    const UINT index = (colour[4 + i / 4] >> (2 * (i % 4))) & 3u;
    UINT rgb[3], alpha = 255;
    for (int ch = 0; ch < 3; ++ch) {
        const UINT a = expand(c0, ch), b = expand(c1, ch);
        // The order of the end points is itself information in DXT1: c0 > c1 means two colours in
        // between at thirds, otherwise one at the middle plus black. DXT3 and DXT5 use four
        // colours whatever the order.
        const bool four = c0 > c1 || format != D3DFMT_DXT1;
        const UINT table[4] = {a, b, four ? (2 * a + b + 1) / 3 : (a + b) / 2,
                               four ? (a + 2 * b + 1) / 3 : 0};
        rgb[ch] = table[index];
    }
    // In the three-colour mode index 3 is transparent black, so alpha has to follow the same
    // condition as the colour table.
    if (format == D3DFMT_DXT1 && c0 <= c1 && index == 3)
        alpha = 0;
    // Two pixels share a byte, the left one in the low half. Multiplying by 17 spreads 0 to 15
    // over 0 to 255.
    if (format == D3DFMT_DXT3)
        alpha = ((block[i / 2] >> (4 * (i % 2))) & 15u) * 17u;
    if (format == D3DFMT_DXT5) {
        // The sixteen 3-bit indices run across byte borders, so the six bytes after the end points
        // are joined into one 48-bit number first, low byte first.
        std::uint64_t bits = 0;
        for (int b = 0; b < 6; ++b)
            bits |= static_cast<std::uint64_t>(block[2 + b]) << (8 * b);
        const UINT a0 = block[0], a1 = block[1], k = (bits >> (3 * i)) & 7u;
        // Codes 0 and 1 are the end points. With a0 > a1 the other six divide the range into
        // sevenths: for 255 and 0, code 2 gives (6 * 255 + 3) / 7 = 219. Otherwise four codes
        // divide it into fifths, and 6 and 7 are fixed at 0 and 255.
        if (k < 2)
            alpha = k == 0 ? a0 : a1;
        else if (a0 > a1)
            alpha = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
        else
            alpha = k == 6 ? 0 : k == 7 ? 255 : ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
    }
    return alpha << 24 | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

::testing::AssertionResult ColourNear(D3DCOLOR actual, D3DCOLOR expected, int tolerance) {
    // Runs over all four bytes, alpha included. The bytes become signed before the subtraction, as
    // an unsigned difference would wrap round instead of going below zero.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((actual >> shift) & 255) -
                     static_cast<int>((expected >> shift) & 255)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << actual << ", expected " << expected;
    return ::testing::AssertionSuccess();
}

// A DXT1 block of one 5:6:5 colour.
std::vector<std::uint8_t> SolidDxt1(std::uint16_t colour) {
    // The second end point and all indices are 0, so every pixel takes the first end point. The
    // colour is stored low byte first.
    return {static_cast<std::uint8_t>(colour),
            static_cast<std::uint8_t>(colour >> 8),
            0,
            0,
            0,
            0,
            0,
            0};
}

// 8 x 8, one level, red on the left and blue on the right: the full chain is
// made, each level the box-filtered one above re-encoded.
TEST_F(D3DXTexDDSTest, Dxt1LevelsTheFileLacksAreMadeFromTheImage) {
    // Two rows of blocks, each with a red block and then a blue one, 32 bytes in all.
    std::vector<std::uint8_t> blocks;
    for (int row = 0; row < 2; ++row)
        for (std::uint16_t colour : {std::uint16_t(0xF800), std::uint16_t(0x001F)}) {
            const auto block = SolidDxt1(colour);
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
    const auto file = DDSFile::Write(DDSFile::Compressed(8, 8, 1, '1'), blocks);
    // A level count of 0 and D3DX_DEFAULT both ask for the full chain, and must give the same
    // result.
    for (UINT asked : {0u, UINT(D3DX_DEFAULT)}) {
        ASSERT_EQ(Create(file, D3DX_DEFAULT, D3DX_DEFAULT, asked), D3D_OK);
        // 8, 4, 2 and 1 are four levels. The last is one purple pixel whose 127.5 has no exact
        // 5-bit value: the nearest expand to 123 and 132, hence the tolerance of 5 around 128.
        ASSERT_EQ(texture->GetLevelCount(), 4u);
        EXPECT_EQ(ReadLevel(texture, 0, 8, 0), blocks) << "the file's level as it is";
        // In levels 1 and 2, with sides 4 and 2, the border between the halves still falls between
        // pixels, so opposite corners stay pure red and pure blue. At these sizes both colours
        // share one block and have to become its two end points.
        for (UINT level = 1; level < 3; ++level) {
            const UINT side = 8u >> level;
            EXPECT_EQ(Level(level).Format, D3DFMT_DXT1);
            const auto bytes = ReadLevel(texture, level, 8, 0);
            EXPECT_EQ(DxtPixel(bytes, side, D3DFMT_DXT1, 0, 0), 0xFFFF0000u) << "level " << level;
            EXPECT_EQ(DxtPixel(bytes, side, D3DFMT_DXT1, side - 1, side - 1), 0xFF0000FFu)
                << "level " << level;
        }
        // The last level is the mean of both halves.
        EXPECT_TRUE(ColourNear(DxtPixel(ReadLevel(texture, 3, 8, 0), 1, D3DFMT_DXT1, 0, 0),
                               0xFF800080u, 5));
    }
}

// DXT5 and DXT3 keep their alpha through the made levels: opaque above,
// transparent below, half in the last level.
TEST_F(D3DXTexDDSTest, Dxt3AndDxt5LevelsKeepTheirAlpha) {
    // The DXT5 indices take 3 bits each: the first three index bytes are 0 for the upper eight
    // pixels, and 0x49 0x92 0x24 repeats the value 1 for the lower eight.
    struct Case {
        char digit;
        D3DFORMAT format;
        std::vector<std::uint8_t> alpha; // the alpha half of the block
    } cases[] = {
        // Explicit 4-bit alphas: the top two rows 15, the bottom two 0.
        {'3', D3DFMT_DXT3, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        // End points 255 and 0; indices 0 (255) above, 1 (0) below.
        {'5', D3DFMT_DXT5, {255, 0, 0, 0, 0, 0x49, 0x92, 0x24}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> block = c.alpha;
        const auto green = SolidDxt1(0x07E0);
        // The alpha half has to come first, where DxtPixel expects it.
        block.insert(block.end(), green.begin(), green.end());
        const auto file = DDSFile::Write(DDSFile::Compressed(4, 4, 1, c.digit), block);
        ASSERT_EQ(Create(file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), 3u) << c.digit;
        const auto top = ReadLevel(texture, 0, 16, 0);
        // Checks the handmade block and the decoder before anything is concluded from the made
        // levels; a fatal ASSERT, since the later checks would mean nothing otherwise.
        ASSERT_EQ(DxtPixel(top, 4, c.format, 0, 0), 0xFF00FF00u) << "the block reads as meant";
        ASSERT_EQ(DxtPixel(top, 4, c.format, 0, 3), 0x0000FF00u) << "the block reads as meant";
        const auto middle = ReadLevel(texture, 1, 16, 0);
        EXPECT_EQ(DxtPixel(middle, 2, c.format, 1, 0), 0xFF00FF00u) << c.digit;
        // The transparent pixel is still expected to be green: the colour is kept and not
        // blackened along with the alpha.
        EXPECT_EQ(DxtPixel(middle, 2, c.format, 1, 1), 0x0000FF00u) << c.digit;
        // Half alpha is 127.5, and the nearest DXT3 values are 7 * 17 = 119 and 8 * 17 = 136,
        // which lie 9 and 8 away from 0x80. A tolerance of 9 accepts either.
        EXPECT_TRUE(
            ColourNear(DxtPixel(ReadLevel(texture, 2, 16, 0), 1, c.format, 0, 0), 0x8000FF00u, 9))
            << c.digit; // DXT3 holds alpha in steps of 17
    }
}

// Float levels the file lacks are means of the values above.
TEST_F(D3DXTexDDSTest, FloatLevelsTheFileLacksAreBoxFiltered) {
    // The code is the numeric D3DFORMAT value, and the bytes are little-endian floats: 00 00 40 40
    // is 3.0 in 32 bits and 00 42 is 3.0 in 16.
    struct Case {
        std::uint32_t code;
        std::vector<std::uint8_t> pixels, expected;
    } cases[] = {
        // 1, 2, 3 and 6 as 32-bit floats: the mean is 3.
        {114,
         {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0xC0, 0x40},
         {0, 0, 0x40, 0x40}},
        // The same as 16-bit floats.
        {111, {0, 0x3C, 0, 0x40, 0, 0x42, 0, 0x46}, {0, 0x42}},
    };
    for (const Case& c : cases) {
        DDSFile::Header header;
        header.width = header.height = 2;
        header.fourCC = c.code;
        const auto file = DDSFile::Write(header, c.pixels);
        // The mean of 1, 2, 3 and 6 is 12 / 4 = 3, which both formats hold exactly, so the result
        // can be compared bit for bit.
        ASSERT_EQ(Create(file, D3DX_DEFAULT, D3DX_DEFAULT, 0), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), 2u) << c.code;
        // The last level is a single texel, so the length of the expected bytes is also the size
        // of a pixel.
        EXPECT_EQ(ReadLevel(texture, 1, 0, static_cast<UINT>(c.expected.size())), c.expected)
            << c.code;
    }
}

TEST_F(D3DXTexDDSTest, DefaultPoolTextureIsFilledThroughSystemMemory) {
    const auto file = DDSFile::Write(DDSFile::ARGB(4, 4, 3), DDSFile::Chain(4, 4, 3, 0, 4));
    ASSERT_EQ(Create(file, 0, 0, D3DX_FROM_FILE, D3DPOOL_DEFAULT), D3D_OK);
    // Only the description is checked: Direct3D 9 does not allow an ordinary default pool texture
    // to be locked, so ReadLevel cannot be used here.
    EXPECT_EQ(Level(0).Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
}

TEST_F(D3DXTexDDSTest, CubeFilesAreDescribedButNotLoaded) {
    DDSFile::Header header = DDSFile::ARGB(4, 4, 1);
    // 0x200 marks a cube file and 0xFC00 holds one bit for each of its six faces.
    header.caps2 = 0x200 | 0xFC00;
    // Six faces of 4x4 texels at 4 bytes. The data is complete, so the load below is refused as
    // not available and not as invalid data.
    const auto file = DDSFile::Write(header, std::vector<std::uint8_t>(6 * 4 * 4 * 4, 1));
    D3DXIMAGE_INFO got{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &got),
              D3D_OK);
    EXPECT_EQ(got.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(Create(file, 0, 0, 1), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(D3DXTexDDSTest, FilesThatAreCutShortOrLieAreInvalidData) {
    // A full DXT1 chain of 128 + 32 + 8 + 8 + 8 = 184 bytes after the 128-byte header. The broken
    // files below are made from it.
    const auto good =
        DDSFile::Write(DDSFile::Compressed(16, 16, 5, '1'), DDSFile::Chain(16, 16, 5, 8, 0));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    // Copies the good file and overwrites the four bytes at the given offset, leaving good itself
    // unchanged for the next case.
    auto edited = [&](std::size_t at, std::uint32_t value) {
        auto file = good;
        DDSFile::Put32(file, at, value);
        return file;
    };
    // The extreme sizes would slip through a size check done in 32 bits. A height of 0xFFFFFFFF
    // plus 3 wraps to 2, which is 0 rows of blocks; a width of 0x7FFFFFFF gives 0x20000000 blocks,
    // and times 8 bytes that wraps to 0. The chain of a 16x16 image ends at 5 levels, so 6 is
    // already one too many.
    std::vector<Case> cases = {
        {"header only half there", {good.begin(), good.begin() + 64}},
        {"last byte of the chain missing", {good.begin(), good.end() - 1}},
        {"pixel data missing", {good.begin(), good.begin() + 128}},
        {"wrong magic", edited(0, DDSFile::FourCC('D', 'D', 'S', 'X'))},
        {"header size not 124", edited(4, 120)},
        {"pixel format size not 32", edited(76, 0)},
        {"zero width", edited(16, 0)},
        {"zero height", edited(12, 0)},
        {"width far beyond the data", edited(16, 0x7FFFFFFF)},
        {"height at the 32-bit limit", edited(12, 0xFFFFFFFF)},
        {"more levels than the chain has", edited(28, 6)},
        {"level count at the 32-bit limit", edited(28, 0xFFFFFFFF)},
        {"unknown four-character code", edited(84, DDSFile::FourCC('A', 'T', 'I', '2'))},
        {"no pixel format flag", edited(80, 0)},
        {"cube with faces left out", edited(112, 0x200 | 0x400)},
        {"volume deeper than the data",
         [&] {
             // A volume needs three fields changed together: the volume bit here, the depth flag
             // in the header flags, and the depth of 64 at offset 24. The top level alone would
             // then take 64 * 128 = 8192 bytes, far more than the 184 present.
             auto file = edited(112, 0x200000);
             DDSFile::Put32(file, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x800000);
             DDSFile::Put32(file, 24, 64);
             return file;
         }()},
    };
    // The information reader and the loader must refuse each file with the same code, so a caller
    // that skips the first gets the same answer from the second.
    for (const Case& c : cases) {
        D3DXIMAGE_INFO got{};
        EXPECT_EQ(
            D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &got),
            D3DXERR_INVALIDDATA)
            << c.what;
        EXPECT_EQ(Create(c.file, 0, 0, D3DX_DEFAULT), D3DXERR_INVALIDDATA) << c.what;
        // Create clears the member before it loads, so null means that this very file produced no
        // texture.
        EXPECT_EQ(texture, nullptr) << c.what;
    }
    // Pins the numeric value of the error code, which the comparisons by name above would not
    // notice changing.
    EXPECT_EQ(D3DXERR_INVALIDDATA, static_cast<HRESULT>(0x88760B59));
    // The untouched file loads: the cases above fail for their one change.
    EXPECT_EQ(Create(good, 0, 0, D3DX_DEFAULT), D3D_OK);
}

} // namespace

} // namespace D3DXTexDDSTestFile
