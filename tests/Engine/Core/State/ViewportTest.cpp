// Viewports, render targets and the selection test; depth, stencil and fog
// state mappings through the render-state cache, on the platform's Direct3D 9
// with the device's calls read from its recorder.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>

#include "Core/State/ZK_Viewport.h"
#include "Engine/Core/Engine/DeviceFixture.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace ViewportTestFile {

using namespace Zelkor;
using namespace DeviceTesting;

namespace {

class ViewportTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        // Has to stand between the base SetUp and BringUp: the device gets its depth buffer's
        // format when it is made, and setting this later gives no stencil, as ClearFailureTest
        // shows.
        ZK.Config.Stencil = 1; // stencil clears need a stencil buffer
        ASSERT_EQ(BringUp(), 1);
    }
};

// A recorded Clear: "count,{{x1,y1,x2,y2},...},flags,0xCOLOUR,z,stencil".
struct ClearCall {
    std::string Rects;
    DWORD Flags = 0;
    D3DCOLOR Colour = 0;
};

// Picks the Clear calls out of the recorder in the order they were made. The recorder keeps
// running, so tests call ClearRecorder before the step whose clears they count.
std::vector<ClearCall> RecordedClears() {
    std::vector<ClearCall> clears;
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls()) {
        if (call.name != "Clear")
            continue;
        const std::string& text = call.arguments;
        // The first opening and the last closing brace enclose the whole rectangle list, inner
        // braces included, so one rectangle reads as "{{0,0,100,50}}".
        const std::size_t open = text.find('{'), close = text.rfind('}');
        ClearCall clear;
        // A Clear recorded without a rectangle list is left out of the result, so a count of
        // clears here means clears of given rectangles.
        if (open == std::string::npos || close == std::string::npos)
            continue;
        clear.Rects = text.substr(open, close - open + 1);
        unsigned flags = 0, colour = 0;
        // Reading starts just behind the last brace, at the comma before the flags. The locals are
        // unsigned int because %u and %X write that type, which DWORD need not be; depth and
        // stencil values are not read.
        std::sscanf(text.c_str() + close + 1, ",%u,0x%X", &flags, &colour);
        clear.Flags = flags;
        clear.Colour = colour;
        clears.push_back(clear);
    }
    return clears;
}

TEST(ViewportOpenTest, DerivedMembers) {
    ZKViewport viewport;
    // Both corners belong to the viewport: 10 to 10 is one pixel wide with its centre at 10.5, and
    // 0 to 1023 is 1024 wide with its centre at 512.
    viewport.Open(10, 20, 10, 20);
    EXPECT_FLOAT_EQ(viewport.Width, 1.0f);
    EXPECT_FLOAT_EQ(viewport.Height, 1.0f);
    EXPECT_FLOAT_EQ(viewport.CenterX, 10.5f);
    EXPECT_FLOAT_EQ(viewport.CenterY, 20.5f);
    viewport.Open(0, 0, 1023, 767);
    EXPECT_FLOAT_EQ(viewport.CenterX, 512.0f);
    EXPECT_FLOAT_EQ(viewport.CenterY, 384.0f);
    // Open alone already moves the engine's clip limit, which is the last pixel inside, not the
    // width.
    EXPECT_FLOAT_EQ(ZK.Graphics.ClipMaxX, 1023.0f);
}

