// Resources in memory: lock pitches of every format, rectangle locks, mip
// chains, pools, buffers, declarations, shaders, queries, copies and reference
// counting.
#include "D3D9Fixture.h"

#include <vector>

using namespace D3D9Testing;
namespace D3D9 = Platform::D3D9;

namespace {

using ResourceTest = DeviceTest;

// Each test creates its own resources on the fixture's device, writes or copies through them, and
// reads the memory back through a lock. Targets created without the lockable flag are read by way
// of GetRenderTargetData into a system-memory surface. Expected pitches, offsets and pixel values
// are worked out by hand from the format's size and bit layout. Every object must be released
// before the test ends, because the fixture expects the device's last reference to go in TearDown.
TEST_F(ResourceTest, LockPitchOfEveryFormat) {
    // Plain formats need ten times their bytes per pixel. For DXT, ten pixels round up to three
    // blocks, of 8 bytes in DXT1 (24) and 16 in the others (48).
    struct Case {
        D3DFORMAT format;
        INT pitch; // of a 10-pixel-wide surface (a row of 4x4 blocks for DXT)
    } cases[] = {
        {D3DFMT_A8R8G8B8, 40},
        {D3DFMT_X8R8G8B8, 40},
        {D3DFMT_R5G6B5, 20},
        {D3DFMT_X1R5G5B5, 20},
        {D3DFMT_A1R5G5B5, 20},
        {D3DFMT_A4R4G4B4, 20},
        {D3DFMT_R3G3B2, 10},
        {D3DFMT_A8R3G3B2, 20},
        {D3DFMT_A2B10G10R10, 40},
        {D3DFMT_A8, 10},
        {D3DFMT_L8, 10},
        {D3DFMT_A4L4, 10},
        {D3DFMT_A8L8, 20},
        {D3DFMT_V8U8, 20},
        {D3DFMT_L6V5U5, 20},
        {D3DFMT_X8L8V8U8, 40},
        {D3DFMT_A16B16G16R16F, 80},
        {D3DFMT_R32F, 40},
        {D3DFMT_A32B32G32R32F, 160},
        {D3DFMT_DXT1, 24},
        {D3DFMT_DXT2, 48},
        {D3DFMT_DXT3, 48},
        {D3DFMT_DXT4, 48},
        {D3DFMT_DXT5, 48},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(10, 6, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK)
            << c.format;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK) << c.format;
        EXPECT_EQ(locked.Pitch, c.pitch) << c.format;
        // The last byte of the surface is writable (the memory is really there).
        INT rows = c.format > 200 ? 2 : 6; // DXT (four-character codes): 6 rows are 2 block rows
        // For DXT1 this is byte 24 * 2 - 1 = 47, the end of the second block row.
        static_cast<BYTE*>(locked.pBits)[locked.Pitch * rows - 1] = 0xAB;
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        texture->Release();
    }
    // P8 lives in off-screen plain surfaces.
    IDirect3DSurface9* palettized = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(10, 6, D3DFMT_P8, D3DPOOL_SYSTEMMEM, &palettized,
                                                  nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(palettized->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 10);
    palettized->UnlockRect();
    palettized->Release();
    IDirect3DTexture9* p8 = nullptr;
    // The palettized format is refused for textures even though the surface above accepts it.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &p8, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(ResourceTest, RectangleLocksPointInsideTheSurfaceAndStayInBounds) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    D3DLOCKED_RECT whole{}, part{};
    // Locked once only to learn the surface's base address. The offsets below compare against it
    // after the unlock, so they also rely on the memory staying where it is between locks.
    texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY);
    texture->UnlockRect(0);
    RECT r{2, 3, 6, 7};
    ASSERT_EQ(texture->LockRect(0, &part, &r, 0), D3D_OK);
    // A row is 16 * 4 = 64 bytes, so row 3 and column 2 start at 192 + 8 = 200.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 3 * 64 + 2 * 4);
    EXPECT_EQ(texture->LockRect(0, &part, &r, 0), D3DERR_INVALIDCALL) << "already locked";
    // The refused second lock does not count: one unlock ends the first, and the next one has
    // nothing to end.
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "not locked";
    // In turn: one pixel too wide, a negative left edge, no width, and a bottom edge below row 16.
    for (RECT bad : {RECT{0, 0, 17, 4}, RECT{-1, 0, 4, 4}, RECT{4, 4, 4, 8}, RECT{0, 10, 4, 20}})
        EXPECT_EQ(texture->LockRect(0, &part, &bad, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(1, &part, nullptr, 0), D3DERR_INVALIDCALL) << "no such level";
    // Discarding the contents makes no sense for a lock that only reads, so the two flags exclude
    // each other.
    EXPECT_EQ(texture->LockRect(0, &part, nullptr, D3DLOCK_READONLY | D3DLOCK_DISCARD),
              D3DERR_INVALIDCALL);
    texture->Release();

    IDirect3DTexture9* dxt = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &dxt, nullptr),
              D3D_OK);
    dxt->LockRect(0, &whole, nullptr, 0);
    dxt->UnlockRect(0);
    // Offsets count in 4x4 blocks of 16 bytes, four to a row. Left 4 is block 1 and top 8 is block
    // row 2, giving 2 * 64 + 16 = 144.
    RECT block{4, 8, 12, 16};
    ASSERT_EQ(dxt->LockRect(0, &part, &block, 0), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 2 * 64 + 1 * 16);
    dxt->UnlockRect(0);
    // The left edge falls inside a block, which has no address of its own.
    RECT misaligned{2, 0, 8, 4};
    EXPECT_EQ(dxt->LockRect(0, &part, &misaligned, 0), D3DERR_INVALIDCALL);
    dxt->Release();
}

