// Device creation and display modes, display enumeration and capabilities,
// and the frame cycle, on the platform's Direct3D 9 with the adapter described
// by each test and the device's calls read from its recorder.
#include <gtest/gtest.h>

#include "Engine/Core/Engine/DeviceFixture.h"

using namespace Zelkor;
using namespace DeviceTesting;

namespace {

// Checks how the engine picks, creates, describes, drives and releases a Direct3D 9 device,
// comparing the fields of the global ZK with what the device itself reports. A test first
// describes the adapter and fills ZK.Config, because bring-up reads both, and then calls BringUp,
// or just Initialize where enumeration is enough. Engine state, the recorder and the list of fatal
// reports outlive a single bring-up, so a test with two rounds calls Shutdown in between and
// clears whatever it counts. The parameterised suites pass rows of inputs and expected results
// through the same path.
class DeviceTest : public DeviceFixture {};

// One bring-up is checked from both sides: what the device was created with, and what the engine
// noted about it in OutputDevice, Caps and its render target.
TEST_F(DeviceTest, WindowedBringUpCreatesTheDeviceAndDescribesTheMode) {
    ASSERT_EQ(BringUp(true, 640, 480), 1);
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(D3D9::LastDevice(), device());
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(device()->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.BehaviorFlags, 0x46u); // hardware vertex processing, multithreaded, FPU
    EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_HAL);
    const D3DPRESENT_PARAMETERS present = Presented();
    EXPECT_EQ(present.BackBufferWidth, 640u);
    EXPECT_EQ(present.BackBufferHeight, 480u);
    EXPECT_EQ(present.BackBufferFormat, D3DFMT_X8R8G8B8);
    // The lockable flag is expected here because no multisampling is asked for; the multisample
    // test below expects the flags to be 0.
    EXPECT_EQ(present.Flags, static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    EXPECT_EQ(present.AutoDepthStencilFormat, D3DFMT_D24X8);
    EXPECT_STREQ(ZK.OutputDevice.Name, "D3D");
    EXPECT_EQ(ZK.OutputDevice.Width, 640);
    EXPECT_EQ(ZK.OutputDevice.Width2, 640);
    EXPECT_EQ(ZK.OutputDevice.Two, 2);
    EXPECT_EQ(ZK.OutputDevice.BitsPerPixel, 32);
    EXPECT_EQ(ZK.OutputDevice.RefreshRate, 60);
    EXPECT_EQ(ZK.OutputDevice.ModeIndex, 0);
    // Pointer equality matters: the engine must wrap the device's own back buffer, and both the
    // current target and the graphics object must point at that one wrapper.
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, BackBuffer());
    EXPECT_EQ(ZK.CurrentRenderTarget, &ZK.BackBufferRenderTarget.Surface);
    EXPECT_EQ(ZK.Graphics.GetTargetSurface(), &ZK.BackBufferRenderTarget.Surface);
    EXPECT_EQ(DeviceViewport().Width, 640u);
    EXPECT_EQ(DeviceViewport().Height, 480u);
    EXPECT_EQ(ZK.Caps.HardwareTnL, 1);
    EXPECT_EQ(ZK.RenderMethodsInitialized, 1);
    // Opaque black ambient comes from the default render state table, so this shows that bring-up
    // has already applied the defaults.
    EXPECT_EQ(ZK.RenderStates[D3DRS_AMBIENT], 0xFF000000u);
    ASSERT_NE(ZK.AlphaTriangles, nullptr);
    EXPECT_EQ(ZK.AlphaCapacity, 100);
    EXPECT_EQ(ZK.Selection.MaxEntities, 100);
    EXPECT_TRUE(g_fatalReports.empty());
}

TEST_F(DeviceTest, DefaultRenderStateIsSentOnceAndNotAgain) {
    ASSERT_EQ(BringUp(), 1);
    ZK.GetDeviceStates(ZK.Device);
    ZK.SetDefaultRenderState();
    // Render states read back equal to the defaults are not sent; the stage
    // and sampler states were read back too, so only differing ones go out.
    EXPECT_FALSE(StateCalls().empty());
    // Emptying the recorder separates the second call from the first; otherwise the states sent
    // above would still be on record and the check below would fail.
    D3D9::ClearRecorder();
    ZK.SetDefaultRenderState();
    EXPECT_TRUE(StateCalls().empty());
}

// Cache entries that GetDeviceStates does not read back hold 0xDEADBEEF. That differs from the
// value set below, so the cache cannot mistake the request for a repeat and drop it.
TEST_F(DeviceTest, StatesTheDeviceDidNotReportAreAlwaysSentAfterGetDeviceStates) {
    ASSERT_EQ(BringUp(), 1);
    ZK.GetDeviceStates(ZK.Device);
    EXPECT_EQ(ZK.TextureStageStates[9][D3DTSS_COLOROP], 0xDEADBEEFu); // stages 8+ not read
    EXPECT_EQ(ZK.SamplerStates[9][D3DSAMP_ADDRESSU], 0xDEADBEEFu);    // samplers 8+ not read
    EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], DeviceRenderState(D3DRS_CULLMODE));
    D3D9::ClearRecorder();
    // Sampler 9 already wraps on the device, but the cache does not know it.
    ZK.SetSamplerState(9, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    // This request repeats what the cache read from the device, so it is dropped and leaves no
    // call beside the sampler one.
    ZK.SetRenderState(D3DRS_CULLMODE, DeviceRenderState(D3DRS_CULLMODE));
    // The recorded text reads sampler 9, state 1 (D3DSAMP_ADDRESSU), value 1 (D3DTADDRESS_WRAP).
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"SetSamplerState(9,1,1)"}));
    // Minus one is neither on nor off, so after a reload the light cache claims no state for any
    // of the eight lights.
    for (int light = 0; light < 8; ++light)
        EXPECT_EQ(ZK.LightEnabled[light], -1);
}

