// The damaged texture on screen, OpenGL back end: a character entity's front
// shows the normal texture, the damaged variant once the character shows its
// damaged set, and the normal one again after. Entities gathered into the
// engine's instance batches are drawn as drawn one by one (each in its place,
// with its side's texture and its own damaged state), in one call a kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"
#include "Game/World/Objects/CharacterWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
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
        return Colour(D3DXVECTOR3(0.5f, 0.5f, 0.0f));
    }
    // The whole frame after drawing the entities, in order or gathered, with
    // the draw calls it took.
    std::vector<D3DCOLOR> DrawAll(const std::vector<BLChrEntity*>& entities, bool gathered,
                                  std::uint64_t* calls) {
        ZK.NewFrame();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        const std::uint64_t before = Platform::D3D9::DrawCount(ZK.Device).draws;
        BLChrEntity::s_bGatherInstances = gathered;
        for (BLChrEntity* entity : entities) {
            // Each shows its own state while it is drawn.
            entity->m_pCharacter->ShowDamagedTextures(entity == damaged);
            entity->Render(0);
        }
        BLChrEntity::s_bGatherInstances = false;
        Zelkor::ZKObjectX::RenderInstanced();
        *calls = Platform::D3D9::DrawCount(ZK.Device).draws - before;
        for (BLChrEntity* entity : entities)
            entity->m_pCharacter->ShowDamagedTextures(false);
        ZK.RenderFrame();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        std::vector<D3DCOLOR> frame;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                frame.push_back(Pixel(x, y));
        return frame;
    }
    D3DCOLOR Pixel(int x, int y) {
        D3DCOLOR colour = 0xDEAD;
        Read([&](const D3DLOCKED_RECT& locked) {
            std::memcpy(&colour, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        });
        return colour & 0xFFFFFF;
    }
    // The colour of the last frame where the world point shows.
    D3DCOLOR Colour(const D3DXVECTOR3& world) {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &world, &ZK.ViewProjectionMatrix);
        const int x = int((clip.x * 0.5f + 0.5f) * kSize), y = int((0.5f - clip.y * 0.5f) * kSize);
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return 0xDEAD;
        return Pixel(x, y);
    }
    template <typename Use> void Read(Use use) {
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->GetRenderTargetData(ZK.BackBufferRenderTarget.Surface.Surface, copy),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        if (copy && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            use(locked);
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
    }
    Zelkor::ZKCamera camera;
    const BLChrEntity* damaged = nullptr;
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

// The test model's effect with an instanced twin of its technique: the
// copy's world matrix from stream 1, as the game's model effect reads it.
constexpr char kInstancedEffect[] = R"(
float4x4 WorldViewProj : WorldViewProjection;
float4x4 ViewProj : ViewProjection;
texture Tex0 : TEXUNIT0;
sampler2D S0 = sampler_state { Texture = <Tex0>; MinFilter = Point; MagFilter = Point; };
struct VS_OUT { float4 Pos : POSITION; float2 Tex : TEXCOORD0; };
VS_OUT VS(float4 pos : POSITION, float2 tex : TEXCOORD0) {
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Tex = tex;
    return o;
}
VS_OUT InstancedVS(float4 pos : POSITION, float2 tex : TEXCOORD0, float4 c0 : TEXCOORD4,
                   float4 c1 : TEXCOORD5, float4 c2 : TEXCOORD6, float4 diffuse : TEXCOORD7) {
    VS_OUT o;
    float4 p = float4(pos.xyz, 1.0);
    o.Pos = mul(float4(dot(p, c0), dot(p, c1), dot(p, c2), 1.0), ViewProj);
    o.Tex = tex;
    return o;
}
float4 PS(float2 tex : TEXCOORD0) : COLOR { return tex2D(S0, tex); }
technique Textured {
    pass P0 {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        CullMode = None;
    }
}
technique TexturedInstanced {
    pass P0 {
        VertexShader = compile vs_2_0 InstancedVS();
        PixelShader = compile ps_2_0 PS();
        CullMode = None;
    }
}
)";

// Three tanks and two jeeps of the other side, one tank hurt: gathered, they
// make the same picture as drawn one by one, each model in its own place with
// its own texture, in one call a mesh part and look instead of one a model.
TEST_F(CharacterGLTest, GatheredEntitiesLookAsDrawnOneByOneInOneCallAKind) {
    TempFolder::Write(Root + "Media/ShaderFX/fx/static.fx", kInstancedEffect);
    TempFolder::Write(Root + "Media/Textures/Textures/jeep.dds", CharacterWorld::Dds(0xFF4060C0));
    std::vector<XWriter::Node> jeep = XModel::StaticModel();
    for (XWriter::Node& n : jeep)
        CharacterWorld::RenameTexture(n, "textures\\wall.bmp", "Textures\\jeep.dds");
    WriteModel("jeep", jeep);
    // Side by side along x, the camera's view 7 wide at their depth.
    const struct {
        const char* Character;
        float X;
    } placed[] = {{"tank", -3.0f}, {"jeep", -1.5f}, {"tank", 0.0f}, {"jeep", 1.5f}, {"tank", 3.0f}};
    std::vector<std::unique_ptr<BLChrEntity>> owned;
    std::vector<BLChrEntity*> entities;
    for (const auto& p : placed) {
        const std::unique_ptr<TXMLDoc> doc =
            Parse(std::string("<ChrEntity Name=\"E\" CharacterName=\"") + p.Character +
                  "\"><Position x=\"" + std::to_string(p.X) + "\" y=\"-2\" z=\"0\"/></ChrEntity>");
        ASSERT_NE(doc, nullptr);
        owned.push_back(std::make_unique<BLChrEntity>());
        owned.back()->Load(doc->GetRoot("ChrEntity"));
        ASSERT_NE(owned.back()->m_pEntity, nullptr) << p.Character;
        owned.back()->Update(0.0f);
        entities.push_back(owned.back().get());
    }
    damaged = entities[2];
    std::uint64_t oneByOne = 0, gathered = 0;
    const std::vector<D3DCOLOR> expected = DrawAll(entities, false, &oneByOne);
    const std::vector<D3DCOLOR> frame = DrawAll(entities, true, &gathered);
    // Each front shows its own look.
    const D3DCOLOR looks[] = {0xC08040u, 0x4060C0u, 0x202020u, 0x4060C0u, 0xC08040u};
    for (std::size_t i = 0; i < std::size(placed); ++i)
        EXPECT_EQ(Colour(D3DXVECTOR3(placed[i].X + 0.5f, 0.5f, 0.0f)), looks[i])
            << placed[i].Character << " at " << placed[i].X;
    EXPECT_EQ(frame, expected);
    // One by one every model draws each of its parts; gathered, each part
    // once for every look it has: the tanks' walls normal and hurt, the
    // jeeps', and each kind's roof.
    const std::uint64_t parts = oneByOne / std::size(placed);
    EXPECT_EQ(oneByOne, parts * std::size(placed));
    EXPECT_LT(gathered, oneByOne);
    EXPECT_LE(gathered, 3 * parts);
}

} // namespace
