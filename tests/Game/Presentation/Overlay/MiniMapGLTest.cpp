// The minimap on the OpenGL back end headless. level60's image rendered from
// the generated data tree into the user's cache once (compared, scaled to a
// quarter, with a committed golden: each channel within 6 steps on 99.5 % of
// the pixels) and loaded from there at the next start; probes of a drawn map:
// its picture through the rounded mask, a unit marker, the red view outline
// and an event ring clipped by the mask.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Support/TempFolder.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace MiniMapGLTestFile {

namespace {

using Zelkor::ZK;

char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Points XDG_CACHE_HOME at a folder of the test's for its lifetime.
class CacheHome {
public:
    explicit CacheHome(const std::string& path) {
        if (const char* old = std::getenv("XDG_CACHE_HOME"))
            Previous = old;
        setenv("XDG_CACHE_HOME", path.c_str(), 1);
    }
    ~CacheHome() {
        if (Previous)
            setenv("XDG_CACHE_HOME", Previous->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

private:
    std::optional<std::string> Previous;
};

// The engine on OpenGL with the generated data tree as the game root.
class MiniMapGLFixture : public testing::Test {
protected:
    void StartEngine(int width, int height) {
        Window = RecordingEngine::StartOpenGL(width, height);
        ASSERT_NE(Window, nullptr);
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { ADD_FAILURE() << "fatal: " << text; });
        Root = std::string(ORVANE_BINARY_DIR) + "/";
        g_GameSettings.RootDir = Root;
        g_GameSettings.IsMainMenu = 0;
        ZK.TextureFolder = Copy(Root + "Media/Textures/");
        ZK.EffectFolder = Copy(Root + "Media/ShaderFX/");
    }
    void TearDown() override {
        if (!Window)
            return;
        std::free(ZK.TextureFolder);
        std::free(ZK.EffectFolder);
        ZK.TextureFolder = ZK.EffectFolder = nullptr;
        ZK.CurrentCamera = nullptr;
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(Window);
    }

    HWND Window = nullptr;
    std::string Root;
    TempFolder Cache;
};

// ---- The level image ---------------------------------------------------------------------------

class MiniMapImageGLTest : public MiniMapGLFixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        StartEngine(256, 256);
        g_GameSettings.LevelName = "level60";
        g_GameSettings.LevelDir = Root + "Media/Levels/level60/";
        g_GameSettings.r_WaterQuality = 1;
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
        App->m_Viewport.Open(0, 0, 255, 255);
        App->m_Viewport.SetActive();
        Timer = std::make_unique<BLTimer>();
        for (TXMLNode* element : TXMLGetChildren(scene->FindChild("Lights"))) {
            Zelkor::ZKLight* light = App->m_SceneLights.AddLight();
            auto* wrapper = new BLLight(light);
            light->DecRef();
            wrapper->Load(element);
            Lights.emplace_back(wrapper);
            if (wrapper->m_strName == "Sun")
                App->m_pSunLight = wrapper;
        }
        App->m_pWater = new BLWater();
        App->m_pSceneTarget =
            ZK.CreateRenderTextureFormat(256, 256, "RTRefraction", D3DFMT_A8R8G8B8);
        ASSERT_TRUE(App->m_pWater->CreateResources());
        Terrain = new BLTerrain();
        Terrain->Load(scene->FindChild("Terrain"));
        App->m_pWater->Load(scene->FindChild("Water"));
        Terrain->m_RevealedAreas.push_back({16384, 16384, 40000, -1});
        Terrain->MarkFogOfWar({});
        Camera.SetPosition(D3DXVECTOR3(5000, 5200, 5000));
        Camera.SetTarget(D3DXVECTOR3(11000, 300, 11000));
        Camera.SetFieldOfView(1.0472f);
        Camera.SetAspectRatio(1.0f);
        Camera.SetNearClip(10);
        Camera.SetFarClip(65000);
        Camera.SetActive();
        // The frame has set the scene's lights before the HUD draws.
        App->m_SceneLights.Transform();
        Cached = Cache.Path + "/veltara/Minimap/level60.dds";
    }
    void TearDown() override {
        if (Window) {
            delete Terrain;
            App->m_pSunLight = nullptr;
            Lights.clear();
            delete App->m_pWater;
            App->m_pWater = nullptr;
            // The frame's end empties the engine's list, which only borrows
            // the application's lights: they go with the application.
            ZK.SceneLights.Clear();
            App.reset();
            Timer.reset();
        }
        MiniMapGLFixture::TearDown();
    }
    // The cached image's R5G6B5 pixels averaged over 4 x 4 blocks as 0xRRGGBB.
    static std::vector<std::uint32_t> QuarterImage(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.size() < 128 + 512 * 512 * 2)
            return {};
        std::vector<std::uint32_t> out(128 * 128);
        for (int by = 0; by < 128; ++by)
            for (int bx = 0; bx < 128; ++bx) {
                int r = 0, g = 0, b = 0;
                for (int y = by * 4; y < by * 4 + 4; ++y)
                    for (int x = bx * 4; x < bx * 4 + 4; ++x) {
                        const std::size_t at = 128 + (std::size_t(y) * 512 + std::size_t(x)) * 2;
                        const int v = bytes[at] | bytes[at + 1] << 8;
                        r += ((v >> 11) & 31) * 255 / 31;
                        g += ((v >> 5) & 63) * 255 / 63;
                        b += (v & 31) * 255 / 31;
                    }
                out[std::size_t(by) * 128 + std::size_t(bx)] = std::uint32_t(r / 16) << 16 |
                                                               std::uint32_t(g / 16) << 8 |
                                                               std::uint32_t(b / 16);
            }
        return out;
    }
    void ExpectGolden(const std::vector<std::uint32_t>& actual, const std::string& name) {
        const std::string golden =
            std::string(ORVANE_TEST_DATA) + "/Game/Presentation/Overlay/" + name + ".bmp";
        const std::string written = std::string(ORVANE_BINARY_DIR) + "/" + name + ".bmp";
        ASSERT_EQ(actual.size(), std::size_t(128 * 128));
        const std::vector<std::uint32_t> expected = GoldenImage::ReadBmp(golden, 128, 128);
        if (expected.empty()) {
            GoldenImage::WriteBmp(written, actual, 128, 128);
            FAIL() << "no golden image " << golden << "; this run's image is " << written;
        }
        std::size_t off = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((actual[i] >> shift) & 255) - int((expected[i] >> shift) & 255)) >
                    6) {
                    ++off;
                    break;
                }
        if (off * 1000 > actual.size() * 5) {
            GoldenImage::WriteBmp(written, actual, 128, 128);
            ADD_FAILURE() << off << " pixels differ from " << golden << "; see " << written;
        }
    }

    std::unique_ptr<TXMLDoc> Doc;
    std::unique_ptr<BLGameApplication> App;
    std::unique_ptr<BLTimer> Timer;
    std::vector<std::unique_ptr<BLLight>> Lights;
    BLTerrain* Terrain = nullptr;
    Zelkor::ZKCamera Camera;
    std::string Cached;
};