TEST_F(ResourceTest, MipChainsAndCubeFaces) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain. Halving 256 down to 1 gives nine levels; the
    // height reaches 1 at level 6 and stays there.
    ASSERT_EQ(device->CreateTexture(256, 64, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 9u);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(8, &desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    // Level 2 is each side divided by four: 256 by 64 becomes 64 by 16.
    texture->GetLevelDesc(2, &desc);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(8, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 8) << "a 1x1 DXT1 level is one block";
    texture->UnlockRect(8);
    // A level surface shares its texture's references.
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(3, &level), D3D_OK);
    IDirect3DTexture9* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID{}, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    // GetContainer added a reference, which must be returned before the counts below are checked.
    container->Release();
    // The texture and its level have one count between them. The level's reference is the one
    // left, and it keeps the whole texture alive until it is released in turn.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(level->Release(), 0u);
    IDirect3DTexture9* tooMany = nullptr;
    // A 16-pixel texture has five levels, 16 down to 1, so a sixth cannot exist.
    EXPECT_EQ(
        device->CreateTexture(16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tooMany, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(
        device->CreateTexture(8192, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tooMany, nullptr),
        D3DERR_INVALIDCALL);

    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 6u);
    // Level 1 of the 32-pixel cube is 16 pixels wide, 64 bytes a row.
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 64);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1);
    EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(6), 0, &locked, nullptr, 0),
              D3DERR_INVALIDCALL);
    IDirect3DSurface9* face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &face), D3D_OK);
    face->Release();
    cube->Release();
}

TEST_F(ResourceTest, DefaultPoolTexturesAreFilledThroughUpdateTexture) {
    IDirect3DTexture9* video = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &video, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    // A default-pool texture without the dynamic usage cannot be locked, so its contents have to
    // come from a system-memory copy.
    EXPECT_EQ(video->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DTexture9* system = nullptr;
    // Twice the size of the destination, so its chain has one level more and the copy has to match
    // levels by size instead of by number.
    ASSERT_EQ(
        device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
        D3D_OK);
    ASSERT_EQ(system->LockRect(1, &locked, nullptr, 0), D3D_OK); // 8x8: the destination's top level
    static_cast<DWORD*>(locked.pBits)[9] = 0xCAFEF00D;
    system->UnlockRect(1);
    ASSERT_EQ(device->UpdateTexture(system, video), D3D_OK);
    // The copy goes only from system memory to the default pool.
    EXPECT_EQ(device->UpdateTexture(video, system), D3DERR_INVALIDCALL);

    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &dynamic, nullptr),
              D3D_OK);
    EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    dynamic->UnlockRect(0);
    IDirect3DTexture9* bad = nullptr;
    // Dynamic textures and render targets are both refused in the managed pool; this call and the
    // next take one usage each.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &bad, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_MANAGED, &bad, nullptr),
              D3DERR_INVALIDCALL);
    dynamic->Release();
    system->Release();
    video->Release();
}