// The first two fields go in as adapter caps and configuration; the last two are the filters
// expected in the cache, with one value shared by minification and magnification.
struct FilterCase {
    DWORD filterCaps;
    BYTE trilinear;
    DWORD minMag, mip;
};

class FilterTest : public DeviceFixture, public ::testing::WithParamInterface<FilterCase> {};

// The caps and the setting must be in place before BringUp, since the default sampler states are
// chosen while the device is brought up.
TEST_P(FilterTest, DefaultSamplerFiltersFollowCapsAndConfiguration) {
    const FilterCase& c = GetParam();
    ConfigureAdapter([&](D3D9::AdapterConfig& a) { a.caps.TextureFilterCaps = c.filterCaps; });
    ZK.Config.Trilinear = c.trilinear;
    ASSERT_EQ(BringUp(), 1);
    for (DWORD stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_MINFILTER], c.minMag);
        EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_MAGFILTER], c.minMag);
        EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_MIPFILTER], c.mip);
        // Each stage reads its own texture coordinate set by default, so stage 3 must hold index
        // 3.
        EXPECT_EQ(ZK.TextureStageStates[stage][D3DTSS_TEXCOORDINDEX], stage);
    }
}

// Linear mip filtering needs both the mip cap and the trilinear setting: row two lacks the
// setting, row three the cap, and both fall back to point. In the last row there is no linear cap
// at all, so every filter is point although trilinear is 1.
INSTANTIATE_TEST_SUITE_P(
    Caps, FilterTest,
    ::testing::Values(FilterCase{D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR, 1,
                                 D3DTEXF_LINEAR, D3DTEXF_LINEAR},
                      FilterCase{D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR, 0,
                                 D3DTEXF_LINEAR, D3DTEXF_POINT},
                      FilterCase{D3DPTFILTERCAPS_MAGFLINEAR, 1, D3DTEXF_LINEAR, D3DTEXF_POINT},
                      FilterCase{0, 1, D3DTEXF_POINT, D3DTEXF_POINT}));

// The alpha setting changes the back buffer format alone. The display mode stays X8R8G8B8, as
// Direct3D 9 display modes carry no alpha channel, so the two formats must be kept apart.
TEST_F(DeviceTest, AlphaBackBufferInWindowAndFullScreen) {
    ZK.Config.AlphaBackBuffer = 1;
    ASSERT_EQ(BringUp(true), 1);
    EXPECT_EQ(Presented().BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(ZK.OutputDevice.Format, D3DFMT_X8R8G8B8);
    ZK.Shutdown();
    // The alpha setting is not written again, so this half also relies on ZK.Config keeping it
    // through Shutdown.
    ASSERT_EQ(BringUp(false, 1024, 768), 1);
    EXPECT_EQ(Presented().BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(ZK.OutputDevice.Format, D3DFMT_X8R8G8B8);
    EXPECT_FALSE(Presented().Windowed);
}

TEST_F(DeviceTest, FullScreenModeIndexAndSixteenBitMode) {
    ZK.Config.TrueColor = 0;
    ASSERT_EQ(BringUp(false, 1024, 768), 1);
    EXPECT_EQ(Presented().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_FALSE(Presented().Windowed);
    // ModeIndex has to point at the list entry that was really chosen; an index left on a 32-bit
    // entry of the same size would show up here.
    EXPECT_EQ(ZK.Modes[ZK.OutputDevice.ModeIndex].BitsPerPixel, 16);
    EXPECT_EQ(ZK.OutputDevice.BitsPerPixel, 16);
}

TEST_F(DeviceTest, MultisampleChoiceAndLockableBackBuffer) {
    // Levels 0 (always), 2 and 4; 6 is asked for, so 4 is the best below it.
    ConfigureAdapter([](D3D9::AdapterConfig& a) {
        // The second number is how many quality levels a sample count offers. Valid qualities run
        // from 0 to one less, so 4 samples with 2 levels gives quality 1 below.
        a.multisample = {{D3DMULTISAMPLE_2_SAMPLES, 3}, {D3DMULTISAMPLE_4_SAMPLES, 2}};
    });
    ZK.Config.MultisampleType = 6;
    ASSERT_EQ(BringUp(), 1);
    const D3DPRESENT_PARAMETERS present = Presented();
    EXPECT_EQ(present.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(present.MultiSampleQuality, 1u);
    // The chosen quality is written back into the configuration, so the setting describes the
    // device that was made.
    EXPECT_EQ(ZK.Config.MultisampleQuality, 1);
    EXPECT_EQ(present.Flags, 0u); // a multisampled back buffer cannot be lockable
    EXPECT_EQ(ZK.RenderStates[D3DRS_MULTISAMPLEANTIALIAS], 1u);
}

// An expected format of D3DFMT_UNKNOWN stands for a search that finds nothing; the test derives
// the return value from it.
struct DepthCase {
    std::vector<D3DFORMAT> formats;
    int stencil;
    D3DFORMAT expected;
};

class DepthFormatTest : public DeviceFixture, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthFormatTest, FirstAcceptedCandidateIsChosen) {
    const DepthCase& c = GetParam();
    ConfigureAdapter([&](D3D9::AdapterConfig& a) { a.depthStencilFormats = c.formats; });
    // The search asks the adapter and not a device, so Initialize is enough and no mode is set.
    ZK.Initialize();
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // The 32 is no hard minimum, since D16 is accepted in the second row. The stencil argument
    // does rule formats out.
    const int found =
        ZK.FindDepthStencilFormat(0, D3DDEVTYPE_HAL, 32, c.stencil, D3DFMT_X8R8G8B8, &format);
    EXPECT_EQ(found, c.expected != D3DFMT_UNKNOWN ? 1 : 0);
    EXPECT_EQ(format, c.expected);
}

// With stencil 1 the first row takes D24X4S4. With stencil 0 the same adapter gives D16, so a
// format with stencil bits is passed over when none are wanted. In the last row D16 has no
// stencil, so the search fails and the format stays unknown.
INSTANTIATE_TEST_SUITE_P(
    Formats, DepthFormatTest,
    ::testing::Values(DepthCase{{D3DFMT_D24X4S4, D3DFMT_D16}, 1, D3DFMT_D24X4S4},
                      DepthCase{{D3DFMT_D24X4S4, D3DFMT_D16}, 0, D3DFMT_D16},
                      DepthCase{{D3DFMT_D24S8, D3DFMT_D15S1, D3DFMT_D32}, 1, D3DFMT_D24S8},
                      DepthCase{{D3DFMT_D16}, 1, D3DFMT_UNKNOWN}));

// A missing mode gives -1 while the failures in the next test give 0. Minus one counts as true in
// C++, so callers must compare the result with 1. The test needs 1280x1024 to be absent from the
// fixture's mode list.
TEST_F(DeviceTest, MissingFullScreenModeIsReportedAndReturnsMinusOne) {
    EXPECT_EQ(BringUp(false, 1280, 1024), -1);
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Text, "Could not find the video mode you requested.");
    EXPECT_EQ(g_fatalReports[0].Caption, "ZK_SetMode");
    EXPECT_EQ(ZK.Device, nullptr);
}

// Two separate stops are covered: no usable depth format, found before a device is made, and a
// failure inside device creation. The report caption tells them apart.
TEST_F(DeviceTest, FatalPathsOfSetModeStopWithoutADevice) {
    ConfigureAdapter([](D3D9::AdapterConfig& a) { a.depthStencilFormats.clear(); });
    EXPECT_EQ(BringUp(), 0);
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Caption, "ZK_SetMode");
    EXPECT_EQ(ZK.Device, nullptr);
    ZK.Shutdown();

    // One depth format is given back so that the second attempt gets past the depth search and
    // reaches CreateDevice.
    ConfigureAdapter([](D3D9::AdapterConfig& a) { a.depthStencilFormats = {D3DFMT_D16}; });
    UseFaultyBackend();
    g_backendFaults.FailAttach = true;
    // The first attempt's report is dropped, so a size of one below counts the second attempt
    // alone.
    g_fatalReports.clear();
    EXPECT_EQ(BringUp(), 0);
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Caption, "CreateDevice Failed");
    EXPECT_EQ(ZK.Device, nullptr);
    // A failed creation must also leave no half-made device alive in the platform layer, not just
    // a null pointer in the engine.
    EXPECT_EQ(D3D9::LastDevice(), nullptr);
}