TEST_F(MiniMapImageGLTest, TheImageIsMadeOnceIntoTheCacheAndReusedAtTheNextStart) {
    CacheHome home(Cache.Path);
    {
        BLMiniMap map;
        map.Place(256);
        map.CreateResources();
        EXPECT_EQ(map.m_bImageMissing, 1); // the data tree holds none
        ASSERT_NE(map.m_pMapMaterial, nullptr);
        ASSERT_NE(map.m_pMapMaterial->Effect, nullptr);
        ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK);
        map.Render();
        ASSERT_EQ(ZK.Device->EndScene(), D3D_OK);
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        EXPECT_EQ(map.m_bImageMissing, 0);
        ASSERT_TRUE(std::filesystem::is_regular_file(Cached));
        EXPECT_EQ(map.m_pMapMaterial->StageTextures[0], map.m_pImage);
        ExpectGolden(QuarterImage(Cached), "Level60MiniMap");
    }
    // The next start finds the file and draws without making it again.
    const auto made = std::filesystem::last_write_time(Cached);
    std::filesystem::last_write_time(Cached, made - std::chrono::hours(1));
    BLMiniMap again;
    again.Place(256);
    again.CreateResources();
    EXPECT_EQ(again.m_bImageMissing, 0);
    ASSERT_NE(again.m_pImage, nullptr);
    again.Render();
    EXPECT_EQ(std::filesystem::last_write_time(Cached), made - std::chrono::hours(1));
}

