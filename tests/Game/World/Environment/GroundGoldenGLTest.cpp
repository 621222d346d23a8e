// level60's ground, sky and water drawn by the frame on the OpenGL back end
// headless, from the generated data tree: two fixed cameras compared with
// committed golden frames (each channel within 6 steps on 99.5 % of the
// pixels; the frame and a difference image are written beside the build on
// failure), and probes of what the frames are made of: the ground darkened
// where no viewer sees, a fading decal, a squad ring's lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/GoldenImage.h"
#include "Support/GameReset.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_SquadDecal.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace GroundGoldenGLTestFile {
namespace {

using Zelkor::ZK;

constexpr int Width = 192, Height = 144;

char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

class GroundGoldenGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(window, nullptr);
        GameReset::AddTheGameEffectDefines();
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { ADD_FAILURE() << "fatal: " << text; });
        const std::string root = std::string(ORVANE_BINARY_DIR) + "/";
        g_GameSettings.RootDir = root;
        g_GameSettings.LevelDir = root + "Media/Levels/level60/";
        g_GameSettings.FogOfWarEnabled = 1;
        g_GameSettings.IsMainMenu = 0;
        g_GameSettings.r_WaterQuality = 1;
        g_GameSettings.r_WireFrame = 0;
        ZK.TextureFolder = Copy(root + "Media/Textures/");
        ZK.EffectFolder = Copy(root + "Media/ShaderFX/");

        Doc.reset(TXMLDoc::CreateFromFile(g_GameSettings.LevelDir + "Scene.xml"));
        ASSERT_NE(Doc, nullptr);
        TXMLNode* scene = Doc->GetRoot("Scene");
        ASSERT_NE(scene, nullptr);
        const D3DXVECTOR3 ambient = scene->GetChildVector3("AmbientColor", 0, 0, 0);
        const D3DXVECTOR3 shadow = scene->GetChildVector3("ShadowColor", 0, 0, 0);
        const D3DXVECTOR3 specular = scene->GetChildVector3("SpecularColor", 255, 255, 255);
        ZK.SetAmbientLight(ambient.x, ambient.y, ambient.z);
        ZK.SetShadowColor(shadow.x, shadow.y, shadow.z);
        ZK.SetSpecularColor(specular.x, specular.y, specular.z);

        App = std::make_unique<BLGameApplication>();
        App->m_Viewport.Open(0, 0, Width - 1, Height - 1);
        App->m_Viewport.SetActive();
        App->m_pFog = new BLFog();
        App->m_pSky = new BLSky();
        App->m_pWater = new BLWater();
        Timer = std::make_unique<BLTimer>();
        App->m_pFog->Load(scene->FindChild("Fog"));
        App->m_pFog->Apply();
        for (TXMLNode* element : TXMLGetChildren(scene->FindChild("Lights"))) {
            Zelkor::ZKLight* light = App->m_SceneLights.AddLight();
            auto* wrapper = new BLLight(light);
            light->DecRef();
            wrapper->Load(element);
            Lights.emplace_back(wrapper);
            if (wrapper->m_strName == "Sun")
                App->m_pSunLight = wrapper;
        }
        ASSERT_NE(App->m_pSunLight, nullptr);

        ZK.FileSystem.ChangeDir(root + "Media/ShaderFX");
        BLStaticTerrainDecal::s_pDecalEffect = ZK.LoadMaterialEffect("Decal.fx", 1);
        BLStaticTerrainDecal::s_pDecalLightingEffect = ZK.LoadMaterialEffect("DecalLighting.fx", 1);
        App->m_pSceneTarget =
            ZK.CreateRenderTextureFormat(Width, Height, "RTRefraction", D3DFMT_A8R8G8B8);
        ASSERT_TRUE(App->m_pWater->CreateResources());

        Terrain = new BLTerrain();
        Terrain->Load(scene->FindChild("Terrain"));
        ASSERT_NE(Terrain->m_pEffect, nullptr);
        App->m_pSky->Load(scene->FindChild("Sky"));
        App->m_pWater->Load(scene->FindChild("Water"));
        ASSERT_NE(App->m_pSky->m_pDome, nullptr);
        // Everything in sight: an area revealed for good over the whole map
        // (the frame redraws the fog of war from it every second frame).
        Terrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
        Terrain->MarkFogOfWar({});
        App->m_bRenderWorld = true;
        App->m_bInitialized = true;
    }
    void TearDown() override {
        if (!window)
            return;
        delete Terrain;
        Terrain = nullptr;
        App->m_pSunLight = nullptr;
        Lights.clear();
        delete App->m_pSky;
        delete App->m_pWater;
        delete App->m_pFog;
        App->m_pSky = nullptr;
        App->m_pWater = nullptr;
        App->m_pFog = nullptr;
        BLStaticTerrainDecal::DeleteAll();
        BLReleaseEngineResourceForTest(BLStaticTerrainDecal::s_pDecalEffect);
        BLReleaseEngineResourceForTest(BLStaticTerrainDecal::s_pDecalLightingEffect);
        // Only drawing was asked of it: the timer and the rest are the fixture's.
        App->m_bInitialized = false;
        App.reset();
        Timer.reset();
        ZK.CurrentCamera = nullptr;
        std::free(ZK.TextureFolder);
        std::free(ZK.EffectFolder);
        ZK.TextureFolder = ZK.EffectFolder = nullptr;
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
    }
    static void BLReleaseEngineResourceForTest(Zelkor::ZKMaterialEffect*& effect) {
        if (effect)
            ZK.DeleteResource(effect);
        effect = nullptr;
    }
    // One frame from the camera at `eye` looking at `target`.
    std::vector<std::uint32_t> Frame(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
        Camera.SetPosition(eye);
        Camera.SetTarget(target);
        Camera.SetFieldOfView(1.0472f);
        Camera.SetAspectRatio(float(Width) / float(Height));
        Camera.SetNearClip(10);
        Camera.SetFarClip(65000);
        Camera.SetActive();
        App->m_pSky->Update();
        Terrain->UpdateDecals(0);
        App->m_pWater->UpdateVisiblePlanes();
        App->Render();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(Width, Height);
    }
    // Compares with the committed frame; on failure writes the frame and the
    // differences (white where a channel is off by more than 6) beside the build.
    void ExpectGolden(const std::vector<std::uint32_t>& actual, const std::string& name) {
        const std::string golden =
            std::string(ORVANE_TEST_DATA) + "/Game/World/Environment/" + name + ".bmp";
        const std::string written = std::string(ORVANE_BINARY_DIR) + "/" + name + ".bmp";
        const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, Width, Height);
        ASSERT_EQ(actual.size(), std::size_t(Width) * Height);
        if (expected.empty()) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            FAIL() << "no golden frame " << golden << "; this run's frame is " << written;
        }
        std::vector<std::uint32_t> diff;
        const std::size_t off = PixelsOff(actual, expected, &diff);
        if (off * 1000 > actual.size() * 5) {
            GoldenImage::WriteBmp(written, actual, Width, Height);
            GoldenImage::WriteBmp(std::string(ORVANE_BINARY_DIR) + "/" + name + ".diff.bmp", diff,
                                  Width, Height);
            ADD_FAILURE() << off << " pixels differ from " << golden << "; see " << written;
        }
    }
    // The pixels with a channel off by more than 6, each white in diff.
    static std::size_t PixelsOff(const std::vector<std::uint32_t>& actual,
                                 const std::vector<std::uint32_t>& expected,
                                 std::vector<std::uint32_t>* diff) {
        diff->assign(actual.size(), 0);
        std::size_t off = 0;
        for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((actual[i] >> shift) & 255) - int((expected[i] >> shift) & 255)) >
                    6) {
                    (*diff)[i] = 0xFFFFFF;
                    ++off;
                    break;
                }
        return off;
    }
    // The pixel a world point lands on with the camera of the last frame.
    static std::pair<int, int> ScreenOf(const D3DXVECTOR3& world) {
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &world, &ZK.ViewProjectionMatrix);
        return {int((clip.x / clip.w * 0.5f + 0.5f) * Width),
                int((0.5f - clip.y / clip.w * 0.5f) * Height)};
    }
    // Summed channel differences of two frames in a square around a pixel.
    static long Difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                           std::pair<int, int> at, int half) {
        long total = 0;
        for (int y = std::max(0, at.second - half); y < std::min(Height, at.second + half); ++y)
            for (int x = std::max(0, at.first - half); x < std::min(Width, at.first + half); ++x)
                for (int shift = 0; shift < 24; shift += 8)
                    total += std::abs(int((a[std::size_t(y) * Width + x] >> shift) & 255) -
                                      int((b[std::size_t(y) * Width + x] >> shift) & 255));
        return total;
    }
    static int Brightness(std::uint32_t rgb) {
        return int((rgb >> 16) & 255) + int((rgb >> 8) & 255) + int(rgb & 255);
    }

    HWND window = nullptr;
    std::unique_ptr<TXMLDoc> Doc;
    std::unique_ptr<BLGameApplication> App;
    std::unique_ptr<BLTimer> Timer;
    std::vector<std::unique_ptr<BLLight>> Lights;
    BLTerrain* Terrain = nullptr;
    Zelkor::ZKCamera Camera;
};