// The method table is filled on the first mode set, which also raises RenderMethodsInitialized. A
// later SetMode must leave it alone, or a method the host replaced would be lost on a resolution
// change.
TEST_F(DeviceTest, SecondSetModeKeepsAReplacedRenderMethodTable) {
    ASSERT_EQ(BringUp(), 1);
    // The unary plus turns the captureless lambda into a plain function pointer, which the table
    // can hold and the last line can compare.
    auto replaced = +[] {};
    ZK.RenderMethods[10] = replaced;
    ASSERT_EQ(ZK.SetMode(800, 600), 1);
    EXPECT_EQ(ZK.RenderMethods[10], replaced);
}

// The fields from hardwareTnL to windowed are inputs; those from behaviour onwards are what the
// created device must report.
struct CreationCase {
    const char* name;
    bool hardwareTnL;
    int lastAdapterReference;
    int adapterGroup;
    bool windowed;
    DWORD behaviour;
    D3DDEVTYPE type;
    UINT adapter;
    BOOL softwareProcessing;
};

class CreationTest : public DeviceFixture, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(CreationTest, CapsAndConfigurationChooseTheDevice) {
    const CreationCase& c = GetParam();
    ConfigureAdapter([&](D3D9::AdapterConfig& a) {
        if (!c.hardwareTnL)
            a.caps.DevCaps &= ~static_cast<DWORD>(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
        a.caps.NumberOfAdaptersInGroup = c.adapterGroup ? 2 : 1;
    });
    // The second adapter has to exist before its description is read and changed below.
    D3D9::SetAdapterCount(2);
    D3D9::AdapterConfig second = D3D9::GetAdapterConfig(1);
    // In a group the second adapter names adapter 0 as its master; otherwise it is its own master,
    // and the two do not belong together.
    second.caps.MasterAdapterOrdinal = c.adapterGroup ? 0 : 1;
    D3D9::SetAdapterConfig(1, second);
    ZK.Config.LastAdapterReference = c.lastAdapterReference;
    ZK.Config.AdapterGroup = c.adapterGroup;
    ASSERT_EQ(BringUp(c.windowed, 800, 600), 1);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(device()->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.BehaviorFlags, c.behaviour);
    EXPECT_EQ(creation.DeviceType, c.type);
    EXPECT_EQ(creation.AdapterOrdinal, c.adapter);
    EXPECT_EQ(device()->GetSoftwareVertexProcessing(), c.softwareProcessing);
    // A real group keeps the setting, in contrast to the group of one below, where it falls back
    // to 0.
    EXPECT_EQ(ZK.Config.AdapterGroup, c.adapterGroup);
}

// The flags add up from Direct3D's creation bits: 0x46 is 0x40 for hardware vertex processing plus
// 0x4 and 0x2. Software processing swaps 0x40 for 0x20, giving 0x26, and a group device adds
// 0x200, giving 0x246. The names become part of the test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, CreationTest,
    ::testing::Values(
        CreationCase{"Hardware", true, 0, 0, true, 0x46, D3DDEVTYPE_HAL, 0, FALSE},
        CreationCase{"Software", false, 0, 0, true, 0x26, D3DDEVTYPE_HAL, 0, TRUE},
        CreationCase{"ReferenceOnTheLastAdapter", true, 1, 0, true, 0x46, D3DDEVTYPE_REF, 1, FALSE},
        CreationCase{"AdapterGroup", true, 0, 1, false, 0x246, D3DDEVTYPE_HAL, 0, FALSE}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

TEST_F(DeviceTest, AGroupOfOneIsAPlainDevice) {
    ZK.Config.AdapterGroup = 1; // the adapter's group holds only itself
    ASSERT_EQ(BringUp(false, 800, 600), 1);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(device()->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.BehaviorFlags, 0x46u);
    // The setting is cleared as well, so later code that reads it does not expect a second head.
    EXPECT_EQ(ZK.Config.AdapterGroup, 0);
}

TEST_F(DeviceTest, SecondHeadOfAGroupBecomesTheTarget) {
    ConfigureAdapter([](D3D9::AdapterConfig& a) { a.caps.NumberOfAdaptersInGroup = 2; });
    D3D9::SetAdapterCount(2);
    D3D9::AdapterConfig second = D3D9::GetAdapterConfig(1);
    second.caps.MasterAdapterOrdinal = 0;
    D3D9::SetAdapterConfig(1, second);
    ZK.Config.AdapterGroup = 1;
    ASSERT_EQ(BringUp(false, 800, 600), 1);
    ZK.DisplayDevices[1].Viewport = D3DVIEWPORT9{0, 0, 800, 600, 0.0f, 1.0f};
    IDirect3DSwapChain9* chain = nullptr;
    // Each head of a group device has its own swap chain. Chain 1 is therefore the second head,
    // and its back buffer is what SetMonitor(1) must bind.
    ASSERT_EQ(device()->GetSwapChain(1, &chain), D3D_OK);
    IDirect3DSurface9* head = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &head), D3D_OK);
    chain->Release();
    head->Release(); // the chain keeps it
    ZK.SetMonitor(1);
    EXPECT_EQ(ZK.Device, ZK.DisplayDevices[0].Device); // one device drives both heads
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, head);
    EXPECT_EQ(ZK.CurrentRenderTarget, &ZK.BackBufferRenderTarget.Surface);
    // Exactly one bind of target 0 may be on record, and it must name the second head's surface by
    // its recorder id.
    EXPECT_EQ(Calls("SetRenderTarget(0,"),
              (std::vector<std::string>{"SetRenderTarget(0," +
                                        std::to_string(D3D9::ObjectId(head)) + ")"}));
    // Going back must restore the first head's buffer, so the switch cannot overwrite the only
    // reference to it.
    ZK.SetMonitor(0);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, BackBuffer());
}