TEST_F(ViewportTest, SetActiveSendsTheRectangleAndKeepsTheDepthRange) {
    ZKViewport viewport;
    // A depth range other than the usual 0 to 1 shows that activating a viewport takes MinZ from
    // the engine's viewport instead of resetting it.
    ZK.Viewport.MinZ = 0.25f;
    // Resize also makes the viewport current, so no SetActive call is needed. The inclusive
    // corners become a size: 109 - 10 + 1 = 100 and 69 - 20 + 1 = 50.
    viewport.Resize(10, 20, 109, 69);
    EXPECT_EQ(ZK.CurrentViewport, &viewport);
    EXPECT_EQ(Calls("SetViewport("),
              (std::vector<std::string>{"SetViewport(10,20,100,50,0.25,1)"}));
    EXPECT_EQ(DeviceViewport().X, 10u);
    EXPECT_EQ(DeviceViewport().Y, 20u);
    EXPECT_EQ(DeviceViewport().Width, 100u);
    EXPECT_EQ(DeviceViewport().Height, 50u);
    EXPECT_FLOAT_EQ(DeviceViewport().MinZ, 0.25f);
}

TEST_F(ViewportTest, ClearFlagsAndColour) {
    ZKViewport viewport;
    viewport.Open(0, 0, 99, 49);
    // The engine's bits are 1 for depth, 2 for colour and 4 for stencil, so 6 is colour and
    // stencil. Direct3D has the first two the other way round, and passing the number straight
    // through would clear the wrong buffer.
    const struct {
        int flags;
        DWORD device;
    } cases[] = {
        {1, D3DCLEAR_ZBUFFER}, {6, D3DCLEAR_TARGET | D3DCLEAR_STENCIL}, {2, D3DCLEAR_TARGET}};
    for (const auto& c : cases) {
        D3D9::ClearRecorder();
        viewport.ClearWithFlags(c.flags);
        const std::vector<ClearCall> clears = RecordedClears();
        ASSERT_EQ(clears.size(), 1u) << c.flags;
        EXPECT_EQ(clears[0].Flags, c.device) << c.flags;
    }
    // The graphics colour holds red, green and blue in its upper three bytes. The clear colour is
    // that value shifted down by 8 bits: 0x11223344 becomes 0x00112233.
    ZK.Graphics.SetColor(0x11223344);
    D3D9::ClearRecorder();
    viewport.Clear();
    const std::vector<ClearCall> clears = RecordedClears();
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].Colour, 0x00112233u);
    EXPECT_EQ(clears[0].Flags,
              static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
    EXPECT_EQ(clears[0].Rects, "{{0,0,100,50}}");
    ZK.Config.Stencil = 0; // the stencil is cleared only when the engine asked for one
    D3D9::ClearRecorder();
    viewport.Clear();
    ASSERT_EQ(RecordedClears().size(), 1u);
    EXPECT_EQ(RecordedClears()[0].Flags, static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
}

TEST_F(ViewportTest, RenderTargetBracketRestoresTheBackBufferAndDepth) {
    IDirect3DTexture9* d3dTexture = nullptr;
    ASSERT_EQ(device()->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &d3dTexture, nullptr),
              D3D_OK);
    // GetSurfaceLevel and GetDepthStencilSurface each add a reference. Just the recorder's ids are
    // kept and the references go back at once, or the count checked at the end could not reach 0.
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(d3dTexture->GetSurfaceLevel(0, &level), D3D_OK);
    const unsigned levelId = D3D9::ObjectId(level);
    level->Release();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device()->GetDepthStencilSurface(&depth), D3D_OK);
    const unsigned depthId = D3D9::ObjectId(depth);
    depth->Release();
    ZKTexture texture;
    texture.D3DTexture = d3dTexture;
    ZKRenderTarget target;
    target.Texture = &texture;
    target.Viewport.Open(0, 0, 63, 63);

    // Saving comes before SetActive, while the device still has its original depth surface bound;
    // RestoreBackBuffer is expected to bring back that same one.
    target.SaveBackBuffer();
    target.SetActive();
    EXPECT_EQ(Calls("SetRenderTarget(0,"),
              (std::vector<std::string>{"SetRenderTarget(0," + std::to_string(levelId) + ")"}));
    EXPECT_EQ(target.Surface.Surface, nullptr); // released again at once
    EXPECT_EQ(DeviceViewport().Width, 64u);
    D3D9::ClearRecorder();
    target.RestoreBackBuffer();
    EXPECT_EQ(Calls("SetRenderTarget(0,"),
              (std::vector<std::string>{"SetRenderTarget(0," +
                                        std::to_string(D3D9::ObjectId(BackBuffer())) + ")"}));
    EXPECT_EQ(
        Calls("SetDepthStencilSurface("),
        (std::vector<std::string>{"SetDepthStencilSurface(" + std::to_string(depthId) + ")"}));
    // Once the depth surface is bound again, the saved pointer is emptied, so no reference to it
    // stays behind in the engine.
    EXPECT_EQ(ZK.BackBufferRenderTarget.DepthSurface.Surface, nullptr);
    IDirect3DSurface9* bound = nullptr;
    ASSERT_EQ(device()->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, BackBuffer());
    bound->Release();
    // Both pointers are emptied before the destructors run: a target gives back its texture when
    // destroyed, and this one lives on the stack. The Direct3D texture is released by hand below.
    target.Texture = nullptr; // not an engine resource here
    texture.D3DTexture = nullptr;
    EXPECT_EQ(d3dTexture->Release(), 0u); // the device let go of the level again
}

