// Render textures: the five creation operations, refusals, and what every kind
// of texture does across a simulated device loss and reset.
#include "Engine/Rendering/Textures/TextureFixture.h"

#include "Support/DDSFile.h"

namespace RenderTextureTestFile {

namespace {

using namespace TextureTesting;
namespace D3D9 = Platform::D3D9;

// Creates render textures on a simulated Direct3D 9 device and checks their formats, their
// failures and their recovery. Tests change the adapter's configuration to provoke refusals, or
// drive the device through loss and reset and then look at the same texture objects again. The
// engine's texture objects outlive a reset while the Direct3D objects inside them are released and
// made anew, so a test may keep the former but must read the latter again. The list of resource
// names, taken before and after, shows whether recovery left anything behind.
class RenderTextureTest : public TextureTest {
protected:
    // Loses the device and brings it back through the engine's recovery.
    void LoseAndReset() {
        D3D9::SetDeviceState(D3D9::DeviceState::Lost);
        // The engine notices the loss while presenting, so a Flip is needed before DeviceLost is
        // set.
        ZK.Flip();
        ASSERT_EQ(ZK.DeviceLost, 1);
        // A lost device cannot be reset until it reports this state; only then can the
        // cooperative-level test bring it back. A failed ASSERT here leaves just this helper, and
        // the calling test goes on.
        D3D9::SetDeviceState(D3D9::DeviceState::NotReset);
        ASSERT_EQ(ZK.TestDeviceCooperativeLevel(), 1);
        ASSERT_EQ(ZK.DeviceLost, 0);
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        ZK.Textures.Iterate([&](ZKEngineResource* r) { names.push_back(r->Name); });
        return names;
    }
};

TEST_F(RenderTextureTest, EachKindIsCreatedWithItsFormatsAndDepth) {
    ZKTexture* render = ZK.CreateRenderTexture(64, 32, "render");
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->RenderType, ZKTexture::RenderTarget);
    EXPECT_EQ(Level(render->D3DTexture, 0).Format, D3DFMT_X8R8G8B8); // the display format
    EXPECT_EQ(Level(render->D3DTexture, 0).Usage, DWORD(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(Level(render->D3DTexture, 0).Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(render->Format, D3DFMT_X8R8G8B8);
    D3DSURFACE_DESC depth{};
    ASSERT_EQ(render->DepthSurface.GetDescription(&depth), D3D_OK);
    EXPECT_EQ(depth.Format, D3DFMT_D16);
    EXPECT_EQ(render->Width, 64);
    EXPECT_FLOAT_EQ(render->UScale, 1.0f / 255.0f);

    // Stencil turns the depth format from D16 into D24S8. It stays on for the textures created
    // below.
    ZK.Config.Stencil = 1;
    ZKTexture* formatted = ZK.CreateRenderTextureFormat(16, 16, "float", D3DFMT_A16B16G16R16F);
    ASSERT_NE(formatted, nullptr);
    EXPECT_EQ(Level(formatted->D3DTexture, 0).Format, D3DFMT_A16B16G16R16F);
    ASSERT_EQ(formatted->DepthSurface.GetDescription(&depth), D3D_OK);
    EXPECT_EQ(depth.Format, D3DFMT_D24S8);

    // This kind keeps its depth in a texture, while the R32F kind below pairs a colour texture
    // with a depth surface.
    ZKTexture* shadow = ZK.CreateShadowMapTexture(32, 32, "shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->Format, D3DFMT_A8R8G8B8);
    ASSERT_NE(shadow->DepthTexture, nullptr);
    EXPECT_EQ(Level(shadow->DepthTexture, 0).Format, D3DFMT_D24S8);

    ZKTexture* shadowPS = ZK.CreateShadowMapPSTexture(32, 32, "shadowps");
    ASSERT_NE(shadowPS, nullptr);
    EXPECT_EQ(shadowPS->Format, D3DFMT_R32F);
    EXPECT_EQ(shadowPS->RenderType, ZKTexture::ShadowMap);
    EXPECT_NE(shadowPS->DepthSurface.Surface, nullptr);

    ZKTexture* cube = ZK.CreateCubeMapTexture(16, 16, "cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->RenderType, ZKTexture::CubeRenderTarget);
    EXPECT_EQ(cube->Format, 0);
    ASSERT_NE(cube->CubeTexture, nullptr);
    EXPECT_EQ(cube->BaseTexture(), cube->CubeTexture);
    EXPECT_NE(cube->DepthSurface.Surface, nullptr);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 5);
}

TEST_F(RenderTextureTest, AFormatTheDeviceCannotRenderToGivesNothing) {
    // A block-compressed format cannot be a render target. This refusal is quiet: a null result,
    // no resource under the name and no fatal message.
    EXPECT_EQ(ZK.CreateRenderTextureFormat(16, 16, "dxt", D3DFMT_DXT1), nullptr);
    EXPECT_EQ(ZK.FindResource("dxt", ZK_RESOURCE_TEXTURE), nullptr);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(RenderTextureTest, AShadowMapWhoseDepthTextureIsRefusedIsStillReturned) {
    auto config = D3D9::GetAdapterConfig(0);
    config.depthTextureFormats.clear();
    // The configuration was changed in a local copy, so it takes effect only once it is set back.
    D3D9::SetAdapterConfig(0, config);
    ZKTexture* shadow = ZK.CreateShadowMapTexture(32, 32, "shadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_NE(shadow->D3DTexture, nullptr);
    EXPECT_EQ(shadow->DepthTexture, nullptr);
}

TEST_F(RenderTextureTest, AFailedDepthSurfaceIsFatalAndLeavesNoResource) {
    auto config = D3D9::GetAdapterConfig(0);
    // The engine asks for D16 when stencil is off, as the first test shows, so offering D32 alone
    // makes the depth surface fail. Each of the two creations must report once and remove its
    // half-built texture.
    config.depthStencilFormats = {D3DFMT_D32};
    D3D9::SetAdapterConfig(0, config);
    EXPECT_EQ(ZK.CreateRenderTexture(16, 16, "nodepth"), nullptr);
    EXPECT_EQ(ZK.CreateCubeMapTexture(16, 16, "nodepthcube"), nullptr);
    ASSERT_EQ(g_fatal.size(), 2u);
    EXPECT_EQ(g_fatal[0].text, "CreateSurface for texture failed");
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
}

TEST_F(RenderTextureTest, RenderTexturesSurviveADeviceReset) {
    ZKTexture* render = ZK.CreateRenderTexture(64, 32, "render");
    ZKTexture* cube = ZK.CreateCubeMapTexture(16, 16, "cube");
    ZKTexture* shadow = ZK.CreateShadowMapTexture(32, 32, "shadow");
    ZKTexture* shadowPS = ZK.CreateShadowMapPSTexture(32, 32, "shadowps");
    ZK.SetTextureFormat(16);
    ZKTexture* managed =
        ZK.AddTexture32("managed", Pixels(8, 8, [](int, int) { return 0x11223344u; }), 8, 8);
    ASSERT_TRUE(render && cube && shadow && shadowPS && managed);
    // Kept to compare identity: a texture rebuilt with equal texels would still fail the check
    // after the reset.
    IDirect3DTexture9* managedBefore = managed->D3DTexture;
    const auto names = Names();

    LoseAndReset();

    EXPECT_EQ(Names(), names); // same names and count; nothing like "temptex1" left
    ASSERT_NE(render->D3DTexture, nullptr);
    EXPECT_EQ(Level(render->D3DTexture, 0).Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Level(render->D3DTexture, 0).Width, 64u);
    EXPECT_NE(render->DepthSurface.Surface, nullptr);
    ASSERT_NE(cube->CubeTexture, nullptr);
    EXPECT_NE(cube->DepthSurface.Surface, nullptr);
    EXPECT_NE(shadow->DepthTexture, nullptr);
    ASSERT_NE(shadowPS->D3DTexture, nullptr);
    EXPECT_EQ(Level(shadowPS->D3DTexture, 0).Format, D3DFMT_R32F);
    // A managed texture is left alone: the same object, its texels kept.
    EXPECT_EQ(managed->D3DTexture, managedBefore);
    // The source pixel 0x11223344 is in r, g, b, a order; the texel has alpha first, giving
    // 0x44112233.
    EXPECT_EQ(Texel32(LevelBytes(managed->D3DTexture, 0), 0), 0x44112233u);

    LoseAndReset(); // and again
    EXPECT_NE(render->D3DTexture, nullptr);
    EXPECT_EQ(Names(), names);
}

TEST_F(RenderTextureTest, LosingReleasesRenderObjectsOnly) {
    ZKTexture* render = ZK.CreateRenderTexture(16, 16, "render");
    ZK.SetTextureFormat(16);
    ZKTexture* managed =
        ZK.AddTexture32("managed", Pixels(8, 8, [](int, int) { return 0u; }), 8, 8);
    // Called directly, without a device loss, to see the state between the two halves of recovery.
    // Direct3D 9 refuses a reset while default-pool objects exist, so render objects have to go;
    // managed ones may stay.
    ZK.ReleaseEngineResources();
    EXPECT_EQ(render->D3DTexture, nullptr);
    EXPECT_EQ(render->DepthSurface.Surface, nullptr);
    EXPECT_NE(managed->D3DTexture, nullptr);
    ZK.ResetEngineResources();
    EXPECT_NE(render->D3DTexture, nullptr);
}

TEST_F(RenderTextureTest, DefaultPoolDDSTexturesAreReadAgainWithTheirLevelOfDetail) {
    TempFolder folder;
    // Three levels, 16, 8 and 4 texels wide. With a level of detail of 1 the largest is skipped,
    // so level 0 of the loaded texture is 8 wide.
    std::vector<std::uint8_t> pixels = DDSFile::Chain(16, 16, 3, 0, 4);
    TempFolder::Write("pool.dds", DDSFile::Write(DDSFile::ARGB(16, 16, 3), pixels));
    ZK.SetTextureMemoryPool(D3DPOOL_DEFAULT);
    ZK.SetTextureLOD(1);
    ZKTexture* texture = ZK.LoadTexture("pool.dds");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->RenderType, ZKTexture::ReloadedFile);
    EXPECT_EQ(texture->LOD, 1);
    EXPECT_EQ(Level(texture->D3DTexture, 0).Width, 8u);
    // Changing the engine's setting before the loss separates it from the texture's own: a reload
    // that used the current 0 would come back 16 wide.
    ZK.SetTextureLOD(0);

    LoseAndReset();

    ASSERT_NE(texture->D3DTexture, nullptr);
    EXPECT_EQ(Level(texture->D3DTexture, 0).Width, 8u); // the LOD of its load time
    EXPECT_EQ(Level(texture->D3DTexture, 0).Pool, D3DPOOL_DEFAULT);
    // The reload must not leave the texture's level of detail behind as the engine's setting.
    EXPECT_EQ(ZK.GetCurrentTextureLOD(), 0);
}

TEST_F(RenderTextureTest, RenderTargetConstructorMakesItsTextureAndViewport) {
    {
        ZKRenderTarget target(0, 128, 64, "target", D3DFMT_A8R8G8B8, 0);
        ASSERT_NE(target.Texture, nullptr);
        EXPECT_EQ(target.Texture->Name, "target");
        // The edges are inclusive: 128 - 1 = 127 and 64 - 1 = 63.
        EXPECT_EQ(target.Viewport.Right, 127);
        EXPECT_EQ(target.Viewport.Bottom, 63);
        target.SetActive();
        // The back buffer is restored before the scope ends, so the target is no longer active
        // when its texture is deleted.
        ZK.BackBufferRenderTarget.RestoreBackBuffer();
    }
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0); // deleted with the target
    ZKRenderTarget refused(0, 16, 16, "refused", D3DFMT_DXT1, 0);
    EXPECT_EQ(refused.Texture, nullptr);
    // With no texture the viewport is left at 0 instead of 16 - 1 = 15.
    EXPECT_EQ(refused.Viewport.Right, 0);
}

} // namespace

} // namespace RenderTextureTestFile