struct DesktopCase {
    D3DFORMAT desktop;
    BYTE trueColor;
    bool fatal;
};

class DesktopDepthTest : public DeviceFixture, public ::testing::WithParamInterface<DesktopCase> {};

// Windowed mode cannot change the desktop format, so the colour depth setting is overwritten with
// the desktop's: 1 for 32 bits, 0 for 16. For the 24-bit desktop the starting 7 must survive,
// which shows that the fatal path leaves the setting untouched.
TEST_P(DesktopDepthTest, WindowedSelectionTakesTheDesktopDepth) {
    const DesktopCase& c = GetParam();
    ConfigureAdapter([&](D3D9::AdapterConfig& a) { a.desktop.Format = c.desktop; });
    ZK.Config.Windowed = 1;
    ZK.Config.TrueColor = 7; // neither answer
    ZK.Initialize();
    EXPECT_EQ(ZK.Config.TrueColor, c.trueColor);
    if (c.fatal) {
        ASSERT_EQ(g_fatalReports.size(), 1u);
        EXPECT_EQ(g_fatalReports[0].Text, "Please set your desktop bit depth to 16 or 32 bit.");
        EXPECT_EQ(g_fatalReports[0].Caption, " ");
    } else {
        EXPECT_TRUE(g_fatalReports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DesktopDepthTest,
                         ::testing::Values(DesktopCase{D3DFMT_X8R8G8B8, 1, false},
                                           DesktopCase{D3DFMT_R5G6B5, 0, false},
                                           DesktopCase{D3DFMT_R8G8B8, 7, true}));

TEST_F(DeviceTest, NoVideoModesIsFatal) {
    // The adapter lists its desktop mode too: all of them are below 640x400.
    ConfigureAdapter([](D3D9::AdapterConfig& a) {
        a.desktop = D3DDISPLAYMODE{320, 240, 60, D3DFMT_X8R8G8B8};
        a.modes = {a.desktop};
    });
    // Modes are listed during Initialize, so the report comes before any mode is set.
    ZK.Initialize();
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Text,
              "No video modes found!  Try a different bit depth or device.");
    EXPECT_EQ(g_fatalReports[0].Caption, "EnumDisplaymodes");
}

// The major version starts at bit 16 and the letter lands in the low bits, with c as 3 in either
// case and a space as 0. So 9.0c becomes 0x90003, and versions can be compared as plain integers,
// as the 8.2 check does.
TEST_F(DeviceTest, DirectXVersionNumberPacking) {
    EXPECT_EQ(ZKEngine::DXVersionNumber(9, 0, 'c'), 0x90003u);
    EXPECT_EQ(ZKEngine::DXVersionNumber(9, 0, 'C'), 0x90003u);
    EXPECT_EQ(ZKEngine::DXVersionNumber(9, 0, ' '), 0x90000u);
    EXPECT_LT(ZKEngine::DXVersionNumber(8, 2, ' '), 0x90003u);
    DWORD version = 0;
    char text[80];
    ZK.GetDXVersion(&version, text, sizeof text);
    EXPECT_EQ(version, 0x90003u);
    EXPECT_STREQ(text, "9.0c");
}

// ---- Frame cycle ----------------------------------------------------------------------

TEST_F(DeviceTest, FrameCycleOnTheDevice) {
    ASSERT_EQ(BringUp(), 1);
    // Both fields get values that NewFrame must overwrite, so the checks cannot pass on leftovers
    // that happened to be right.
    ZK.NumTriangles = 5;
    ZK.SoftwareVertexProcessing = 1;
    ZK.NewFrame();
    EXPECT_EQ(ZK.NumTriangles, 0);
    EXPECT_EQ(ZK.SoftwareVertexProcessing, -1);
    EXPECT_EQ(Count("SetStreamSource("), 8);
    // RenderFrame must hand this setting back unchanged, even if it alters it while drawing.
    ZK.Settings.HardwarePipeline = 1;
    ZK.RenderFrame();
    EXPECT_EQ(ZK.Settings.HardwarePipeline, 1);
    ZK.Flip();
    std::vector<std::string> frame;
    // Other calls are filtered out, so the test fixes the order of scene and present without
    // depending on which states a frame sends.
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
        if (call.name == "BeginScene" || call.name == "EndScene" || call.name == "Present")
            frame.push_back(call.name);
    EXPECT_EQ(frame, (std::vector<std::string>{"BeginScene", "EndScene", "Present"}));
    EXPECT_EQ(D3D9::PresentCount(), 1u);
    EXPECT_EQ(ZK.DeviceLost, 0);
    D3D9::SetDeviceState(D3D9::DeviceState::Lost);
    ZK.Flip();
    EXPECT_EQ(ZK.DeviceLost, 1);
    // The count stays at 1 because a present on a lost device shows nothing; the engine learns of
    // the loss from that failed call.
    EXPECT_EQ(D3D9::PresentCount(), 1u);
}

// RECT is a plain C struct without an equality operator, so the edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(DeviceTest, FlipPresentsTheClientRectanglesOnlyInAWindow) {
    // The replacement back end is used here for the rectangles it notes from Present; no failure
    // is switched on.
    UseFaultyBackend();
    ASSERT_EQ(BringUp(true, 640, 480), 1);
    ZK.Flip();
    ASSERT_EQ(D3D9::PresentCount(), 1u);
    ASSERT_TRUE(g_backendFaults.PresentSource && g_backendFaults.PresentDest);
    EXPECT_TRUE(SameRect(g_backendFaults.Source, RECT{0, 0, 640, 480}));
    EXPECT_TRUE(SameRect(g_backendFaults.Dest, RECT{0, 0, 640, 480}));
    ZK.Shutdown();

    ASSERT_EQ(BringUp(false, 800, 600), 1);
    ZK.Flip();
    // The count is 1 and not 2, so it started again with the second bring-up.
    ASSERT_EQ(D3D9::PresentCount(), 1u);
    // In full screen no rectangles are passed, which in Direct3D 9 means the whole back buffer
    // goes to the whole target.
    EXPECT_FALSE(g_backendFaults.PresentSource);
    EXPECT_FALSE(g_backendFaults.PresentDest);
}