// Over the south-western base towards the lake, and low over the lake
// towards the hills and the sky.
const D3DXVECTOR3 BaseEye(5000, 5200, 5000), BaseTarget(11000, 300, 11000);
const D3DXVECTOR3 LakeEye(12500, 1400, 12500), LakeTarget(20000, 800, 20000);

TEST_F(GroundGoldenGLTest, TwoCamerasMatchTheGoldenFrames) {
    ExpectGolden(Frame(BaseEye, BaseTarget), "Level60GroundBase");
    ExpectGolden(Frame(LakeEye, LakeTarget), "Level60GroundLake");
}

TEST_F(GroundGoldenGLTest, GroundIsDarkerWhereNoViewerSees) {
    const std::vector<std::uint32_t> seen = Frame(BaseEye, BaseTarget);
    Terrain->m_RevealedAreas.clear();
    Terrain->MarkFogOfWar({});
    const std::vector<std::uint32_t> hidden = Frame(BaseEye, BaseTarget);
    // The lower half of the frame is ground in both.
    auto sum = [](const std::vector<std::uint32_t>& pixels) {
        long total = 0;
        for (std::size_t i = pixels.size() / 2; i < pixels.size(); ++i)
            total += Brightness(pixels[i]);
        return total;
    };
    EXPECT_LT(sum(hidden), sum(seen) * 3 / 4);
    EXPECT_GT(sum(hidden), sum(seen) / 4);
}