TEST_F(ResourceTest, RenderTargetsColorFillAndReadBack) {
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &target, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "created not lockable";
    // Covers the left half of each row, so pixel 3 is the last one filled and pixel 4 keeps the
    // zero of a new surface.
    RECT left{0, 0, 4, 4};
    ASSERT_EQ(device->ColorFill(target, &left, 0xFF112233), D3D_OK);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto* row = static_cast<DWORD*>(locked.pBits);
    EXPECT_EQ(row[0], 0xFF112233u);
    EXPECT_EQ(row[3], 0xFF112233u);
    EXPECT_EQ(row[4], 0u);
    copy->UnlockRect();
    // A fill needs a default-pool surface; this one is in system memory.
    EXPECT_EQ(device->ColorFill(copy, nullptr, 0), D3DERR_INVALIDCALL) << "system-memory surface";

    // StretchRect doubles the filled half over a wider target.
    IDirect3DSurface9* wide = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                         &wide, nullptr),
              D3D_OK);
    // Eight pixels stretch to sixteen, so destination pixel x comes from source pixel x / 2: 7
    // reads the filled pixel 3, and 8 reads the empty pixel 4.
    ASSERT_EQ(device->StretchRect(target, nullptr, wide, nullptr, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(wide->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    row = static_cast<DWORD*>(locked.pBits);
    EXPECT_EQ(row[7], 0xFF112233u);
    EXPECT_EQ(row[8], 0u);
    wide->UnlockRect();
    // A back buffer without alpha copies into an alpha render texture (the
    // scene copy of the post passes): the same pixels, opaque.
    IDirect3DSurface9* alpha = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                         &alpha, nullptr),
              D3D_OK);
    ASSERT_EQ(device->StretchRect(target, nullptr, alpha, nullptr, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(alpha->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    row = static_cast<DWORD*>(locked.pBits);
    EXPECT_EQ(row[0], 0xFF112233u);
    // The source pixel is all zero, alpha byte included, so the 0xFF has to be supplied by the
    // copy.
    EXPECT_EQ(row[4] >> 24, 0xFFu) << std::hex << row[4];
    alpha->UnlockRect();
    alpha->Release();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 4, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                &depth, nullptr),
              D3D_OK);
    // Colour cannot be copied into a depth surface, nor can a depth surface be bound as a render
    // target, as the next check shows.
    EXPECT_EQ(device->StretchRect(target, nullptr, depth, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(1, depth), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0), D3DERR_INVALIDCALL)
        << "D16 has no stencil";
    // Also gives up the device's hold on the surface. With no depth surface bound, a depth clear
    // is an error and not a silent no-op.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.f, 0), D3DERR_INVALIDCALL);
    depth->Release();
    wide->Release();
    copy->Release();
    target->Release();
}

// A frame without alpha copies into a texture with alpha (the scene copy the
// game keeps for effects and save thumbnails) as opaque pixels; layouts that
// differ in more than their alpha stay refused.
TEST_F(ResourceTest, StretchRectAddsOrDropsTheAlphaOfALayout) {
    // A source without alpha gives opaque pixels, so 0x00 becomes 0xFF. Towards a format without
    // alpha the stored byte passes through unchanged, as 0x80 does here. In 16 bits, full blue is
    // 0x001F and the added alpha bit 0x8000, together 0x801F.
    struct Case {
        D3DFORMAT from, to;
        D3DCOLOR fill;
        DWORD pixel; // the copy's first pixel, little-endian
        UINT bytes;
    } cases[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 0x00112233, 0xFF112233, 4},
        {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, 0x80112233, 0x80112233, 4},
        {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, 0x000000FF, 0x801F, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        IDirect3DSurface9 *source = nullptr, *target = nullptr, *copy = nullptr;
        ASSERT_EQ(device->CreateRenderTarget(8, 4, c.from, D3DMULTISAMPLE_NONE, 0, FALSE, &source,
                                             nullptr),
                  D3D_OK);
        // Half the source's size, so the copy also scales. The source has one colour, so linear
        // filtering cannot change the expected value.
        ASSERT_EQ(
            device->CreateRenderTarget(4, 2, c.to, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
            D3D_OK);
        ASSERT_EQ(device->ColorFill(source, nullptr, c.fill), D3D_OK);
        // The adapter's answer about a conversion must agree with what StretchRect does, both for
        // these pairs and for the refused one below.
        EXPECT_EQ(
            d3d->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, c.from, c.to),
            D3D_OK);
        ASSERT_EQ(device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_LINEAR), D3D_OK);
        ASSERT_EQ(
            device->CreateOffscreenPlainSurface(4, 2, c.to, D3DPOOL_SYSTEMMEM, &copy, nullptr),
            D3D_OK);
        ASSERT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Only c.bytes are copied in, so the rest must be zero for a 16-bit pixel to compare
        // equal.
        DWORD pixel = 0;
        std::memcpy(&pixel, locked.pBits, c.bytes);
        EXPECT_EQ(pixel, c.pixel);
        copy->UnlockRect();
        copy->Release();
        target->Release();
        source->Release();
    }
    IDirect3DSurface9 *wide = nullptr, *narrow = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &wide, nullptr),
              D3D_OK);
    // Five and six bits a channel is a different colour layout, not just a different alpha.
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &narrow, nullptr),
              D3D_OK);
    EXPECT_EQ(device->StretchRect(wide, nullptr, narrow, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                               D3DFMT_R5G6B5),
              D3DERR_NOTAVAILABLE);
    narrow->Release();
    wide->Release();
}