TEST_F(DeviceTest, FlipOfAMinimisedWindowPresentsNothing) {
    ASSERT_EQ(BringUp(false, 800, 600), 1);
    ShowWindow(window, SW_MINIMIZE);
    // The loss is set while the window is minimised, so a Flip that still reached the device would
    // set DeviceLost and fail the checks below.
    D3D9::SetDeviceState(D3D9::DeviceState::Lost);
    ZK.Flip();
    EXPECT_EQ(D3D9::PresentCount(), 0u);
    EXPECT_EQ(Count("Present("), 0);
    EXPECT_EQ(ZK.DeviceLost, 0); // the loss is noticed by the next real present
    ShowWindow(window, SW_RESTORE);
    ZK.Flip();
    EXPECT_EQ(ZK.DeviceLost, 1);
}

// Points at a vector local to the running test, so it must be null again before that vector goes
// out of scope. Witnesses deleted while it is null note nothing.
std::vector<std::string>* g_shutdownSteps = nullptr;

// Notes, when deleted, whether the device still lived.
class DeviceWitness : public ZKEngineResource {
public:
    ~DeviceWitness() override {
        if (g_shutdownSteps)
            g_shutdownSteps->push_back(ZK.Device ? "resource with device"
                                                 : "resource after device");
    }
};