TEST_F(ViewportTest, SwitchingRenderTargetClearsTheViewportsColour) {
    ZKViewport viewport;
    // Resize makes this the current viewport, and its rectangle is the one cleared when the target
    // changes. Depth and stencil are not part of that clear.
    viewport.Resize(0, 0, 99, 49);
    D3D9::ClearRecorder();
    ZK.SetRenderTarget(&ZK.BackBufferRenderTarget.Surface);
    const std::vector<ClearCall> clears = RecordedClears();
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].Flags, static_cast<DWORD>(D3DCLEAR_TARGET));
    EXPECT_EQ(clears[0].Rects, "{{0,0,100,50}}");
}

TEST_F(ViewportTest, RenderTexturesOwnDepthComesFirst) {
    IDirect3DTexture9* d3dTexture = nullptr;
    ASSERT_EQ(device()->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &d3dTexture, nullptr),
              D3D_OK);
    IDirect3DSurface9 *own = nullptr, *saved = nullptr;
    ASSERT_EQ(device()->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                  TRUE, &own, nullptr),
              D3D_OK);
    ASSERT_EQ(device()->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                  TRUE, &saved, nullptr),
              D3D_OK);
    ZKTexture texture;
    texture.D3DTexture = d3dTexture;
    texture.DepthSurface.Surface = own;
    ZKRenderTarget target;
    target.Texture = &texture;
    target.DepthSurface.Surface = saved;
    target.Viewport.Open(0, 0, 63, 63);
    // The target's saved depth stays set in both rows. The first row therefore shows that the
    // texture's own surface wins, the second that the saved one steps in when the texture has
    // none.
    const struct {
        IDirect3DSurface9* textureDepth;
        IDirect3DSurface9* expected;
    } rows[] = {{own, own}, {nullptr, saved}};
    for (const auto& row : rows) {
        texture.DepthSurface.Surface = row.textureDepth;
        D3D9::ClearRecorder();
        target.SetActive();
        EXPECT_EQ(Calls("SetDepthStencilSurface("),
                  (std::vector<std::string>{"SetDepthStencilSurface(" +
                                            std::to_string(D3D9::ObjectId(row.expected)) + ")"}));
    }
    // This gives up the creation reference of the saved surface, which is why the end of the test
    // releases just the texture's own. The last row left the texture without a depth surface, so
    // now neither source has one.
    target.DepthSurface.Release(); // the device keeps its own reference
    D3D9::ClearRecorder();
    target.SetActive(); // neither: the device's depth surface stays
    EXPECT_EQ(Count("SetDepthStencilSurface("), 0);
    // Binding the back buffer again comes before the releases, so that the device is no longer
    // drawing into the texture when the test lets go of it.
    target.RestoreBackBuffer();
    target.Texture = nullptr;
    texture.D3DTexture = nullptr;
    own->Release();
    d3dTexture->Release();
}

