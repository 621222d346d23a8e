// The damaged texture on screen, OpenGL back end: a character entity's front
// shows the normal texture, the damaged variant once the character shows its
// damaged set, and the normal one again after.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Game/World/Objects/CharacterWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Support/RequireOpenGL.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

using Zelkor::ZK;

constexpr int kSize = 64;

class CharacterGLTest : public CharacterWorld::Fixture {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        OpenGL = true;
        CharacterWorld::Fixture::SetUp();
        camera.SetPosition({0.5f, 1.5f, -6});
        camera.SetTarget({0.5f, 1.5f, 0.5f});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
    }
    void TearDown() override {
        ZK.CurrentCamera = nullptr;
        if (Window)
            CharacterWorld::Fixture::TearDown();
    }
    // The colour (0xRRGGBB) at the middle of the frame after drawing the entity.
    D3DCOLOR DrawCentre(BLChrEntity& entity) {
        ZK.NewFrame();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        entity.Render(1);
        ZK.RenderFrame();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->GetRenderTargetData(ZK.BackBufferRenderTarget.Surface.Surface, copy),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // The point (0.5, 0.5, 0) of the front, as the camera above sees it.
        D3DXVECTOR3 clip;
        const D3DXVECTOR3 world(0.5f, 0.5f, 0.0f);
        D3DXVec3TransformCoord(&clip, &world, &ZK.ViewProjectionMatrix);
        const int x = int((clip.x * 0.5f + 0.5f) * kSize), y = int((0.5f - clip.y * 0.5f) * kSize);
        D3DCOLOR colour = 0xDEAD;
        if (x >= 0 && y >= 0 && x < kSize && y < kSize)
            std::memcpy(&colour, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect();
        copy->Release();
        return colour & 0xFFFFFF;
    }
    Zelkor::ZKCamera camera;
};

TEST_F(CharacterGLTest, TheDamagedTextureIsDrawnWhileShownAndThenTheNormalOneAgain) {
    const std::unique_ptr<TXMLDoc> doc = Parse(R"(<ChrEntity Name="T" CharacterName="tank">
        <Position x="0" y="-2" z="0"/></ChrEntity>)");
    ASSERT_NE(doc, nullptr);
    BLChrEntity entity;
    entity.Load(doc->GetRoot("ChrEntity"));
    ASSERT_NE(entity.m_pEntity, nullptr);
    entity.Update(0.0f);
    BLCharacter& character = *entity.m_pCharacter;
    EXPECT_EQ(DrawCentre(entity), 0xC08040u);
    character.ShowDamagedTextures(true);
    EXPECT_EQ(DrawCentre(entity), 0x202020u);
    character.ShowDamagedTextures(false);
    EXPECT_EQ(DrawCentre(entity), 0xC08040u);
}

} // namespace
