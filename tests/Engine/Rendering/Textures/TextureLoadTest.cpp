// Texture loading by file name: every image kind gives a texture of the fitted
// size, the chosen format and a full mip chain; names are reused with a
// reference; 8-bit images go through the palettes; the texture folder; DDS file
// names for reloading; missing and bad files take the failure path and leave
// nothing half-made behind.
#include "Engine/Rendering/Textures/TextureFixture.h"

#include <filesystem>
#include <functional>

#include "Support/DDSFile.h"

namespace TextureLoadTestFile {

namespace {

using namespace TextureTesting;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// 32-bit top-down TGA, blue green red alpha.
void WriteTGA(const std::string& name, int width, int height, std::uint32_t rgba) {
    std::vector<std::uint8_t> file(18, 0);
    file[2] = 2;
    file[12] = width & 255, file[13] = width >> 8;
    file[14] = height & 255, file[15] = height >> 8;
    file[16] = 32, file[17] = 0x28;
    for (int i = 0; i < width * height; ++i) {
        // The shift binds before the mask, so 0x204060FF is written as 60 40 20 FF.
        file.push_back(rgba >> 8 & 255);
        file.push_back(rgba >> 16 & 255);
        file.push_back(rgba >> 24);
        file.push_back(rgba & 255);
    }
    TempFolder::Write(name, file);
}

// 24-bit bottom-up BMP of one colour.
void WriteBMP24(const std::string& name, int width, int height, std::uint32_t rgb) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 20 needs 60 and gets no padding, a
    // width of 5 would need 15 and get 16.
    const int row = (width * 3 + 3) & ~3;
    // 54 bytes is the 14-byte file header plus the 40-byte info header, so the pixels start at 54,
    // the offset written below. The zero fill also leaves the compression field at none.
    std::vector<std::uint8_t> file(54 + row * height, 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = v >> (8 * i) & 255;
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &file[54 + y * row + x * 3];
            p[0] = rgb & 255, p[1] = rgb >> 8 & 255, p[2] = rgb >> 16 & 255;
        }
    TempFolder::Write(name, file);
}

// An 8-bit picture of index `index` everywhere with palette entry 1 = colour.
void Write8Bit(const std::string& name, int width, int height, color entry, bool pcx) {
    // Index 1 and not 0, since the black entry 0 would come out transparent in the texture.
    std::vector<unsigned char> pixels(std::size_t(width) * height, 1);
    // Palette channels run from 0 to 63, so a 63 here becomes 255 in the texture.
    color palette[256] = {};
    palette[1] = entry;
    if (pcx)
        ASSERT_EQ(
            ZK.Image.SavePCXPixels(name.c_str(), pixels.data(), width, height, width, palette), 0);
    else
        ASSERT_EQ(
            ZK.Image.SaveBMPPixels(name.c_str(), pixels.data(), width, height, width, palette), 0);
}

void CopyFixture(const std::string& fixture, const std::string& name) {
    // copy_file throws if the fixture is missing or the target already exists, which ends the test
    // as failed.
    std::filesystem::copy_file(
        std::string(ORVANE_TEST_DATA) + "/Engine/Rendering/Images/fixtures/" + fixture, name);
}

void WriteHDR(const std::string& name, int width, int height) {
    std::string file = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) +
                       " +X " + std::to_string(width) + "\n";
    // The length is given because the third byte is zero and would end a plain literal after two
    // characters. A run-length coded line would begin with the bytes 2 2, which these pixels
    // don't, so they are read as plain groups of red, green, blue and exponent.
    for (int i = 0; i < width * height; ++i)
        file += std::string("\x80\x40\x00\x81", 4);
    TempFolder::Write(name, Bytes(file));
}

void WriteDDS(const std::string& name, int width, int height) {
    TempFolder::Write(name, DDSFile::Write(DDSFile::ARGB(width, height, 1),
                                           std::vector<std::uint8_t>(width * height * 4, 0x7F)));
}