TEST_F(ViewportTest, RestoringTheBackBufferUnbindsTheFurtherTargets) {
    ZKRenderTarget target;
    // The back-buffer target's own surface is the back buffer: called on it, the further
    // indices must still end up unbound.
    ASSERT_NE(ZK.BackBufferRenderTarget.Surface.Surface, nullptr);
    for (ZKRenderTarget* called : {&target, &ZK.BackBufferRenderTarget}) {
        SCOPED_TRACE(called == &target ? "own target" : "back-buffer target");
        // The capability is set by hand to 4, so indices 1 to 3 must each be sent a null surface,
        // recorded as 0. With 1, further down, index 0 is the sole call.
        ZK.Caps.NumSimultaneousRTs = 4;
        D3D9::ClearRecorder();
        called->RestoreBackBuffer();
        EXPECT_EQ(Calls("SetRenderTarget("),
                  (std::vector<std::string>{
                      "SetRenderTarget(0," + std::to_string(D3D9::ObjectId(BackBuffer())) + ")",
                      "SetRenderTarget(1,0)", "SetRenderTarget(2,0)", "SetRenderTarget(3,0)"}));
        for (DWORD index = 1; index < 4; ++index) {
            IDirect3DSurface9* bound = nullptr;
            device()->GetRenderTarget(index, &bound);
            EXPECT_EQ(bound, nullptr) << index;
            if (bound)
                bound->Release();
        }
        ZK.Caps.NumSimultaneousRTs = 1;
        D3D9::ClearRecorder();
        called->RestoreBackBuffer();
        EXPECT_EQ(Count("SetRenderTarget("), 1);
    }
}

// A created texture starts with one reference, which the target takes over. With a second holder
// the count goes from 2 to 1 and the texture stays listed; without one it leaves the list together
// with its target.
TEST_F(ViewportTest, DestroyingATargetGivesBackItsTexture) {
    for (const bool heldElsewhere : {true, false}) {
        auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("target", ZK_RESOURCE_TEXTURE));
        ASSERT_NE(texture, nullptr);
        if (heldElsewhere)
            texture->AddRef();
        auto target = std::make_unique<ZKRenderTarget>();
        target->Texture = texture;
        target.reset();
        EXPECT_EQ(ZK.Textures.GetNumResources(), heldElsewhere ? 1 : 0);
        if (heldElsewhere) {
            EXPECT_EQ(texture->RefCount, 1);
            // The list has to be empty again before the second round, which expects a count of 0.
            ZK.DeleteResource(texture);
        }
    }
}

TEST_F(ViewportTest, ScissorRectangleOnlyWhereSupported) {
    RECT before{};
    ASSERT_EQ(device()->GetScissorRect(&before), D3D_OK);
    // The same call is made with the capability off and then on, so the capability alone accounts
    // for the difference. The four numbers are edges passed on unchanged: right is 30, with no 1
    // added as for a viewport's size.
    ZK.Caps.ScissorTest = 0;
    ZK.SetScissorRect(1, 2, 30, 40);
    RECT rect{};
    device()->GetScissorRect(&rect);
    EXPECT_EQ(rect.right, before.right);
    ZK.Caps.ScissorTest = 1;
    ZK.SetScissorRect(1, 2, 30, 40);
    device()->GetScissorRect(&rect);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 30);
    EXPECT_EQ(rect.bottom, 40);
}

// A device whose depth buffer has no stencil refuses stencil clears.
class ClearFailureTest : public DeviceFixture {};

