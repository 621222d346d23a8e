// Lens flares and the occlusion-query bank on the recording device, whose
// occlusion queries answer a set pixel count after a set number of "not
// ready" replies: the bank's entry order and limits, the flare's latent
// visibility (one query late), its fade in and out, its brightness by the
// distance from the screen centre, and a missing image texture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Direct3D/D3D9Control.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"

namespace LensFlareTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "|" + caption);
}

class LensFlareTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
        scene.Enter();
        scene.viewport.Width = scene.viewport.Height = 64;
        camera.SetPosition({0, 0, -10});
        camera.SetTarget({0, 0, 0});
        camera.NearClip = 1, camera.FarClip = 100;
        camera.SetActive();
        // The images' texture, found by name instead of loaded from disk.
        auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("glow", ZK_RESOURCE_TEXTURE));
        texture->Width = 16, texture->Height = 8;
    }
    void TearDown() override {
        scene.Leave();
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
    }
    ZKLensFlare* MakeFlare(std::initializer_list<float> distances, int occlusion) {
        auto* flare = static_cast<ZKLensFlare*>(ZK.CreateResource("sun", ZK_RESOURCE_LENSFLARE));
        for (float distance : distances) {
            ZKLensFlareImage* image = flare->AddImage();
            image->Distance = distance;
            image->TextureName = "glow";
        }
        flare->Create("flare", occlusion);
        return flare;
    }
    ZKLatentOcclusionQueryBank* MakeBank() {
        return static_cast<ZKLatentOcclusionQueryBank*>(
            ZK.CreateResource("bank", ZK_RESOURCE_OCCLUSIONQUERYBANK));
    }
    // One frame of the flare, its light answering `pixels` to queries ended now.
    void Frame(ZKLensFlare* flare, DWORD pixels) {
        D3D9::SetOcclusionResult(pixels, 0);
        ZK.NewFrame();
        camera.SetActive();
        flare->Render(1.0f);
        ZK.RenderFrame();
    }

    PipelineTesting::SceneSetup scene;
    ZKCamera camera;
    HWND window = nullptr;
};

TEST_F(LensFlareTest, TheBankHandsOutThirtyQueriesAndReadsReadyAnswersInOrder) {
    ZKLatentOcclusionQueryBank* bank = MakeBank();
    long pixels = -1;
    EXPECT_EQ(bank->EndNextQuery(), 1); // nothing begun
    EXPECT_EQ(bank->GetLatestResults(&pixels), 1);
    ZK.Device->BeginScene();
    D3D9::SetOcclusionResult(100, 0);
    EXPECT_EQ(bank->BeginNextQuery(), 0);
    EXPECT_EQ(bank->EndNextQuery(), 0);
    D3D9::SetOcclusionResult(200, 5); // entry 1 not ready for a while
    EXPECT_EQ(bank->BeginNextQuery(), 0);
    EXPECT_EQ(bank->EndNextQuery(), 0);
    EXPECT_EQ(bank->GetNumActiveQueries(), 2);
    EXPECT_EQ(bank->GetLatestResults(&pixels), 0);
    EXPECT_EQ(pixels, 100);
    EXPECT_EQ(bank->Queries[0].State, ZKLatentOcclusionQueryBank::QueryFree);
    EXPECT_EQ(bank->Queries[1].State, ZKLatentOcclusionQueryBank::QueryEnded);
    EXPECT_EQ(bank->GetNumActiveQueries(), 1);

    // Entry 0 is free again and taken first; with all thirty begun, none more.
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(bank->BeginNextQuery(), 0) << i;
    EXPECT_EQ(bank->BeginNextQuery(), 1);
    EXPECT_EQ(bank->GetNumActiveQueries(), 30);
    ZK.Device->EndScene();

    // A lost device gives the queries up; the reset makes them again, all free.
    bank->OnLostDevice();
    EXPECT_EQ(bank->Queries[5].Query, nullptr);
    EXPECT_EQ(bank->GetNumActiveQueries(), 30);
    bank->OnResetDevice();
    EXPECT_NE(bank->Queries[5].Query, nullptr);
    EXPECT_EQ(bank->GetNumActiveQueries(), 0);
}

TEST_F(LensFlareTest, VisibilityChangesOneQueryLateAndTheFlareFades) {
    ZKLensFlare* flare = MakeFlare({0.0f, 0.5f}, 1);
    ASSERT_NE(flare->OcclusionBank, nullptr);
    ASSERT_EQ(flare->ReferenceImage, flare->Images[0]);
    ASSERT_NE(flare->Images[0]->Entity, nullptr);
    EXPECT_EQ(flare->Images[0]->HalfWidth, 8);
    EXPECT_EQ(flare->Images[0]->HalfHeight, 4);
    EXPECT_EQ(flare->Images[0]->Material->RenderMethod, 69);
    flare->Position = {0, 0, 20}; // straight ahead: the screen centre

    // The light goes behind something: the first frame still has the old answer.
    Frame(flare, 0);
    EXPECT_EQ(flare->Visible, 1);
    EXPECT_EQ(flare->QueryPending, 1);
    EXPECT_FLOAT_EQ(flare->Fade, 1.0f);
    EXPECT_FLOAT_EQ(flare->Images[1]->Material->Color.a, 255.0f); // at the centre: 255
    Frame(flare, 0);
    EXPECT_EQ(flare->Visible, 0);
    EXPECT_FLOAT_EQ(flare->Fade, 0.95f);
    int frames = 1;
    while (flare->Fade > 0.0f && frames < 40) {
        Frame(flare, 0);
        ++frames;
    }
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
    // Fully faded: nothing is drawn (the image keeps its last alpha).
    const float lastAlpha = flare->Images[1]->Material->Color.a;
    Frame(flare, 0);
    EXPECT_FLOAT_EQ(flare->Images[1]->Material->Color.a, lastAlpha);
    EXPECT_EQ(flare->Fade, 0.0f);

    // Visible again: the query issued while hidden answers first.
    Frame(flare, 400);
    EXPECT_EQ(flare->Visible, 0);
    Frame(flare, 400);
    EXPECT_EQ(flare->Visible, 1);
    EXPECT_NEAR(flare->Fade, 0.1f, 1e-6f);
    frames = 1;
    while (flare->Fade < 1.0f && frames < 40) {
        Frame(flare, 400);
        ++frames;
    }
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 11);
    EXPECT_EQ(flare->OcclusionBank->GetNumActiveQueries(), 1); // one test in flight at most
}