// The game's random numbers are one sequence that the frame's effects also
// draw from. Making the image (a level's first play only) gives its draws back:
// the frame that makes it draws as many as a frame that loads it.
TEST_F(MiniMapImageGLTest, MakingTheImageLeavesTheGamesRandomNumbersAsLoadingItDoes) {
    CacheHome home(Cache.Path);
    auto drawsOfAFrame = [](BLMiniMap& map) {
        ZK.Math.SetRandPosition(100);
        EXPECT_EQ(ZK.Device->BeginScene(), D3D_OK);
        map.Render();
        EXPECT_EQ(ZK.Device->EndScene(), D3D_OK);
        return ZK.Math.GetRandPosition() - 100;
    };
    BLMiniMap made;
    made.Place(256);
    made.CreateResources();
    ASSERT_EQ(made.m_bImageMissing, 1);
    const int making = drawsOfAFrame(made);
    ASSERT_EQ(made.m_bImageMissing, 0);
    BLMiniMap loaded;
    loaded.Place(256);
    loaded.CreateResources();
    ASSERT_EQ(loaded.m_bImageMissing, 0);
    EXPECT_EQ(making, drawsOfAFrame(loaded));
}

// ---- Probes of a drawn map ---------------------------------------------------------------------

// A square world of 8000 whose "scene" is one flat colour, a camera straight
// above the middle of the world, and no game around it.
class ProbedMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return false; }
    void WorldSize(float& w, float& h) const override { w = h = 8000; }
    bool ViewHeight(float& height) const override {
        height = 0;
        return true;
    }
    float FrameTicks() const override { return 0; }
    float FrameSeconds() const override { return 0; }
    float GameTime() const override { return 0; }
    void RenderImageScene() override {
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF208040, 1.0f, 0);
    }
};

class MiniMapProbeGLTest : public MiniMapGLFixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        StartEngine(Size, Size);
        g_GameSettings.LevelName = "probe";
        Home = std::make_unique<CacheHome>(Cache.Path);
        Map.Place(Size); // 21.5 .. 231.5 across, 37.5 .. 247.5 down
        Map.CreateResources();
        ASSERT_NE(Map.m_pUnitMarkerTexture, nullptr);
        ZK.FileSystem.ChangeDir(Root + "Media/Textures/Interface/HUD/Minimap");
        Marker = ZK.LoadTexture("chrmarker.tga", 0);
        ASSERT_NE(Marker, nullptr);
        // Looking straight down from 3000 over the middle with a right angle
        // of view: the ground from 1000 to 7000 on both axes.
        const D3DXVECTOR3 eye(4000, 3000, 4000), at(4000, 0, 4000), up(0, 0, 1);
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 10.0f, 20000.0f);
        ZK.SetViewTransform(&view);
        ZK.SetProjectionTransform(&projection);
        ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    }
    void TearDown() override {
        Home.reset();
        MiniMapGLFixture::TearDown();
    }
    std::vector<std::uint32_t> Draw() {
        EXPECT_EQ(ZK.Device->BeginScene(), D3D_OK);
        Map.Render();
        EXPECT_EQ(ZK.Device->EndScene(), D3D_OK);
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(Size, Size);
    }
    // The frame drawn with the device's calls recorded; `lists` takes the
    // triangle-list draws in their order.
    std::vector<std::uint32_t> DrawRecordingLists(std::vector<std::string>& lists) {
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        std::vector<std::uint32_t> frame = Draw();
        Platform::D3D9::EnableRecorder(false);
        for (const std::string& call : Platform::D3D9::RecordedCallTexts())
            if (call.rfind("DrawPrimitiveUP(4,", 0) == 0)
                lists.push_back(call);
        Platform::D3D9::ClearRecorder();
        return frame;
    }
    static constexpr int Size = 256;
    std::unique_ptr<CacheHome> Home;
    ProbedMiniMap Map;
    Zelkor::ZKTexture* Marker = nullptr;
};