TEST_F(ClearFailureTest, FailedClearIsFatalAndFailedFlaggedClearOnlyLogged) {
    ASSERT_EQ(BringUp(), 1);
    ZKViewport viewport;
    viewport.Resize(0, 0, 99, 99);
    ZK.Config.Stencil = 1; // asked for after the device was made without one
    // Flag 4 asks for the stencil alone, which this device cannot clear. It runs before Clear so
    // that the list of fatal reports is still empty when checked.
    viewport.ClearWithFlags(4);
    EXPECT_TRUE(g_fatalReports.empty());
    viewport.Clear();
    ASSERT_EQ(g_fatalReports.size(), 1u);
    EXPECT_EQ(g_fatalReports[0].Text, "Clear failed");
    EXPECT_EQ(g_fatalReports[0].Caption, "");
}

// Without a texture there is no surface to bind, and the viewport has to stay as it was too;
// changing it alone would leave it set for a target that is not bound.
TEST_F(ViewportTest, TargetWithoutTextureIsNotActivated) {
    ZKRenderTarget target;
    target.SetActive();
    EXPECT_EQ(Count("SetRenderTarget("), 0);
    EXPECT_EQ(Count("SetViewport("), 0);
}

TEST(SelectionTest, ModeListAndRange) {
    ZKSelectionTest selection;
    selection.ClearList(); // before any list: no effect beyond the counters
    EXPECT_EQ(selection.GetEntity(0), nullptr);
    // A maximum of 0 is raised to 1, so the list is always allocated with room for the one entry
    // written below.
    selection.SetMaxEntities(0);
    EXPECT_EQ(selection.MaxEntities, 1);
    ASSERT_NE(selection.List, nullptr);
    // The second argument is 1 both times, so it is the first that decides whether the triangle
    // test is on.
    selection.SetMode(1, 1);
    EXPECT_EQ(selection.TriangleTest, 0);
    selection.SetMode(0, 1);
    EXPECT_EQ(selection.TriangleTest, 1);
    selection.ClearList();
    // Comparing the bits asks for exactly this float, with no rounding allowed.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(selection.ClosestDistance), 0x4CBEBC20u);
    // Any non-null address will do as an entity: GetEntity hands the pointer back and the test
    // never reads through it. With a count of 1, index 1 is already past the end.
    auto* entity = reinterpret_cast<ZKEntity*>(&selection);
    selection.List[0] = entity;
    selection.EntityCount = 1;
    EXPECT_EQ(selection.GetEntity(0), entity);
    EXPECT_EQ(selection.GetEntity(1), nullptr);
    EXPECT_EQ(selection.GetEntity(-1), nullptr);
    selection.SetRegion(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6));
    EXPECT_FLOAT_EQ(selection.PointY, 2.0f);
    EXPECT_FLOAT_EQ(selection.RegionMaxZ, 6.0f);
}

// ---- Depth, stencil and fog ------------------------------------------------------------

TEST_F(ViewportTest, DepthAndStencilMappings) {
    // The depth functions count from 0 and Direct3D's from 1, so 6 is sent as 7. 8 is past the
    // last one and leaves the state as it was.
    ZK.DepthBuffer.SetCompareFunction(6);
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZFUNC], 7u);
    ZK.DepthBuffer.SetCompareFunction(8);
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZFUNC], 7u);
    // The stencil setters take Direct3D's own numbers, so 8 stays 8. Values outside the range,
    // such as 0 or 9, become 1 instead of being ignored as the depth function does.
    ZK.StencilBuffer.SetFunc(8);
    EXPECT_EQ(ZK.RenderStates[D3DRS_STENCILFUNC], 8u);
    ZK.StencilBuffer.SetCCWFunc(0);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CCW_STENCILFUNC], 1u);
    ZK.StencilBuffer.SetFail(0);
    EXPECT_EQ(ZK.RenderStates[D3DRS_STENCILFAIL], 1u);
    ZK.StencilBuffer.SetFail(3);
    EXPECT_EQ(ZK.RenderStates[D3DRS_STENCILFAIL], 3u);
    ZK.StencilBuffer.SetCCWPass(9);
    EXPECT_EQ(ZK.RenderStates[D3DRS_CCW_STENCILPASS], 1u);

    // Puts a value other than 1 into the state cache before recording starts; with 1 already
    // there, the cache would send nothing and the expected single call would be missing.
    ZK.DepthBuffer.SetMode(0);
    D3D9::ClearRecorder();
    ZK.DepthBuffer.SetMode(2);
    ZK.DepthBuffer.SetMode(1);
    ZK.DepthBuffer.SetMode(7);
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"SetRenderState(7,1)"})); // ZENABLE
}