TEST_F(LensFlareTest, ALightBehindTheCameraDrawsNothingAndKeepsItsFade) {
    ZKLensFlare* flare = MakeFlare({0.0f}, 1);
    flare->Position = {0, 0, -30};
    flare->Fade = 0.5f;
    Frame(flare, 0);
    EXPECT_FLOAT_EQ(flare->Fade, 0.5f);
    EXPECT_EQ(flare->QueryPending, 0);
    EXPECT_EQ(ZK.NumDrawCalls, 0);
}

TEST_F(LensFlareTest, BrightnessFallsToZeroInAScreenCorner) {
    ZKLensFlare* flare = MakeFlare({0.0f, 0.5f, 1.0f}, 0);
    EXPECT_EQ(flare->OcclusionBank, nullptr);
    EXPECT_EQ(flare->ReferenceImage, nullptr);
    // A point that projects onto the viewport's corner (x = y = 1 after the division).
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &ZK.ViewProjectionMatrix);
    const D3DXVECTOR3 corner(-1, 1, 0.5f);
    D3DXVec3TransformCoord(&flare->Position, &corner, &inverse);
    Frame(flare, 0);
    EXPECT_NEAR(flare->Images[1]->Material->Color.a, 0.0f, 0.5f);
    EXPECT_EQ(flare->Visible, 1); // without a bank the flare stays visible
    EXPECT_FLOAT_EQ(flare->Fade, 1.0f);
}

TEST_F(LensFlareTest, AMissingTextureIsReportedAndItsImageIsSkipped) {
    auto* flare = static_cast<ZKLensFlare*>(ZK.CreateResource("sun", ZK_RESOURCE_LENSFLARE));
    ZKLensFlareImage* missing = flare->AddImage();
    missing->TextureName = "nowhere.tga";
    ZKLensFlareImage* found = flare->AddImage();
    found->TextureName = "glow";
    found->Distance = 0.5f;
    flare->Create("flare", 1);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "Can't load Lens Flare texture|Error");
    EXPECT_EQ(missing->Entity, nullptr);
    EXPECT_NE(found->Entity, nullptr);
    EXPECT_EQ(flare->ReferenceImage, missing); // the smallest distance
    EXPECT_EQ(ZK.Materials.Find("flare0"), static_cast<ZKEngineResource*>(missing->Material));
    flare->Position = {0, 0, 20};
    Frame(flare, 0); // neither drawing nor the visibility test reach the missing image
    EXPECT_EQ(flare->QueryPending, 0);
    ZK.DeleteResource(flare);
    EXPECT_EQ(ZK.Materials.Find("flare1"), nullptr);
    EXPECT_EQ(ZK.OcclusionQueryBanks.GetNumResources(), 0);
}

TEST_F(LensFlareTest, TheSkyColourIsTheBackBufferPixelUnderTheLight) {
    ZKLensFlare* flare = MakeFlare({0.0f}, 0);
    // The recording back end draws nothing: the back buffer is filled by hand.
    int pitch = 0;
    auto* bits = static_cast<BYTE*>(ZK.BackBufferRenderTarget.Surface.Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const DWORD pixel = 0xFF123456;
            std::memcpy(bits + y * pitch + x * 4, &pixel, 4);
        }
    ZK.BackBufferRenderTarget.Surface.Unlock();
    EXPECT_EQ(flare->GetBackground({5, 5}) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(flare->GetBackground({-1, 5}), 0u);
    EXPECT_EQ(flare->GetBackground({5, 64}), 0u);
    // The light is placed relative to the camera: straight ahead it is on the
    // view; far to the side it is off it (1); behind the camera nothing changes.
    flare->Position = {0, 0, 50};
    flare->GetSkyColor();
    EXPECT_EQ(flare->SkyColor & 0xFFFFFF, 0x123456u);
    EXPECT_GT(flare->ViewPosition.z, 0.0f);
    flare->Position = {500, 0, 50};
    flare->GetSkyColor();
    EXPECT_EQ(flare->SkyColor, 1u);
    flare->SkyColor = 7;
    flare->Position = {0, 0, -50};
    flare->GetSkyColor();
    EXPECT_EQ(flare->SkyColor, 7u);
}

} // namespace

} // namespace LensFlareTestFile
