// The adapter object: loading through "d3d9.dll", the documented modes, format
// and multisample answers, capabilities, device creation rules, and the
// configuration tests use to describe other adapters.
#include "D3D9Fixture.h"

#include <algorithm>
#include <vector>

using namespace D3D9Testing;
namespace D3D9 = Platform::D3D9;

namespace {

// Asks an IDirect3D9 object about modes, formats, multisampling and capabilities, then creates
// devices with good and bad parameters and compares the results. The adapter configuration lives
// in Platform::D3D9, outside the object, so the fixture resets it before loading and again after
// the release to keep one test from changing the next. Tests describing other adapters set the
// adapter count, edit a copy of a configuration and store it, and the object already loaded then
// gives the new answers. Surfaces and swap chains are released before their device, whose own
// release must bring the count to zero, and windows go last.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3D9::ResetConfiguration();
        d3d = LoadDirect3D();
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override {
        d3d->Release();
        D3D9::ResetConfiguration();
    }
    IDirect3D9* d3d = nullptr;
};

TEST(Direct3DCreate9Test, LoadsByModuleNameAndChecksTheSdkVersion) {
    // The capitals check that the module name is matched without regard to case.
    HMODULE module = LoadLibraryA("D3D9.DLL");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<LPDIRECT3DCREATE9>(GetProcAddress(module, "Direct3DCreate9"));
    ASSERT_NE(create, nullptr);
    // Any version other than D3D_SDK_VERSION gives no object, so a caller has to check for null.
    EXPECT_EQ(create(31), nullptr);
    IDirect3D9* d3d = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    // Release returns the references left; zero shows that creation handed out exactly one.
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(AdapterTest, ListsTheDocumentedModesInBothDisplayFormats) {
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        UINT count = d3d->GetAdapterModeCount(0, format);
        ASSERT_GE(count, 16u);
        // The sizes are collected as pairs so that the list can be searched without relying on the
        // order of the modes.
        std::vector<std::pair<UINT, UINT>> sizes;
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            ASSERT_EQ(d3d->EnumAdapterModes(0, format, i, &mode), D3D_OK);
            EXPECT_EQ(mode.Format, format);
            EXPECT_EQ(mode.RefreshRate, 60u);
            sizes.emplace_back(mode.Width, mode.Height);
        }
        // The unsigned literals make these pairs the same type as the collected ones, which
        // std::find needs for the comparison.
        for (auto size : {std::make_pair(640u, 480u), std::make_pair(800u, 600u),
                          std::make_pair(1024u, 768u), std::make_pair(1920u, 1080u)})
            EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end());
        D3DDISPLAYMODE desktop{};
        ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
        // The desktop size has to be offered in both formats, although the desktop itself uses
        // only one of them.
        EXPECT_NE(
            std::find(sizes.begin(), sizes.end(), std::make_pair(desktop.Width, desktop.Height)),
            sizes.end());
        D3DDISPLAYMODE mode{};
        // Valid indices run from 0 to count - 1, so count is the first one refused.
        EXPECT_EQ(d3d->EnumAdapterModes(0, format, count, &mode), D3DERR_INVALIDCALL);
    }
    // A format with alpha can be a back buffer but not a display mode, so it has no modes at all;
    // nor has an adapter that does not exist.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);
    D3DDISPLAYMODE mode{};
    // The two failures differ: a format without modes is D3DERR_NOTAVAILABLE, while a bad index or
    // adapter is D3DERR_INVALIDCALL.
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_A8R8G8B8, 0, &mode), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, CheckDeviceTypeAcceptsTheDisplayAndBackBufferPairs) {
    // D3DERR_NOTAVAILABLE answers a well-formed question with no, and D3DERR_INVALIDCALL rejects
    // the question, as for device type 9. D3DFMT_UNKNOWN as the back buffer stands for the
    // display's own format and is accepted here in a window. The pair of R5G6B5 formats passes
    // full screen but fails windowed, because a window has to live with the desktop's format.
    struct Case {
        D3DDEVTYPE type;
        D3DFORMAT display, backBuffer;
        BOOL windowed;
        HRESULT expected;
    } cases[] = {
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, TRUE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE,
         D3DERR_NOTAVAILABLE}, // not the desktop
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, D3DFMT_A2B10G10R10, D3DFMT_A2B10G10R10, FALSE, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
        {static_cast<D3DDEVTYPE>(9), D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceType(0, c.type, c.display, c.backBuffer, c.windowed), c.expected)
            << c.display << "/" << c.backBuffer << " windowed " << c.windowed;
    // All the formats are valid here, so the adapter number alone causes the error.
    EXPECT_EQ(d3d->CheckDeviceType(3, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
              D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, CheckDeviceFormatAnswersPerUsage) {
    // The answer depends on usage, resource type and format together. P8 is fine as a plain
    // surface but not as a texture. R32F can be sampled and rendered to, yet the two query usages
    // refuse it, so code must ask for filtering separately and not infer it from plain texture
    // support.
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT3, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_L6V5U5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_X8L8V8U8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_SURFACE, D3DFMT_P8, D3D_OK},
        {0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
        {D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format),
            c.expected)
            << "format " << c.format << " usage " << c.usage;
    // DXT1 textures passed in the table above; only the display format has changed.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE); // not a display format
}

TEST_F(AdapterTest, DepthMatchAndMultisampling) {
    // Three outcomes are told apart: a usable pair, a render target format that cannot be drawn to
    // (DXT1), and a depth argument that is no depth format, which is an invalid call.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                          D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(
        d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_DXT1, D3DFMT_D24S8),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                          D3DFMT_A8R8G8B8),
              D3DERR_INVALIDCALL);
    // Starts at a value no answer below uses, so the 1 that follows must have been written by the
    // call.
    DWORD levels = 99;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                              D3DMULTISAMPLE_NONE, &levels),
              D3D_OK);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                              D3DMULTISAMPLE_4_SAMPLES, &levels),
              D3D_OK);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                              D3DMULTISAMPLE_NONMASKABLE, &levels),
              D3D_OK);
    // Four levels mean that quality values 0 to 3 may be asked for with the non-maskable type.
    EXPECT_EQ(levels, 4u);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                              D3DMULTISAMPLE_8_SAMPLES, &levels),
              D3DERR_NOTAVAILABLE);
    // Two samples are refused for R32F although CheckDeviceFormat accepts it as a render target,
    // so the one answer does not imply the other.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_R32F, FALSE,
                                              D3DMULTISAMPLE_2_SAMPLES, &levels),
              D3DERR_NOTAVAILABLE);
}