TEST_F(ViewportTest, FogWithTableFog) {
    ZK.Caps.FogTable = 1;
    // Red, green and blue come from the upper three bytes and the lowest, 0xAB, is dropped. The
    // device gets the same three below a full alpha: 0xFF804020.
    ZK.Fog.SetColor(0x804020AB);
    EXPECT_EQ(ZK.FogRed, 0x80);
    EXPECT_EQ(ZK.FogGreen, 0x40);
    EXPECT_EQ(ZK.FogBlue, 0x20);
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGCOLOR], 0xFF804020u);
    // The scale is one over the length of the range, 1 / (110 - 10) = 0.01. Start and end reach
    // the device as the bit patterns of the floats, since a render state is a DWORD.
    ZK.Fog.SetRange(10.0f, 110.0f);
    EXPECT_FLOAT_EQ(ZK.Fog.Scale, 0.01f);
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGSTART], std::bit_cast<DWORD>(10.0f));
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGEND], std::bit_cast<DWORD>(110.0f));
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGTABLEMODE], static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGVERTEXMODE], static_cast<DWORD>(D3DFOG_NONE));
    ZK.Fog.SetRange(50.0f, 50.0f); // an empty range keeps the scale finite
    EXPECT_FLOAT_EQ(ZK.Fog.Scale, 0.0f);
}

TEST_F(ViewportTest, FogWithoutDeviceFogChangesOnlyTheMembers) {
    // With neither kind of fog the setters must still store their values, so that the engine can
    // read them back, while the recorder stays empty.
    ZK.Caps.FogTable = ZK.Caps.FogVertex = 0;
    D3D9::ClearRecorder();
    ZK.Fog.SetState(1);
    ZK.Fog.SetColor(0x10203000);
    ZK.Fog.SetRange(1.0f, 2.0f);
    EXPECT_TRUE(StateCalls().empty());
    EXPECT_EQ(ZK.Fog.State, 1);
    EXPECT_EQ(ZK.FogBlue, 0x30);
    EXPECT_FLOAT_EQ(ZK.Fog.End, 2.0f);
}

TEST_F(ViewportTest, VertexFogSetsTheVertexMode) {
    // The mirror image of the table fog case: the linear mode moves to the vertex state and the
    // table state is set to none, so the two are not on together.
    ZK.Caps.FogTable = 0;
    ZK.Caps.FogVertex = 1;
    ZK.Fog.SetRange(1.0f, 3.0f);
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGVERTEXMODE], static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGTABLEMODE], static_cast<DWORD>(D3DFOG_NONE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_RANGEFOGENABLE], 0u);
}

TEST_F(ViewportTest, ScissorOnlyWhereSupported) {
    ZK.Caps.ScissorTest = 0;
    D3D9::ClearRecorder();
    // The refused call must not reach the state cache either. If it stored 1 there, the first call
    // after the capability is turned on would look unchanged and never be sent.
    ZK.SetScissorState(1);
    EXPECT_TRUE(StateCalls().empty());
    ZK.Caps.ScissorTest = 1;
    ZK.SetScissorState(1);
    // Repeats the value already set; the cache swallows it, which leaves one recorded call.
    ZK.SetScissorState(1);
    EXPECT_EQ(StateCalls(),
              (std::vector<std::string>{"SetRenderState(174,1)"})); // SCISSORTESTENABLE
}

} // namespace

} // namespace ViewportTestFile