class TextureLoadTest : public TextureTest {
protected:
    void SetUp() override {
        // The base class must start the engine before its texture format can be set. Mode 16 keeps
        // 8 bits a channel, so colours can be compared exactly.
        TextureTest::SetUp();
        ZK.SetTextureFormat(16);
    }
    // Built before SetUp and destroyed after TearDown, so the engine has stopped by the time the
    // folder goes away.
    TempFolder folder;
};

struct KindCase {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> write;
    D3DFORMAT format;
    int width, height; // after fitting
    // Halving goes on until the shorter side is 8 or five levels are reached: the 64 x 32 case has
    // 64 x 32, 32 x 16 and 16 x 8, three levels.
    UINT levels;
};

class TextureKindTest : public TextureLoadTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TextureKindTest, EachImageKindGivesAFittedTextureWithAFullChain) {
    const KindCase& c = GetParam();
    c.write(c.file);
    ZKTexture* texture = ZK.LoadTexture(c.file);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(texture->Width, c.width);
    EXPECT_EQ(texture->Height, c.height);
    EXPECT_EQ(texture->D3DTexture->GetLevelCount(), c.levels);
    const D3DSURFACE_DESC top = Level(texture->D3DTexture, 0);
    EXPECT_EQ(top.Format, c.format);
    EXPECT_EQ(int(top.Width), c.width);
    EXPECT_EQ(int(top.Height), c.height);
    EXPECT_EQ(texture->Name, c.file);
    EXPECT_EQ(TextureCount(c.file), 1);
}

// Pictures converted under mode 16 end in A8R8G8B8, the dds file already has that format, and exr
// and hdr become half floats. The file of the bmp32 case has 24 bits a pixel, whatever the name
// says. floor.BMP also tries an upper-case extension.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TextureKindTest,
    ::testing::Values(KindCase{"tga", "grass.tga",
                               [](auto& n) { WriteTGA(n, 300, 200, 0x204060FF); }, D3DFMT_A8R8G8B8,
                               512, 256, 5},
                      KindCase{"bmp32", "wall.bmp",
                               [](auto& n) { WriteBMP24(n, 20, 12, 0x102030); }, D3DFMT_A8R8G8B8,
                               32, 16, 2},
                      KindCase{"bmp8", "floor.BMP",
                               [](auto& n) {
                                   Write8Bit(n, 16, 16, {63, 0, 0}, false);
                               },
                               D3DFMT_A8R8G8B8, 16, 16, 2},
                      KindCase{"pcx", "sky.pcx",
                               [](auto& n) {
                                   Write8Bit(n, 40, 24, {0, 63, 0}, true);
                               },
                               D3DFMT_A8R8G8B8, 64, 32, 3},
                      KindCase{"png", "leaf.png", [](auto& n) { CopyFixture("png-rgb.png", n); },
                               D3DFMT_A8R8G8B8, 8, 8, 1},
                      KindCase{"jpg", "bark.jpg", [](auto& n) { CopyFixture("jpg-rgb.jpg", n); },
                               D3DFMT_A8R8G8B8, 16, 8, 1},
                      KindCase{"exr", "glow.exr", [](auto& n) { CopyFixture("exr-rgb.exr", n); },
                               D3DFMT_A16B16G16R16F, 8, 8, 1},
                      KindCase{"hdr", "sun.hdr", [](auto& n) { WriteHDR(n, 20, 20); },
                               D3DFMT_A16B16G16R16F, 32, 32, 3},
                      KindCase{"dds", "rock.dds", [](auto& n) { WriteDDS(n, 16, 8); },
                               D3DFMT_A8R8G8B8, 16, 8, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureLoadTest, TheSameNameIsReusedWithOneMoreReference) {
    WriteTGA("Grass.tga", 8, 8, 0xFFFFFFFF);
    ZKTexture* first = ZK.LoadTexture("Grass.tga");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZK.LoadTexture("Grass.tga"), first);
    // The first load holds one reference, so each further load by that name, in whatever case,
    // adds one to the same resource.
    EXPECT_EQ(first->RefCount, 2);
    EXPECT_EQ(ZK.LoadTexture("GRASS.TGA"), first);
    EXPECT_EQ(first->RefCount, 3);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 1);
}

