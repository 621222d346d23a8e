// The editor's pick of a real decal on level60's ground, on the OpenGL back
// end from the generated data tree: the decal drawn with the decal effect's
// "RenderSelection" in its pick colour is read back and selected by a frame
// around it, and a frame beside it selects nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Simulation/Match/BL_Player.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Support/RecordingEngine.h"
#include "Terrain/ZK_Terrain.h"
#include "Support/RequireOpenGL.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace SelectionDecalPickGLTestFile {

namespace {

using Zelkor::ZK;

// Draws a real decal on loaded terrain into the selection's pick image and checks which frames
// select it. SetUp starts the engine on an OpenGL window, points the global settings at the data
// tree, then loads the scene, the decal effect and the terrain before it adds one crater. The test
// aims a camera at the crater, projects its ground point to a pixel and passes frames to Pick,
// which draws the image and then lets Update apply the frame. Much of this state is global, so
// TearDown has to undo it.
constexpr int Width = 320, Height = 240;

// The buffer includes the terminating zero and comes from malloc, because TearDown releases the
// folder strings with std::free.
char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Reports editor mode 2, in which decals are picked, and offers no units, so a unit cannot end up
// in the selection.
class DecalEditing : public BLSelection {
public:
    BLPlayer* LocalPlayer() const override { return Player; }
    std::vector<BLUnit*> Units() const override { return {}; }
    int EditorMode() const override { return 2; }
    bool GamePaused() const override { return false; }
    BLPlayer* Player = nullptr;
};

class SelectionDecalPickGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        Window = RecordingEngine::StartOpenGL(Width, Height);
        ASSERT_NE(Window, nullptr);
        // An engine error becomes a test failure, but ADD_FAILURE does not stop the test, so
        // execution carries on after the handler returns.
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { ADD_FAILURE() << "fatal: " << text; });
        const std::string root = std::string(ORVANE_BINARY_DIR) + "/";
        g_GameSettings.RootDir = root;
        g_GameSettings.LevelDir = root + "Media/Levels/level60/";
        g_GameSettings.IsMainMenu = 0;
        // The same size as the window, so that frame coordinates and window pixels agree.
        g_GameSettings.r_ScreenWidth = Width;
        g_GameSettings.r_ScreenHeight = Height;
        ZK.TextureFolder = Copy(root + "Media/Textures/");
        ZK.EffectFolder = Copy(root + "Media/ShaderFX/");
        Doc.reset(TXMLDoc::CreateFromFile(g_GameSettings.LevelDir + "Scene.xml"));
        ASSERT_NE(Doc, nullptr);
        TXMLNode* scene = Doc->GetRoot("Scene");
        ASSERT_NE(scene, nullptr);
        App = std::make_unique<BLGameApplication>();
        App->m_Viewport.Open(0, 0, Width - 1, Height - 1);
        App->m_Viewport.SetActive();
        Timer = std::make_unique<BLTimer>();
        // The effect is loaded by its bare name, so the file system has to stand in the shader
        // folder first.
        ZK.FileSystem.ChangeDir(root + "Media/ShaderFX");
        BLStaticTerrainDecal::s_pDecalEffect = ZK.LoadMaterialEffect("Decal.fx", 1);
        ASSERT_NE(BLStaticTerrainDecal::s_pDecalEffect, nullptr);
        Terrain = new BLTerrain();
        Terrain->Load(scene->FindChild("Terrain"));
        Selection = std::make_unique<DecalEditing>();
        Selection->Player = &Player;
        Decal = new BLStaticTerrainDecal();
        Decal->Setup("Crater.dds", "", "", 1200, 1200, 0);
        Decal->SetPosition(D3DXVECTOR3(8000, 0, 8000));
        // The next line dereferences this, so a decal that failed to set up must stop here.
        ASSERT_NE(Decal->m_pDecal, nullptr);
        Decal->m_pDecal->SetGetHeightCallBack(&BLTerrain::GetDecalHeight);
        Terrain->m_StaticDecals.push_back(Decal); // the terrain owns it now
    }
    void TearDown() override {
        // TearDown also runs when SetUp was skipped or stopped early; without a window nothing
        // below was created.
        if (!Window)
            return;
        // Members are destroyed in reverse order, which would end Player before Selection.
        // Resetting it here drops the selection while the player it points to still exists.
        Selection.reset();
        // This frees Decal as well, since the terrain took ownership of it; a separate delete
        // would free it twice.
        delete Terrain;
        Terrain = nullptr;
        BLStaticTerrainDecal::DeleteAll();
        if (BLStaticTerrainDecal::s_pDecalEffect)
            ZK.DeleteResource(BLStaticTerrainDecal::s_pDecalEffect);
        // The pointer is static and outlives the fixture, so it must not keep the deleted effect.
        BLStaticTerrainDecal::s_pDecalEffect = nullptr;
        App.reset();
        Timer.reset();
        // Camera is a member and dies with the fixture, so the global must not be left pointing at
        // it.
        ZK.CurrentCamera = nullptr;
        std::free(ZK.TextureFolder);
        std::free(ZK.EffectFolder);
        ZK.TextureFolder = ZK.EffectFolder = nullptr;
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(Window);
    }
    // The screen pixel of a world point with the active camera.
    static D3DXVECTOR3 ScreenOf(const D3DXVECTOR3& world) {
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &world, &ZK.ViewProjectionMatrix);
        return {(clip.x / clip.w * 0.5f + 0.5f) * Width, (0.5f - clip.y / clip.w * 0.5f) * Height,
                0.0f};
    }
    // Plays a whole drag from a to b in one call. The image has to be drawn before Update, which
    // looks up the frame in it. A failed ASSERT leaves this helper only, not the test that called
    // it.
    void Pick(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        // The pick image is drawn at timed intervals; zero makes it due now, so the second Pick
        // does not reuse the first one's image.
        Selection->m_fPickTimer = 0.0f;
        ASSERT_EQ(ZK.Device->BeginScene(), D3D_OK);
        Selection->RenderPickImage();
        ASSERT_EQ(ZK.Device->EndScene(), D3D_OK);
        Selection->BeginFrame(a);
        // These two lines stand for the mouse release: the far corner is set and the frame is
        // marked as finished, ready for Update.
        Selection->m_vFrameEnd = b;
        Selection->m_bFrameDone = true;
        Selection->Update();
    }

    HWND Window = nullptr;
    std::unique_ptr<TXMLDoc> Doc;
    std::unique_ptr<BLGameApplication> App;
    std::unique_ptr<BLTimer> Timer;
    BLTerrain* Terrain = nullptr;
    // Borrowed from the terrain once SetUp has added it, so it is invalid after Terrain is
    // deleted.
    BLStaticTerrainDecal* Decal = nullptr;
    std::unique_ptr<DecalEditing> Selection;
    BLPlayer Player;
    Zelkor::ZKCamera Camera;
};

