// Viewports, render targets and the selection test; depth, stencil and fog
// state mappings through the render-state cache.
#include <gtest/gtest.h>

#include <bit>

#include "Core/ZK_Viewport.h"
#include "Engine/Core/DeviceFixture.h"
#include "Rendering/ZK_Texture.h"

using namespace Zelkor;

namespace {

class ViewportTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_EQ(BringUp(), 1);
    }
    void TearDown() override {
        ZK.CurrentViewport = nullptr;
        DeviceFixture::TearDown();
    }
};

TEST(ViewportOpenTest, DerivedMembers) {
    ZKViewport viewport;
    viewport.Open(10, 20, 10, 20);
    EXPECT_FLOAT_EQ(viewport.Width, 1.0f);
    EXPECT_FLOAT_EQ(viewport.Height, 1.0f);
    EXPECT_FLOAT_EQ(viewport.CenterX, 10.5f);
    EXPECT_FLOAT_EQ(viewport.CenterY, 20.5f);
    viewport.Open(0, 0, 1023, 767);
    EXPECT_FLOAT_EQ(viewport.CenterX, 512.0f);
    EXPECT_FLOAT_EQ(viewport.CenterY, 384.0f);
    EXPECT_FLOAT_EQ(ZK.Graphics.ClipMaxX, 1023.0f);
}

TEST_F(ViewportTest, SetActiveSendsTheRectangleAndKeepsTheDepthRange) {
    ZKViewport viewport;
    ZK.Viewport.MinZ = 0.25f;
    viewport.Resize(10, 20, 109, 69);
    EXPECT_EQ(ZK.CurrentViewport, &viewport);
    EXPECT_EQ(device()->Viewport.X, 10u);
    EXPECT_EQ(device()->Viewport.Y, 20u);
    EXPECT_EQ(device()->Viewport.Width, 100u);
    EXPECT_EQ(device()->Viewport.Height, 50u);
    EXPECT_FLOAT_EQ(device()->Viewport.MinZ, 0.25f);
}

TEST_F(ViewportTest, ClearFlagsAndColour) {
    ZKViewport viewport;
    viewport.Open(0, 0, 99, 49);
    const struct {
        int flags;
        DWORD device;
    } cases[] = {
        {1, D3DCLEAR_ZBUFFER}, {6, D3DCLEAR_TARGET | D3DCLEAR_STENCIL}, {2, D3DCLEAR_TARGET}};
    for (const auto& c : cases) {
        device()->ClearFlags.clear();
        viewport.ClearWithFlags(c.flags);
        ASSERT_EQ(device()->ClearFlags.size(), 1u);
        EXPECT_EQ(device()->ClearFlags[0], c.device) << c.flags;
    }
    ZK.Graphics.SetColor(0x11223344);
    device()->ClearFlags.clear();
    viewport.Clear();
    EXPECT_EQ(device()->LastClearColour, 0x00112233u);
    EXPECT_EQ(device()->ClearFlags[0], D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_EQ(device()->LastClearRect.x2, 100);
    EXPECT_EQ(device()->LastClearRect.y2, 50);
}

TEST_F(ViewportTest, RenderTargetBracketRestoresTheBackBufferAndDepth) {
    FakeSurface level(64, 64, D3DFMT_A8R8G8B8);
    struct LevelTexture : StubTexture9 {
        IDirect3DSurface9* Level = nullptr;
        HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9** surface) override {
            *surface = Level;
            return D3D_OK;
        }
    } d3dTexture;
    d3dTexture.Level = &level;
    ZKTexture texture;
    texture.D3DTexture = &d3dTexture;
    ZKRenderTarget target;
    target.Texture = &texture;
    target.Viewport.Open(0, 0, 63, 63);

    target.SaveBackBuffer();
    target.SetActive();
    EXPECT_EQ(device()->RenderTargets[0], &level);
    EXPECT_EQ(target.Surface.Surface, nullptr); // released again at once
    EXPECT_EQ(device()->Viewport.Width, 64u);
    target.RestoreBackBuffer();
    EXPECT_EQ(device()->RenderTargets[0], device()->BackBuffer);
    EXPECT_EQ(ZK.BackBufferRenderTarget.DepthSurface.Surface, nullptr);
    target.Texture = nullptr; // not an engine resource here
}

TEST_F(ViewportTest, TargetWithoutTextureIsNotActivated) {
    ZKRenderTarget target;
    device()->RenderTargets.clear();
    target.SetActive();
    EXPECT_TRUE(device()->RenderTargets.empty());
}

TEST(SelectionTest, ModeListAndRange) {
    ZKSelectionTest selection;
    selection.ClearList(); // before any list: no effect beyond the counters
    EXPECT_EQ(selection.GetEntity(0), nullptr);
    selection.SetMaxEntities(0);
    EXPECT_EQ(selection.MaxEntities, 1);
    ASSERT_NE(selection.List, nullptr);
    selection.SetMode(1, 1);
    EXPECT_EQ(selection.TriangleTest, 0);
    selection.SetMode(0, 1);
    EXPECT_EQ(selection.TriangleTest, 1);
    selection.ClearList();
    EXPECT_EQ(std::bit_cast<std::uint32_t>(selection.ClosestDistance), 0x4CBEBC20u);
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
    ZK.DepthBuffer.SetCompareFunction(6);
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZFUNC], 7u);
    ZK.DepthBuffer.SetCompareFunction(8);
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZFUNC], 7u);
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

    ZK.DepthBuffer.SetMode(0);
    device()->States.clear();
    ZK.DepthBuffer.SetMode(2);
    ZK.DepthBuffer.SetMode(1);
    ZK.DepthBuffer.SetMode(7);
    ASSERT_EQ(device()->States.size(), 1u);
    EXPECT_EQ(device()->States[0], (StateCall{'R', 0, D3DRS_ZENABLE, 1}));
}

TEST_F(ViewportTest, FogWithTableFog) {
    ZK.Caps.FogTable = 1;
    ZK.Fog.SetColor(0x804020AB);
    EXPECT_EQ(ZK.FogRed, 0x80);
    EXPECT_EQ(ZK.FogGreen, 0x40);
    EXPECT_EQ(ZK.FogBlue, 0x20);
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGCOLOR], 0xFF804020u);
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
    ZK.Caps.FogTable = ZK.Caps.FogVertex = 0;
    device()->States.clear();
    ZK.Fog.SetState(1);
    ZK.Fog.SetColor(0x10203000);
    ZK.Fog.SetRange(1.0f, 2.0f);
    EXPECT_TRUE(device()->States.empty());
    EXPECT_EQ(ZK.Fog.State, 1);
    EXPECT_EQ(ZK.FogBlue, 0x30);
    EXPECT_FLOAT_EQ(ZK.Fog.End, 2.0f);
}

TEST_F(ViewportTest, VertexFogSetsTheVertexMode) {
    ZK.Caps.FogTable = 0;
    ZK.Caps.FogVertex = 1;
    ZK.Fog.SetRange(1.0f, 3.0f);
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGVERTEXMODE], static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(ZK.RenderStates[D3DRS_FOGTABLEMODE], static_cast<DWORD>(D3DFOG_NONE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_RANGEFOGENABLE], 0u);
}

TEST_F(ViewportTest, ScissorOnlyWhereSupported) {
    ZK.Caps.ScissorTest = 0;
    device()->States.clear();
    ZK.SetScissorState(1);
    EXPECT_TRUE(device()->States.empty());
    ZK.Caps.ScissorTest = 1;
    ZK.SetScissorState(1);
    ZK.SetScissorState(1);
    EXPECT_EQ(device()->States.size(), 1u);
}

} // namespace