// The HDR scene (a float target) copies into the 8-bit texture the post passes
// read, as Direct3D converts it: each channel clamped to 0..1 and rounded, the
// alpha kept for A8R8G8B8 and opaque for X8R8G8B8.
TEST_F(ResourceTest, StretchRectConvertsAFloatTargetIntoAnEightBitOne) {
    // Red, green, blue, alpha of two pixels: over one, under zero, in between.
    const float values[2][4] = {{2.0f, 0.5f, -1.0f, 0.25f}, {0.0f, 1.0f, 0.2f, 1.0f}};
    // Pixel one: 2.0 clamps to FF, 0.5 * 255 = 127.5 rounds to 80, -1 clamps to 00, and alpha 0.25
    // * 255 = 63.75 rounds to 40, giving 0x40FF8000. Pixel two: blue 0.2 * 255 = 51 is 33. With
    // X8R8G8B8 the alpha byte becomes FF.
    struct Case {
        D3DFORMAT from, to;
        DWORD first, second;
    } cases[] = {
        {D3DFMT_A16B16G16R16F, D3DFMT_A8R8G8B8, 0x40FF8000, 0xFF00FF33},
        {D3DFMT_A16B16G16R16F, D3DFMT_X8R8G8B8, 0xFFFF8000, 0xFF00FF33},
        {D3DFMT_A32B32G32R32F, D3DFMT_A8R8G8B8, 0x40FF8000, 0xFF00FF33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        IDirect3DSurface9 *source = nullptr, *target = nullptr, *copy = nullptr;
        // Created lockable, because the float values are written straight into its memory.
        ASSERT_EQ(device->CreateRenderTarget(2, 1, c.from, D3DMULTISAMPLE_NONE, 0, TRUE, &source,
                                             nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(source->LockRect(&locked, nullptr, 0), D3D_OK);
        auto* bits = static_cast<BYTE*>(locked.pBits);
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 4; ++k) {
                // Channels lie in memory with red first: 4 bytes each and 16 a pixel for the
                // 32-bit format, 2 and 8 for the 16-bit one.
                if (c.from == D3DFMT_A32B32G32R32F) {
                    std::memcpy(bits + p * 16 + k * 4, &values[p][k], 4);
                } else {
                    // The halves of the values above (0.2 rounds to 0x3266).
                    const WORD halves[2][4] = {{0x4000, 0x3800, 0xBC00, 0x3400},
                                               {0x0000, 0x3C00, 0x3266, 0x3C00}};
                    std::memcpy(bits + p * 8 + k * 2, &halves[p][k], 2);
                }
            }
        source->UnlockRect();
        ASSERT_EQ(
            device->CreateRenderTarget(2, 1, c.to, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
            D3D_OK);
        EXPECT_EQ(
            d3d->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, c.from, c.to),
            D3D_OK);
        ASSERT_EQ(device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_NONE), D3D_OK);
        ASSERT_EQ(
            device->CreateOffscreenPlainSurface(2, 1, c.to, D3DPOOL_SYSTEMMEM, &copy, nullptr),
            D3D_OK);
        ASSERT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* row = static_cast<const DWORD*>(locked.pBits);
        EXPECT_EQ(row[0], c.first) << std::hex << row[0];
        EXPECT_EQ(row[1], c.second) << std::hex << row[1];
        copy->UnlockRect();
        copy->Release();
        target->Release();
        source->Release();
    }
    // Other layouts stay refused.
    IDirect3DSurface9 *hdr = nullptr, *narrow = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(2, 1, D3DFMT_A16B16G16R16F, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &hdr, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(2, 1, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &narrow, nullptr),
              D3D_OK);
    // A float source is accepted only for the 8-bit layouts above, not for each colour format.
    EXPECT_EQ(device->StretchRect(hdr, nullptr, narrow, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    narrow->Release();
    hdr->Release();
}

TEST_F(ResourceTest, ColorFillPacksTheColourIntoEachFormat) {
    // Each channel keeps its top bits. Full red in R5G6B5 is 31 shifted left by 11, 0xF800;
    // 0x8844CC22 keeps the high half of each byte, 0x84C2. An alpha of 0x80 sets the single alpha
    // bit. The luminance formats take their value from red, and R32F stores red as a float, so FF
    // becomes 1.0, 0x3F800000.
    struct Case {
        D3DFORMAT format;
        D3DCOLOR color;
        DWORD pixel; // little-endian value of the first pixel
        UINT bytes;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF4020, 0x80FF4020, 4},
        {D3DFMT_R5G6B5, 0xFFFF0000, 0xF800, 2},
        {D3DFMT_R5G6B5, 0xFF00FF00, 0x07E0, 2},
        {D3DFMT_A1R5G5B5, 0x80FF0000, 0xFC00, 2},
        {D3DFMT_X1R5G5B5, 0x000000FF, 0x001F, 2},
        {D3DFMT_A4R4G4B4, 0x8844CC22, 0x84C2, 2},
        {D3DFMT_A8, 0x7F000000, 0x7F, 1},
        {D3DFMT_L8, 0xFF990000, 0x99, 1},
        {D3DFMT_A8L8, 0x40990000, 0x4099, 2},
        {D3DFMT_R32F, 0xFFFF0000, 0x3F800000, 4},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* surface = nullptr;
        // In the default pool, since a fill is refused in system memory; a plain surface there can
        // still be locked for reading.
        ASSERT_EQ(
            device->CreateOffscreenPlainSurface(4, 2, c.format, D3DPOOL_DEFAULT, &surface, nullptr),
            D3D_OK)
            << c.format;
        ASSERT_EQ(device->ColorFill(surface, nullptr, c.color), D3D_OK) << c.format;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        DWORD first = 0, last = 0;
        std::memcpy(&first, locked.pBits, c.bytes);
        // One pitch down and three pixels along is the last pixel of the 4 by 2 surface, so
        // checking both ends shows that the fill covered every row to its edge.
        std::memcpy(&last, static_cast<BYTE*>(locked.pBits) + locked.Pitch + 3 * c.bytes, c.bytes);
        EXPECT_EQ(first, c.pixel) << "format " << c.format;
        EXPECT_EQ(last, c.pixel) << "format " << c.format;
        surface->UnlockRect();
        surface->Release();
    }
    IDirect3DSurface9* dxt = nullptr;
    ASSERT_EQ(
        device->CreateOffscreenPlainSurface(4, 4, D3DFMT_DXT1, D3DPOOL_DEFAULT, &dxt, nullptr),
        D3D_OK);
    // A compressed block has no single pixel value to fill with.
    EXPECT_EQ(device->ColorFill(dxt, nullptr, 0), D3DERR_INVALIDCALL);
    dxt->Release();
}

TEST_F(ResourceTest, VideoMemoryRunsOutForTheDefaultPoolOnly) {
    // The configuration is read, changed and written back so that the adapter's other values stay
    // as they were. The fixture's TearDown undoes the change.
    D3D9::AdapterConfig config = D3D9::GetAdapterConfig(0);
    config.availableTextureMem = 1u << 20;
    D3D9::SetAdapterConfig(0, config);
    EXPECT_EQ(device->GetAvailableTextureMem(), 1u << 20);
    IDirect3DTexture9* first = nullptr;
    ASSERT_EQ(
        device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &first, nullptr),
        D3D_OK);
    // 256 * 256 * 4 bytes are 1 << 18, a quarter of the budget, which leaves three quarters. The
    // next texture needs 512 * 512 * 4 = 1 << 20 bytes and no longer fits.
    EXPECT_EQ(device->GetAvailableTextureMem(), 3u << 18);
    IDirect3DTexture9* second = nullptr;
    EXPECT_EQ(
        device->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &second, nullptr),
        D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(second, nullptr);
    // The engine's fallback: the same texture in the managed pool.
    ASSERT_EQ(
        device->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &second, nullptr),
        D3D_OK);
    first->Release();
    // The full budget is back although the managed texture still lives, so managed textures are
    // not charged to it.
    EXPECT_EQ(device->GetAvailableTextureMem(), 1u << 20);
    second->Release();
    // Sizes no memory could hold are refused, not attempted.
    IDirect3DVertexBuffer9* huge = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(0xFFFFFFF0u, 0, 0, D3DPOOL_SYSTEMMEM, &huge, nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(huge, nullptr);
}

TEST_F(ResourceTest, BufferLocksStayInsideTheBuffer) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(120, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer, so byte 119 is in reach.
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK), D3D_OK);
    static_cast<BYTE*>(data)[119] = 7;
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    void* part = nullptr;
    ASSERT_EQ(vb->Lock(100, 20, &part, D3DLOCK_READONLY), D3D_OK);
    // The pointer starts at byte 100, so element 19 is byte 119, written above.
    EXPECT_EQ(static_cast<BYTE*>(part)[19], 7);
    vb->Unlock();
    EXPECT_EQ(vb->Lock(100, 21, &part, 0), D3DERR_INVALIDCALL);
    // Size 0 does not excuse an offset beyond the end at 120.
    EXPECT_EQ(vb->Lock(121, 0, &part, 0), D3DERR_INVALIDCALL);
    // In 32 bits the sum wraps to 0x10, which is inside the buffer; a check on the plain sum would
    // let this through.
    EXPECT_EQ(vb->Lock(0xFFFFFFF0u, 0x20, &part, 0), D3DERR_INVALIDCALL);
    vb->Release();
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr),
              D3DERR_INVALIDCALL);
    // One position takes 12 bytes, more than the 8 requested.
    EXPECT_EQ(device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr),
              D3DERR_INVALIDCALL)
        << "shorter than one vertex";

    for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(device->CreateIndexBuffer(48, 0, format, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
        D3DINDEXBUFFER_DESC desc{};
        ib->GetDesc(&desc);
        EXPECT_EQ(desc.Format, format);
        EXPECT_EQ(desc.Size, 48u);
        // Locks the first half of the buffer. Sizes are in bytes whatever the index format.
        ASSERT_EQ(ib->Lock(0, 24, &data, 0), D3D_OK);
        ib->Unlock();
        ib->Release();
    }
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(device->CreateIndexBuffer(48, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(ResourceTest, DeclarationsAndShadersKeepWhatTheyWereGiven) {
    D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {1, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    UINT count = 0;
    // With a null array the call only reports the size. The count includes the end marker, so
    // three elements give 4 and the array below needs that many places.
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 4u);
    D3DVERTEXELEMENT9 back[4];
    ASSERT_EQ(decl->GetDeclaration(back, &count), D3D_OK);
    EXPECT_EQ(back[2].Stream, 1);
    EXPECT_EQ(back[3].Stream, 0xFF);
    decl->Release();
    // Two elements with the same usage and usage index leave it open which one supplies the
    // position.
    D3DVERTEXELEMENT9 duplicate[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     D3DDECL_END()};
    EXPECT_EQ(device->CreateVertexDeclaration(duplicate, &decl), D3DERR_INVALIDCALL);
    // Type 40 lies beyond the last declaration type.
    D3DVERTEXELEMENT9 badType[] = {{0, 0, 40, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_EQ(device->CreateVertexDeclaration(badType, &decl), D3DERR_INVALIDCALL);

    // vs_2_0: dcl_position v0; mov oPos, v0; end (instruction lengths in bits 24-27).
    const DWORD vs20[] = {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000,
                          0x02000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs20, &vs), D3D_OK);
    UINT size = 0;
    ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    // The size is in bytes and covers the version and end tokens: 8 tokens of 4 bytes are 32.
    EXPECT_EQ(size, sizeof vs20);
    std::vector<DWORD> tokens(size / 4);
    ASSERT_EQ(vs->GetFunction(tokens.data(), &size), D3D_OK);
    EXPECT_EQ(tokens, std::vector<DWORD>(std::begin(vs20), std::end(vs20)));
    ASSERT_EQ(device->SetVertexShader(vs), D3D_OK);
    vs->Release();
    const DWORD vs30[] = {0xFFFE0300, 0x0000FFFF};
    EXPECT_EQ(device->CreateVertexShader(vs30, &vs), D3DERR_INVALIDCALL)
        << "above the adapter's shader model";
    // Instructions of this shader model carry no length in bits 24 to 27, so the end has to be
    // found without it. All five tokens, 20 bytes, must be kept.
    const DWORD ps14[] = {0xFFFF0104, 0x00000042, 0x800F0000, 0xB0E40000, 0x0000FFFF};
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreatePixelShader(ps14, &ps), D3D_OK);
    ps->GetFunction(nullptr, &size);
    EXPECT_EQ(size, sizeof ps14);
    ps->Release();
    // The high half of the first token tells the kinds apart: 0xFFFE for vertex shaders, 0xFFFF
    // for pixel shaders. ps still holds the released shader's address here, so the null checked
    // next must be written by the failing call.
    EXPECT_EQ(device->CreatePixelShader(vs20, &ps), D3DERR_INVALIDCALL) << "a vertex shader";
    EXPECT_EQ(ps, nullptr);
}

TEST_F(ResourceTest, OcclusionQueriesAnswerAfterTheConfiguredLatency) {
    IDirect3DQuery9* query = nullptr;
    // A null output only asks whether the query type is supported; nothing is created that would
    // need releasing.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr), D3D_OK);
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_VCACHE, nullptr), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    EXPECT_EQ(query->GetDataSize(), sizeof(DWORD));
    DWORD pixels = 0;
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL)
        << "never issued";
    // The result is 345, and the 2 makes two GetData calls answer S_FALSE before the third
    // delivers it.
    D3D9::SetOcclusionResult(345, 2);
    ASSERT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, 0), D3DERR_INVALIDCALL) << "still building";
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), S_FALSE);
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), S_FALSE);
    ASSERT_EQ(query->GetData(&pixels, sizeof pixels, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(pixels, 345u);
    // The buffer must match GetDataSize; two bytes are too few even for a finished query.
    EXPECT_EQ(query->GetData(&pixels, 2, 0), D3DERR_INVALIDCALL);
    D3D9::SetDeviceState(D3D9::DeviceState::Lost);
    EXPECT_EQ(query->GetData(&pixels, sizeof pixels, 0), D3DERR_DEVICELOST);
    D3D9::SetDeviceState(D3D9::DeviceState::Ok);
    query->Release();

    D3D9::AdapterConfig config = D3D9::GetAdapterConfig(0);
    // Simulates an adapter without occlusion queries; the existing device must follow the change
    // at once.
    config.occlusionQueries = false;
    D3D9::SetAdapterConfig(0, config);
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3DERR_NOTAVAILABLE);
}