TEST_F(TextureLoadTest, ImageTypesComeFromTheUpperCasedExtension) {
    // The whole extension has to match, in either case: bmpx and jpeg give 0, the answer for an
    // unknown type, as does a name without a dot. lbm and iff share type 5.
    const struct {
        const char* name;
        int type;
    } cases[] = {{"picture.Bmp", 6}, {"picture.bmpx", 0}, {"picture", 0},     {"a.pcx", 1},
                 {"a.blk", 3},       {"a.pak", 4},        {"a.lbm", 5},       {"a.IFF", 5},
                 {"a.3df", 7},       {"a.jpg", 8},        {"a.tga", 9},       {"a.dds", 10},
                 {"a.png", 11},      {"a.exr", 12},       {"dir\\a.hdr", 13}, {"a.jpeg", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ZK.GetImageType(c.name), c.type) << c.name;
}

TEST_F(TextureLoadTest, EightBitImagesGoThroughThePalettes) {
    Write8Bit("pal.pcx", 8, 8, {63, 0, 0}, true);
    ZK.Settings.MipLevels = 1;
    // KeepPalette on: the file's palette becomes the engine's.
    ZKTexture* kept = ZK.LoadTexture("pal.pcx");
    ASSERT_NE(kept, nullptr);
    // The engine's entry 1 now equals the file's, still on the 0 to 63 scale; the texel has it
    // scaled to 255.
    EXPECT_EQ(ZK.Palette[1].red, 63);
    EXPECT_EQ(Texel32(LevelBytes(kept->D3DTexture, 0), 0), 0xFFFF0000u);

    // Off: the indices go through the palette already in place.
    Write8Bit("other.pcx", 8, 8, {63, 0, 0}, true);
    ZK.Settings.KeepPalette = 0;
    ZK.Palette[1] = {0, 0, 63};
    // A new file name is needed, as loading pal.pcx again would return the texture already made.
    // The file says red, but entry 1 is now blue, so a blue texel shows which palette was used.
    ZKTexture* converted = ZK.LoadTexture("other.pcx");
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(ZK.Palette[1].blue, 63);
    EXPECT_EQ(Texel32(LevelBytes(converted->D3DTexture, 0), 0), 0xFF0000FFu);
}

TEST_F(TextureLoadTest, TheTextureFolderIsHonouredWhenAsked) {
    std::filesystem::create_directory("Textures");
    WriteTGA("Textures/stone.tga", 8, 8, 0x808080FF);
    // From std::malloc, since a literal or a local array couldn't be freed later; 16 bytes hold
    // the 9 characters and the terminator.
    char* folderName = static_cast<char*>(std::malloc(16));
    std::strcpy(folderName, "Textures\\");
    ZK.TextureFolder = folderName; // the engine frees it at shutdown
    ZKTexture* texture = ZK.LoadTexture("stone.tga");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Name, "stone.tga"); // the requested name, not the full one
    // Without the deletion the next load would find the name among the resources and return that
    // texture, whatever the folder.
    ZK.DeleteResource(texture);
    EXPECT_EQ(ZK.LoadTexture("stone.tga", 0), nullptr); // not in the current folder
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
}

TEST_F(TextureLoadTest, DDSFileNamesAreRecordedForReloading) {
    WriteDDS("rel.dds", 8, 8);
    ZKTexture* relative = ZK.LoadTexture("rel.dds");
    ASSERT_NE(relative, nullptr);
    char cwd[1024] = {};
    ASSERT_NE(ZK.FileSystem.GetCurrentWorkingDir(cwd, sizeof cwd), nullptr);
    // A relative name is stored with the current folder in front, so it still names the same file
    // if the current folder changes.
    EXPECT_EQ(std::string(relative->FileName), std::string(cwd) + "\\rel.dds");
    EXPECT_EQ(relative->RenderType, ZKTexture::Managed); // managed pool: nothing to reload

    const std::string absolute = folder.Path + "/abs.dds";
    WriteDDS(absolute, 8, 8);
    // Default-pool textures are lost when the device is reset, so this one has to be marked for
    // reloading from its file, unlike the managed one above.
    ZK.SetTextureMemoryPool(D3DPOOL_DEFAULT);
    ZK.SetTextureLOD(0);
    ZKTexture* full = ZK.LoadTexture(absolute.c_str());
    ASSERT_NE(full, nullptr);
    // An absolute name is kept as it is, with no folder put in front.
    EXPECT_EQ(std::string(full->FileName), absolute);
    EXPECT_EQ(full->RenderType, ZKTexture::ReloadedFile);
    EXPECT_FLOAT_EQ(full->UScale, 1.0f / 256.0f);
}

