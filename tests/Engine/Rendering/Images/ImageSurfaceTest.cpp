// The image operations that need the engine's device (the platform's recording
// back end): DDS textures with the settings' level of detail, mip levels and
// pool, the managed-pool retry, surface creation in the scratch pool, and the
// P8 surface forms of the BMP and PCX readers and writers read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Support/DDSFile.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"

namespace ImageSurfaceTestFile {

using namespace Zelkor;

namespace {

// The buffer outlives a single test, so a test that reads it clears it first and counts only its
// own lines.
std::vector<std::string> g_debugLines;
void CaptureDebug(const char* text) {
    g_debugLines.emplace_back(text);
}

// GoogleTest builds a new fixture object for each test, so w, h and format start from values no
// successful load gives. Load keeps at most one texture alive, and TearDown gives back the last
// one.
class ImageDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(320, 240);
        // A failed assertion here makes GoogleTest skip the test body, so no test runs without its
        // window.
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        // The texture was made by the engine's device, so it is released before the engine is
        // stopped.
        if (texture)
            texture->Release();
        RecordingEngine::Stop(window);
    }

    // Swaps the fixture's texture for a newly loaded one. The member takes the result even when it
    // is null, so TearDown cannot release the old texture a second time. The three outputs are not
    // reset here: after a failed load they show whatever the loader left in them.
    IDirect3DTexture9* Load(const char* name) {
        if (texture)
            texture->Release();
        texture = ZK.Image.LoadDDSTexture(name, &w, &h, &format);
        return texture;
    }

    // Needs a texture, so tests assert that Load succeeded before they call this. The description
    // starts zeroed, so a failed query gives zeros besides its own test failure.
    D3DSURFACE_DESC Level(UINT level) const {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        return desc;
    }

    // Copies count bytes straight from the start of the level and does not look at the locked
    // pitch. That suits a single row, or rows that follow each other without gaps. A failed lock
    // gives an empty vector, which then fails the caller's comparison.
    std::vector<std::uint8_t> LevelBytes(UINT level, std::size_t count) const {
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            return {};
        const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
        // The copy is made before UnlockRect because pBits is valid only while the level is
        // locked.
        std::vector<std::uint8_t> bytes(bits, bits + count);
        texture->UnlockRect(level);
        return bytes;
    }