TEST_F(DeviceTest, ShutdownWithALiveDeviceUnbindsTexturesThenReleasesTheDevice) {
    ASSERT_EQ(BringUp(), 1);
    std::vector<std::string> steps;
    g_shutdownSteps = &steps;
    // The engine owns the witness once it is added: Shutdown deletes it, so the test must not.
    auto* witness = new DeviceWitness;
    witness->Type = ZK_RESOURCE_TEXTURE;
    ZK.Textures.Add(witness);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    device()->SetTexture(0, texture);
    device()->SetTexture(3, texture);
    // The textures were set on the device directly, past the engine, so its own table is filled by
    // hand to agree. Shutdown is expected to clear just the stages this table lists, here 0 and 3.
    ZK.BoundTextures[0] = ZK.BoundTextures[3] = texture;
    // The two binds above must not be counted among the SetTexture calls that Shutdown makes.
    D3D9::ClearRecorder();
    ZK.Shutdown();
    g_shutdownSteps = nullptr;
    // Resources must go while the device still lives, since releasing device objects may need it.
    EXPECT_EQ(steps, std::vector<std::string>{"resource with device"});
    EXPECT_EQ(Calls("SetTexture("),
              (std::vector<std::string>{"SetTexture(0,0)", "SetTexture(3,0)"}));
    for (IDirect3DBaseTexture9* bound : ZK.BoundTextures)
        EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(ZK.Device, nullptr);
    EXPECT_EQ(ZK.Direct3D, nullptr);
    EXPECT_EQ(ZK.D3DLibrary, nullptr);
    EXPECT_EQ(ZK.BackBufferRenderTarget.Surface.Surface, nullptr);
    EXPECT_EQ(texture->Release(), 0u); // the device let go of both stages
    // The texture held the device; with it gone, no reference is left behind.
    EXPECT_EQ(D3D9::LastDevice(), nullptr);
}

TEST_F(DeviceTest, DefaultRenderStateTable) {
    ASSERT_EQ(BringUp(), 1);
    // The device's own defaults differ where it matters: the table is sent.
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } table[] = {{D3DRS_DITHERENABLE, TRUE},
                 {D3DRS_CULLMODE, D3DCULL_NONE},
                 {D3DRS_CLIPPING, TRUE},
                 {D3DRS_LIGHTING, FALSE},
                 {D3DRS_ZENABLE, D3DZB_TRUE},
                 {D3DRS_ZWRITEENABLE, TRUE},
                 {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                 {D3DRS_AMBIENT, 0xFF000000u},
                 {D3DRS_WRAP0, 0},
                 {D3DRS_WRAP7, 0}};
    // Each row is checked in the cache and on the device, because a wrong cache entry would
    // suppress later calls without any visible error. The streamed state number tells which row
    // failed.
    for (const auto& row : table) {
        EXPECT_EQ(ZK.RenderStates[row.state], row.value) << row.state;
        EXPECT_EQ(DeviceRenderState(row.state), row.value) << row.state;
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_WRAP));
        EXPECT_EQ(ZK.SamplerStates[stage][D3DSAMP_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_WRAP));
    }
    EXPECT_FALSE(device()->GetSoftwareVertexProcessing());
    // Dithering is switched on only for a driver marked hardware.
    device()->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    // The direct write above leaves the cache at TRUE. Without this reload a wrong request for
    // TRUE would be dropped as a repeat, and the final check would pass for the wrong reason.
    ZK.GetDeviceStates(device());
    ZK.Drivers[ZK.CurrentDriver].IsHardware = 0;
    ZK.SetDefaultRenderState();
    EXPECT_EQ(DeviceRenderState(D3DRS_DITHERENABLE), static_cast<DWORD>(FALSE));
}

// ---- Enumeration ------------------------------------------------------------------------

TEST_F(DeviceTest, ModeListKeepsAtMost255ModesAndTheMarker) {
    ConfigureAdapter([](D3D9::AdapterConfig& a) {
        a.modes.clear();
        // The widths run from 640 to 939, so no two modes are duplicates and only the size limit
        // can shorten the list.
        for (UINT i = 0; i < 300; ++i)
            a.modes.push_back({640 + i, 480, 60, D3DFMT_X8R8G8B8});
    });
    ZK.Initialize();
    EXPECT_EQ(ZK.CountModes(), 255);
    // The end marker takes a slot of its own: 255 modes fill entries 0 to 254 and the marker sits
    // in 255.
    EXPECT_EQ(ZK.Modes[255].Index, -1);
}

TEST_F(DeviceTest, RefreshDuplicatesListedOnceAndBitDepthsPerFormat) {
    ConfigureAdapter([](D3D9::AdapterConfig& a) {
        // Of these five, the 85 Hz entry merges with the 60 Hz one and 320x240 is dropped. The
        // 16-bit 1024x768 counts separately, which leaves three.
        a.modes = {{1024, 768, 60, D3DFMT_X8R8G8B8},
                   {1024, 768, 85, D3DFMT_X8R8G8B8},
                   {320, 240, 60, D3DFMT_X8R8G8B8}, // too small
                   {1024, 768, 60, D3DFMT_R5G6B5},
                   {800, 600, 60, D3DFMT_X8R8G8B8}};
    });
    ZK.Initialize();
    ASSERT_EQ(ZK.CountModes(), 3);
    EXPECT_EQ(ZK.Modes[0].Width, 800); // sorted by area
    // Both 1024x768 modes have the same area, so their order is left open; the sum 32 + 16 = 48
    // holds either way.
    EXPECT_EQ(ZK.Modes[1].BitsPerPixel + ZK.Modes[2].BitsPerPixel, 48);
}

// The sort is by area and not stable. Area 1 in slot 2 swaps with A in slot 0, giving 12, 11, 10;
// B and A then tie at 5, so they stay, with B now ahead of A.
TEST_F(DeviceTest, SortSwapsTheSmallestIntoPlace) {
    ZK.Modes[0] = {10, 5, 1, 32, D3DFMT_X8R8G8B8}; // A, area 5
    ZK.Modes[1] = {11, 1, 5, 32, D3DFMT_X8R8G8B8}; // B, area 5
    ZK.Modes[2] = {12, 1, 1, 32, D3DFMT_X8R8G8B8}; // area 1
    // The list has no separate length here, so the marker must be written by hand to tell the sort
    // where to stop.
    ZK.Modes[3].Index = -1;
    ZK.SortModes();
    EXPECT_EQ(ZK.Modes[0].Index, 12);
    EXPECT_EQ(ZK.Modes[1].Index, 11);
    EXPECT_EQ(ZK.Modes[2].Index, 10);
}