TEST_F(SelectionDecalPickGLTest, AFrameAroundTheDecalSelectsItAndOneBesideItDoesNot) {
    // The camera stands above and to one side of the crater and shares its x, so the decal appears
    // near the middle column. The distance is about 7211 units, well between the clip planes.
    Camera.SetPosition(D3DXVECTOR3(8000, 6000, 4000));
    Camera.SetTarget(D3DXVECTOR3(8000, 0, 8000));
    Camera.SetFieldOfView(1.0472f);
    Camera.SetAspectRatio(float(Width) / float(Height));
    Camera.SetNearClip(10);
    Camera.SetFarClip(65000);
    Camera.SetActive();
    Terrain->UpdateDecals(1);
    // Uses the real ground height, as the decal lies on the terrain and a point at height 0 could
    // project to another pixel.
    const D3DXVECTOR3 at = ScreenOf(D3DXVECTOR3(8000, Terrain->GetHeight(8000, 8000), 8000));
    // Keeps the frame around the decal clear of the corner frame below: its left edge is beyond x
    // = 34, while the other ends at x = 12.
    ASSERT_GT(at.x, 40.0f);
    ASSERT_LT(at.x, Width - 40.0f);
    // A square 12 pixels wide, centred on the decal's ground point.
    Pick(at - D3DXVECTOR3(6, 6, 0), at + D3DXVECTOR3(6, 6, 0));
    EXPECT_NE(Decal->m_vPickColor[0], 0.0f); // drawn: it has its colour now
    EXPECT_EQ(Terrain->m_SelectedDecals, std::vector<BLStaticTerrainDecal*>{Decal});
    EXPECT_TRUE(Decal->m_bSelected);
    // The empty frame must also clear the earlier pick, both in the terrain's list and in the
    // decal's own flag.
    Pick(D3DXVECTOR3(2, 2, 0), D3DXVECTOR3(12, 12, 0)); // a corner far from it
    EXPECT_TRUE(Terrain->m_SelectedDecals.empty());
    EXPECT_FALSE(Decal->m_bSelected);
}

} // namespace

} // namespace SelectionDecalPickGLTestFile