TEST_F(AdapterTest, CapsAreTheDocumentedSet) {
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    DWORD stencil = D3DSTENCILCAPS_TWOSIDED | D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT |
                    D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    // Comparing with the whole mask requires all five bits; a plain truth test would pass with any
    // one of them.
    EXPECT_EQ(caps.StencilCaps & stencil, stencil);
    EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR);
    EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    // Every stage operation the OpenGL back end draws, and only those.
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_LERP);
    EXPECT_FALSE(caps.TextureOpCaps & D3DTEXOPCAPS_PREMODULATE);
    EXPECT_EQ(caps.NumberOfAdaptersInGroup, 1u);
    // The reference device is missing until a configuration sets referenceDevice, as the next test
    // does.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(AdapterTest, ConfigurationDescribesOtherAdapters) {
    // The count is raised first so that adapter 1 exists when its configuration is read and
    // stored.
    D3D9::SetAdapterCount(2);
    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    // This is a copy. Nothing the adapter answers changes until SetAdapterConfig stores it.
    D3D9::AdapterConfig config = D3D9::GetAdapterConfig(1);
    std::snprintf(config.identifier.Description, sizeof config.identifier.Description,
                  "Second card");
    // Without this bit the adapter has no hardware vertex processing, which decides the device
    // creation results at the end of this test.
    config.caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    config.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    config.referenceDevice = true;
    // std::remove only moves the kept formats to the front; erase then cuts off the leftover tail.
    config.textureFormats.erase(
        std::remove(config.textureFormats.begin(), config.textureFormats.end(), D3DFMT_DXT5),
        config.textureFormats.end());
    D3D9::SetAdapterConfig(1, config);

    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Second card");
    // Device names count from 1, so adapter 1 is DISPLAY2.
    EXPECT_STREQ(id.DeviceName, "\\\\.\\DISPLAY2");
    D3DCAPS9 caps{};
    // Answers only because referenceDevice was set. The returned caps name the device type and
    // adapter asked about along with the configured shader version.
    ASSERT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
    EXPECT_EQ(d3d->CheckDeviceFormat(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT5),
              D3DERR_NOTAVAILABLE);
    // Adapter 0 still has DXT5, which shows that a stored configuration affects its own adapter
    // only.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT5),
              D3D_OK);

    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    D3DPRESENT_PARAMETERS p = Windowed(window);
    IDirect3DDevice9* device = nullptr;
    // The flags 0x46 are refused here and 0x26 accepted below. They differ only in the bits 0x40
    // and 0x20, and this adapter has lost D3DDEVCAPS_HWTRANSFORMANDLIGHT.
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    // The parameters are built afresh before each attempt because CreateDevice may write into
    // them, as it does with the back buffer size and count.
    p = Windowed(window);
    ASSERT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, window, 0x26, &p, &device), D3D_OK);
    EXPECT_FALSE(device->GetSoftwareVertexProcessing() == FALSE);
    // The device was created for software vertex processing only, so it cannot be switched away
    // from it.
    EXPECT_EQ(device->SetSoftwareVertexProcessing(FALSE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Release(), 0u);
    DestroyWindow(window);
}