struct FailureCase {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> write; // null: no file
    // True for the tga, png, pcx and lbm cases, where a texture without image data stays
    // registered; dds, exr and hdr give null.
    bool emptyTextureAfterFatal;
};

class TextureFailureTest : public TextureLoadTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextureFailureTest, MissingOrBadFilesLeaveNothingOrAnEmptyTexture) {
    const FailureCase& c = GetParam();
    // A null function stands for a file that is to be missing; calling it would throw.
    if (c.write)
        c.write(c.file);
    // The first try runs with FatalMissingTexture still off: the load fails without the
    // missing-texture report and leaves no resource, so the second try starts from a count of 0.
    EXPECT_EQ(ZK.LoadTexture(c.file), nullptr);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
    auto missing = [] {
        std::vector<std::string> captions; // the readers may report their own faults too
        for (const auto& call : g_fatal)
            if (call.text == "Cannot open texture")
                captions.push_back(call.caption);
        return captions;
    };
    EXPECT_TRUE(missing().empty());

    ZK.Settings.FatalMissingTexture = 1;
    ZKTexture* texture = ZK.LoadTexture(c.file);
    EXPECT_EQ(missing(), std::vector<std::string>{c.file});
    if (c.emptyTextureAfterFatal) {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->D3DTexture, nullptr);
        EXPECT_EQ(texture->Width, 0);
        EXPECT_EQ(ZK.Textures.GetNumResources(), 1);
    } else {
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextureFailureTest,
    ::testing::Values(FailureCase{"missing_tga", "none.tga", nullptr, true},
                      FailureCase{"garbage_png", "bad.png",
                                  [](auto& n) { TempFolder::Write(n, Bytes("xx")); }, true},
                      FailureCase{"garbage_tga", "bad.tga",
                                  [](auto& n) { TempFolder::Write(n, Bytes("x")); }, true},
                      FailureCase{"missing_pcx", "none.pcx", nullptr, true},
                      FailureCase{"no_reader_lbm", "old.lbm",
                                  [](auto& n) { TempFolder::Write(n, Bytes("FORM")); }, true},
                      FailureCase{"bad_dds", "bad.dds",
                                  [](auto& n) { TempFolder::Write(n, Bytes("DDS xx")); }, false},
                      FailureCase{"missing_exr", "none.exr", nullptr, false},
                      FailureCase{"bad_hdr", "bad.hdr",
                                  [](auto& n) { TempFolder::Write(n, Bytes("#?RADIANCE\n")); },
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureLoadTest, AConversionTheDeviceRefusesLeavesNoResource) {
    WriteTGA("big.tga", 8, 8, 0);
    // A copy of the adapter's settings without texture formats makes the device refuse the
    // texture, though the file itself is sound.
    auto config = Platform::D3D9::GetAdapterConfig(0);
    config.textureFormats.clear();
    Platform::D3D9::SetAdapterConfig(0, config);
    // LoadTexture gives up the failed resource and returns null, while AddTexture32 in the same
    // situation returns a texture object with no Direct3D texture in it.
    EXPECT_EQ(ZK.LoadTexture("big.tga"), nullptr);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0].text, "CreateSurface for texture failed");
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
}

TEST_F(TextureLoadTest, AddOperationsAlwaysMakeANewResource) {
    // No name lookup happens here, unlike in LoadTexture, so two resources can share a name. No
    // pixels are needed either, and mode 16 is still recorded as the texture's format.
    ZKTexture* a = ZK.AddTexture32("same", nullptr, 0, 0);
    ZKTexture* b = ZK.AddTexture("same", nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(TextureCount("same"), 2);
    EXPECT_EQ(a->Format, 16);
}

} // namespace

} // namespace TextureLoadTestFile
