// The damaged texture on screen, OpenGL back end: a character entity's front
// shows the normal texture, the damaged variant once the character shows its
// damaged set, and the normal one again after. Entities gathered into the
// engine's instance batches are drawn as drawn one by one (each in its place,
// with its side's texture and its own damaged state), in one call a kind,
// through the test model's effect and through the game's own model effect.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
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

// Three tanks and two jeeps of the other side side by side, one tank hurt,
// drawn through the effect one by one and then gathered: the two frames, with
// the draw calls each took.
struct TwoWays {
    std::vector<D3DCOLOR> OneByOne, Gathered;
    std::uint64_t OneByOneCalls = 0, GatheredCalls = 0;
};

constexpr struct {
    const char* Character;
    float X; // the camera's view is 7 wide at their depth
} kPlaced[] = {{"tank", -3.0f}, {"jeep", -1.5f}, {"tank", 0.0f}, {"jeep", 1.5f}, {"tank", 3.0f}};

class GatheredGLTest : public CharacterGLTest {
protected:
    TwoWays DrawBothWays(const std::string& effect) {
        TwoWays out;
        TempFolder::Write(Root + "Media/ShaderFX/fx/static.fx", effect);
        TempFolder::Write(Root + "Media/Textures/Textures/jeep.dds",
                          CharacterWorld::Dds(0xFF4060C0));
        std::vector<XWriter::Node> jeep = XModel::StaticModel();
        for (XWriter::Node& n : jeep)
            CharacterWorld::RenameTexture(n, "textures\\wall.bmp", "Textures\\jeep.dds");
        WriteModel("jeep", jeep);
        std::vector<std::unique_ptr<BLChrEntity>> owned;
        std::vector<BLChrEntity*> entities;
        for (const auto& p : kPlaced) {
            const std::unique_ptr<TXMLDoc> doc = Parse(
                std::string("<ChrEntity Name=\"E\" CharacterName=\"") + p.Character +
                "\"><Position x=\"" + std::to_string(p.X) + "\" y=\"-2\" z=\"0\"/></ChrEntity>");
            EXPECT_NE(doc, nullptr);
            owned.push_back(std::make_unique<BLChrEntity>());
            if (doc)
                owned.back()->Load(doc->GetRoot("ChrEntity"));
            EXPECT_NE(owned.back()->m_pEntity, nullptr) << p.Character;
            if (!owned.back()->m_pEntity)
                return out;
            owned.back()->Update(0.0f);
            entities.push_back(owned.back().get());
        }
        damaged = entities[2];
        out.OneByOne = DrawAll(entities, false, &out.OneByOneCalls);
        out.Gathered = DrawAll(entities, true, &out.GatheredCalls);
        return out;
    }
    // One by one every model draws each of its parts; gathered, each part
    // once for every look it has: the tanks' walls normal and hurt, the
    // jeeps', and each kind's roof.
    static void ExpectFewerCalls(const TwoWays& drawn) {
        const std::uint64_t parts = drawn.OneByOneCalls / std::size(kPlaced);
        EXPECT_EQ(drawn.OneByOneCalls, parts * std::size(kPlaced));
        EXPECT_LT(drawn.GatheredCalls, drawn.OneByOneCalls);
        EXPECT_LE(drawn.GatheredCalls, 3 * parts);
    }
};

// Gathered, the models keep their places and their sides' and hurt looks.
TEST_F(GatheredGLTest, TheModelsKeepTheirPlacesAndLooksInOneCallAKind) {
    const TwoWays drawn = DrawBothWays(kInstancedEffect);
    ASSERT_FALSE(HasFailure());
    const D3DCOLOR looks[] = {0xC08040u, 0x4060C0u, 0x202020u, 0x4060C0u, 0xC08040u};
    for (std::size_t i = 0; i < std::size(kPlaced); ++i)
        EXPECT_EQ(Colour(D3DXVECTOR3(kPlaced[i].X + 0.5f, 0.5f, 0.0f)), looks[i])
            << kPlaced[i].Character << " at " << kPlaced[i].X;
    EXPECT_EQ(drawn.Gathered, drawn.OneByOne);
    ExpectFewerCalls(drawn);
}

// Through the game's own model effect (its lit, fogged technique and the
// instanced twin), the gathered frame is the frame drawn one by one.
TEST_F(GatheredGLTest, TheGamesModelEffectDrawsTheSamePictureGathered) {
    std::ifstream file(std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/StaticMesh.fx");
    ASSERT_TRUE(file.good());
    const std::string effect((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    const TwoWays drawn = DrawBothWays(effect);
    ASSERT_FALSE(HasFailure());
    // The models show against the black clear colour, the sides apart.
    EXPECT_NE(Colour(D3DXVECTOR3(kPlaced[0].X + 0.5f, 0.5f, 0.0f)),
              Colour(D3DXVECTOR3(kPlaced[1].X + 0.5f, 0.5f, 0.0f)));
    EXPECT_NE(Colour(D3DXVECTOR3(kPlaced[0].X + 0.5f, 0.5f, 0.0f)), 0u);
    EXPECT_EQ(drawn.Gathered, drawn.OneByOne);
    ExpectFewerCalls(drawn);
}

} // namespace