TEST_F(GroundGoldenGLTest, AFadingDecalGoesBackToTheGround) {
    App->m_fFrameTime = 0;
    const std::vector<std::uint32_t> ground = Frame(BaseEye, BaseTarget);
    auto* decal = new BLStaticTerrainDecal();
    decal->Setup("Crater.dds", "", "", 1200, 1200, 0);
    decal->SetPosition(D3DXVECTOR3(8000, 0, 8000));
    decal->m_fFadeSpeed = -1; // alpha per tick: gone after 255
    ASSERT_TRUE(Terrain->AddDynamicDecal(decal));
    const std::vector<std::uint32_t> fresh = Frame(BaseEye, BaseTarget);
    const auto at = ScreenOf(D3DXVECTOR3(8000, Terrain->GetHeight(8000, 8000), 8000));
    App->m_fFrameTime = 170; // two thirds of the way
    const std::vector<std::uint32_t> faded = Frame(BaseEye, BaseTarget);
    const long full = Difference(fresh, ground, at, 6), weak = Difference(faded, ground, at, 6);
    EXPECT_GT(full, 6 * 6 * 4 * 3 * 8); // a dark crater on the grass: 8 steps a channel
    EXPECT_LT(weak, full / 2);
    EXPECT_GT(weak, 0);
    App->m_fFrameTime = 100; // past 255 ticks: the decal is taken off the ground
    Frame(BaseEye, BaseTarget);
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 0);
    App->m_fFrameTime = 0;
    EXPECT_EQ(Difference(Frame(BaseEye, BaseTarget), ground, at, 6), 0);
}

