// Entities drawn on the OpenGL back end headless: a placed tree shows where
// it stands, and once broken out of sight (sunk) nothing of it is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Support/TempFolder.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace EntityGLTestFile {

namespace {

using Zelkor::ZK;
// Side of the window and of the surface the picture is copied to. GetRenderTargetData needs both
// to be equal in size.
constexpr int Size = 64;

// A box 200 wide and 400 high standing on y = 0, drawn with the plain-colour
// static-mesh effect in white.
std::string BoxModel() {
    std::string t = "xof 0303txt 0032\nFrame Box {\nFrameTransformMatrix {\n"
                    "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\nMesh Box {\n8;\n";
    // The top corners repeat the order of the bottom ones, so corner i + 4 lies above corner i.
    // The face indices below rely on that.
    const int c[8][3] = {{-100, 0, -100},   {100, 0, -100},   {100, 0, 100},   {-100, 0, 100},
                         {-100, 400, -100}, {100, 400, -100}, {100, 400, 100}, {-100, 400, 100}};
    for (const auto& v : c)
        t += std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + ";\n";
    // Two triangles for each of the four sides, then two for the top and two for the bottom.
    t += "12;\n3,0,4,5;\n3,0,5,1;\n3,1,5,6;\n3,1,6,2;\n3,2,6,7;\n3,2,7,3;\n"
         "3,3,7,4;\n3,3,4,0;\n3,4,7,6;\n3,4,6,5;\n3,0,1,2;\n3,0,2,3;\n";
    t += "MeshTextureCoords {\n8;\n0,0;\n1,0;\n1,1;\n0,1;\n0,1;\n1,1;\n1,0;\n0,0;\n}\n";
    // One material for twelve faces; the loop gives each face the index 0. The count has to match
    // the face list above.
    t += "MeshMaterialList {\n1;\n12;\n";
    for (int i = 0; i < 12; ++i)
        t += "0;\n";
    t += "Material {\n1,1,1,1;\n8;\n1,1,1;\n0,0,0;\nEffectInstance {\n\"StaticMeshZKO.fx\";\n}\n}"
         "\n}\n}\n}\n";
    return t;
}

class EntityGLTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        g_GameSettings.RootDir = Folder.Path + "/";
        // The model names its effect without a folder, so a copy is put into the texture folder,
        // where it is looked up while the model loads.
        TempFolder::Write(Folder.Path + "/Media/Textures/StaticMeshZKO.fx",
                          TempFolder::Read(std::string(ORVANE_TEST_DATA) +
                                           "/../Media/ShaderFX/StaticMeshZKO.fx"));
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.box/box.X", BoxModel());
        Window = RecordingEngine::StartOpenGL(Size, Size);
        ASSERT_NE(Window, nullptr);
        App = std::make_unique<BLGameApplication>();
        Timer = std::make_unique<BLTimer>();
        // From 1000 units away with a 60 degree view, the front face at distance 900 sees about
        // 1039 units across the picture. The box covers 200 x 400 of that, roughly 12 x 25 pixels.
        Camera.SetPosition({0, 200, -1000});
        Camera.SetTarget({0, 200, 0});
        Camera.SetFieldOfView(D3DX_PI / 3);
        Camera.SetAspectRatio(1);
        Camera.NearClip = 10, Camera.FarClip = 5000;
    }
    void TearDown() override {
        // SetUp can end before the window exists, and then App is still null and must not be
        // touched.
        if (!Window)
            return;
        for (BLObject* object : App->m_SceneObjects)
            delete object;
        App->m_SceneObjects.clear();
        // The engine outlives the fixture and must not keep a pointer to its camera member.
        ZK.CurrentCamera = nullptr;
        Timer.reset();
        App.reset();
        RecordingEngine::Stop(Window);
    }
    // One frame with the entity drawn as the scene draws it; the back buffer.
    std::vector<D3DCOLOR> Draw(BLEntity* entity) {
        ZK.NewFrame();
        Camera.SetActive();
        // Cleared to black, so any other colour in the result was drawn by the entity.
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        entity->Render(0);
        ZK.RenderFrame();
        // A shader that failed to build could leave the picture black, which the sunk case would
        // take for success.
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        IDirect3DSurface9* copy = nullptr;
        // The render target is not read directly; its pixels go through a surface in system memory
        // that can be locked.
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(Size, Size, D3DFMT_X8R8G8B8,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->GetRenderTargetData(ZK.BackBufferRenderTarget.Surface.Surface, copy),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<D3DCOLOR> pixels(Size * Size);
        // Copied row by row, since Pitch may be larger than the 256 bytes of a row.
        for (int y = 0; y < Size; ++y)
            std::memcpy(&pixels[std::size_t(y * Size)],
                        static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, Size * 4);
        copy->UnlockRect();
        copy->Release();
        // The top byte of X8R8G8B8 has no defined value; without the mask a black pixel might not
        // compare equal to zero.
        for (D3DCOLOR& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    static int Lit(const std::vector<D3DCOLOR>& pixels) {
        int lit = 0;
        for (D3DCOLOR p : pixels)
            lit += p != 0;
        return lit;
    }

    TempFolder Folder;
    HWND Window = nullptr;
    // Held by pointer so that SetUp can create them after the engine has started and TearDown can
    // destroy them before it stops.
    std::unique_ptr<BLGameApplication> App;
    std::unique_ptr<BLTimer> Timer;
    Zelkor::ZKCamera Camera;
};

TEST_F(EntityGLTest, APlacedBoxShowsAndASunkOneIsGone) {
    auto* entity = new BLEntity();
    ASSERT_NE(entity->CreateEntity("obj.box/box.X"), nullptr);
    // The test enters the entity in its object's list itself after creating it.
    entity->m_pObject->m_Entities.push_back(entity);
    ASSERT_NE(entity->m_pEntity, nullptr);
    entity->SetPosition(D3DXVECTOR3(0, 0, 0));
    const std::vector<D3DCOLOR> shown = Draw(entity);
    // The box covers the middle of the picture and not its corners.
    EXPECT_NE(shown[std::size_t(Size / 2 * Size + Size / 2)], 0u);
    EXPECT_EQ(shown[0], 0u);
    // The limit is 4096 / 20 = 204 pixels; the box should fill about 300.
    EXPECT_GT(Lit(shown), Size * Size / 20);
    // Broken without motion it vanishes at once: nothing of it is drawn.
    entity->Destroy(D3DXVECTOR3(0, 0, -1000), true, false, false);
    // Checked before drawing, so that the black picture below is down to the sinking.
    ASSERT_TRUE(entity->m_bSunk);
    EXPECT_EQ(Lit(Draw(entity)), 0);
}

} // namespace

} // namespace EntityGLTestFile