    HWND window = nullptr;
    TempFolder folder;
    IDirect3DTexture9* texture = nullptr;
    int w = -1, h = -1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

// ---- DDS textures ------------------------------------------------------------------------

TEST_F(ImageDeviceTest, TextureLodOneDropsTheTopLevelOfA256Chain) {
    // Halving 256 down to 1 takes eight steps, so the full chain has 9 levels.
    const auto chain = DDSFile::Chain(256, 256, 9, 8, 0);
    TempFolder::Write("big.dds", DDSFile::Write(DDSFile::Compressed(256, 256, 9, '1'), chain));
    ZK.Settings.TextureLOD = 1;
    // With -1 all remaining levels are loaded: 9 in the file less the one dropped makes 8. The
    // later cases here show that a value n from 0 up asks for n + 1.
    ZK.Settings.MipLevels = -1;
    // The file was written as big.dds, so this also checks that the name is found in another
    // letter case.
    ASSERT_NE(Load("BIG.DDS"), nullptr);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(format, D3DFMT_DXT1);
    EXPECT_EQ(texture->GetLevelCount(), 8u);
    EXPECT_EQ(Level(0).Width, 128u);
    EXPECT_EQ(Level(0).Pool, D3DPOOL_MANAGED); // the settings' default pool
    // The texture's level 0 must be the file's level 1. At 128 x 128 that is 32 x 32 blocks of 4 x
    // 4 texels, and DXT1 takes 8 bytes a block, so 8192 bytes are compared.
    const std::size_t offset = DDSFile::LevelOffset(256, 256, 1, 8, 0);
    EXPECT_EQ(
        LevelBytes(0, 32 * 32 * 8),
        std::vector<std::uint8_t>(chain.begin() + offset, chain.begin() + offset + 32 * 32 * 8));

    // MipLevels 0 asks for one level whatever the file holds.
    ZK.Settings.TextureLOD = 0;
    ZK.Settings.MipLevels = 0;
    ASSERT_NE(Load("big.dds"), nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(w, 256);
    // MipLevels 2 asks for three.
    ZK.Settings.MipLevels = 2;
    ASSERT_NE(Load("big.dds"), nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
}

TEST_F(ImageDeviceTest, LevelOfDetailStopsAtTheFilesLastLevel) {
    TempFolder::Write("small.dds",
                      DDSFile::Write(DDSFile::ARGB(8, 4, 3), DDSFile::Chain(8, 4, 3, 0, 4)));
    // The three levels are 8 x 4, 4 x 2 and 2 x 1. Dropping five is impossible, so the reduction
    // stops at 2 x 1 and leaves one level.
    ZK.Settings.TextureLOD = 5;
    ASSERT_NE(Load("small.dds"), nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(texture->GetLevelCount(), 1u);

    // A one-level file is never reduced.
    TempFolder::Write("flat.dds",
                      DDSFile::Write(DDSFile::ARGB(8, 4, 0), DDSFile::Chain(8, 4, 1, 0, 4)));
    // TextureLOD is still 5 here, yet the full width of 8 has to come back.
    ASSERT_NE(Load("flat.dds"), nullptr);
    EXPECT_EQ(w, 8);
}

TEST_F(ImageDeviceTest, A8R8G8B8FileLoadsItsTexelsIntoTheSettingsPool) {
    // Three texels of 4 bytes. The file's byte order is also the order in the locked texture, so
    // the bytes compare without any swapping.
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    TempFolder::Write("argb.dds", DDSFile::Write(DDSFile::ARGB(3, 1, 0), pixels));
    ASSERT_NE(Load("argb.dds"), nullptr);
    EXPECT_EQ(format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(LevelBytes(0, 12), pixels);

    // The setting is read at each load, so the change takes effect without restarting the engine.
    ZK.Settings.TextureMemoryPool = D3DPOOL_DEFAULT;
    ASSERT_NE(Load("argb.dds"), nullptr);
    EXPECT_EQ(Level(0).Pool, D3DPOOL_DEFAULT);
}

TEST_F(ImageDeviceTest, MissingEmptyAndBrokenDdsFilesGiveNull) {
    auto good =
        DDSFile::Write(DDSFile::Compressed(16, 16, 5, '1'), DDSFile::Chain(16, 16, 5, 8, 0));
    TempFolder::Write("empty.dds", std::vector<std::uint8_t>{});
    // The last 8 bytes are the one DXT1 block of the 1 x 1 level, so only the smallest level is
    // missing.
    TempFolder::Write("cut.dds", std::vector<std::uint8_t>(good.begin(), good.end() - 8));
    // This changes good in place, so it has to come after cut.dds was copied from it. Offset 28 is
    // the mip level count: 4 bytes of magic number, then 24 bytes into the header.
    DDSFile::Put32(good, 28, 200); // more levels than 16 x 16 has
    TempFolder::Write("lying.dds", good);
    for (const char* name : {"none.dds", "empty.dds", "cut.dds", "lying.dds"}) {
        EXPECT_EQ(Load(name), nullptr) << name;
        // No load in this test succeeds, so the starting values must still be there: a refused
        // file leaves size and format untouched.
        EXPECT_EQ(w, -1) << name;
        EXPECT_EQ(format, D3DFMT_UNKNOWN) << name;
    }
}

TEST_F(ImageDeviceTest, DefaultPoolOutOfVideoMemoryRetriesInTheManagedPool) {
    TempFolder::Write("argb.dds",
                      DDSFile::Write(DDSFile::ARGB(4, 4, 0), DDSFile::Chain(4, 4, 1, 0, 4)));
    // Video memory used up: default-pool textures fail as on a full card.
    Platform::D3D9::AdapterConfig adapter = Platform::D3D9::GetAdapterConfig(0);
    // A 4 x 4 texture of 4 bytes a texel needs 64 bytes, far more than this leaves.
    adapter.availableTextureMem = 1;
    Platform::D3D9::SetAdapterConfig(0, adapter);
    ZK.Settings.TextureMemoryPool = D3DPOOL_DEFAULT;
    IDirect3DTexture9* direct = nullptr;
    // Asking the device directly proves the premise. Without this check, the load below could
    // succeed in the default pool's place for some other reason and the retry would go untested.
    ASSERT_EQ(
        ZK.Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &direct, nullptr),
        D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_NE(Load("argb.dds"), nullptr);
    EXPECT_EQ(Level(0).Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(w, 4);
}

// ---- Surfaces ----------------------------------------------------------------------------

TEST_F(ImageDeviceTest, SurfacesAreScratchPoolPlainSurfaces) {
    // A width of 0 creates no Direct3D surface, and the size getters must then answer 0 instead of
    // asking one.
    ZKSurface empty(0, 10, D3DFMT_P8);
    EXPECT_EQ(empty.Surface, nullptr);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);

    ZKSurface* surface = ZK.CreateSurface(5, 3, D3DFMT_P8);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->Surface, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDescription(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_P8);
    EXPECT_EQ(desc.Pool, D3DPOOL_SCRATCH);
    EXPECT_EQ(surface->GetWidth(), 5);
    EXPECT_EQ(surface->GetHeight(), 3);
    surface->Release();
    // Release comes first because the object must not be used once it has been deleted. The null
    // call after it checks that deleting nothing is accepted.
    ZK.DeleteSurface(surface);
    ZK.DeleteSurface(nullptr);
}

TEST_F(ImageDeviceTest, FailedSurfaceCreationIsLoggedWhileLoggingIsOn) {
    g_debugLines.clear();
    auto previous = Platform::SetDebugOutputHook(CaptureDebug);
    ZK.Settings.LogEnabled = 1;
    // D3DFMT_UNKNOWN makes the creation fail. The same failure is repeated below with logging off,
    // so exactly one captured line shows that the setting decides.
    ZKSurface refused(4, 4, D3DFMT_UNKNOWN);
    ZK.Settings.LogEnabled = 0;
    ZKSurface quiet(4, 4, D3DFMT_UNKNOWN);
    // The old hook goes back before the checks, since a failed ASSERT leaves the test at once.
    Platform::SetDebugOutputHook(previous);
    EXPECT_EQ(refused.Surface, nullptr);
    EXPECT_EQ(quiet.Surface, nullptr);
    ASSERT_EQ(g_debugLines.size(), 1u);
    // Only this part of the message is compared, so the line number after it may change freely.
    EXPECT_NE(g_debugLines[0].find("File: ..\\..\\Rendering\\ZK_Surface\nLine: "),
              std::string::npos);
}

// A 5 x 3 P8 surface (odd width: BMP rows are padded) with runs, single bytes
// and values of 192 and more (PCX escapes them), and a palette of 6-bit values.
struct Picture {
    std::vector<std::uint8_t> pixels = {7,   7,   7, 200, 1,   //
                                        192, 192, 0, 63,  255, //
                                        9,   9,   9, 9,   9};
    color palette[256];
    // Each channel has its own formula, so swapped channels show: entry 1 holds 1, 3 and 62.
    Picture() {
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<unsigned char>(i & 63),
                          static_cast<unsigned char>((i * 3) & 63),
                          static_cast<unsigned char>(63 - (i & 63))};
    }
};

// Collects the rows without the surface's padding, so a 5 x 3 surface gives 15 bytes whatever its
// pitch. It counts one byte a pixel, which fits P8 only. A failed lock gives an empty vector.
std::vector<std::uint8_t> SurfacePixels(ZKSurface* surface) {
    int pitch = 0;
    auto* bits = static_cast<const std::uint8_t*>(surface->Lock(&pitch));
    if (!bits)
        return {};
    std::vector<std::uint8_t> pixels;
    for (long row = 0; row < surface->GetHeight(); ++row)
        pixels.insert(pixels.end(), bits + row * pitch, bits + row * pitch + surface->GetWidth());
    surface->Unlock();
    return pixels;
}

TEST_F(ImageDeviceTest, P8SurfaceSurvivesBmpAndPcxRoundTrips) {
    Picture picture;
    ZKSurface source(5, 3, D3DFMT_P8);
    int pitch = 0;
    auto* bits = static_cast<std::uint8_t*>(source.Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    // Rows are copied one at a time because the pitch may be larger than the 5 bytes of a row.
    for (int row = 0; row < 3; ++row)
        std::memcpy(bits + row * pitch, picture.pixels.data() + row * 5, 5);
    source.Unlock();

    // Pointers to members let both formats run through the same checks.
    struct Format {
        const char* name;
        short (ZKImage::*save)(const char*, ZKSurface*, const color*);
        ZKSurface* (ZKImage::*load)(const char*, color*);
    };
    const Format formats[] = {{"out.bmp", &ZKImage::SaveBMP, &ZKImage::LoadBMP},
                              {"out.pcx", &ZKImage::SavePCX, &ZKImage::LoadPCX}};
    for (const Format& f : formats) {
        ASSERT_EQ((ZK.Image.*f.save)(f.name, &source, picture.palette), 0) << f.name;
        // Zeroed, so a reader that leaves the palette unfilled fails the comparison.
        color back[256] = {};
        ZKSurface* loaded = (ZK.Image.*f.load)(f.name, back);
        ASSERT_NE(loaded, nullptr) << f.name;
        D3DSURFACE_DESC desc{};
        loaded->GetDescription(&desc);
        EXPECT_EQ(desc.Format, D3DFMT_P8) << f.name;
        EXPECT_EQ(loaded->GetWidth(), 5) << f.name;
        EXPECT_EQ(loaded->GetHeight(), 3) << f.name;
        EXPECT_EQ(SurfacePixels(loaded), picture.pixels) << f.name;
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(back[i].red, picture.palette[i].red) << f.name << " entry " << i;
            EXPECT_EQ(back[i].green, picture.palette[i].green) << f.name << " entry " << i;
            EXPECT_EQ(back[i].blue, picture.palette[i].blue) << f.name << " entry " << i;
        }
        loaded->Release();
        ZK.DeleteSurface(loaded);
    }
    // The object lives on the stack, so it is only released and not passed to DeleteSurface.
    source.Release();
}

TEST_F(ImageDeviceTest, SurfaceWritersAndReadersRefuseWhatTheyCannotUse) {
    Picture picture;
    ZKSurface wide(4, 4, D3DFMT_A8R8G8B8);
    ZKSurface empty;
    ZKSurface p8(4, 4, D3DFMT_P8);
    EXPECT_EQ(ZK.Image.SaveBMP("wide.bmp", &wide, picture.palette), 1);
    EXPECT_EQ(ZK.Image.SavePCX("wide.pcx", &wide, picture.palette), 1);
    EXPECT_EQ(ZK.Image.SaveBMP("empty.bmp", &empty, picture.palette), 1);
    EXPECT_EQ(ZK.Image.SavePCX("empty.pcx", &empty, picture.palette), 1);
    // The surface itself is usable here, so the refusal comes from the folder that does not exist.
    EXPECT_EQ(ZK.Image.SaveBMP("no-such/out.bmp", &p8, picture.palette), 1);
    EXPECT_EQ(ZK.Image.SavePCX("no-such/out.pcx", &p8, picture.palette), 1);
    // The surface is unlocked again after a failed write.
    int pitch = 0;
    EXPECT_NE(p8.Lock(&pitch), nullptr);
    p8.Unlock();

    color back[256];
    EXPECT_EQ(ZK.Image.LoadBMP("none.bmp", back), nullptr);
    EXPECT_EQ(ZK.Image.LoadPCX("none.pcx", back), nullptr);
    // A PCX header takes 128 bytes, and this file ends after four.
    TempFolder::Write("short.pcx", std::vector<std::uint8_t>{10, 5, 1, 4});
    EXPECT_EQ(ZK.Image.LoadPCX("short.pcx", nullptr), nullptr);
    wide.Release();
    p8.Release();
}

} // namespace

} // namespace ImageSurfaceTestFile