TEST_F(GroundGoldenGLTest, ASquadRingDrawsItsLines) {
    const std::vector<std::uint32_t> before = Frame(BaseEye, BaseTarget);
    BLSquadDecal ring;
    ring.m_vCenter = D3DXVECTOR3(8500, 0, 8500);
    ring.m_fRadius = 500;
    ring.m_bFollowGround = 1;
    ring.m_Color = 0x00FF0000; // green
    ring.Reset();
    ring.CutArc(0, 90);
    ZK.NewFrame();
    Camera.SetActive();
    ring.DrawCircle();
    ZK.RenderFrame();
    const std::vector<std::uint32_t> after = GoldenImage::BackBufferPixels(Width, Height);
    auto green = [](std::uint32_t p) {
        return ((p >> 8) & 255) > 200 && ((p >> 16) & 255) < 80 && (p & 255) < 80;
    };
    int lines = 0, greenBefore = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        lines += green(after[i]), greenBefore += green(before[i]);
    EXPECT_EQ(greenBefore, 0);
    EXPECT_GT(lines, 40);
    // The cut quarter (towards +z from the centre, turning to +x) stays empty.
    const auto cut = ScreenOf(D3DXVECTOR3(
        8500 + 500 * 0.7071f, Terrain->GetSurfaceHeight(8854, 8854) + 30, 8500 + 500 * 0.7071f));
    const auto kept = ScreenOf(D3DXVECTOR3(
        8500 - 500 * 0.7071f, Terrain->GetSurfaceHeight(8146, 8146) + 30, 8500 - 500 * 0.7071f));
    auto greenNear = [&](std::pair<int, int> at) {
        int count = 0;
        for (int y = at.second - 2; y <= at.second + 2; ++y)
            for (int x = at.first - 2; x <= at.first + 2; ++x)
                if (x >= 0 && y >= 0 && x < Width && y < Height)
                    count += green(after[std::size_t(y) * Width + x]);
        return count;
    };
    EXPECT_EQ(greenNear(cut), 0);
    EXPECT_GT(greenNear(kept), 0);
}

TEST_F(GroundGoldenGLTest, TheWaterMirrorsTheSky) {
    const std::vector<std::uint32_t> day = Frame(LakeEye, LakeTarget);
    const auto water = ScreenOf(D3DXVECTOR3(17000, 300, 17000));
    const auto shore = ScreenOf(D3DXVECTOR3(21000, Terrain->GetHeight(21000, 21000), 21000));
    // A black dome: the mirrored sky goes dark, the far shore does not.
    App->m_pSky->m_fGlobalLight = 0;
    const std::vector<std::uint32_t> night = Frame(LakeEye, LakeTarget);
    EXPECT_GT(Difference(day, night, water, 3), 7 * 7 * 3 * 10);
    EXPECT_EQ(Difference(day, night, shore, 3), 0);
}

// The options screen's low shaders, as detection chooses them on a software
// renderer: the ground shaded once per pixel from the picture of its
// coordinates (deferred shading) is the ground drawn directly, to within the
// goldens' tolerance, beside the water, the sky and the frame's edges too;
// the lake's sky is where the base's frame left ground in the picture.
class GroundLowShadersGLTest : public GroundGoldenGLTest {
protected:
    void SetUp() override {
        g_GameSettings.r_ShadersQuality = 0;
        GroundGoldenGLTest::SetUp();
        if (App)
            App->CreateScreenQuad();
    }
    void TearDown() override {
        if (App)
            App->ReleaseScreenQuad();
        GroundGoldenGLTest::TearDown();
    }
};

TEST_F(GroundLowShadersGLTest, DeferredShadingDrawsTheGroundAsItIs) {
    for (const auto& [eye, target] : {std::pair{BaseEye, BaseTarget}, {LakeEye, LakeTarget}}) {
        g_GameSettings.r_DeferredShading = 0;
        const std::vector<std::uint32_t> direct = Frame(eye, target);
        g_GameSettings.r_DeferredShading = 1;
        const std::vector<std::uint32_t> deferred = Frame(eye, target);
        std::vector<std::uint32_t> diff;
        const std::size_t off = PixelsOff(deferred, direct, &diff);
        EXPECT_LE(off * 1000, deferred.size() * 5) << off << " pixels off";
        if (off * 1000 > deferred.size() * 5) {
            GoldenImage::WriteBmp(std::string(ORVANE_BINARY_DIR) + "/GroundDeferred.bmp", deferred,
                                  Width, Height);
            GoldenImage::WriteBmp(std::string(ORVANE_BINARY_DIR) + "/GroundDirect.bmp", direct,
                                  Width, Height);
        }
        // The step that draws the ground's coordinates ran.
        EXPECT_NE(Terrain->m_pGroundCoords, nullptr);
    }
}

} // namespace
} // namespace GroundGoldenGLTestFile