TEST_F(AdapterTest, AdapterGroupDevicesHaveOneSwapChainPerHead) {
    D3D9::SetAdapterCount(2);
    D3D9::AdapterConfig config = D3D9::GetAdapterConfig(0);
    // Both adapters must carry the group size of 2. The same config object is stored twice, so the
    // second copy keeps it and changes only its place in the group.
    config.caps.NumberOfAdaptersInGroup = 2;
    D3D9::SetAdapterConfig(0, config);
    config.caps.AdapterOrdinalInGroup = 1; // adapter 1 is the second head of adapter 0's group
    D3D9::SetAdapterConfig(1, config);
    HWND first = MakeWindow(), second = MakeWindow();
    // One element per head, in group order. Windowed stays zero, so both heads are full screen and
    // need sizes from the mode list.
    D3DPRESENT_PARAMETERS heads[2] = {};
    for (D3DPRESENT_PARAMETERS& p : heads) {
        p.BackBufferWidth = 1024;
        p.BackBufferHeight = 768;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    }
    heads[0].hDeviceWindow = first;
    heads[1].hDeviceWindow = second;
    // A different size for the second head makes its swap chain recognisable: a width of 800 below
    // cannot come from the first element, which has 1024.
    heads[1].BackBufferWidth = 800;
    heads[1].BackBufferHeight = 600;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, first, 0x246, heads, &device),
              D3DERR_INVALIDCALL)
        << "only the master adapter creates group devices";
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, first, 0x246, heads, &device), D3D_OK);
    EXPECT_EQ(device->GetNumberOfSwapChains(), 2u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    // GetBackBuffer hands out a reference, as GetSwapChain does below. Both have to be returned
    // before the device's count is expected to be zero.
    back->Release();
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetSwapChain(1, &chain), D3D_OK);
    D3DPRESENT_PARAMETERS p{};
    chain->GetPresentParameters(&p);
    EXPECT_EQ(p.hDeviceWindow, second);
    chain->Release();
    // The chains are numbered 0 and 1, so 2 is the first index refused.
    EXPECT_EQ(device->GetBackBuffer(2, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Release(), 0u);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(AdapterTest, CreateDeviceChecksItsParameters) {
    // This client size is checked at the end, where a device takes its back buffer size from the
    // window.
    HWND window = MakeWindow(200, 100);
    ASSERT_NE(window, nullptr);
    IDirect3DDevice9* device = nullptr;

    D3DPRESENT_PARAMETERS p = Windowed(nullptr);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x46, &p, &device), D3DERR_INVALIDCALL)
        << "no window and no size";
    // The address of a local variable is a handle that is not null but belongs to no window, so a
    // null check alone would not catch it.
    p = Windowed(reinterpret_cast<HWND>(&p));
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x46, &p, &device), D3DERR_INVALIDCALL)
        << "not a window";
    // Headless: a windowed device without a window, given its size.
    p = Windowed(nullptr);
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x46, &p, &device), D3D_OK);
    // Present has to succeed even though there is no window to show the picture in.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
    // Release leaves the caller's pointer as it was. Clearing it lets the null check after the
    // failed calls below mean something.
    device = nullptr;
    p = Windowed(window);
    // 0x46 | 0x20 is 0x66, which holds both the 0x40 and the 0x20 bit; either one is accepted
    // without the other.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46 | 0x20, &p, &device),
              D3DERR_INVALIDCALL);
    p = Windowed(window);
    // A colour format in the depth stencil field fails the whole creation.
    p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3DERR_INVALIDCALL);
    p = Windowed(window);
    p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    // Multisampling requires D3DSWAPEFFECT_DISCARD. Four samples are supported by this adapter, so
    // the swap effect is what gets refused.
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3DERR_INVALIDCALL);

    D3DPRESENT_PARAMETERS full{};
    // A full-screen size must be one of the adapter's modes, and 1000 by 700 is not. Windowed is
    // zero from the initialisation.
    full.BackBufferWidth = 1000;
    full.BackBufferHeight = 700;
    full.BackBufferFormat = D3DFMT_X8R8G8B8;
    full.SwapEffect = D3DSWAPEFFECT_DISCARD;
    full.hDeviceWindow = window;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &full, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);

    // A full-screen mode of the list, as an adapter-group device (one head here).
    full.BackBufferWidth = 800;
    full.BackBufferHeight = 600;
    full.BackBufferFormat = D3DFMT_A8R8G8B8;
    full.EnableAutoDepthStencil = TRUE;
    full.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x246, &full, &device), D3D_OK);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    // The back buffer was asked for with alpha, but the display mode reports the matching format
    // without it, the pair CheckDeviceType accepts.
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // The request left the count at zero; CreateDevice writes the count really used back into the
    // caller's structure.
    EXPECT_EQ(full.BackBufferCount, 1u); // filled in
    EXPECT_EQ(device->GetNumberOfSwapChains(), 1u);
    EXPECT_EQ(device->Release(), 0u);

    // Windowed with no size takes the window's client area.
    p = Windowed(window);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device), D3D_OK);
    // The sizes come from the window made at the top of the test and are written back, so the
    // caller learns the real back buffer size.
    EXPECT_EQ(p.BackBufferWidth, 200u);
    EXPECT_EQ(p.BackBufferHeight, 100u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 200u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    back->Release();
    EXPECT_EQ(device->Release(), 0u);
    DestroyWindow(window);
}

} // namespace
