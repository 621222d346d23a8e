// Textures from image data: the format chosen by the texture format mode, size
// fitting and mip-level counts, the texel packing of every format, palette
// expansion with transparency and colour bleeding, mip levels built from level
// 0, half floats, binding through the stage cache, and the surface's fitting.
#include "Engine/Rendering/Textures/TextureFixture.h"

#include <algorithm>

namespace TextureTestFile {

namespace {

using namespace TextureTesting;
namespace D3D9 = Platform::D3D9;

// ---- Format choice -----------------------------------------------------------------------

struct FormatCase {
    const char* name;
    int mode;
    // The value DetermineFormat returns, which can differ from the mode asked for: mode 1 is
    // stored as 4, and mode 14 as 15.
    int storage;
    D3DFORMAT format;
    int bytes;
};

class DetermineFormatTest : public TextureTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DetermineFormatTest, ModeGivesStorageFormatAndTexelSize) {
    const FormatCase& c = GetParam();
    ZK.SetTextureFormat(c.mode);
    ZKTexture texture;
    D3DFORMAT format{};
    int bytes = 0;
    EXPECT_EQ(ZKTextureInspector::DetermineFormat(texture, &format, &bytes), c.storage);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(bytes, c.bytes);
}

// Modes 8, 99 and -1 match no format and end like mode 0 in RGB565, so an unknown setting still
// yields a definite format and texel size.
INSTANTIATE_TEST_SUITE_P(
    Modes, DetermineFormatTest,
    ::testing::Values(FormatCase{"rgb565", 0, 0, D3DFMT_R5G6B5, 2},
                      FormatCase{"rgba4444", 1, 4, D3DFMT_A4R4G4B4, 2},
                      FormatCase{"rgba4444_mode10", 10, 4, D3DFMT_A4R4G4B4, 2},
                      FormatCase{"palettised_falls_back_to_565", 11, 0, D3DFMT_R5G6B5, 2},
                      FormatCase{"l6v5u5", 13, 13, D3DFMT_L6V5U5, 2},
                      FormatCase{"x8l8v8u8_acts_as_v8u8", 14, 15, D3DFMT_V8U8, 2},
                      FormatCase{"v8u8", 15, 15, D3DFMT_V8U8, 2},
                      FormatCase{"rgba8888", 16, 16, D3DFMT_A8R8G8B8, 4},
                      FormatCase{"mode8_unknown", 8, 0, D3DFMT_R5G6B5, 2},
                      FormatCase{"mode99_unknown", 99, 0, D3DFMT_R5G6B5, 2},
                      FormatCase{"negative_unknown", -1, 0, D3DFMT_R5G6B5, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureTest, Mode16WithoutRGBA8888GivesRGB565AndEmptySlotsEndAtRecordZero) {
    ZK.SetTextureFormat(16);
    // -1 marks a slot without a format; slot 4 is the one for A8R8G8B8 and slot 1 the one for
    // RGB565. Mode 16 then falls back to storage 0 with two-byte texels.
    ZK.DefaultTextureFormats[4] = -1; // no A8R8G8B8 textures
    ZKTexture texture;
    D3DFORMAT format{};
    int bytes = 0;
    EXPECT_EQ(ZKTextureInspector::DetermineFormat(texture, &format, &bytes), 0);
    EXPECT_EQ(format, D3DFMT_R5G6B5);
    EXPECT_EQ(bytes, 2);

    ZK.DefaultTextureFormats[1] = -1; // nor RGB565: neither palettised; the first record
    EXPECT_EQ(ZKTextureInspector::DetermineFormat(texture, &format, &bytes), 0);
    EXPECT_EQ(format, static_cast<D3DFORMAT>(ZK.TextureFormats[0].Format));
    // The size is that of record 0, one byte, while storage 0 is otherwise a 16-bit mode, so rows
    // have to be written by the returned size and not by the storage value.
    EXPECT_EQ(bytes, 1);
}

// ---- Fitting and level counts ----------------------------------------------------------------

struct FitCase {
    const char* name;
    int width, height, maxWidth, maxHeight;
    // Device limits: pow2 means that sizes must be powers of two even for a single level, square
    // that both sides must be equal.
    std::uint8_t pow2, square;
    int mipLevels;
    int fittedWidth, fittedHeight;
};

class FitTest : public TextureTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, SizesAreFittedToTheDevice) {
    const FitCase& c = GetParam();
    ZK.Caps.MaxTextureWidth = c.maxWidth;
    ZK.Caps.MaxTextureHeight = c.maxHeight;
    ZK.Caps.Pow2Textures = c.pow2;
    ZK.Caps.SquareTexture = c.square;
    ZK.Settings.MipLevels = c.mipLevels;
    int width = c.width, height = c.height;
    FitTextureSize(&width, &height, 0);
    EXPECT_EQ(width, c.fittedWidth);
    EXPECT_EQ(height, c.fittedHeight);
}

// Sides are raised, not rounded: 300 becomes 512 though 256 is nearer. The maximum wins over that,
// so 3000 comes down to 2048 while 10 goes up to 16. A square device takes the longer side for
// both, 512 x 128 giving 512 x 512. A maximum of 0 turns fitting off.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitTest,
    ::testing::Values(FitCase{"raised_to_powers_of_two", 300, 200, 2048, 2048, 0, 0, -1, 512, 256},
                      FitCase{"one_level_keeps_its_size", 300, 200, 2048, 2048, 0, 0, 1, 300, 200},
                      FitCase{"pow2_device_fits_one_level", 300, 200, 2048, 2048, 1, 0, 1, 512,
                              256},
                      FitCase{"tiny_raised_to_eight", 4, 4, 2048, 2048, 0, 0, -1, 8, 8},
                      FitCase{"exact_power_kept", 256, 256, 2048, 2048, 0, 0, -1, 256, 256},
                      FitCase{"square_device", 512, 128, 2048, 2048, 0, 1, -1, 512, 512},
                      FitCase{"above_the_maximum", 3000, 10, 2048, 2048, 0, 0, -1, 2048, 16},
                      FitCase{"no_maximum_no_fitting", 300, 200, 0, 0, 1, 1, -1, 300, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureTest, MipLevelCountStopsAtEightTexelsOrFiveLevels) {
    ZKTexture texture;
    const struct {
        // The shorter side decides: 2048 x 16 has levels 16 and 8 high, so two. 256 x 256 would
        // reach 8 at the sixth level and is cut at five.
        int w, h, levels;
    } cases[] = {{256, 256, 5}, {16, 16, 2}, {32, 16, 2}, {8, 8, 1}, {512, 256, 5}, {2048, 16, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ZKTextureInspector::DetermineNumberOfMipmaps(texture, c.w, c.h), c.levels)
            << c.w << "x" << c.h;
}

// ---- Texel packing ----------------------------------------------------------------------------

struct PackCase {
    const char* name;
    D3DFORMAT format;
    int r, g, b, a;
    std::uint32_t texel;
};

class PackTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackTest, ChannelsAreShiftedByTheirLossAndShift) {
    const PackCase& c = GetParam();
    // Starts with junk, so that PackTexel is seen to write the whole 32-bit value, even for 8-bit
    // and 16-bit formats.
    std::uint32_t texel = 0xDEADBEEF;
    ASSERT_TRUE(PackTexel(c.format, c.r, c.g, c.b, c.a, &texel));
    EXPECT_EQ(texel, c.texel);
}

// A channel drops its low bits, then moves to its place: in r5g6b5, 255 >> 3 = 31 at bit 11 is
// 0xF800 and 128 >> 2 = 32 at bit 5 is 0x0400, together 0xFC00. One-bit alpha is set from 128 up,
// so 127 leaves it clear. In the luminance, alpha-only and bump formats the four channels are
// combined with OR: 0x10, 0x20, 0x40 and 0x01 give 0x71.
INSTANTIATE_TEST_SUITE_P(
    Formats, PackTest,
    ::testing::Values(PackCase{"r5g6b5", D3DFMT_R5G6B5, 255, 128, 0, 255, 0xFC00},
                      PackCase{"r5g6b5_low_bits_dropped", D3DFMT_R5G6B5, 7, 3, 7, 0, 0x0000},
                      PackCase{"a1r5g5b5_opaque", D3DFMT_A1R5G5B5, 255, 0, 255, 128, 0xFC1F},
                      PackCase{"a1r5g5b5_translucent", D3DFMT_A1R5G5B5, 8, 16, 24, 127, 0x0443},
                      PackCase{"a4r4g4b4", D3DFMT_A4R4G4B4, 0x12, 0x34, 0x56, 0x78, 0x7135},
                      PackCase{"a8r8g8b8", D3DFMT_A8R8G8B8, 1, 2, 3, 4, 0x04010203},
                      PackCase{"r8g8b8_drops_alpha", D3DFMT_R8G8B8, 1, 2, 3, 4, 0x010203},
                      PackCase{"r3g3b2", D3DFMT_R3G3B2, 0xE0, 0x20, 0xC0, 0, 0xE7},
                      PackCase{"a8r3g3b2", D3DFMT_A8R3G3B2, 0x20, 0x20, 0x40, 0x80, 0x8025},
                      PackCase{"a8_or_of_channels", D3DFMT_A8, 0x10, 0x20, 0x40, 0x80, 0xF0},
                      PackCase{"l8_or_of_channels", D3DFMT_L8, 0x10, 0x20, 0x40, 0x01, 0x71},
                      PackCase{"a8l8_or_of_channels", D3DFMT_A8L8, 0x10, 0, 0, 0x80, 0x90},
                      PackCase{"a4l4_or_of_channels", D3DFMT_A4L4, 1, 2, 4, 8, 0x0F},
                      PackCase{"v8u8_or_of_channels", D3DFMT_V8U8, 1, 0, 0, 2, 0x03},
                      PackCase{"l6v5u5_or_of_channels", D3DFMT_L6V5U5, 0, 4, 0, 0, 0x04},
                      PackCase{"x8l8v8u8_or_of_channels", D3DFMT_X8L8V8U8, 0, 0, 8, 0, 0x08}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackTableTest, FormatsWithoutARowAreNotConverted) {
    std::uint32_t texel = 0;
    // Compressed DXT1 has no value for a single texel. X8R8G8B8 is refused too, although its
    // layout is close to A8R8G8B8, so a caller must check the result before using the texel.
    EXPECT_FALSE(PackTexel(D3DFMT_DXT1, 1, 2, 3, 4, &texel));
    EXPECT_FALSE(PackTexel(D3DFMT_X8R8G8B8, 1, 2, 3, 4, &texel));
}

struct ConvertCase {
    const char* name;
    int mode;
    D3DFORMAT format;
    std::uint32_t first, second; // texels of (255,128,0,255) and (16,32,48,64)
};

class Convert32Test : public TextureTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(Convert32Test, PixelsArePackedIntoTheChosenFormat) {
    const ConvertCase& c = GetParam();
    ZK.SetTextureFormat(c.mode);
    // With one level the 2 x 1 image isn't raised to 8 x 8, so its two texels are found at index 0
    // and 1.
    ZK.Settings.MipLevels = 1;
    unsigned char* pixels =
        Pixels(2, 1, [](int x, int) { return x == 0 ? 0xFF8000FFu : 0x10203040u; });
    ZKTexture* texture = ZK.AddTexture32("two", pixels, 2, 1);
    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(Level(texture->D3DTexture, 0).Format, c.format);
    const auto bytes = LevelBytes(texture->D3DTexture, 0);
    if (TexelBytes(c.format) == 4) {
        EXPECT_EQ(Texel32(bytes, 0), c.first);
        EXPECT_EQ(Texel32(bytes, 1), c.second);
    } else {
        EXPECT_EQ(Texel16(bytes, 0), c.first);
        EXPECT_EQ(Texel16(bytes, 1), c.second);
    }
}

// The second texel, (16, 32, 48, 64), is 2 << 11 | 8 << 5 | 6 = 0x1106 as 565. As 4444 the alpha
// comes first, then red, green and blue: 4 1 2 3.
INSTANTIATE_TEST_SUITE_P(
    Modes, Convert32Test,
    ::testing::Values(ConvertCase{"rgb565", 0, D3DFMT_R5G6B5, 0xFC00, 0x1106},
                      ConvertCase{"rgba4444", 1, D3DFMT_A4R4G4B4, 0xFF80, 0x4123},
                      ConvertCase{"rgba8888", 16, D3DFMT_A8R8G8B8, 0xFFFF8000, 0x40102030}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureTest, RGB555SlotStandsInForAMissingRGB565) {
    // A device without R5G6B5 textures: the 565 slot is filled from the 555 one.
    auto config = D3D9::GetAdapterConfig(0);
    std::erase(config.textureFormats, D3DFMT_R5G6B5);
    D3D9::SetAdapterConfig(0, config);
    // The formats must be listed again after the adapter changes, since the engine filled its
    // slots from the old list, and the mode is chosen after that.
    ZK.D3D_EnumTextureFormats();
    ZK.SetTextureFormat(0);
    ZK.Settings.MipLevels = 1;
    ZKTexture* texture =
        ZK.AddTexture32("555", Pixels(1, 1, [](int, int) { return 0xFF0000FFu; }), 1, 1);
    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(Level(texture->D3DTexture, 0).Format, D3DFMT_A1R5G5B5);
    // Opaque red: the alpha bit 0x8000 plus 31 << 10 = 0x7C00. In R5G6B5 it would be 0xF800, so
    // the value also shows that the packing followed the real format.
    EXPECT_EQ(Texel16(LevelBytes(texture->D3DTexture, 0), 0), 0xFC00);
}

TEST_F(TextureTest, ANarrowFallbackRecordIsWrittenInItsOwnTexelSize) {
    // Every default slot empty and an 8-bit first record: the 16-bit storage
    // format must not write two bytes a texel into one-byte rows.
    ZK.TextureFormats[0].Format = D3DFMT_L8;
    for (int& slot : ZK.DefaultTextureFormats)
        slot = -1;
    ZK.SetTextureFormat(0);
    ZK.Settings.MipLevels = 1;
    ZKTexture* texture =
        ZK.AddTexture32("l8", Pixels(3, 1, [](int x, int) { return 0x01020300u | x; }), 3, 1);
    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(Level(texture->D3DTexture, 0).Format, D3DFMT_L8);
    // L8 takes the OR of all four channels: 1 | 2 | 3 | x is 3 for x = 0, 1 and 2. At two bytes a
    // texel the row would take 6 bytes instead of 3.
    EXPECT_EQ(LevelBytes(texture->D3DTexture, 0), (std::vector<std::uint8_t>{0x03, 0x03, 0x03}));
}

// ---- Palettised images ------------------------------------------------------------------------

TEST_F(TextureTest, PaletteBlackIsTransparentAndOtherColoursOpaque) {
    ZK.SetTextureFormat(16);
    ZK.Settings.MipLevels = 1;
    ZK.Palette[1] = {63, 0, 0};
    ZK.Palette[2] = {0, 63, 21};
    // Each texel's index is its column, so the row shows entries 0, 1 and 2 side by side; entry 0
    // is left as it starts, black.
    ZKSurface* surface = IndexSurface(3, 1, [](int x, int) { return x; });
    ZKTexture* texture = ZK.AddTexture("pal", surface);
    ASSERT_NE(texture->D3DTexture, nullptr);
    const auto bytes = LevelBytes(texture->D3DTexture, 0);
    EXPECT_EQ(Texel32(bytes, 0), 0x00000000u);
    EXPECT_EQ(Texel32(bytes, 1), 0xFFFF0000u);
    EXPECT_EQ(Texel32(bytes, 2), 0xFF00FF55u); // 21 * 255 / 63 = 85
    // UScale is 1/256 here, while textures from AddTexture32 have 1/255, as the mip level test
    // below checks.
    EXPECT_FLOAT_EQ(texture->UScale, 1.0f / 256.0f);
}

TEST_F(TextureTest, Mode1BleedsColoursIntoNeighbouringIndexZeroTexels) {
    ZK.SetTextureFormat(1); // RGBA4444
    ZK.Settings.MipLevels = 1;
    ZK.Palette[1] = {63, 0, 0};
    ZK.Palette[2] = {0, 63, 0};
    // Index 1 in the centre, 2 in the top-left corner, 0 elsewhere.
    ZKSurface* surface = IndexSurface(3, 3, [](int x, int y) {
        return x == 1 && y == 1 ? 1 : x == 0 && y == 0 ? 2 : 0;
    });
    ZKTexture* texture = ZK.AddTexture("bleed", surface);
    ASSERT_NE(texture->D3DTexture, nullptr);
    const auto bytes = LevelBytes(texture->D3DTexture, 0);
    EXPECT_EQ(Texel16(bytes, 0), 0xF0F0); // index 2 keeps its own colour
    EXPECT_EQ(Texel16(bytes, 4), 0xFF00);
    // These texels all touch the red centre. Texels 1 and 3 touch the green corner as well and
    // still take red. Alpha stays 0, so they don't show by themselves, but filtering at the edge
    // mixes in red and not black.
    for (int i : {1, 2, 3, 5, 6, 7, 8})
        EXPECT_EQ(Texel16(bytes, i), 0x0F00) << i; // red, still transparent

    // Any other mode leaves transparent texels black.
    ZK.SetTextureFormat(4);
    ZKTexture* plain = ZK.AddTexture(
        "plain", IndexSurface(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 1 : 0; }));
    EXPECT_EQ(Texel16(LevelBytes(plain->D3DTexture, 0), 0), 0x0000);
}

TEST_F(TextureTest, PalettisedMipLevelsTakeTheClosestPaletteColour) {
    ZK.SetTextureFormat(16);
    // Entries 2 and 3 are decoys for the closest-colour search: half red or blue in level 1 would
    // mean that a wrong entry was picked.
    ZK.Palette[1] = {60, 0, 0};
    ZK.Palette[2] = {30, 0, 0};
    ZK.Palette[3] = {0, 0, 60};
    // 16 x 16: left half index 1, right half 0 (black): level 1 averages to
    // (60, 0, 0) on the left, level-1 blocks straddle nothing.
    ZKSurface* surface = IndexSurface(16, 16, [](int x, int) { return x < 8 ? 1 : 0; });
    ZKTexture* texture = ZK.AddTexture("mips", surface);
    ASSERT_NE(texture->D3DTexture, nullptr);
    ASSERT_EQ(texture->D3DTexture->GetLevelCount(), 2u);
    EXPECT_EQ(Level(texture->D3DTexture, 1).Width, 8u);
    const auto level1 = LevelBytes(texture->D3DTexture, 1);
    EXPECT_EQ(Texel32(level1, 0), 0xFFF20000u); // 60 * 255 / 63 = 242
    EXPECT_EQ(Texel32(level1, 7), 0x00000000u);
}

// ---- 32-bit and half-float levels ------------------------------------------------------------

TEST_F(TextureTest, MipLevelsAverageColourAndKeepTheTopLeftAlpha) {
    ZK.SetTextureFormat(16);
    // Alpha numbers the texels from 0 to 255, so the value in level 1 tells which source texel it
    // came from. Red and green are multiples of 10, so an average such as 5 can't be a copied
    // texel.
    unsigned char* pixels = Pixels(16, 16, [](int x, int y) {
        return (std::uint32_t(x * 10) << 24) | (std::uint32_t(y * 10) << 16) |
               (std::uint32_t(x + y) << 8) | std::uint32_t(x + 16 * y);
    });
    ZKTexture* texture = ZK.AddTexture32("chain", pixels, 16, 16);
    ASSERT_NE(texture->D3DTexture, nullptr);
    ASSERT_EQ(texture->D3DTexture->GetLevelCount(), 2u);
    const auto level1 = LevelBytes(texture->D3DTexture, 1);
    EXPECT_EQ(Texel32(level1, 0), 0x00050501u);     // (0+10+0+10)/4, ..., alpha of (0,0)
    // Level 1 is 8 texels wide, so 8 + 1 is texel (1, 1): red and green are (20 + 30) / 2 = 25 =
    // 0x19, blue is (4 + 5 + 5 + 6) / 4 = 5.
    EXPECT_EQ(Texel32(level1, 8 + 1), 0x22191905u); // block (2..3, 2..3), alpha 2 + 32
    EXPECT_FLOAT_EQ(texture->UScale, 1.0f / 255.0f);
}

TEST_F(TextureTest, FittedImageHasTheFittedSizeAndAFullChain) {
    ZK.SetTextureFormat(16);
    ZK.Caps.MaxTextureWidth = ZK.Caps.MaxTextureHeight = 2048;
    ZKTexture* texture =
        ZK.AddTexture32("fit", Pixels(300, 200, [](int, int) { return 0x808080FFu; }), 300, 200);
    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(texture->Width, 512);
    EXPECT_EQ(texture->Height, 256);
    EXPECT_EQ(texture->D3DTexture->GetLevelCount(), 5u);
    EXPECT_EQ(Level(texture->D3DTexture, 4).Width, 32u);
    // One colour everywhere has to survive the stretching and four rounds of averaging unchanged;
    // another value would point to rows or columns read from outside the image.
    EXPECT_EQ(Texel32(LevelBytes(texture->D3DTexture, 4), 0), 0xFF808080u);
}

TEST_F(TextureTest, ResamplingStepsInFixedPointFromTheFirstTexel) {
    // 4 x 4 to 8 x 8: step ((4 << 16) - 65536) / 7 in both directions, so the
    // columns and rows read texels 0 0 0 1 1 2 2 2 (the rows' carry drops the
    // fraction by 65535, which makes no difference here).
    unsigned char* pixels = Pixels(4, 4, [](int x, int y) { return std::uint32_t(x + 4 * y); });
    int width = 4, height = 4;
    ZKTexture texture;
    // The function updates the size through the pointers and hands back the enlarged buffer; that
    // one replaces `pixels` and is freed at the end.
    pixels = texture.RescaleTexture32(pixels, &width, &height);
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 8);
    // The step is 196608 / 7 = 28086, cut down. Column 3 is at 84258 >> 16 = 1, column 5 at 140430
    // >> 16 = 2, and column 7 at 196602, just short of 196608, so the last texel read is 2 and
    // source column 3 doesn't appear.
    const int source[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[(y * 8 + x) * 4 + 3], source[x] + 4 * source[y]) << x << "," << y;
    ZK.free(pixels);
}

TEST_F(TextureTest, HalfFloatsAreCopiedAndTheirLevelsAveraged) {
    ZK.Caps.MaxTextureWidth = ZK.Caps.MaxTextureHeight = 2048;
    auto* halves = static_cast<std::uint16_t*>(ZK.malloc(16 * 16 * 8));
    for (int i = 0; i < 16 * 16; ++i) {
        halves[i * 4 + 0] = 0x3C00;                    // 1.0
        halves[i * 4 + 1] = (i % 2) ? 0x4000 : 0x0000; // 2.0 on odd columns
        halves[i * 4 + 2] = 0xBC00;                    // -1.0
        halves[i * 4 + 3] = static_cast<std::uint16_t>(i);
    }
    ZKTexture* texture = ZK.AddTextureFloat("float", halves, 16, 16);
    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(Level(texture->D3DTexture, 0).Format, D3DFMT_A16B16G16R16F);
    ASSERT_EQ(texture->D3DTexture->GetLevelCount(), 2u);
    const auto level0 = LevelBytes(texture->D3DTexture, 0);
    EXPECT_EQ(Texel16(level0, 4 + 1), 0x4000); // texel 1, green
    const auto level1 = LevelBytes(texture->D3DTexture, 1);
    EXPECT_EQ(Texel16(level1, 4 + 0), 0x3C00); // texel 1: red 1.0
    // The halves must be turned into numbers for this: averaging the raw bits 0x0000 and 0x4000
    // would give 0x2000, not 0x3C00.
    EXPECT_EQ(Texel16(level1, 4 + 1), 0x3C00); // green (0 + 2 + 0 + 2) / 4
    EXPECT_EQ(Texel16(level1, 4 + 2), 0xBC00); // blue -1.0
    EXPECT_EQ(Texel16(level1, 4 + 3), 2);      // alpha of texel (2, 0)
    EXPECT_FLOAT_EQ(texture->UScale, 1.0f / 256.0f);
}

TEST_F(TextureTest, LevelOfDetailIsAppliedToConvertedTextures) {
    ZK.SetTextureFormat(16);
    ZK.SetTextureLOD(3);
    ZKTexture* texture =
        ZK.AddTexture32("lod", Pixels(64, 64, [](int, int) { return 0u; }), 64, 64);
    ASSERT_NE(texture->D3DTexture, nullptr);
    // The levels are 64, 32, 16 and 8 wide, so level 3 is the last one.
    EXPECT_EQ(texture->D3DTexture->GetLevelCount(), 4u);
    EXPECT_EQ(texture->D3DTexture->GetLOD(), 3u);
    ZK.SetTextureLOD(9); // never beyond the last level
    ZKTexture* capped =
        ZK.AddTexture32("lod2", Pixels(64, 64, [](int, int) { return 0u; }), 64, 64);
    EXPECT_EQ(capped->D3DTexture->GetLOD(), 3u);
}

TEST_F(TextureTest, FailedCreationIsFatalAndLeavesNoTexture) {
    ZK.SetTextureFormat(16);
    auto config = D3D9::GetAdapterConfig(0);
    config.textureFormats.clear();
    D3D9::SetAdapterConfig(0, config);
    ZKTexture* texture =
        ZK.AddTexture32("refused", Pixels(8, 8, [](int, int) { return 0u; }), 8, 8);
    // The resource itself is still returned, so a caller must test D3DTexture and not the pointer.
    // One failure gives one report.
    EXPECT_EQ(texture->D3DTexture, nullptr);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0].text, "CreateSurface for texture failed");
}

// ---- Binding ------------------------------------------------------------------------------------

TEST_F(TextureTest, BindingIsCachedPerStageAndStampsTheFrame) {
    ZK.SetTextureFormat(16);
    ZKTexture* texture = ZK.AddTexture32("bound", Pixels(8, 8, [](int, int) { return 0u; }), 8, 8);
    ZKTexture empty; // no Direct3D texture: treated as none
    ZK.FrameNumber = 41;
    D3D9::EnableRecorder(true);
    // Cleared after the texture is made, so the recording starts with the binding calls.
    D3D9::ClearRecorder();
    ZK.SelectTexture(3, &empty); // nothing bound yet: no call
    ZK.SelectTexture(3, texture);
    ZK.SelectTexture(3, texture);
    EXPECT_EQ(texture->LastFrameUsed, 41);
    ZK.SelectTexture(3, nullptr);
    ZK.SelectTexture(3, nullptr);
    const std::string id = std::to_string(D3D9::ObjectId(texture->D3DTexture));
    std::vector<std::string> calls;
    // Keeps the texts that begin with "SetTexture(", so that calls such as SetTextureStageState
    // don't count.
    for (const auto& call : D3D9::RecordedCallTexts())
        if (call.rfind("SetTexture(", 0) == 0)
            calls.push_back(call);
    // Five selections give two device calls: the empty texture matches the unbound stage, and each
    // repeat matches what is already bound.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetTexture(3," + id + ")", "SetTexture(3,0)"}));
    ZK.SelectTexture(16, texture); // beyond the stages: ignored
}

TEST_F(TextureTest, MaterialStagesAreBoundInOrder) {
    ZK.SetTextureFormat(16);
    ZKTexture* a = ZK.AddTexture32("a", Pixels(8, 8, [](int, int) { return 0u; }), 8, 8);
    ZKTexture* b = ZK.AddTexture32("b", Pixels(8, 8, [](int, int) { return 0u; }), 8, 8);
    ZKMaterial material;
    // Stage 1 stays without a texture, to show that a gap doesn't end the walk over the stages.
    material.StageTextures[0] = a;
    material.StageTextures[2] = b;
    ZK.SelectTextureStages(&material);
    EXPECT_EQ(ZK.BoundTextures[0], a->D3DTexture);
    EXPECT_EQ(ZK.BoundTextures[1], nullptr);
    EXPECT_EQ(ZK.BoundTextures[2], b->D3DTexture);
}

// ---- Surfaces ---------------------------------------------------------------------------------

TEST_F(TextureTest, SurfaceOfWidthZeroHasNothing) {
    ZKSurface surface(0, 16, D3DFMT_P8);
    EXPECT_EQ(surface.Surface, nullptr);
    EXPECT_EQ(surface.GetWidth(), 0);
    EXPECT_EQ(surface.Lock(nullptr), nullptr);
    surface.Rescale(); // nothing to fit
}

TEST_F(TextureTest, RGBInfoReportsLossesInSixteenBitModesOnly) {
    ZKSurface surface(4, 4, D3DFMT_R5G6B5);
    ZK_RGBINFO info{};
    // The losses depend on the screen depth and not on the surface, which stays R5G6B5 throughout.
    ZK.OutputDevice.BitsPerPixel = 16;
    ASSERT_EQ(surface.GetRGBInfo(&info), 1);
    // The entries run blue, green, red. A loss is 8 minus the channel's bits, so 5, 6 and 5 bits
    // give 3, 2 and 3, and the masks are the channels' largest values before shifting.
    EXPECT_EQ((std::vector<int>{info.Masks[0], info.Masks[1], info.Masks[2]}),
              (std::vector<int>{31, 63, 31}));
    EXPECT_EQ((std::vector<int>{info.Losses[0], info.Losses[1], info.Losses[2]}),
              (std::vector<int>{3, 2, 3}));
    EXPECT_EQ((std::vector<int>{info.Shifts[0], info.Shifts[1], info.Shifts[2]}),
              (std::vector<int>{0, 5, 11}));
    ZK.OutputDevice.BitsPerPixel = 32;
    ASSERT_EQ(surface.GetRGBInfo(&info), 1);
    EXPECT_EQ((std::vector<int>{info.Losses[0], info.Losses[1], info.Losses[2]}),
              (std::vector<int>{0, 0, 0}));
    surface.Release();
}

TEST_F(TextureTest, SurfaceRescaleFitsAndResamplesAndKeepsTheDrawingTarget) {
    ZK.Caps.MaxTextureWidth = ZK.Caps.MaxTextureHeight = 256;
    // The index changes with the column and, on the right, with the row's parity, so that a wrong
    // step in either direction shows.
    ZKSurface* surface = IndexSurface(100, 60, [](int x, int y) { return x < 50 ? 1 : 2 + y % 2; });
    ZKSurface* previous = ZK.Graphics.GetTargetSurface();
    surface->Rescale();
    // Rescale may draw through ZK.Graphics, but has to leave the target it found.
    EXPECT_EQ(ZK.Graphics.GetTargetSurface(), previous);
    ASSERT_EQ(surface->GetWidth(), 128);
    ASSERT_EQ(surface->GetHeight(), 64);
    int pitch = 0;
    auto* bits = static_cast<unsigned char*>(surface->Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[63], 1);               // 63 * 100 / 128 = 49
    EXPECT_EQ(bits[64], 2);               // column 50, row 0
    EXPECT_EQ(bits[127 + 63 * pitch], 3); // last texel: row 59
    surface->Unlock();
    surface->Release();
    ZK.DeleteSurface(surface);
}

TEST_F(TextureTest, ResizeLeftOfTheClipDrawsOnlyVisibleColumnsFromTheMatchingSource) {
    ZKSurface* source = IndexSurface(8, 1, [](int x, int) { return 10 + x; });
    ZKSurface target(8, 1, D3DFMT_P8);
    // The pixels are written to the locked target of ZK.Graphics, so the surface must be set and
    // locked there before Resize is called.
    ZK.Graphics.SetTargetSurface(&target);
    ASSERT_NE(ZK.Graphics.LockTargetSurface(), nullptr);
    ZK.Graphics.SetClip(2, 0, 7, 0);
    // The same width: one source column per destination column, shifted by -1.
    ZKTextureInspector::Resize(target, -1, 0, 6, 1, source);
    const auto* bits = static_cast<unsigned char*>(ZK.Graphics.TargetBits);
    EXPECT_EQ((std::vector<int>(bits, bits + 8)), (std::vector<int>{0, 0, 13, 14, 15, 16, 17, 0}));
    // Unlocked and detached before the release, because `target` is a local and ZK.Graphics would
    // otherwise keep a pointer to it.
    ZK.Graphics.UnlockTargetSurface();
    ZK.Graphics.SetTargetSurface(nullptr);
    target.Release();
    source->Release();
    ZK.DeleteSurface(source);
}

} // namespace

} // namespace TextureTestFile