TEST_F(ResourceTest, ObjectsOutliveTheProgramsReferenceOnlyWhileBound) {
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetIndices(ib), D3D_OK);
    unsigned id = D3D9::ObjectId(ib);
    EXPECT_NE(id, 0u);
    // The returned count covers only the program's references. The device's binding keeps the
    // buffer alive, which is why GetIndices can still hand it out with the same id.
    EXPECT_EQ(ib->Release(), 0u);
    IDirect3DIndexBuffer9* bound = nullptr;
    ASSERT_EQ(device->GetIndices(&bound), D3D_OK);
    EXPECT_EQ(D3D9::ObjectId(bound), id);
    bound->Release();
    ASSERT_EQ(device->SetIndices(nullptr), D3D_OK);
    // bound no longer points to a live object; ObjectId answers 0 for such an address.
    EXPECT_EQ(D3D9::ObjectId(bound), 0u) << "freed with its last binding";

    // Objects of another device are refused.
    IDirect3DDevice9* other = nullptr;
    // A second device on the same window, without a depth buffer, so that there is an object the
    // first device did not create.
    D3DPRESENT_PARAMETERS p = Windowed(window, false);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &other), D3D_OK);
    IDirect3DTexture9* foreign = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign, nullptr),
              D3D_OK);
    EXPECT_EQ(device->SetTexture(0, foreign), D3DERR_INVALIDCALL);
    ASSERT_EQ(other->SetTexture(0, foreign), D3D_OK);
    // The remaining reference belongs to the texture, so the device lasts until the program's last
    // reference to foreign is gone.
    EXPECT_EQ(other->Release(), 1u) << "the texture holds its device";
    EXPECT_EQ(foreign->Release(), 0u);
}

} // namespace