TEST_F(DeviceTest, DriversAreHalThenRef) {
    ZK.Initialize();
    ASSERT_EQ(ZK.NumDrivers, 2);
    EXPECT_STREQ(ZK.Drivers[0].Name, "HAL");
    EXPECT_STREQ(ZK.Drivers[1].Name, "REF");
    EXPECT_STREQ(ZK.Drivers[1].About, " ");
    EXPECT_EQ(ZK.Drivers[1].DeviceType, D3DDEVTYPE_REF);
    ZK.Shutdown();
    // HAL must keep index 0 when the reference device is absent, because drivers are addressed by
    // their place in this list.
    ConfigureAdapter([](D3D9::AdapterConfig& a) { a.referenceDevice = false; });
    ZK.Initialize();
    ASSERT_EQ(ZK.NumDrivers, 1);
    EXPECT_STREQ(ZK.Drivers[0].Name, "HAL");
}

TEST_F(DeviceTest, TextureFormatTableAndDefaultSlots) {
    ConfigureAdapter([](D3D9::AdapterConfig& a) {
        // The table does not keep this order: A8R8G8B8 is listed second but ends up at index 3,
        // behind P8 and V8U8. The default slots hold indices into the engine's table, not into the
        // adapter's list.
        a.textureFormats = {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_P8, D3DFMT_V8U8};
    });
    ASSERT_EQ(BringUp(), 1);
    ASSERT_EQ(ZK.NumTextureFormats, 4);
    EXPECT_EQ(ZK.TextureFormats[0].Format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(ZK.TextureFormats[1].Palettized, 1);
    EXPECT_EQ(ZK.TextureFormats[1].IndexBits, 8);
    EXPECT_EQ(ZK.DefaultTextureFormats[2], 0); // RGB555
    EXPECT_EQ(ZK.DefaultTextureFormats[1], 0); // RGB565 falls back to RGB555
    EXPECT_EQ(ZK.DefaultTextureFormats[4], 3); // RGBA8888
    EXPECT_EQ(ZK.DefaultTextureFormats[8], 2); // V8U8
    // Minus one marks a slot with no matching format, so it must be tested before being used as an
    // index.
    for (int slot : {0, 5, 7})
        EXPECT_EQ(ZK.DefaultTextureFormats[slot], -1);
    ZK.Shutdown();
    ConfigureAdapter([](D3D9::AdapterConfig& a) { a.textureFormats = {D3DFMT_A8R8G8B8}; });
    ASSERT_EQ(BringUp(), 1);
    // With no 16-bit format at all, the fallback from RGB565 to RGB555 has nothing to use and both
    // slots stay empty.
    EXPECT_EQ(ZK.DefaultTextureFormats[1], -1);
    EXPECT_EQ(ZK.DefaultTextureFormats[2], -1);
}

TEST_F(DeviceTest, MonitorsAreAppendedPerCall) {
    // The offscreen video driver offers one display.
    ZK.EnumerateMonitors();
    ASSERT_GE(ZK.NumMonitors, 1);
    const int first = ZK.NumMonitors;
    EXPECT_NE(ZK.Monitors[0].AdapterName[0], '\0');
    EXPECT_GT(ZK.Monitors[0].DesktopRect.right, 0);
    EXPECT_EQ(ZK.Monitors[0].DesktopRect.left, 0);
    EXPECT_EQ(ZK.Monitors[0].Reserved, -1);
    ZK.EnumerateMonitors();
    // A second call appends the same displays again instead of starting over, so the count
    // doubles; a caller that wants a fresh list must reset NumMonitors first.
    EXPECT_EQ(ZK.NumMonitors, 2 * first);
    // With the table marked full, another call must add nothing, or it would write past the end of
    // Monitors.
    ZK.NumMonitors = ZKEngine::MaxMonitors;
    ZK.EnumerateMonitors();
    EXPECT_EQ(ZK.NumMonitors, ZKEngine::MaxMonitors);
}

// ---- Capabilities ------------------------------------------------------------------------

TEST_F(DeviceTest, CapabilitiesFromTheDriverRecord) {
    ConfigureAdapter([](D3D9::AdapterConfig& a) {
        a.caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
        // A device that reports 0 lights is expected to come out as 256 in Caps.MaxLights.
        a.caps.MaxActiveLights = 0;
        a.caps.RasterCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_SCISSORTEST;
        a.caps.StencilCaps = 0x08 | 0x10; // saturating increment and decrement
        // The low 16 bits hold major and minor version: vertex shader 2.0 here, which maps to
        // profile 1, and pixel shader 1.4 below, which maps to profile 3.
        a.caps.VertexShaderVersion = 0xFFFE0200;
        a.caps.PixelShaderVersion = 0xFFFF0104;
        a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                            D3DFMT_DXT1};
    });
    ASSERT_EQ(BringUp(), 1);
    EXPECT_EQ(ZK.Caps.MaxLights, 256);
    EXPECT_EQ(ZK.Caps.BilinearFilter, 1);
    EXPECT_EQ(ZK.Caps.TrilinearFilter, 1);
    EXPECT_EQ(ZK.Caps.FogTable, 1);
    EXPECT_EQ(ZK.Caps.ScissorTest, 1);
    EXPECT_EQ(ZK.Caps.VertexShaderProfile, 1);
    EXPECT_EQ(ZK.Caps.PixelShaderProfile, 3);
    EXPECT_EQ(ZK.Caps.DXT1, 1);
    EXPECT_EQ(ZK.Caps.DXT5, 0);
    EXPECT_EQ(ZK.Caps.OcclusionQuery, 1);
    EXPECT_EQ(ZK.StencilBuffer.StencilDepth, 8);
    EXPECT_EQ(ZK.StencilBuffer.IncrementOp, D3DSTENCILOP_INCRSAT);
    EXPECT_EQ(ZK.StencilBuffer.DecrementOp, D3DSTENCILOP_DECRSAT);
    EXPECT_FALSE(ZK.Caps.GetHDRSupport()); // pixel profile below 4
}