bool Near(std::uint32_t actual, std::uint32_t expected, int within) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((actual >> shift) & 255) - int((expected >> shift) & 255)) > within)
            return false;
    return true;
}

TEST_F(MiniMapProbeGLTest, TheMapShowsItsImageThroughTheRoundedMask) {
    const std::vector<std::uint32_t> frame = Draw();
    ASSERT_EQ(frame.size(), std::size_t(Size * Size));
    auto at = [&](int x, int y) { return frame[std::size_t(y) * Size + std::size_t(x)]; };
    EXPECT_EQ(Map.m_bImageMissing, 0);
    // The flat image (its 16-bit form) inside, near the middle and the edges.
    for (auto [x, y] : {std::pair{90, 100}, {30, 142}, {222, 142}, {126, 46}, {126, 238}})
        EXPECT_PRED3(Near, at(x, y), 0x218242u, 4) << x << "," << y;
    // The mask rounds the corners off and nothing is drawn outside.
    for (auto [x, y] : {std::pair{23, 39}, {229, 39}, {23, 245}, {229, 245}, {10, 142}, {240, 30}})
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
}

TEST_F(MiniMapProbeGLTest, AUnitMarkerIsASpriteInItsColour) {
    ASSERT_EQ(Map.AddSprite(D3DXVECTOR3(6000, 0, 6000), Marker, 0.4f, 0xFFFF00FF), 0);
    // Map point (21.5 + 157.5, 37.5 + 52.5); a disc 6 pixels across.
    const std::vector<std::uint32_t> frame = Draw();
    auto at = [&](int x, int y) { return frame[std::size_t(y) * Size + std::size_t(x)]; };
    EXPECT_PRED3(Near, at(179, 90), 0xFF00FFu, 8);
    EXPECT_PRED3(Near, at(179, 96), 0x218242u, 4); // beside it, the map
    EXPECT_EQ(Map.m_iSpriteCount, 0);              // markers last one frame
    EXPECT_PRED3(Near, Draw()[std::size_t(90) * Size + 179], 0x218242u, 4);
}

// Markers of one picture in a row go in one call, in their order: the later of
// two on one spot shows; another picture between them starts a new call.
TEST_F(MiniMapProbeGLTest, MarkersOfOnePictureInARowAreOneCall) {
    Zelkor::ZKTexture* other = Map.m_pUnitMarkerTexture;
    ASSERT_NE(other, Marker);
    ASSERT_EQ(Map.AddSprite(D3DXVECTOR3(6000, 0, 6000), Marker, 0.4f, 0xFFFF0000), 0);
    ASSERT_EQ(Map.AddSprite(D3DXVECTOR3(6000, 0, 6000), Marker, 0.4f, 0xFF00FF00), 1);
    ASSERT_EQ(Map.AddSprite(D3DXVECTOR3(2000, 0, 2000), Marker, 0.4f, 0xFF0000FF), 2);
    ASSERT_EQ(Map.AddSprite(D3DXVECTOR3(4000, 0, 7000), other, 0.4f, 0xFFFFFFFF), 3);
    ASSERT_EQ(Map.AddSprite(D3DXVECTOR3(2000, 0, 2000), Marker, 0.4f, 0xFFFFFF00), 4);
    std::vector<std::string> quads;
    const std::vector<std::uint32_t> frame = DrawRecordingLists(quads);
    EXPECT_EQ(quads, (std::vector<std::string>{"DrawPrimitiveUP(4,6,36)", "DrawPrimitiveUP(4,2,36)",
                                               "DrawPrimitiveUP(4,2,36)"}));
    auto at = [&](int x, int y) { return frame[std::size_t(y) * Size + std::size_t(x)]; };
    EXPECT_PRED3(Near, at(179, 90), 0x00FF00u, 8); // the second over the first
    EXPECT_PRED3(Near, at(74, 195), 0xFFFF00u, 8); // the fifth over the third
}