// The two results are independent: shadow maps follow the depth textures, HDR follows the float
// textures and the pixel shader version.
struct FeatureCase {
    std::vector<D3DFORMAT> depthTextures;
    std::vector<D3DFORMAT> floatTextures;
    DWORD pixelShaderVersion;
    bool shadowMaps, hdr;
};

class FeatureTest : public DeviceFixture, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(FeatureTest, ShadowMapAndHDRSupportFollowTheFormats) {
    const FeatureCase& c = GetParam();
    ConfigureAdapter([&](D3D9::AdapterConfig& a) {
        a.depthTextureFormats = c.depthTextures;
        a.textureFormats = {D3DFMT_A8R8G8B8};
        // The float formats are added to a plain colour format, so rows differ only in what the
        // features depend on.
        a.textureFormats.insert(a.textureFormats.end(), c.floatTextures.begin(),
                                c.floatTextures.end());
        a.caps.PixelShaderVersion = c.pixelShaderVersion;
    });
    ASSERT_EQ(BringUp(), 1);
    EXPECT_EQ(ZK.Caps.GetShadowMapSupport(), c.shadowMaps);
    EXPECT_EQ(ZK.Caps.GetHDRSupport(), c.hdr);
}

// Row two fails shadow maps because D16 alone is not enough, and HDR because R32F is absent. Row
// three has both float formats, but pixel shader 1.4 rules HDR out.
INSTANTIATE_TEST_SUITE_P(
    Formats, FeatureTest,
    ::testing::Values(
        FeatureCase{{D3DFMT_D24S8}, {D3DFMT_A16B16G16R16F, D3DFMT_R32F}, 0xFFFF0200, true, true},
        FeatureCase{{D3DFMT_D16}, {D3DFMT_A16B16G16R16F}, 0xFFFF0200, false, false},
        FeatureCase{{}, {D3DFMT_A16B16G16R16F, D3DFMT_R32F}, 0xFFFF0104, false, false}));

TEST_F(DeviceTest, ReferenceDriverReportsNoFilteringAndPlainStencilOps) {
    ConfigureAdapter([](D3D9::AdapterConfig& a) {
        a.caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
        a.caps.StencilCaps = 0x40 | 0x80; // wrapping increment and decrement only
    });
    // The default selection runs first to fill all three outputs; then the driver is overridden
    // with 1, which is REF because drivers are listed HAL first.
    ZK.DeviceSelectionCallback = [](int* primary, int* secondary, int* driver) {
        ZKEngine::DefaultDeviceSelection(primary, secondary, driver);
        *driver = 1;
    };
    ASSERT_EQ(BringUp(), 1);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(device()->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_REF);
    // The adapter offers both linear filters, so these zeros come from the reference driver being
    // selected and not from the caps.
    EXPECT_EQ(ZK.Caps.BilinearFilter, 0);
    EXPECT_EQ(ZK.Caps.TrilinearFilter, 0);
    // With no saturating bits in the caps, the operations fall back to the plain INCR and DECR,
    // which wrap around in Direct3D.
    EXPECT_EQ(ZK.StencilBuffer.IncrementOp, D3DSTENCILOP_INCR);
    EXPECT_EQ(ZK.StencilBuffer.DecrementOp, D3DSTENCILOP_DECR);
}

TEST_F(DeviceTest, OcclusionQueryAbsentOnlyWhenNotAvailable) {
    // Only D3DERR_NOTAVAILABLE means absent; the device gives no other refusal
    // for a supported query type, so the adapter description decides.
    ASSERT_EQ(BringUp(), 1);
    EXPECT_TRUE(ZK.Caps.IsOcclusionQuerySupported());
    // The adapter is changed while the device is alive, so the second answer shows that the query
    // is made afresh on each call and not remembered from bring-up.
    ConfigureAdapter([](D3D9::AdapterConfig& a) { a.occlusionQueries = false; });
    EXPECT_FALSE(ZK.Caps.IsOcclusionQuerySupported());
}

// The mapping functions are static and depend on the version alone, so no fixture or device is
// needed. Versions must match exactly: 2.1 gives -1 and not the profile of 2.0. Profile numbers
// also have gaps, such as pixel 2.0 at 4 and 3.0 at 7, so they cannot be worked out by counting
// versions.
TEST(ShaderProfileTest, VersionsMapToProfiles) {
    const struct {
        DWORD version;
        int profile;
    } vertex[] = {{0xFFFE0101, 0}, {0xFFFE0200, 1}, {0xFFFE0300, 4}, {0xFFFE0201, -1}, {0, -1}};
    for (const auto& c : vertex)
        EXPECT_EQ(ZKCapabilities::VertexShaderProfileOf(c.version), c.profile) << c.version;
    const struct {
        DWORD version;
        int profile;
    } pixel[] = {{0xFFFF0101, 0}, {0xFFFF0102, 1}, {0xFFFF0103, 2}, {0xFFFF0104, 3},
                 {0xFFFF0200, 4}, {0xFFFF0300, 7}, {0xFFFF0201, -1}};
    for (const auto& c : pixel)
        EXPECT_EQ(ZKCapabilities::PixelShaderProfileOf(c.version), c.profile) << c.version;
}

} // namespace