TEST_F(MiniMapProbeGLTest, TheViewOutlineIsRedAndClippedToTheMap) {
    const std::vector<std::uint32_t> frame = Draw();
    auto at = [&](int x, int y) { return frame[std::size_t(y) * Size + std::size_t(x)]; };
    // The ground from 1000 to 7000: map x 47.75 .. 205.25, y 63.75 .. 221.25.
    int red = 0;
    for (int y = 80; y < 200; ++y)
        red += Near(at(47, y), 0xFF0000, 8) || Near(at(48, y), 0xFF0000, 8);
    EXPECT_GT(red, 110);
    EXPECT_PRED3(Near, at(126, 142), 0x218242u, 4); // inside the outline, the map
    // A camera over the eastern edge: the ground from 4000 to 10000 across,
    // so the top and bottom lines run off the map and stop at its edge.
    const D3DXVECTOR3 eye(7000, 3000, 4000), target(7000, 0, 4000), up(0, 0, 1);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    ZK.SetViewTransform(&view);
    ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    const std::vector<std::uint32_t> east = Draw();
    int inside = 0, outside = 0;
    for (std::size_t i = 0; i < east.size(); ++i) {
        const int x = int(i % Size), y = int(i / Size);
        if (!Near(east[i], 0xFF0000, 8))
            continue;
        if (x < 21 || x > 232 || y < 37 || y > 248)
            ++outside;
        else
            ++inside;
    }
    EXPECT_GT(inside, 2 * 100 + 150); // two lines from x 126 to the edge, one down at 126
    EXPECT_EQ(outside, 0);
}

// A battle's event rings share one picture: however many, one call, which
// draws each as before, in their order.
TEST_F(MiniMapProbeGLTest, EventRingsGoInOneCall) {
    Map.AddEventMarker(D3DXVECTOR3(2000, 0, 2000), 40, 0, 1, 0xFF00FF00);
    Map.AddEventMarker(D3DXVECTOR3(2000, 0, 2000), 40, 0, 1, 0xFFFF00FF);
    Map.AddEventMarker(D3DXVECTOR3(6000, 0, 6000), 40, 0, 1, 0xFFFF00FF);
    ASSERT_EQ(Map.m_EventMarkers.size(), 3u);
    for (auto& marker : Map.m_EventMarkers)
        marker.size = 20;
    std::vector<std::string> quads;
    const std::vector<std::uint32_t> frame = DrawRecordingLists(quads);
    // The rings' six triangles in one list.
    EXPECT_EQ(quads, (std::vector<std::string>{"DrawPrimitiveUP(4,6,36)"}));
    // The magenta ring lies over the green one on the same spot (the map
    // under them is 0x218242).
    int magenta = 0, green = 0;
    for (const std::uint32_t pixel : frame) {
        const int r = int(pixel >> 16 & 255), g = int(pixel >> 8 & 255), b = int(pixel & 255);
        magenta += r > 110 && b > 110 && g < r;
        green += g > 150 && r < 100 && b < 100;
    }
    EXPECT_GT(magenta, 10);
    EXPECT_EQ(green, 0);
}

TEST_F(MiniMapProbeGLTest, AnEventRingIsClippedByTheMask) {
    // A ring at the map's lower left corner, half its growth done.
    Map.AddEventMarker(D3DXVECTOR3(0, 0, 0), 40, 0, 1, 0xFFFFFFFF);
    ASSERT_EQ(Map.m_EventMarkers.size(), 1u);
    Map.m_EventMarkers[0].size = 20;
    const std::vector<std::uint32_t> frame = Draw();
    int bright = 0, outside = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const int x = int(i % Size), y = int(i / Size);
        const bool white = ((frame[i] >> 16) & 255) > 120 && ((frame[i] >> 8) & 255) > 120 &&
                           (frame[i] & 255) > 120;
        if (!white)
            continue;
        if (x < 21 || y > 248)
            ++outside;
        else
            ++bright;
    }
    EXPECT_GT(bright, 10);
    EXPECT_EQ(outside, 0);
}

} // namespace

} // namespace MiniMapGLTestFile
